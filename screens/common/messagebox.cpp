/*
 * Builds the program's message boxes in one convention and runs them modally. askQuestion and
 * showWarningBox hold the box in a unique_ptr, so it is deleted once exec() returns.
 * openFromEventLoop defers a call to the event loop with a zero-interval single-shot timer.
 */
#include "screens/common/messagebox.h"

#include "screens/common/messageboxspacer.h"

#include <QObject>
#include <QTimer>
#include <memory>

QMessageBox *newMessageBox(QMessageBox::Icon icon, const QString &text,
                           const QString &informativeText, QMessageBox::StandardButtons buttons,
                           QMessageBox::StandardButton defaultButton)
{
    auto *box = new QMessageBox;
    box->setText(text);
    box->setInformativeText(informativeText);
    box->setStandardButtons(buttons);
    box->setDefaultButton(defaultButton);
    box->setIcon(icon);
    // File names and device texts are shown as they are, never as markup.
    box->setTextFormat(Qt::PlainText);
    box->setModal(true);
    addMessageBoxSpacer(box);
    return box;
}

bool askQuestion(const QString &informativeText, const QString &text)
{
    const std::unique_ptr<QMessageBox> box(newMessageBox(
        QMessageBox::Question, text, informativeText, QMessageBox::Yes | QMessageBox::No,
        QMessageBox::No));
    // Any result other than Yes, however the box was closed, gives false.
    return box->exec() == QMessageBox::Yes;
}

void showWarningBox(const QString &informativeText)
{
    const std::unique_ptr<QMessageBox> box(newMessageBox(QMessageBox::Warning,
                                                         QStringLiteral("Warning"), informativeText,
                                                         QMessageBox::Ok, QMessageBox::Ok));
    box->exec();
}

void openFromEventLoop(QObject *context, std::function<void()> openBox)
{
    // The timer is tied to context: if context is deleted before the loop runs, openBox is not
    // called.
    QTimer::singleShot(0, context, std::move(openBox));
}
