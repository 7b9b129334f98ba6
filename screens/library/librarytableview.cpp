#include "screens/library/librarytableview.h"

#include <QFocusEvent>

LibraryTableView::LibraryTableView(QWidget *parent) : QTableView(parent) {}

void LibraryTableView::focusInEvent(QFocusEvent *event)
{
    if (currentIndex().isValid() || event->reason() == Qt::MouseFocusReason) {
        QTableView::focusInEvent(event);
        return;
    }
    // The base class makes no row current for a focus by the mouse.
    QFocusEvent withoutCurrentRow(event->type(), Qt::MouseFocusReason);
    QTableView::focusInEvent(&withoutCurrentRow);
}
