#pragma once

#include "HNode.h"

// What parameter sets and panel lists share: they hang under the design's main
// chassis, take their templates from the generic "Veltrane" folder, and are
// found again on a reload by title and label (or node id).
class HParameterSetNode : public HNode
{
    Q_OBJECT

public:
    HParameterSetNode();
    ~HParameterSetNode() override;

    void processAssignment(const QXmlAttributes& attributes, bool reload) override;
    /// Strips "." and blanks from the title and sets type number "0"; always true.
    bool completeNode() override;
    void updateFromReload(HNode* parsed) override;
    /// Empties the filter: the template is read without a control filter.
    void adjustFilter(QString& filter) override;
    HNode* selectChassis(HNode* mainChassis, HNode* activeChassis) override;
    /// "Veltrane": the folder of the generic templates.
    QString getPlatform() override;
    HNode* isNodeAlreadyPresent(HNode* root) override;
};
