/*
 * Adds a width-forcing spacer to a message box's grid layout; a box whose layout is not a grid
 * stays unchanged.
 */
#include "screens/common/messageboxspacer.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

void addMessageBoxSpacer(QMessageBox *box)
{
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    if (!grid)
        return;
    auto *spacer = new QSpacerItem(500, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
}
