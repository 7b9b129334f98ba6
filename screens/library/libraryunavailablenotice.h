#pragma once

#include <QLabel>
#include <QString>
#include <functional>

class QAbstractItemView;

class LibraryTableModel;

// Covers the rows of a library table with why the library cannot be used,
// so that a library that did not open never looks like an empty one. It
// follows the table's model, which empties itself then and fills itself
// again once a library opens. A table left without rows by a read that
// failed says why, too; that read is tried again whenever the table is
// shown (its page opened).
class LibraryUnavailableNotice : public QLabel
{
    Q_OBJECT

public:
    // reasonOf gives why the library cannot be used, or an empty text.
    LibraryUnavailableNotice(QAbstractItemView *table, std::function<QString()> reasonOf);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    std::function<QString()> reasonOf;
    LibraryTableModel *library = nullptr;
};
