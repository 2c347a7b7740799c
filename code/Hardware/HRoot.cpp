#include "HRoot.h"

#include <QDebug>
#include <QStandardItemModel>

HRoot::HRoot() = default;

HRoot::~HRoot() = default;

QString HRoot::getCategory()
{
    return QStringLiteral("Root");
}

void HRoot::buildModel(QStandardItemModel* model)
{
    if (!model) {
        qDebug() << "HRoot::buildModel - pModel not defined. Skipping addModelItems.";
        return;
    }
    const QString headings[] = {tr("Groups"), tr("ParameterSets"), tr("RCGroups"), tr("ParameterSetLists")};
    // The four headings go first so that the nodes under the chassis find them, and move behind the
    // chassis rows once those exist.
    for (const QString& heading : headings)
        addModelItem(model, model->invisibleRootItem(), heading);
    HComposite::buildModel(model);
    for (const QString& heading : headings)
        moveItemToEnd(model, heading);
}

void HRoot::moveItemToEnd(QStandardItemModel* model, const QString& text)
{
    if (!model)
        return;
    const QStandardItem* first = model->item(0, 0);
    if (!first || first->text() != text)
        return;
    model->appendRow(model->takeRow(0));
}
