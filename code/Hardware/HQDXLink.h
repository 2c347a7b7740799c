#pragma once

#include "HAudioIO.h"

#include <QStringList>

// The digital-link card (also made for the Torvane node type); keeps the
// labels of its channels. Under a Tarsel chassis it is always labelled "Torvane".
class HQDXLink : public HAudioIO
{
    Q_OBJECT

public:
    static constexpr int LinkDirection = 3;

    HQDXLink();
    ~HQDXLink() override;

    void setChannelLabel(const QString& label) { m_channelLabels.append(label); }
    void processProperty(const QXmlAttributes& attributes) override;
    void updateFromReload(HNode* parsed) override;
    void trace() override;
    /// The node label, "-" and channel label i; empty out of range.
    QString getChannelLabel(int i) override;
    QString getPath(const QString& name) override;
    void setParent(HNode* parent) override;
    int getChannelLabelCount() override;
    int getChannelIndex(QString label) override;

private:
    QStringList m_channelLabels;
};
