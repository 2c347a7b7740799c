#pragma once

#include "HParameterSetNode.h"

#include <QList>
#include <QStringList>

// A panel list: parameter sets offered together in one drop list. The names
// and ids may differ in length: an id whose set was not found has no name.
class HParameterSetList : public HParameterSetNode
{
    Q_OBJECT

public:
    HParameterSetList();
    ~HParameterSetList() override;

    /// One "Assign" of the list: the set id, and the label of every sibling set with that ID.
    void addParameterSet(QString id);
    bool getItemandIndexLists(QList<QString>& items, QList<int>& indexes) override;
    QString getCategory() override;

private:
    QStringList m_names;
    QList<int> m_ids;
};
