#pragma once

#include <QTableView>

class QFocusEvent;

// The table of a library page, where the current row is the athlete or
// workout the user chose. QAbstractItemView makes the first row current when
// the focus arrives other than by the mouse while no row is current, as after
// every reload of the rows once the window is active again; the page would
// then load that row in place of the one chosen. Here a focus alone never
// makes a row current.
class LibraryTableView : public QTableView
{
    Q_OBJECT

public:
    explicit LibraryTableView(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
};
