/*
 * Counts each drop, but logs only when no line was written within kLogIntervalMs, reporting drops
 * since that line and in total.
 */
#include "link/unaskedanswers.h"

#include <QDebug>

void UnaskedAnswers::drop(const char *answer)
{
    ++total;
    ++sinceLastLine;
    // The first drop always logs, as lastLine starts invalid.
    if (lastLine.isValid() && lastLine.elapsed() < kLogIntervalMs)
        return;
    qDebug().noquote() << QStringLiteral("%1: %2 nobody asked for, dropped (%3 since the last "
                                         "line, %4 in all)")
                              .arg(logSource, QLatin1String(answer))
                              .arg(sinceLastLine)
                              .arg(total);
    sinceLastLine = 0;
    lastLine.start();
}
