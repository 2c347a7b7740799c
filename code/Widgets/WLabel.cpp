/*
 * Turns a label's template keys into properties of its item, after the inherited rectangle and
 * geometry keys have had their turn. Template text runs from process() through substituteLabel(),
 * which puts the control's label in, to setTextType(), which writes it as rich text. setTitle()
 * goes straight to the last step, so a placeholder in a title stays as written. Faces are markup
 * added to that same text, so a face has to come after the text it applies to.
 */
#include "WLabel.h"

#include "CControl.h"

#include <QDebug>

namespace {
// Values of the item's horizontal alignment (those of a QML Text).
constexpr unsigned int AlignLeft = 1;
constexpr unsigned int AlignRight = 2;
constexpr unsigned int AlignCenter = 4;

// An exact match: "True" and "1" both count as false.
bool isTrue(const QString& value) { return value == QLatin1String("true"); }
} // namespace

WLabel::WLabel(QQuickItem* parent)
    : WWidget(parent)
{
}

bool WLabel::process(QString& key, const QString& value)
{
    if (!m_pWidget)
        return false;
    // A label takes no id or link, so it is never the target of a link by ID.
    if (processRect(key, value) || processGeometry(key, value))
        return true;

    if (key == QLatin1String(KeyText))
        setTextType(substituteLabel(value));
    else if (key == QLatin1String(KeyAlign))
        setAlign(value);
    else if (key == QLatin1String(KeyFace))
        setFace(value);
    else if (key == QLatin1String(KeyColor))
        setColor("textColor", value);
    else if (key == QLatin1String(KeyRotation))
        setRotation(value);
    else if (key == QLatin1String(KeyScale))
        setScale(value);
    else if (key == QLatin1String(KeyEdit))
        setEdit(value);
    else if (key == QLatin1String(KeySelect))
        setSelEnable(value);
    else if (key == QLatin1String(KeyAutoSize))
        setAutoSize(value);
    else {
        qDebug() << "Unexpected value for WLabel attribute name: " << key;
        return false;
    }
    return true;
}

QString WLabel::substituteLabel(const QString& text) const
{
    CControl* control = getParentControl();
    if (!control) {
        qDebug() << "Null parent found when processing WLabel";
        return text;
    }
    QString replacement = control->getLabel();
    // Only a label with exactly one hyphen is shortened. "[East-Lab]" splits into "[East" and
    // "Lab]", and the bracket lost with the first part is put back, giving "[Lab]". A label with
    // two hyphens has three parts and is shown whole.
    const QStringList parts = replacement.split(QLatin1Char('-'));
    if (parts.size() == 2 && control->getTitle() == QLatin1String(RoomNameTitle))
        replacement = QLatin1Char('[') + parts.at(1);
    QString result = text;
    result.replace(QLatin1String(LabelPlaceholder), replacement);
    return result;
}

void WLabel::setTitle(QString title) { setTextType(title); }

bool WLabel::setTextType(const QString& text)
{
    if (!m_pWidget)
        return false;
    // The format first: text set before it would be laid out once as plain text only to be laid out again.
    setProperty("textFormat", int(Qt::RichText));
    setProperty("text", text);
    return true;
}

void WLabel::setAlign(const QString& value)
{
    // The default stands for "left" and for a value that is not recognised.
    unsigned int alignment = AlignLeft;
    if (value.compare(QLatin1String("center"), Qt::CaseInsensitive) == 0)
        alignment = AlignCenter;
    else if (value.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0)
        alignment = AlignRight;
    setProperty("horizontalAlignment", alignment);
}

void WLabel::setFace(const QString& value)
{
    // The markup goes around whatever the item shows now. A "text" key that comes later replaces
    // the whole text and drops the markup with it.
    if (value == QLatin1String("bold"))
        makeBold(m_pWidget);
    else if (value == QLatin1String("italic"))
        makeItalic(m_pWidget);
    else if (value == QLatin1String("underline"))
        makeUnderline(m_pWidget);
}

// The item's rotation is a number: a text that is not one is refused by the property and changes nothing.
void WLabel::setRotation(const QString& value) { setProperty("rotation", value); }

// A text that is not a number converts to 0, and that is the scale the item gets.
void WLabel::setScale(const QString& value) { setProperty("textScale", value.toFloat()); }

void WLabel::setEdit(const QString& value) { setProperty("enableEdit", isTrue(value)); }

void WLabel::setSelEnable(const QString& value) { setProperty("selEnable", isTrue(value)); }

void WLabel::setAutoSize(const QString& value) { setProperty("autoSize", isTrue(value)); }

void WLabel::makeBold(QObject* item) { wrapText(item, "<b>", "</b>"); }

void WLabel::makeItalic(QObject* item) { wrapText(item, "<i>", "</i>"); }

void WLabel::makeUnderline(QObject* item) { wrapText(item, "<u>", "</u>"); }

void WLabel::wrapText(QObject* item, const char* open, const char* close)
{
    // Reading the text back lets faces nest: "Gain" made bold and then italic becomes
    // "<i><b>Gain</b></i>". A null item is passed over.
    if (item)
        item->setProperty("text", QLatin1String(open) + item->property("text").toString() + QLatin1String(close));
}
