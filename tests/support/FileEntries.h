#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// What a test sees of an entry on disk itself, the way the program's removal sees it: a link is an entry of its own.
namespace FileEntries {

// The permission bits of path, after a link, in octal ("0644"); "none" when there is nothing.
QString modeOf(const QString& path);
// True when something, a dangling link too, is at path.
bool entryExists(const QString& path);
// The bytes of the file at path; "<missing>" when it cannot be read.
QByteArray readAll(const QString& path);
// Every file below folder, as its path relative to folder and the SHA-256 of its bytes (hex).
QMap<QString, QByteArray> filesIn(const QString& folder);
// Every entry below folder (hidden ones and links too, none followed), as its path relative to folder, sorted.
QStringList entriesBelow(const QString& folder);

// The ordinary user a test run as root acts as (nobody): root removes and reads what an ordinary user cannot.
constexpr uid_t kOrdinaryUser = 65534;
// Gives path and everything below it, links themselves, to that user; nothing to do when the test runs as an
// ordinary user. False when something could not be given.
bool giveAway(const QString& path);

} // namespace FileEntries
