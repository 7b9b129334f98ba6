/*
 * Places each in-place editor exactly over its cell's rectangle, whatever the index.
 */
#include "screens/library/athleteitemdelegate.h"

#include <QWidget>

void AthleteItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                               const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
