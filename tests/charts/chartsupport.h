#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <qcustomplot.h>

Q_DECLARE_METATYPE(QCPRange)

// Readable failures for range comparisons.
inline char *toString(const QCPRange &range)
{
    return qstrdup(QStringLiteral("QCPRange(%1, %2)").arg(range.lower).arg(range.upper).toUtf8());
}

// Pictures of what the tests drew, for a look by eye; they land in the build
// folder and are never compared.
inline QString chartImageFolder()
{
    const QString folder =
        qEnvironmentVariable("ZAV_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/chart-images");
    QDir().mkpath(folder);
    return folder;
}

inline void saveChartImage(QCustomPlot &chart, const QString &name)
{
    chart.savePng(chartImageFolder() + QLatin1Char('/') + name + QStringLiteral(".png"), 1000, 560);
}

inline void saveWidgetImage(const QImage &image, const QString &name)
{
    image.save(chartImageFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
}
