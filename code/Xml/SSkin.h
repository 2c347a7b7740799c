#pragma once

#include <QList>
#include <QString>

class QObject;

// Applies one skin file (":/skins/<name>.xml") to the QML bridge's properties, and reads name lists.
class SSkin
{
public:
    SSkin() = default;
    virtual ~SSkin() = default;

    void setInterface(QObject* target) { m_target = target; }
    // Applies the skin; a name without a file becomes "Light". False only when no file could be opened.
    bool loadSkin(QString& name);
    static void makeValidName(QString& name);
    static QString getPath(const QString& name) { return ":/skins/" + name + ".xml"; }
    // Reads a list of names, one per line; false for a null list or a file that cannot be opened.
    static bool loadSkinList(const QString& path, QList<QString>* list);

private:
    QObject* m_target = nullptr;
};
