#include "screens/library/itemrectdelegate.h"

#include <QWidget>

ItemRectDelegate::ItemRectDelegate(QObject *parent) : QItemDelegate(parent) {}

void ItemRectDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
