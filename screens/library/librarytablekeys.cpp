/*
 * Turns a table's key events into the page's edit and remove actions, with press and release
 * sharing one dispatch in act.
 */
#include "screens/library/librarytablekeys.h"

#include <QDebug>
#include <QKeyEvent>

void LibraryTableKeys::onKeyPress(QEvent *event, const Actions &actions)
{
    // Any other event is ignored, so the caller can hand over every event it gets.
    if (event->type() != QEvent::KeyPress)
        return;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!key->isAutoRepeat())
        act(key->key(), actions);
}

void LibraryTableKeys::onKeyRelease(QEvent *event, const Actions &actions)
{
    if (event->type() == QEvent::KeyRelease)
        act(static_cast<QKeyEvent *>(event)->key(), actions);
}

void LibraryTableKeys::act(int key, const Actions &actions)
{
    switch (key) {
    case Qt::Key_Escape:
        qDebug("Escape");
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A missing action is skipped, as on a page without an editor.
        if (actions.edit)
            actions.edit();
        qDebug("Enter");
        break;
    case Qt::Key_Insert:
        qDebug("Insert");
        break;
    case Qt::Key_Delete:
        if (actions.remove)
            actions.remove();
        qDebug("Delete");
        break;
    default:
        break;
    }
}
