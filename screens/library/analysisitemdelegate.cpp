/*
 * Gives the analysis table's comment column a tooltip with its whole text, wrapped. Every other
 * event and every other column goes to ItemRectDelegate.
 */
#include "screens/library/analysisitemdelegate.h"

#include "storage/analysistablemodel.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>

bool AnalysisItemDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                     const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || index.column() != AnalysisTableModel::CommentColumn)
        return ItemRectDelegate::helpEvent(event, view, option, index);
    const QString comment = index.data(Qt::DisplayRole).toString();
    if (comment.isEmpty()) {
        // An empty comment hides any tip still showing and claims the event, so no base tooltip
        // appears over the empty cell.
        QToolTip::hideText();
        return true;
    }
    // As rich text the tip wraps a long comment instead of running off the screen.
    QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(comment, Qt::WhiteSpaceNormal),
                       view->viewport(), option.rect);
    return true;
}
