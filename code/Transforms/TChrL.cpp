/*
 * Fills the inherited entry list from the record's set and narrows the inherited text lookup.
 */
#include "TChrL.h"

#include "CAttributes.h"

#include <QDebug>

void TChrL::init()
{
    CAttributes* attributes = getAttributes();
    if (!attributes)
        return;
    m_entries = attributes->getSet().split(QLatin1Char(','));
    if (m_entries.size() > MaxItems) {
        qWarning() << "ChrL keeps only" << MaxItems << "items of a set of" << m_entries.size();
        m_entries.resize(MaxItems);
    }
}

unsigned char TChrL::findEntry(const QString& text) const
{
    // With the set "F,,T" the base lookup would place empty text at position 1; here it gives 0.
    return text.isEmpty() ? 0 : TTextList::findEntry(text);
}

QString TChrL::getTransformType() { return QStringLiteral("ChrL"); }
