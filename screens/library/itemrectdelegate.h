#pragma once

#include <QItemDelegate>

// The library tables' delegate: the item under the mouse is written to read
// on its highlight, and an editor takes its item's rectangle (only the
// workout editor's steps are edited in place).
class ItemRectDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit ItemRectDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
};
