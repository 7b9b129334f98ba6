#pragma once

#include "screens/library/itemrectdelegate.h"

// The workouts table's delegate: its cells are read-only, so it only paints.
class WorkoutItemDelegate : public ItemRectDelegate
{
    Q_OBJECT

public:
    explicit WorkoutItemDelegate(QObject *parent = nullptr) : ItemRectDelegate(parent) {}
};
