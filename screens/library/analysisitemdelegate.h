#pragma once

#include "screens/library/itemrectdelegate.h"

// The analysis table's delegate.
class AnalysisItemDelegate : public ItemRectDelegate
{
    Q_OBJECT

public:
    explicit AnalysisItemDelegate(QObject *parent = nullptr) : ItemRectDelegate(parent) {}
};
