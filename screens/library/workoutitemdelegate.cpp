/*
 * Places each editor the delegate opens over the cell's rectangle, taken from the style option the
 * view passes.
 */
#include "screens/library/workoutitemdelegate.h"

WorkoutItemDelegate::WorkoutItemDelegate(QObject *parent) : QItemDelegate(parent) {}

void WorkoutItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                               const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
