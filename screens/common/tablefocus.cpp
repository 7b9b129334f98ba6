#include "screens/common/tablefocus.h"

#include <QAbstractItemView>
#include <QKeySequence>
#include <QShortcut>

namespace {
bool takesTab(const QWidget *widget, const QWidget *table)
{
    return widget != table && !table->isAncestorOf(widget) && widget->window() == table->window()
           && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy()
           && widget->isVisible() && widget->isEnabled();
}

void addLeaving(QAbstractItemView *table, const QKeySequence &keys, bool next)
{
    // A shortcut comes before the key reaches an open editor, whose
    // delegate would take Ctrl+Tab for a plain Tab to the next cell.
    auto *shortcut = new QShortcut(keys, table);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, table, [table, next] {
        if (QWidget *neighbour = TableFocus::neighbour(table, next))
            neighbour->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    });
}
} // namespace

void TableFocus::leaveByTab(QAbstractItemView *table)
{
    table->setTabKeyNavigation(false);
    leaveByCtrlTab(table);
}

void TableFocus::leaveByCtrlTab(QAbstractItemView *table)
{
    addLeaving(table, QKeySequence(Qt::CTRL | Qt::Key_Tab), true);
    // Ctrl+Shift+Tab comes as Backtab, which Qt matches to this sequence and
    // to Ctrl+Backtab alike: a shortcut of both would be ambiguous and do
    // nothing.
    addLeaving(table, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), false);
}

QWidget *TableFocus::neighbour(QAbstractItemView *table, bool next)
{
    for (QWidget *widget = next ? table->nextInFocusChain() : table->previousInFocusChain();
         widget != table;
         widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain()) {
        if (takesTab(widget, table))
            return widget;
    }
    return nullptr;
}
