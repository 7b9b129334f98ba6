#pragma once

class QMessageBox;

// Widens a message box so its informative text does not wrap into a narrow
// column: a 500-by-0 spacer in a new last row spanning every column.
void addMessageBoxSpacer(QMessageBox *box);
