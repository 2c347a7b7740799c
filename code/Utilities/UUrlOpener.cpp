#include "UUrlOpener.h"

#include <QDesktopServices>

UUrlOpener::Opener& UUrlOpener::opener()
{
    static Opener current;
    return current;
}

void UUrlOpener::setOpener(Opener o) { opener() = std::move(o); }
void UUrlOpener::clearOpener() { opener() = nullptr; }

bool UUrlOpener::open(const QUrl& url)
{
    if (opener())
        return opener()(url);
    // False when the desktop names no program for the file's kind (no launcher at all on a bare X session).
    return QDesktopServices::openUrl(url);
}
