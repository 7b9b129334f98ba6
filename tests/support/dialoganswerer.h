#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QDialog;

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
    // QDialog::accept() sets no flag of the caller's: a dialog that reports
    // through one needs answerWith and a click on its own Ok button.
    void answerDialog(bool accept);
    // Runs this on the next dialog, which is shown and modal by then: fill
    // its fields, click its buttons, or choose a file in a QFileDialog. When
    // the function leaves the dialog open, the answerer closes it (reject).
    void answerWith(std::function<void(QDialog *)> handle);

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
        std::function<void(QDialog *)> handle;
    };

    QTimer pollTimer;
    QList<Answer> answers;
    QList<Seen> seenBoxes;
};
