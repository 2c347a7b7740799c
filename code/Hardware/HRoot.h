#pragma once

#include "HComposite.h"

// Top of the device tree. The central model makes one at start and keeps it
// for its whole life; it never has a parent, so pruning never deletes it.
class HRoot : public HComposite
{
    Q_OBJECT

public:
    HRoot();
    ~HRoot() override;

    QString getCategory() override;
    /// The whole view model: the chassis rows, then the rows "Groups", "ParameterSets", "RCGroups" and
    /// "ParameterSetLists".
    void buildModel(QStandardItemModel* model) override;
    /// Moves the first top row to the end when its text is text; otherwise nothing changes.
    void moveItemToEnd(QStandardItemModel* model, const QString& text);
};
