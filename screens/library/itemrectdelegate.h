#pragma once

#include <QItemDelegate>

// The library tables' delegate: an editor takes its item's rectangle. The
// tables have no editable items, so in practice it places none.
class ItemRectDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit ItemRectDelegate(QObject *parent = nullptr);

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
};
