#pragma once

#include <QUrl>
#include <functional>

// Opens a file or an address with the program the desktop picks for it (the help's PDF viewer). The desktop may
// have no such program; the answer says whether one was started. Tests install an opener that records the
// address and answers as they need; production code asks the desktop.
class UUrlOpener
{
public:
    using Opener = std::function<bool(const QUrl&)>;

    /// True when a program was started for url.
    static bool open(const QUrl& url);

    static void setOpener(Opener opener);
    static void clearOpener();

private:
    static Opener& opener();
};
