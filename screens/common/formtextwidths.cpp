#include "screens/common/formtextwidths.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {
bool hasOwnText(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return !label->wordWrap() && label->pixmap().isNull() && !label->text().isEmpty();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return !button->text().isEmpty();
    if (auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->count() > 0;
    return qobject_cast<const QAbstractSpinBox *>(widget) != nullptr;
}

// A combo box shows only its current item. Its size hint makes room for the
// widest one, which the popup shows whole however narrow the box is.
int comboNeededWidth(const QComboBox *combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.rect.setSize(combo->size().expandedTo(combo->sizeHint()));
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    const int room =
        combo->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
            .width();
    return option.rect.width() - room
           + combo->fontMetrics().horizontalAdvance(combo->currentText());
}
} // namespace

int FormTextWidths::neededWidth(QWidget *widget)
{
    if (!hasOwnText(widget))
        return 0;
    widget->ensurePolished();
    if (auto *combo = qobject_cast<const QComboBox *>(widget))
        return comboNeededWidth(combo);
    return widget->sizeHint().width();
}

void FormTextWidths::fit(QWidget *form)
{
    const QList<QWidget *> widgets = form->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        const int needed = neededWidth(widget);
        if (widget->maximumWidth() < needed)
            widget->setMaximumWidth(needed);
        // A fixed width, or a least one the form set, grows with it.
        if (widget->minimumWidth() > 0 && widget->minimumWidth() < needed)
            widget->setMinimumWidth(needed);
    }
    // A part the form placed by a fixed geometry (in a parent without a
    // layout) grows to what its own layout now asks for.
    for (QWidget *widget : widgets) {
        if (widget->layout() && widget->parentWidget() && !widget->parentWidget()->layout())
            widget->resize(widget->size().expandedTo(widget->sizeHint()));
    }
}
