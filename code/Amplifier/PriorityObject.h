#pragma once

#include <QString>

// One priority slot of an amplifier input source: which input it routes and whether it is the active one.
struct PriorityObject
{
    /// Display name of the input ("Analog 1", "Dante 1", ..., "None", "Undefined").
    QString name;
    /// The slot is the one the amplifier reports as active.
    bool selected = false;
    /// Input id read from the slot's routing path; -1 for none.
    int id = -1;
};
