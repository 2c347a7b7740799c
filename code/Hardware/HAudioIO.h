#pragma once

#include "HNode.h"

// An input or output card of a device. Its card name selects the card's panel
// template through the family's module tables, which also give the card its
// category (the heading it is listed under).
class HAudioIO : public HNode
{
    Q_OBJECT

public:
    enum iotype {
        input = 1, // receiving
        output = 2 // transmitting
    };

    static constexpr const char* InputTable = "InputModules.dict";
    static constexpr const char* OutputTable = "OutputModules.dict";

    HAudioIO();
    HAudioIO(const QString& cardType, HAudioIO::iotype direction);
    ~HAudioIO() override;

    HAudioIO::iotype getIoType() const { return m_direction; }
    QString getCardName() const { return m_cardName; }
    /// Template path from the module table of the card's direction; sets the category.
    QString getPath(const QString& name) override;
    /// Template path from a module table; empty when the table or the card is missing.
    QString findInDict(const QString& dict);
    void updateFromReload(HNode* parsed) override;
    QString getCategory() override;

protected:
    /// Takes "label" (the card's own) and "label<n>" (one channel's) properties; false for any other name.
    bool takeLabelProperty(const QString& name, const QString& value, QStringList& channelLabels);
    /// Debug lines of the card and each of its channels.
    void traceChannels(int count);

    bool collectExpandedNodeList(const QString& category, QList<HNode*>* list) override;

    QString m_cardName;
    QString m_category;
    HAudioIO::iotype m_direction = static_cast<HAudioIO::iotype>(0);
};
