#pragma once

#include "PriorityObject.h"

#include <QList>
#include <QString>

// One of the four input sources of an amplifier: its backup strategy, its priority slots and its live state.
struct SignalSourceObject
{
    enum Mode { ModeNone = 0, ModeForce = 1, ModeSignalPresence = 2, ModePilotTone = 3 };

    /// Source number 0 to 3.
    int index = 0;
    bool signalPresence = false;
    bool signalClipping = false;
    /// Backup-strategy mode (Mode) and its name ("Force", "SignalPresence", "PilotTone", or empty).
    int mode = ModeNone;
    QString modeName;
    /// The four priority slots in slot order.
    QList<PriorityObject> priorities;
    /// Index into priorities of the slot reported active; -1 until reported. An index (not a pointer) so a
    /// copied record stays valid on its own.
    int selectedPriority = -1;
    /// Input level as the amplifier reports it, and mapped onto 0..1.
    float rms = 0.0f;
    float level = 0.0f;

    /// The active priority slot, or null.
    const PriorityObject* selectedPriorityObject() const
    {
        return selectedPriority >= 0 && selectedPriority < priorities.size() ? &priorities.at(selectedPriority)
                                                                               : nullptr;
    }
};
