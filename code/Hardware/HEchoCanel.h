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
};
