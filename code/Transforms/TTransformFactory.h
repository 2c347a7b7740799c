#pragma once

#include <QList>
#include <QString>

class CControl;
class TTransform;

// Makes value transforms by the name a control template gives them, and keeps
// the list of controls that created the transform they hold, which the
// controls search to share one transform per parameter. All state is static;
// instances are made where needed.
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

    /// Lists a control that created its transform (a control given twice is listed twice).
    static void updateControlList(CControl* control);
    /// A copy of the list.
    static QList<CControl*> getControlList() { return m_controlList; }
    /// Removes the first occurrence of the control.
    static void removeControlFromList(CControl* control);
    /// Removes every occurrence: a control that is destroyed must not stay listed.
    static void forgetControl(CControl* control);
    /// Empties the list (closing a design).
    static void clearControlList() { m_controlList.clear(); }

private:
    static QList<CControl*> m_controlList; // not owned
};
