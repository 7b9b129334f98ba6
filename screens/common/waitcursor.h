#pragma once

// The application-wide wait cursor for the life of the object. restore()
// ends it early, before a message box opens, so no box is shown under the
// wait cursor; the destructor restores it on every other return.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    void restore();

private:
    bool active = true;
};
