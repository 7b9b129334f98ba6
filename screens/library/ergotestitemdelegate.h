#pragma once

#include "screens/library/itemrectdelegate.h"

// The editors of the step table, one kind per column: a duration, power and
// cadence spin boxes, the control-by choice and the comment.
class ErgoTestItemDelegate : public ItemRectDelegate
{
    Q_OBJECT

public:
    explicit ErgoTestItemDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

    // The width the column's editor needs to show its value whole.
    static int editorWidth(int column);

signals:
    void sig_editorCreated(QWidget *editor) const;
};
