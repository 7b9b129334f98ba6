/*
 * Queues an error box on the event loop and keeps a set of the messages whose box is queued or
 * open, so one message has at most one box pending. The entry is removed only when the box closes,
 * so the same message can show again later.
 */
#include "screens/common/errorbox.h"

#include "screens/common/messageboxspacer.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QSet>
#include <QTimer>

namespace {
QSet<QString> &messagesShown()
{
    static QSet<QString> shown;
    return shown;
}

void showErrorBox(const QString &message, const QString &iconPath)
{
    QMessageBox box;
    box.setText(QStringLiteral("Error"));
    box.setInformativeText(message);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    const QPixmap icon(iconPath);
    // A path that loads no image falls back to the standard warning icon.
    if (icon.isNull())
        box.setIcon(QMessageBox::Warning);
    else
        box.setIconPixmap(icon);
    box.setModal(true);
    addMessageBoxSpacer(&box);
    box.exec();
}
} // namespace

void showErrorBoxQueued(const QString &message, const QString &iconPath)
{
    if (messagesShown().contains(message))
        return;
    messagesShown().insert(message);
    QTimer::singleShot(0, QCoreApplication::instance(), [message, iconPath] {
        showErrorBox(message, iconPath);
        messagesShown().remove(message);
    });
}
