/*
 * Modal boxes in plain text with an added spacer: a Yes/No question, a warning with OK, and a way
 * to open a box later from the event loop.
 */
#include "screens/device/messagebox.h"

#include "screens/device/messageboxspacer.h"

#include <QObject>
#include <QTimer>

bool askQuestion(const QString &informativeText, const QString &text)
{
    QMessageBox box;
    box.setText(text);
    box.setInformativeText(informativeText);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // No is the default button, so Enter declines; only Yes returns true.
    box.setDefaultButton(QMessageBox::No);
    box.setIcon(QMessageBox::Question);
    // File names and device texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setModal(true);
    addMessageBoxSpacer(&box);
    return box.exec() == QMessageBox::Yes;
}

void showWarningBox(const QString &informativeText)
{
    QMessageBox box;
    box.setText(QStringLiteral("Warning"));
    box.setInformativeText(informativeText);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setModal(true);
    addMessageBoxSpacer(&box);
    box.exec();
}

void openFromEventLoop(QObject *context, std::function<void()> openBox)
{
    // A zero timeout opens the box after the current event is handled, outside the calling slot.
    // If context is destroyed first, the box never opens.
    QTimer::singleShot(0, context, std::move(openBox));
}
