/*
 * Keeps the inherited entry list at a fixed length, padded with empty texts, from construction
 * onward.
 */
#include "TStrL.h"

#include "CAttributes.h"

TStrL::TStrL() { m_entries = QStringList(MaxTexts, QString()); }

void TStrL::init()
{
    CAttributes* attributes = getAttributes();
    if (!attributes)
        return;
    const QStringList fields = leadingFields(attributes->getSet(), MaxTexts, getTransformType());
    // Writing every slot also clears texts left from a previously bound record.
    for (int n = 0; n < MaxTexts; ++n)
        m_entries[n] = n < fields.size() ? fields.at(n) : QString();
}

QString TStrL::getTransformType() { return QStringLiteral("StrL"); }
