#pragma once

#include <QItemDelegate>

// The athletes table's delegate: an editor, were one ever opened, covers
// its cell. The table itself is never edited in place.
class AthleteItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    using QItemDelegate::QItemDelegate;

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
};
