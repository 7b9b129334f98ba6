/*
 * Selects the seconds section after the base focus handling has run, on every focus.
 */
#include "screens/library/customtimeedit.h"

CustomTimeEdit::CustomTimeEdit(QWidget *parent) : QTimeEdit(parent) {}

void CustomTimeEdit::focusInEvent(QFocusEvent *event)
{
    QTimeEdit::focusInEvent(event);
    setSelectedSection(QDateTimeEdit::SecondSection);
}
