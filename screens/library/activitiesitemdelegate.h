/*
 * An item delegate that takes all of its behaviour from ItemRectDelegate and adds nothing.
 */
#pragma once

#include "screens/library/itemrectdelegate.h"

// The activities table's delegate.
class ActivitiesItemDelegate : public ItemRectDelegate
{
    Q_OBJECT

public:
    explicit ActivitiesItemDelegate(QObject *parent = nullptr) : ItemRectDelegate(parent) {}
};
