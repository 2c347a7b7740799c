#pragma once

#include <QList>
#include <QString>

class CControl;
class HNode;
class TTransform;

// Makes value transforms by the name a control template gives them, and keeps
// the list of controls that created the transform they hold, which the
// controls search to share one transform per parameter. All state is static;
// instances are made where needed.
//
// The list is indexed by what a sharing control looks for (node, title, type)
// and by control, so finding, listing and removing cost the same whatever the
// number of controls: a design of many thousand controls reads in linear time.
class TTransformFactory
{
public:
    // Transform names of the control templates, compared case-sensitively.
    static constexpr const char* NameBin8 = "bin8";
    static constexpr const char* NameIdx8 = "idx8";
    static constexpr const char* NameStrV = "strV";
    static constexpr const char* NameGrpV = "grpV";
    static constexpr const char* NameChrL = "chrL";
    static constexpr const char* NameHexL = "hexL";
    static constexpr const char* NameStrL = "strL";
    static constexpr const char* NameText = "text";
    static constexpr const char* NamePassThrough = "passThrough";

    TTransformFactory() = default;
    virtual ~TTransformFactory() = default;

    /// A new transform (no parent) for the name; null for a name not in the table.
    static TTransform* getTransform(const QString& name);

    /// Lists a control that created its transform (a control given twice is listed twice), under the node,
    /// title and type it has now.
    static void updateControlList(CControl* control);
    /// The last listed control other than except that still holds a transform and has this node, title and
    /// type; null when there is none.
    static CControl* findCreator(const HNode* node, const QString& title, const QString& type,
                                 const CControl* except);
    /// A copy of the list, in listing order.
    static QList<CControl*> getControlList();
    /// Removes the first occurrence of the control.
    static void removeControlFromList(CControl* control);
    /// Removes every occurrence: a control that is destroyed must not stay listed.
    static void forgetControl(CControl* control);
    /// Empties the list (closing a design).
    static void clearControlList();
};
