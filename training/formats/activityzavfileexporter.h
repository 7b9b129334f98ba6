#pragma once

#include "training/activitysample.h"
#include "training/formats/zavfilemessages.h"
#include "training/formats/zavlayout.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

class ErgoTestModel;
class FitActivityModel;
class ZAVZavEncoder;

// Writes an activity with its workout as a binary activity file: the
// samples resampled onto the recording interval, one marker for the whole
// ride and one per workout step, blocks of records without a time gap.
// Version 7 is written; a ride whose record indexes outgrow its 16-bit
// fields is written as version 9, whose fields are 32 bits wide.
class ActivityZavFileExporter : public QObject
{
    Q_OBJECT

public:
    // A block's record count stays within 16 bits whatever the version.
    static constexpr uint32_t kMaxBlockRecords = 65535;
    static constexpr uint16_t kZeroOffset = 488;
    static constexpr uint16_t kSlope = 7242;
    static constexpr uint16_t kDateBefore1880 = 0xFFFF;
    // The workout name is left out of the header comment from this length on.
    static constexpr int kMaxNameBytes = 60;
    // Where the records written stand: at the beginning of their intervals,
    // as the format places them.
    static constexpr ZavLayout::Records kLayout = ZavLayout::Records::BeginTheirInterval;

    // The latest start a block can announce, counted from the midnight
    // before the ride's start: milliseconds of 32 bits.
    static constexpr qint64 kMaxBlockStartMs = 0xFFFFFFFF;
    // A ride's file closes each step of its workout it did not reach with
    // a block at the step's end, and its blocks count from its start cut
    // to hundredths, at the latest 23:59:59.99: the longest workout a ride
    // of it is stored with whenever it starts.
    static constexpr uint32_t kMaxWorkoutSeconds = uint32_t((kMaxBlockStartMs - (24 * 3600 * 1000 - 10)) / 1000);

    // How times are shown in the reasons, as the library lists them.
    static constexpr const char *kShownTime = "dd.MM.yyyy - hh:mm:ss";

    explicit ActivityZavFileExporter(QObject *parent = nullptr);

    // 0 on success, 1 on failure (no model, nothing to write, a ride the
    // format cannot hold, or a failed write); one of the problems then says why.
    int exportActivity(const QString &path, const FitActivityModel *activity);
    // Why no binary file can hold the ride, in words that follow the ride's
    // name; nothing was written then.
    const QString &rideProblem() const { return rideFailure; }
    // Why the file could not be made or written, in words that follow its path.
    const QString &fileProblem() const { return fileFailure; }
    // The ride problem an export of the ride would meet, found without
    // writing anything; empty when a binary file can hold the ride.
    static QString problemOf(const FitActivityModel *activity);

    // Why a ride of the workout could not be stored at every start, as
    // words that follow the workout's name; empty where it always can.
    static QString workoutProblem(const ErgoTestModel &workout);

    // Days since 1880-01-01; kDateBefore1880 for earlier dates, -1 for a
    // date the 16-bit field cannot hold.
    static int fileDate(const QDate &date);

private:
    struct GridSample {
        qint64 tenths = 0; // where the record's interval begins, in tenths of a second
        ActivitySample values;
    };
    struct Block {
        qint64 startMs = 0;
        uint32_t recordCount = 0;
    };

    QString layOut(const FitActivityModel *activity);
    static QString samplesProblem(const FitActivityModel &activity);
    QString layOutRecords(const FitActivityModel &activity);
    QString placeRecords(const FitActivityModel &activity);
    static QString tooLateProblem(const FitActivityModel &activity);
    static QString noRecordProblem(const QDateTime &start);
    void resample(const FitActivityModel *activity, qint64 step);
    static GridSample gridPoint(const ActivitySample &sample, qint64 tenths, const ActivitySums &sums);
    void buildMarkers(const FitActivityModel *activity);
    qint64 closeStep(qint64 firstIndex, qint64 endTenths);
    bool buildBlocks(const QDateTime &start, qint64 step);
    int chooseVersion() const;
    ZAV_FILE_HEADER_MSG buildHeader(const FitActivityModel *activity, int versionNumber,
                                    uint16_t date) const;
    QList<ZAV_FILE_BLOCK_MSG> dataRecords() const;
    QString write(const QString &path, const ZAV_FILE_HEADER_MSG &header) const;
    int writePieces(ZAVZavEncoder &encoder, const ZAV_FILE_HEADER_MSG &header) const;

    QList<GridSample> grid;
    QList<ZAV_FILE_MARKER_MSG> markers;
    QList<Block> blocks;
    int fileVersion = 0;
    uint16_t fileDay = 0;
    QString rideFailure;
    QString fileFailure;
};
