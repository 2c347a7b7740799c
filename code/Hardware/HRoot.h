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
};
