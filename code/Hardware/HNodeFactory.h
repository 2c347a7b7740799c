#pragma once

#include <QString>

class HNode;

// Makes the device-tree node of a design's node type name (with the prefixes
// "Quorvan.Forgel.Nodes." and "Devices." already removed).
class HNodeFactory
{
public:
    HNodeFactory() = default;
    virtual ~HNodeFactory() = default;

    /// A new node (owned by the caller); null for an empty name and for the
    /// types the application does not model. Names compare exactly; every
    /// name not listed becomes a block, which decides itself whether it is kept.
    HNode* getNode(const QString& className, const QString& cardType);
};
