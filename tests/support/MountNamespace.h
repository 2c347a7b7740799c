#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What a child process reported, one line each: "skip: <why>" when what it needs is refused here.
struct ChildReport
{
    QStringList lines;
    QString failure; // of the child itself: killed, ended early, silent

    // The lines that begin with key, without it.
    QStringList valuesOf(const QString& key) const
    {
        QStringList values;
        for (const QString& line : lines) {
            if (line.startsWith(key))
                values << line.mid(key.size());
        }
        return values;
    }
};

// Runs body in a child process with a mount namespace of its own (and a user namespace of its own where an
// ordinary user may not have the first alone), so that what body mounts is seen by it alone and goes when it
// ends. The child reports the lines body returns; it never comes back into the test, and it is killed after
// some seconds.
ChildReport inOwnMountNamespace(const std::function<QStringList()>& body);
