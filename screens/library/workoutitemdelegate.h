#pragma once

#include <QItemDelegate>

// The workouts table's delegate: its cells are read-only, so it only paints;
// an editor would take the cell's rectangle.
class WorkoutItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit WorkoutItemDelegate(QObject *parent = nullptr);

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
};
