#pragma once

#include <QQuickItem>
#include <QString>

// The visible text item below under that shows text exactly (a menu's entry, a dialog's button caption); null
// when none shows it.
inline QQuickItem* textItem(QQuickItem* under, const QString& text)
{
    if (!under || !under->isVisible())
        return nullptr;
    if (under->inherits("QQuickText") && under->property("text").toString() == text)
        return under;
    const QList<QQuickItem*> children = under->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = textItem(child, text))
            return found;
    }
    return nullptr;
}
