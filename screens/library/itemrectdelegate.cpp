#include "screens/library/itemrectdelegate.h"

#include <QWidget>

ItemRectDelegate::ItemRectDelegate(QObject *parent) : QItemDelegate(parent) {}

// The style sheet lights the item under the mouse in its table's selection
// colour, which this delegate's text ignores: it is written in the
// selection's text colour, so it reads as a selected row does.
void ItemRectDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    if (!(option.state & QStyle::State_MouseOver)) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem hovered(option);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        hovered.palette.setColor(group, QPalette::Text,
                                 option.palette.color(group, QPalette::HighlightedText));
    QItemDelegate::paint(painter, hovered, index);
}

void ItemRectDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
