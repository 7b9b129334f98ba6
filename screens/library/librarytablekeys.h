#pragma once

#include <functional>

class QEvent;

// The keys of the library tables: Return or Enter edits the current row,
// Delete asks before deleting it, Escape and Insert are only logged. A page
// without an editor passes no edit action.
class LibraryTableKeys
{
public:
    struct Actions {
        std::function<void()> edit;
        std::function<void()> remove;
    };

    // Acts on a key press, never on its release: a release can belong to the
    // Return that closed a dialog or answered a box. A held key acts once.
    static void onKeyPress(QEvent *event, const Actions &actions);
    // For a table whose keys act on release.
    static void onKeyRelease(QEvent *event, const Actions &actions);

private:
    static void act(int key, const Actions &actions);
};
