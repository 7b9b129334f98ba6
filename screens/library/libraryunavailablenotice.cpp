#include "screens/library/libraryunavailablenotice.h"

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
    follow();
}

bool LibraryUnavailableNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void LibraryUnavailableNotice::follow()
{
    const QString reason = reasonOf();
    setText(reason);
    setVisible(!reason.isEmpty());
}
