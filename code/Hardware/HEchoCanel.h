#pragma once

#include "HNode.h"

// An echo-canceller node; its template is "EchoCancel_0.xml".
class HEchoCanel : public HNode
{
    Q_OBJECT

public:
    HEchoCanel();
    ~HEchoCanel() override;

    void processAssignment(const QXmlAttributes& attributes, bool reload) override;
    bool completeNode() override;
    QString getCategory() override;
    /// The only row of the model with that text (the heading the root adds); null when not exactly one.
    QStandardItem* findCategory(QStandardItemModel* model, QString text) override;
};
