#pragma once

#include <QElapsedTimer>
#include <QString>

// Counts the answers that belong to no request and logs them at most once a
// second, so a device flooding the link fills neither the log nor memory.
class UnaskedAnswers
{
public:
    static constexpr qint64 kLogIntervalMs = 1000;

    explicit UnaskedAnswers(QString source) : logSource(std::move(source)) {}

    // answer names what was dropped, e.g. "Online data response".
    void drop(const char *answer);
    quint64 count() const { return total; }

private:
    QString logSource;
    quint64 total = 0;
    quint64 sinceLastLine = 0;
    QElapsedTimer lastLine;
};
