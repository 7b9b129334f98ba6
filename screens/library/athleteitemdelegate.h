#pragma once

#include "screens/library/itemrectdelegate.h"

// The athletes table's delegate. The table itself is never edited in place.
class AthleteItemDelegate : public ItemRectDelegate
{
    Q_OBJECT

public:
    explicit AthleteItemDelegate(QObject *parent = nullptr) : ItemRectDelegate(parent) {}
};
