#pragma once

#include "training/activitysample.h"
#include "training/formats/workoutsteplists.h"
#include "training/formats/zavfilemessages.h"
#include "training/formats/zavlayout.h"
#include "training/samplestance.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

class FitActivityModel;
class QIODevice;

// Reads a binary activity file into an activity: the records become
// samples timed by their blocks, the markers become the workout's steps.
class ActivityZavFileImporter : public QObject
{
    Q_OBJECT

public:
    explicit ActivityZavFileImporter(QObject *parent = nullptr);

    // The largest file the pages hand over. The largest ride stored, of the
    // decoder's record bound with a marker for every step a workout holds,
    // takes at most 38.6 MiB (version 9), so every stored ride imports
    // again; a day's ride at 10 Hz takes 18.1 MiB. Memory follows the
    // records, which the decoder bounds, not the file (bench_importcaps).
    static constexpr qint64 kMaxFileBytes = 40LL * 1024 * 1024;

    // 0 on success, 1 on failure; the activity is cleared first and filled
    // only when the whole file was read. Read on its own, a file is read as
    // the format places its records; the library names the layout each of
    // its files was stored in, and when the ride began.
    int importFile(const QString &path, FitActivityModel *activity, const ZavLayout &layout = ZavLayout());
    int importDevice(QIODevice *device, FitActivityModel *activity);
    // Why the last import failed, as words that follow the file's name
    // ("is cut short: ..."); empty after a success.
    const QString &failureReason() const { return reason; }

public slots:
    void on_zavHeaderMsg(ZAV_FILE_HEADER_MSG msg);
    void on_zavMarkerMsg(ZAV_FILE_MARKER_MSG msg);
    void on_zavFileBlockHeaderMsg(ZAV_FILE_BLOCK_HEADER_MSG msg);
    void on_zavFileCalibrationDataMsg(ZAV_FILE_CALIBRATION_DATA_MSG msg);
    void on_zavFileBlockMsg(ZAV_FILE_BLOCK_MSG msg);

private:
    template <typename Decode>
    int import(FitActivityModel *activity, Decode decode);
    void reset();
    void takeStart();
    void placeRecords();
    SampleStance stanceOfRecords() const;
    static QDateTime wallClockTime(const QDate &date, qint64 msSinceMidnight);
    void enterNextBlocks();
    qint64 tenthsAtIndex(uint32_t index) const;
    qint64 stepEndTenths(uint32_t index) const;
    uint32_t lastIndexOf(int marker) const;
    void buildSteps();
    void dropStepEndRecords();
    void appendStep(qint64 fromTenths, qint64 toTenths, const ZAV_FILE_MARKER_MSG *marker);
    void fillActivity(FitActivityModel *activity) const;

    QString workoutName;
    WorkoutStepLists steps;
    QList<ActivitySample> samples;
    QDate fileDate;
    QDateTime startDateTime;
    ZavLayout layout;
    SampleStance stance = SampleStance::endingAtEach();
    QList<ZAV_FILE_MARKER_MSG> markers;
    QList<ZAV_FILE_BLOCK_HEADER_MSG> blockHeaders;
    ZAV_FILE_CALIBRATION_DATA_MSG calibration;
    bool headerRead = false;
    double intervalSeconds = 0.0;
    qint64 intervalMs = 0;
    uint8_t intervalTenths = 1;
    int currentBlock = 0;
    qint64 recordsInBlock = 0;
    double blockOffsetSeconds = 0.0; // from the first block to the current block's first record
    qint64 dayShiftMs = 0;           // the days passed since the first block, in milliseconds
    double leadSeconds = 0.0;        // from the ride's start to the first block
    double runningMetres = 0.0;
    QString reason;
};
