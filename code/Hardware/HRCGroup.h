#pragma once

#include "HComposite.h"

// One room-combining group of the design; its children are its rooms. It
// hangs under the design's main chassis and uses that chassis' room state.
class HRCGroup : public HComposite
{
    Q_OBJECT

public:
    HRCGroup();
    ~HRCGroup() override;

    HNode* selectChassis(HNode* mainChassis, HNode* activeChassis) override;
    /// "Veltrane": the folder of the generic templates.
    QString getPlatform() override;
    QString getCategory() override;
};
