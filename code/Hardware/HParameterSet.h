#pragma once

#include "HParameterSetNode.h"

// A parameter set of the design, which a panel control selects.
class HParameterSet : public HParameterSetNode
{
    Q_OBJECT

public:
    HParameterSet();
    ~HParameterSet() override;

    /// The set's own template for its label's parameter, the list template for
    /// any other parameter of the set, empty for a name that is none of them.
    QString getPath(const QString& name) override;
    QString getCategory() override;
};
