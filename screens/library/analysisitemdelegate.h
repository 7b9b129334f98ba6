#pragma once

#include "screens/library/itemrectdelegate.h"

// The analysis table's delegate: the comment, which gets the width the
// figures leave and may be cut, shows its whole text in a tooltip.
class AnalysisItemDelegate : public ItemRectDelegate
{
    Q_OBJECT

public:
    explicit AnalysisItemDelegate(QObject *parent = nullptr) : ItemRectDelegate(parent) {}

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};
