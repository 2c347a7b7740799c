#pragma once

#include "HAudioIO.h"

#include <QList>
#include <QStringList>

// A Dante network-audio card: channel labels and card pins, channel i having
// label i and pin i (in the order of the design's properties).
class HDante : public HAudioIO
{
    Q_OBJECT

public:
    HDante();
    HDante(const QString& cardType, HAudioIO::iotype direction);
    ~HDante() override;

    void setChannelLabel(const QString& label) { m_channelLabels.append(label); }
    void setCardPin(int pin) { m_cardPins.append(pin); }
    void processProperty(const QXmlAttributes& attributes) override;
    void updateFromReload(HNode* parsed) override;
    void trace() override;
    /// Channel label i alone; empty out of range.
    QString getChannelLabel(int i) override;
    /// Card pin i; -1 out of range.
    int getCardPin(int i) override;
    QString getPath(const QString& name) override;
    void setParent(HNode* parent) override;
    int getChannelIndex(QString label) override;
    virtual int getChannelCount();
    virtual int getCardPinCount();
    /// The card row under "Dante I/O" with a row per channel holding its parameter.
    void buildModel(QStandardItemModel* model) override;

private:
    QStringList m_channelLabels;
    QList<int> m_cardPins;
};
