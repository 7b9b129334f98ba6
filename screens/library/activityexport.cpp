/*
 * Turns one activity into a file in the format that the save dialog's chosen filter names. A FIT
 * file goes straight to the chosen path through its exporter. ZAV and the three image formats go
 * through writeStaged: they are written to a StagedFile's staging path, and commit runs only after
 * the writer reports success. Images come from renderChart, which draws a fresh ActivityChart in a
 * hidden widget of fixed size, and a PDF must also end with the EOF marker before it counts as
 * written.
 */
#include "screens/library/activityexport.h"

#include "charts/activitychart.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "training/formats/activityfitfileexporter.h"
#include "training/formats/activityzavfileexporter.h"
#include "training/formats/stagedfile.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <algorithm>
#include <functional>

namespace ActivityExport {
namespace {
enum class Image { Pdf, Png, Jpg };

// Scale, quality and dots per inch are passed unchanged to savePng and saveJpg.
constexpr double kImageScale = 1.0;
constexpr int kImageQuality = 100;
constexpr int kImageDotsPerInch = 96;
// Every PDF the writer finishes ends with this marker; a file cut short by
// a full disk does not.
const QByteArray kPdfEnd = QByteArrayLiteral("%%EOF");
// Only the file's last 64 bytes are searched, so the marker must fall inside them and a large PDF
// is never read whole.
constexpr qint64 kPdfTailBytes = 64;

bool isWholePdf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened, or is shorter than the marker itself, counts as cut short.
    if (!file.open(QIODevice::ReadOnly) || file.size() < kPdfEnd.size())
        return false;
    // For a 1000-byte file this reads bytes 936 to 999; a file under 64 bytes is read from its
    // start because of the max with 0.
    file.seek(std::max<qint64>(0, file.size() - kPdfTailBytes));
    return file.readAll().contains(kPdfEnd);
}

// A colour not given keeps the chart's own for that channel.
void colorChannels(ActivityChart &chart, const ChannelColors &colors)
{
    if (colors.power.isValid())
        chart.on_setPowerColor(colors.power);
    if (colors.cadence.isValid())
        chart.on_setCadenceColor(colors.cadence);
    if (colors.speed.isValid())
        chart.on_setSpeedColor(colors.speed);
    if (colors.heartrate.isValid())
        chart.on_setHeartrateColor(colors.heartrate);
    if (colors.torque.isValid())
        chart.on_setTorqueColor(colors.torque);
}

// The chart is drawn in a host of its own that is never shown, so the
// image is the same whatever the page's chart shows or its size. A PDF
// names the file chosen as its creator.
bool renderChart(const QString &path, const QString &chosenPath, Image kind,
                 FitActivityModel *activity, const ChannelColors &colors)
{
    // The host lives on the stack and owns the chart as its child, so both are destroyed when the
    // function returns, whichever branch it takes.
    QWidget host;
    host.setFixedSize(kImageWidth, kImageHeight);
    auto *chart = new ActivityChart(&host);
    colorChannels(*chart, colors);
    chart->setTitle(chartTitle(*activity));
    // PNG gets a transparent background, while PDF and JPG get white.
    chart->on_setBackgroundColor(kind == Image::Png ? QColor(Qt::transparent) : QColor(Qt::white));
    chart->on_setTickAndGridColor(Qt::black, QColor(128, 128, 128));
    chart->on_setTimeColor(Qt::black);
    chart->setActivity(activity);
    switch (kind) {
    case Image::Pdf:
        // Here path is the staging file, and chosenPath is only the name the PDF records as its
        // creator; success needs both savePdf and the marker check.
        return chart->savePdf(path, kImageWidth, kImageHeight, QCP::epAllowCosmetic, chosenPath,
                              QString())
               && isWholePdf(path);
    case Image::Png:
        return chart->savePng(path, kImageWidth, kImageHeight, kImageScale, kImageQuality,
                              kImageDotsPerInch);
    case Image::Jpg:
        return chart->saveJpg(path, kImageWidth, kImageHeight, kImageScale, kImageQuality,
                              kImageDotsPerInch);
    }
    // Reached only if kind holds none of the three enumerators, so every path still returns a
    // value.
    return false;
}

bool writeStaged(const QString &path, const std::function<bool(const QString &)> &writeTo)
{
    StagedFile staged(path);
    // The && chain keeps the order: writeTo runs only on a ready staging file, and commit only
    // after writeTo returned true.
    return staged.isReady() && writeTo(staged.stagingPath()) && staged.commit();
}
} // namespace

QStringList nameFilters()
{
    return {kFitFilter, kZavFilter, kPdfFilter, kPngFilter, kJpgFilter};
}

QString suffixOf(const QString &nameFilter)
{
    // The suffix after the last dot: "*.png" gives "png".
    return QFileInfo(nameFilter).suffix();
}

QString defaultFileName(const FitActivityModel &activity)
{
    const QDateTime start = FitActivityModel::fitTimeToDateTime(activity.sessionMsg().startTime);
    return safeFileName(activity.athleteName() + QStringLiteral(" - ")
                        + start.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")));
}

QString safeFileName(const QString &name)
{
    // Besides these, any character of category Other_Control is replaced as well.
    static const QString kUnsafe = QStringLiteral("/\\:*?\"<>|");
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        const bool unsafe = c.category() == QChar::Other_Control || kUnsafe.contains(c);
        // Each unsafe character becomes one "_", so the length is kept: "a/b:c" gives "a_b_c".
        safe += unsafe ? QChar(QLatin1Char('_')) : c;
    }
    // Dots are removed one at a time until none leads: "..x" gives "x".
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    return safe;
}

QString chartTitle(const FitActivityModel &activity)
{
    return activity.startTime().toString(QStringLiteral("dd.MM.yyyy - hh:mm:ss"))
           + QStringLiteral(" | ") + activity.athleteName() + QStringLiteral(" | ")
           + activity.workout()->workoutName();
}

bool write(const QString &path, const QString &nameFilter, FitActivityModel *activity,
           const ChannelColors &colors)
{
    // A null activity fails before any file is touched.
    if (!activity)
        return false;
    if (nameFilter == kFitFilter)
        return ActivityFitFileExporter().exportActivity(path, activity) == 0;
    if (nameFilter == kZavFilter)
        return writeStaged(path, [activity](const QString &staging) {
            return ActivityZavFileExporter().exportActivity(staging, activity) == 0;
        });
    // kind is left unset only on the branch that returns.
    Image kind;
    if (nameFilter == kPdfFilter)
        kind = Image::Pdf;
    else if (nameFilter == kPngFilter)
        kind = Image::Png;
    else if (nameFilter == kJpgFilter)
        kind = Image::Jpg;
    else
        return false;
    // Captures by reference are sound because writeStaged calls the lambda before write returns.
    return writeStaged(path, [&](const QString &staging) {
        return renderChart(staging, path, kind, activity, colors);
    });
}

} // namespace ActivityExport
