#pragma once

#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>

// The room a combo box has for the text of its current item, beside its
// arrow, at its present size: the text is cut where it is wider.
inline int comboTextRoom(const QComboBox *combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    return combo->style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
        .width();
}
