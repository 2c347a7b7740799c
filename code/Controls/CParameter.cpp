/*
 * Stores a parameter's text and type as its template leaves arrive, and turns the type into an
 * icon path through a fixed table. The type is not checked when stored, so an unknown one shows up
 * only when its icon is asked for.
 */
#include "CParameter.h"

#include <QDebug>

namespace {
const char* const kKeyText = "text";
const char* const kKeyType = "type";

// Both strings are read as Latin-1, so entries must stay within that character set.
struct IconEntry
{
    const char* type;
    const char* icon;
};

// Exact, case-sensitive control types; the first match gives the icon.
const IconEntry kIcons[] = {
    {"Button", ":/images/ButtonIcon.png"},
    {"DropList", ":/images/DropListIcon.png"},
    {"Slider", ":/images/SliderIcon.png"},
    {"ParameterSet", ":/images/ParameterSetIcon.png"},
    {"Dialer", ":/images/Dialer.png"},
    {"Label", ":/images/AddLabel.png"},
    {"RoomSelector", ":/images/polygon.png"},
    {"ActiveRoomCombo", ":/images/AddLabel.png"},
    {"ComboSelector", ":/images/AddCSC.png"},
    {"LevelButton", ":/images/SliderIcon.png"},
    {"Meter", ":/images/meterBlack.png"},
};
} // namespace

QString CParameter::getIconPath() const
{
    // "Slider" fails against "Button" and "DropList", then returns the third entry's icon; a type
    // never set matches nothing.
    for (const IconEntry& entry : kIcons) {
        if (m_type == QLatin1String(entry.type))
            return QString::fromLatin1(entry.icon);
    }
    qDebug() << "Icon path for " << m_type << " not found";
    return QString();
}

// Keys match case-sensitively, and a repeated key overwrites the earlier value.
bool CParameter::process(const QString& section, const QString& key, const QString& value)
{
    Q_UNUSED(section)
    if (key == QLatin1String(kKeyText))
        m_text = value;
    else if (key == QLatin1String(kKeyType))
        m_type = value;
    return true;
}

void CParameter::trace() const
{
    qDebug() << "{" << m_text << " , " << m_type << "}";
}
