/*
 * Answers modal dialogs in the order they were queued. Each answer is queued by one of three
 * calls, and each call starts a 20 ms timer. poll acts only once the active modal widget is a
 * visible QDialog. It records that dialog's title, class and any message-box text, then runs the
 * handler, clicks the chosen button, or accepts or rejects. The timer stops at the first poll that
 * finds the queue empty.
 */
#include "tests/support/dialoganswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

DialogAnswerer::DialogAnswerer(QObject *parent) : QObject(parent)
{
    pollTimer.setInterval(20);
    connect(&pollTimer, &QTimer::timeout, this, &DialogAnswerer::poll);
}

void DialogAnswerer::answer(QMessageBox::StandardButton button)
{
    answers.append({true, button, true, {}});
    pollTimer.start();
}

void DialogAnswerer::answerDialog(bool accept)
{
    answers.append({false, QMessageBox::NoButton, accept, {}});
    pollTimer.start();
}

void DialogAnswerer::answerWith(std::function<void(QDialog *)> handle)
{
    answers.append({false, QMessageBox::NoButton, false, std::move(handle)});
    pollTimer.start();
}

void DialogAnswerer::poll()
{
    if (answers.isEmpty()) {
        pollTimer.stop();
        return;
    }
    QWidget *modal = QApplication::activeModalWidget();
    auto *dialog = qobject_cast<QDialog *>(modal);
    // With no modal dialog shown yet, the answer stays queued and the next tick tries again.
    if (!dialog || !dialog->isVisible())
        return;

    const Answer next = answers.takeFirst();
    Seen seen{dialog->windowTitle(), QString(), QString(),
              QString::fromLatin1(dialog->metaObject()->className())};
    auto *box = qobject_cast<QMessageBox *>(dialog);
    if (box) {
        seen.text = box->text();
        seen.informativeText = box->informativeText();
    }
    seenBoxes.append(seen);

    if (next.handle) {
        // The guard turns null if the handler deletes the dialog, which skips the reject.
        QPointer<QDialog> guarded(dialog);
        next.handle(dialog);
        if (guarded && guarded->isVisible())
            guarded->reject();
        return;
    }
    // When the box has no such button, answer() falls through to accept(), because its accept
    // field is true.
    if (box && next.isButton) {
        if (QAbstractButton *button = box->button(next.button)) {
            button->click();
            return;
        }
    }
    if (next.accept)
        dialog->accept();
    else
        dialog->reject();
}
