#pragma once

#include "HNode.h"

#include <QStringList>

// A signal-processing block of a processor (gain, selector, automatic mixer,
// room router or combiner, logic, tone control ...). The factory makes one for
// every node type it does not know otherwise; completeNode keeps only the
// kinds the application supports.
class HBlock : public HNode
{
    Q_OBJECT

public:
    HBlock();
    ~HBlock() override;

    void processProperty(const QXmlAttributes& attributes) override;
    /// True for the supported block kinds; false makes the reader drop the block.
    bool completeNode() override;
    void updateFromReload(HNode* parsed) override;
    /// Appends the rooms this room router's room may be joined with.
    void getCanCombineList(QList<int>& rooms);
    void setUpRCGroupInfo(HRCGroupInfo& state) override;
    QString getCategory() override;
    /// "None" followed by the block's background-music inputs; always true.
    bool getBGMSourceList(QList<QString>& list) override;

    int getInputCount() const { return m_inputCount; }
    int getBGMCount() const { return m_bgmCount; }
    QString getRoomName() const { return m_roomName; }

private:
    QStringList m_bgmSources;
    int m_inputCount = 0;
    int m_bgmCount = 0;
    QString m_roomName;
};
