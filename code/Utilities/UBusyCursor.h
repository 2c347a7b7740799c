#pragma once

// The window shows that it is busy (the wait cursor) for as long as a guard lives, whichever way the work
// ends; guards nest. Work that blocks the event loop (unpacking and reading a large design) repaints nothing,
// so the cursor is the only sign of it.
class UBusyCursor
{
public:
    UBusyCursor();
    ~UBusyCursor();
    UBusyCursor(const UBusyCursor&) = delete;
    UBusyCursor& operator=(const UBusyCursor&) = delete;

    // While a box waits for the user in the middle of busy work, the plain arrow shows over it: the work
    // waits for the user, not the other way round. Changes nothing when no work is busy.
    class Paused
    {
    public:
        Paused();
        ~Paused();
        Paused(const Paused&) = delete;
        Paused& operator=(const Paused&) = delete;

    private:
        bool m_set = false;
    };

private:
    bool m_set = false;
};
