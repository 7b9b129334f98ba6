#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSignalSpy>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

// Spies on every signal an object declares, so a test can say "this answer
// and nothing else" and compare a whole emission as one line of text.
class SignalRecorder
{
public:
    explicit SignalRecorder(QObject *object);
    ~SignalRecorder();

    // Emissions of every signal, or of every signal but one.
    int total(const QByteArray &except = QByteArray()) const;
    int count(const QByteArray &signal) const;
    // The arguments of one emission (the last by default) as text, e.g.
    // "false true 2.3"; empty when there is no such emission.
    QString arguments(const QByteArray &signal, int index = -1) const;
    QList<QVariant> rawArguments(const QByteArray &signal, int index = -1) const;
    // Waits until the signal is emitted once more.
    bool wait(const QByteArray &signal, int timeoutMs);
    void clear();
    // "sig_a x1, sig_b x2" for failure messages.
    QString summary() const;

    // Numbers plainly, floats to 7 digits, bools as true/false, dates as
    // dd.MM.yyyy or "invalid", byte arrays in hex, other types as QDebug
    // writes them.
    static QString format(const QVariant &value);

private:
    struct Spied {
        QByteArray name;
        std::unique_ptr<QSignalSpy> spy;
    };
    QSignalSpy *find(const QByteArray &signal) const;

    std::vector<Spied> spies;
};
