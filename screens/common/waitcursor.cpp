/*
 * Sets the override cursor once and restores it once, whichever of restore() or the destructor
 * comes first.
 */
#include "screens/common/waitcursor.h"

#include <QApplication>
#include <QCursor>

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor()
{
    restore();
}

void WaitCursor::restore()
{
    if (!active)
        return;
    active = false;
    QApplication::restoreOverrideCursor();
}
