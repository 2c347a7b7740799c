#pragma once

#include <QCoreApplication>
#include <QString>

class QXmlAttributes;
class XmlWriter;

// Administrative information of the installation a design describes: facility (site), business manager,
// engineer, customer, six comment lines, and the exit PIN that guards leaving the application.
// The project file fills it from element attributes, the control-panel file from section/key/value triples.
// The central model's record is the open design's: it is reset whenever a design goes, so a design shows only
// what its own files say. Every other record (a received design's check reads into one of its own) is
// apart from it, the exit PIN included: reading a design into another record never changes how the open
// design is left.
class MProject
{
    Q_DECLARE_TR_FUNCTIONS(MProject)

public:
    // Section (and project-file element) names. "BusinessManeger" is spelled so in both file formats.
    static constexpr const char* kFacility = "Facility";
    static constexpr const char* kBusiness = "BusinessManeger";
    static constexpr const char* kEngineer = "Engineer";
    static constexpr const char* kCustomer = "Customer";
    static constexpr const char* kComments = "Comments";
    static constexpr const char* kExitCode = "ExitCode";
    static constexpr const char* kDefaultFacility = "SITE NAME";

    MProject();
    virtual ~MProject() = default;

    // The record of no project: facility name "SITE NAME", every other field empty, no exit PIN.
    void reset();

    // --- what the rest of the program shows ---------------------------------------------------------------
    QString getFacilityName() const { return m_facilityName; }
    // The Project Information text: facility, business manager, engineer and customer blocks.
    QString getDialogString() const;
    // The PIN that must be typed to leave the application while this record's design is open; "" for none.
    QString getExitPIN() const { return m_exitPIN; }

    // --- project file: one element with attributes --------------------------------------------------------
    bool processAttributes(const QString& element, const QXmlAttributes& attributes);

    // --- control-panel file: one key of a section ---------------------------------------------------------
    void processAttributes(QString& section, QString& key, const QString& value);
    void processFacility(QString& key, const QString& value);
    void processBusiness(QString& key, const QString& value);
    void processEngineer(QString& key, const QString& value);
    void processCustomer(QString& key, const QString& value);
    void processComments(QString& key, const QString& value);
    void processExitCode(QString& key, const QString& value);

    // Debug log of the record. The exit PIN is never logged.
    void trace() const;
    // The record as the control-panel file's "Project" section (the file format carries the exit PIN).
    bool write(XmlWriter* writer) const;

private:
    // One person (or the customer's site) of the record.
    struct Contact
    {
        QString name;
        QString email;
        QString tel;
        QString address; // the customer's only
    };
    // One key of a contact section; the address only where the section has one.
    static void setContactKey(Contact& contact, const QString& key, const QString& value, bool withAddress);
    static void readContact(Contact& contact, const QXmlAttributes& attributes, bool withAddress);

    Contact m_business;
    Contact m_engineer;
    Contact m_customer;
    QString m_comments[6];
    QString m_facilityName;
    QString m_exitPIN;
};
