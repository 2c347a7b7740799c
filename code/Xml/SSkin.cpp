/*
 * Opens a skin's XML resource by name and parses it with a handler that works on the target
 * object, and separately reads plain name lists. Call setInterface before loadSkin, since the
 * handler gets the target as it stands then.
 */
#include "SSkin.h"

#include "XSkinHandler.h"

#include <QFile>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

void SSkin::makeValidName(QString& name)
{
    QFile file(getPath(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        name = "Light";
}

bool SSkin::loadSkin(QString& name)
{
    makeValidName(name);
    QFile file(getPath(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QXmlSimpleReader reader;
    QXmlInputSource source(&file);
    XSkinHandler handler;
    handler.setInterface(m_target);
    // Properties applied before an XML error stay applied; the skin still counts as loaded.
    XmlHandler::parse(reader, &source, &handler);
    return true;
}

bool SSkin::loadSkinList(const QString& path, QList<QString>* list)
{
    if (!list)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        // Only the line end goes: a blank line is appended as an empty name.
        if (line.endsWith('\n'))
            line.chop(1);
        list->append(line);
    }
    return true;
}
