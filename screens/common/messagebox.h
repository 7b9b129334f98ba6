#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QObject;

// The program's boxes: a one-word main text ("Warning", "Error",
// "Information"), the message as informative text, modal, widened by the
// message-box spacer. Tests answer them with DialogAnswerer.

// A box in that convention, not yet shown, without parent; the caller
// runs and deletes it (for a box it must be able to close itself).
QMessageBox *newMessageBox(QMessageBox::Icon icon, const QString &text,
                           const QString &informativeText, QMessageBox::StandardButtons buttons,
                           QMessageBox::StandardButton defaultButton);

// A Yes/No question with No as the default and the Question icon; true for Yes.
bool askQuestion(const QString &informativeText, const QString &text = QStringLiteral("Warning"));

// A notice with OK and the Warning icon.
void showWarningBox(const QString &informativeText);

// Runs a box (or anything that opens one) once control is back in the event
// loop: never inside frame delivery, a timer slot or a drop event, where a
// nested loop would hold back every later frame or the drag source.
void openFromEventLoop(QObject *context, std::function<void()> openBox);
