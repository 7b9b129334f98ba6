#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

// Answers modal message boxes and dialogs from a timer, in the order the
// answers were queued, and remembers what each box said.
class DialogAnswerer : public QObject
{
    Q_OBJECT

public:
    struct Seen {
        QString windowTitle;
        QString text;
        QString informativeText;
        QString className;
    };

    explicit DialogAnswerer(QObject *parent = nullptr);

    // Clicks this button of the next message box.
    void answer(QMessageBox::StandardButton button);
    // Accepts (true) or rejects (false) the next dialog of any kind.
    void answerDialog(bool accept);

    int pending() const { return answers.size(); }
    const QList<Seen> &seen() const { return seenBoxes; }
    void clearSeen() { seenBoxes.clear(); }

private slots:
    void poll();

private:
    struct Answer {
        bool isButton;
        QMessageBox::StandardButton button;
        bool accept;
    };

    QTimer pollTimer;
    QList<Answer> answers;
    QList<Seen> seenBoxes;
};
