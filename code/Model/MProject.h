#pragma once

#include <QString>

// Administrative information of the open design (placeholder until the project-file reader fills it).
class MProject
{
public:
    MProject() = default;
    virtual ~MProject() = default;

    QString getFacilityName() const { return m_facilityName; }
    QString getDialogString() const;
    static QString getExitPIN() { return s_exitPIN; }
    void reset();

    static QString s_exitPIN;

private:
    QString m_facilityName = "SITE NAME";
};
