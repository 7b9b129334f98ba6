/*
 * Lays a label over a library table's viewport saying why the table cannot be used. An event
 * filter on the viewport keeps the label its size and retries a failed read when shown; each model
 * reset or failed read recomputes the text, and the label shows only when there is some.
 */
#include "screens/library/libraryunavailablenotice.h"
#include "storage/librarytablemodel.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QEvent>

LibraryUnavailableNotice::LibraryUnavailableNotice(QAbstractItemView *table,
                                                   std::function<QString()> reasonOf)
    : QLabel(table->viewport()), reasonOf(std::move(reasonOf))
{
    setObjectName(QStringLiteral("libraryUnavailableNotice"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setMargin(20);
    // File and folder names are shown as they are, never as markup.
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(true);
    setGeometry(table->viewport()->rect());
    table->viewport()->installEventFilter(this);
    if (table->model())
        connect(table->model(), &QAbstractItemModel::modelReset, this,
                &LibraryUnavailableNotice::follow);
    // Null for any other model; then only reasonOf decides the text and no read is retried.
    library = qobject_cast<LibraryTableModel *>(table->model());
    if (library)
        connect(library, &LibraryTableModel::sig_readFailed, this, &LibraryUnavailableNotice::follow);
    // Run once now, so the notice is right before any reset arrives.
    follow();
}

bool LibraryUnavailableNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    if (watched == parentWidget() && event->type() == QEvent::Show && library)
        library->readAgainIfFailed();
    // The table still gets every event.
    return false;
}

void LibraryUnavailableNotice::follow()
{
    QString reason = reasonOf();
    // The read problem is shown only when the library is usable and left no rows.
    if (reason.isEmpty() && library && library->rowCount() == 0)
        reason = library->readProblem();
    setText(reason);
    setVisible(!reason.isEmpty());
}
