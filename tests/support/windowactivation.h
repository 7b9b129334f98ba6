#pragma once

#include <QTest>
#include <QWidget>

// What a window manager does once a dialog or box of the window closed: the
// window is active again and its focus widget gets the focus back (reason
// ActiveWindowFocusReason). The offscreen platform never does this by itself.
// True once the window is active.
inline bool activateAgain(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}
