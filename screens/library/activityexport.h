#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class FitActivityModel;

// Writing one activity to a file the user chose: as a FIT or binary activity
// file, or its chart drawn off screen as a PDF, PNG or JPG image. Every
// format is written beside the target first and put in its place only when
// it was written whole, so a failure never destroys the file it replaces.
namespace ActivityExport {

// The save dialog's name filters; the one chosen picks the format.
inline const QString kFitFilter = QStringLiteral("*.fit");
inline const QString kZavFilter = QStringLiteral("*.zav");
inline const QString kPdfFilter = QStringLiteral("*.pdf");
inline const QString kPngFilter = QStringLiteral("*.png");
inline const QString kJpgFilter = QStringLiteral("*.jpg");

inline constexpr int kImageWidth = 1920;
inline constexpr int kImageHeight = 1200;

// The channel colours the exported chart is drawn in; an invalid colour
// keeps the chart's own.
struct ChannelColors {
    QColor power;
    QColor cadence;
    QColor speed;
    QColor heartrate;
    QColor torque;
};

// The save dialog's filters, in the order offered.
QStringList nameFilters();

// The extension a filter stands for: "fit" for "*.fit".
QString suffixOf(const QString &nameFilter);

// The name the save dialog proposes, before the filter's extension: the
// athlete, " - " and the start of the session as "yyyy-MM-dd-hh-mm-ss",
// made safe as a file name.
QString defaultFileName(const FitActivityModel &activity);

// A name that stays one file in the chosen folder: the athlete name can come
// from any FIT file, so path separators, control characters and :*?"<>|
// become "_" and leading dots go.
QString safeFileName(const QString &name);

// The chart's title: start time, athlete and workout.
QString chartTitle(const FitActivityModel &activity);

// Writes the activity in the format of the dialog's name filter; true on
// success.
bool write(const QString &path, const QString &nameFilter, FitActivityModel *activity,
           const ChannelColors &colors);

} // namespace ActivityExport
