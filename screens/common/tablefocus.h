#pragma once

class QAbstractItemView;
class QWidget;

// How the keyboard leaves a table. Qt's table view moves from cell to cell
// on Tab, Shift+Tab and Ctrl+Tab alike and wraps round, so a keyboard user
// never got out of it.
class TableFocus
{
public:
    // A table whose rows are chosen whole: Tab and Shift+Tab leave it as
    // they leave every other control, and so do Ctrl+Tab and
    // Ctrl+Shift+Tab; the arrow keys still move the row.
    static void leaveByTab(QAbstractItemView *table);
    // A table whose cells Tab moves between: Ctrl+Tab and Ctrl+Shift+Tab
    // leave it, the convention where Tab edits, also from a cell being
    // edited, whose edit is kept.
    static void leaveByCtrlTab(QAbstractItemView *table);
    // The control Tab (next) or Shift+Tab reaches from the table as a
    // whole, past its cells and editors; null when there is none.
    static QWidget *neighbour(QAbstractItemView *table, bool next);
};
