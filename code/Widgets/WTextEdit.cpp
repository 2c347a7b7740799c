/*
 * Shows the transform's display text when a linked widget reports a change, then hands the report
 * to the next link. Nothing here writes to the transform or sends.
 */
#include "WTextEdit.h"

#include "CAttributes.h"
#include "TTransform.h"

WTextEdit::WTextEdit(QQuickItem* parent)
    : WWidget(parent)
{
}

void WTextEdit::configure(CAttributes* attributes)
{
    if (!attributes)
        return;
    m_format = attributes->getFormat();
    m_decimals = attributes->getFormatPrecision();
}

bool WTextEdit::process(QString& key, const QString& value)
{
    if (!m_pWidget)
        return false;
    return processRect(key, value) || processData(key, value) || processGeometry(key, value);
}

void WTextEdit::linkValue(WWidget* source)
{
    TTransform* transform = getTransform();
    if (source == this || !transform || m_isForwarding)
        return;
    const QString text = transform->getLinkData();
    // An empty text leaves the last value on screen and tells no one.
    if (text.isEmpty() || text == m_text)
        return;

    m_isLinking = true;
    setText(text);
    m_text = text;
    m_isLinking = false;

    // Forwarding comes after m_text is stored, and the flag stops a looped chain from re-entering
    // even if the text has changed on the way.
    if (WWidget* link = getLinkedWidget()) {
        m_isForwarding = true;
        link->linkValue(source);
        m_isForwarding = false;
    }
}
