/*
 * Takes a ride through the library and both export formats and checks what comes back.
 * setUpLibrary builds the database folder and the models on it. store adds a ride and reopens it
 * by row into loaded, which owns every model handed back until tearDownLibrary clears it.
 * binaryRoundTrip writes a .zav file, imports it on its own and checks it, compares it with a
 * literal reading of the file, then stores and checks it again. fitRoundTrip goes through a .fit
 * file straight into the library, and checkRide compares the analysis page's rows with an
 * Expected.
 */
#include "tests/screens/library/storedridebench.h"
#include "screens/library/activityexport.h"
#include "screens/library/analysisform.h"
#include "tests/training/formats/literalzavreader.h"
#include "training/formats/activityfitfileimporter.h"
#include "training/formats/activityzavfileimporter.h"
#include "training/formats/zavzavdecoder.h"

#include <QtTest>
#include <cmath>

QList<QPair<qint64, int>> figuresOfMarkers(const QString &path)
{
    // Every marker and each block's power are collected in decode order. A decode failure or a
    // file without markers gives an empty list.
    QList<ZAV_FILE_MARKER_MSG> markers;
    QList<int> watts;
    ZAVZavDecoder decoder;
    QObject::connect(&decoder, &ZAVZavDecoder::sig_zavMarkerMsg, [&](ZAV_FILE_MARKER_MSG m) { markers << m; });
    QObject::connect(&decoder, &ZAVZavDecoder::sig_zavFileBlockMsg,
                     [&](ZAV_FILE_BLOCK_MSG m) { watts << int(m.power); });
    if (decoder.decodeFile(path) != 0 || markers.isEmpty())
        return {};
    // The first marker spans the whole ride: its lastIndex plus one counts the records ridden, and
    // no span is summed past that.
    const int ridden = int(markers.first().lastIndex) + 1;
    QList<QPair<int, int>> spans;
    int previous = 0;
    // From the second marker on, a gap between the previous marker's end and this marker's first
    // index becomes a span of its own. For example, markers [0,99], [0,30], [40,70] give the spans
    // (0,30), (30,40) and (40,70).
    for (int i = 1; i < markers.size(); ++i) {
        const int first = int(markers.at(i).firstIndex);
        if (first > previous)
            spans << qMakePair(previous, first);
        spans << qMakePair(first, int(markers.at(i).lastIndex));
        previous = int(markers.at(i).lastIndex);
    }
    QList<QPair<qint64, int>> figures;
    for (const auto &[from, to] : std::as_const(spans)) {
        // Spans are clipped to the records ridden. The first span that then starts at or past the
        // end stops the walk, so steps not reached give no figures.
        const int end = std::min(to, ridden);
        if (from >= end)
            break;
        qint64 sum = 0;
        int largest = 0;
        for (int i = from; i < end; ++i) {
            sum += watts.at(i);
            largest = std::max(largest, watts.at(i));
        }
        // The integer mean: 451 W summed over 3 records gives 150.
        figures << qMakePair(sum / (end - from), largest);
    }
    return figures;
}

// A FIT ride of a record a second at 150 W from its session's start.
void fillFitRide(FitActivityModel &ride, uint32_t start, int seconds)
{
    QList<FIT_REC_MSG> records;
    for (int second = 0; second < seconds; ++second) {
        FIT_REC_MSG record{};
        record.timestamp = start + uint32_t(second);
        record.power = 150;
        record.cadence = kCadence;
        record.heartRate = kHeartRate;
        record.speed = 8333;
        record.altitude = 500;
        records << record;
    }
    FIT_SESSION_MSG session{};
    session.startTime = start;
    ride.setSessionMsg(session);
    // Each record begins the span it holds, 10 tenths long, so the last record holds the ride up
    // to seconds after the start.
    ride.setFitRecords(records, SampleStance::beginningEach(10));
}

QString filesFolder()
{
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    // /dev/shm is used when it is a writable folder; otherwise the system's temporary folder is.
    return memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
}

void StoredRideBench::setUpLibrary()
{
    // exports is made with the bench, under filesFolder(). A temporary folder that could not be
    // made stops the test here.
    QVERIFY(exports.isValid());
    folder = std::make_unique<DatabaseFolder>(filesFolder());
    settings = std::make_unique<AppSettings>();
    analysis = std::make_unique<AnalysisTableModel>(folder->db());
    activities = std::make_unique<ActivitiesTableModel>(folder->db());
    folder->open();
}

void StoredRideBench::tearDownLibrary()
{
    // The models handed out by store and reopen go first, then the tables and the folder. TZ, set
    // by useZone, is unset, and tzset makes the process read the zone again.
    loaded.clear();
    activities.reset();
    analysis.reset();
    settings.reset();
    folder.reset();
    qunsetenv("TZ");
    tzset();
}

// Stored as a finished test or an import is, and opened from the list.
FitActivityModel &StoredRideBench::store(FitActivityModel &ride, QString *listedLength)
{
    uint32_t id = 0;
    // QVERIFY returns from the function it stands in, so the lambda keeps it out of a function
    // that must return a reference. addActivity answers false on success.
    [&] { QVERIFY(!activities->addActivity(&ride, &id)); }();
    const int row = activities->rowOfId(id);
    *listedLength = activities->index(row, ActivitiesTableModel::DurationColumn).data().toString();
    return reopen(row);
}

FitActivityModel &StoredRideBench::reopen(int row)
{
    // std::list keeps earlier elements in place, so references handed out before stay valid as
    // more rides are loaded.
    loaded.push_back(std::make_unique<FitActivityModel>());
    [&] { QVERIFY(activities->loadActivity(activities->index(row, 0), loaded.back().get())); }();
    return *loaded.back();
}

// The analysis page's rows, the list's length and the samples themselves.
void StoredRideBench::checkRide(FitActivityModel &activity, const QString &listedLength,
                                const Expected &expected)
{
    // A ride read from a file on its own has no row yet: its analysis rows
    // are kept under a name of its own.
    if (activity.uuid().isEmpty())
        activity.setUuid(QStringLiteral("read on its own %1").arg(++readAlone));
    // Start and listed length must match first. Then each sample's held-until time, in tenths,
    // must stay within the length: 600 s allows up to 6000.
    QCOMPARE(activity.startTime(), expected.start);
    QCOMPARE(listedLength, hms(expected.length));
    for (const ActivitySample &sample : activity.samples()) {
        if (activity.heldUntilTenths(sample) > expected.length * 10)
            QFAIL(qPrintable(QStringLiteral("a record at %1 s past the ride's end").arg(sample.time)));
    }

    AnalysisForm page(nullptr, analysis.get(), settings.get());
    page.setActivity(&activity);
    QList<int> rowsOfRide;
    // The table may hold the rows of several rides. Each "Total Ride" row starts the list afresh,
    // so only the last ride's rows remain, its total first.
    for (int row = 0; row < analysis->rowCount(); ++row) {
        if (analysis->index(row, AnalysisTableModel::DescriptionColumn).data().toString() == "Total Ride")
            rowsOfRide.clear();
        rowsOfRide << row;
    }
    const auto cell = [this](int row, int column) { return analysis->index(row, column).data().toString(); };
    const auto watts = [](qint64 value) { return QStringLiteral("%1 W").arg(value); };
    QVERIFY(!rowsOfRide.isEmpty());
    const int total = rowsOfRide.first();
    QCOMPARE(cell(total, AnalysisTableModel::DurationColumn), hms(expected.length));
    if (expected.meanWatts >= 0)
        QCOMPARE(cell(total, AnalysisTableModel::AvgPowerColumn), watts(expected.meanWatts));
    QCOMPARE(cell(total, AnalysisTableModel::MaxPowerColumn), watts(expected.maxWatts));

    // The step rows' durations are summed as seconds, read back from their hh:mm:ss text.
    int sum = 0;
    for (int i = 1; i < rowsOfRide.size(); ++i)
        sum += QTime(0, 0).secsTo(QTime::fromString(cell(rowsOfRide.at(i), AnalysisTableModel::DurationColumn)));
    // A last record that holds the ride's end and the time after it
    // lengthens the ride by up to a second, not the step it stands in.
    if (expected.judgeByMarkers)
        QVERIFY(sum <= expected.length && sum >= expected.length - 1);
    else
        QCOMPARE(sum, expected.length);
    if (expected.judgeByMarkers) {
        QCOMPARE(rowsOfRide.size(), expected.stepFigures.size() + 1);
        for (int i = 0; i < expected.stepFigures.size(); ++i) {
            const int row = rowsOfRide.at(i + 1);
            QCOMPARE(cell(row, AnalysisTableModel::AvgPowerColumn), watts(expected.stepFigures.at(i).first));
            QCOMPARE(cell(row, AnalysisTableModel::MaxPowerColumn), watts(expected.stepFigures.at(i).second));
        }
    }
    // Where the steps' bounds fall inside records, only the sum and the marker figures above are
    // checked.
    if (!expected.stepsKept)
        return;
    // Each step row must start where the one before ended: steps of 120 s and 60 s start at
    // 00:00:00 and 00:02:00.
    QCOMPARE(rowsOfRide.size(), expected.stepSeconds.size() + 1);
    int start = 0;
    for (int i = 0; i < expected.stepSeconds.size(); ++i) {
        const int row = rowsOfRide.at(i + 1);
        QCOMPARE(cell(row, AnalysisTableModel::StartTimeColumn), hms(start));
        QCOMPARE(cell(row, AnalysisTableModel::DurationColumn), hms(expected.stepSeconds.at(i)));
        QCOMPARE(cell(row, AnalysisTableModel::DescriptionColumn), watts(expected.stepWatts.at(i)));
        QCOMPARE(cell(row, AnalysisTableModel::AvgPowerColumn), watts(expected.stepWatts.at(i)));
        QCOMPARE(cell(row, AnalysisTableModel::MaxPowerColumn), watts(expected.stepWatts.at(i)));
        start += expected.stepSeconds.at(i);
    }
}

// Another program that reads the format word for word places every record
// of the file at the moment we do.
void StoredRideBench::checkLiteralReading(const FitActivityModel &activity, const QString &path)
{
    // Both of the literal reader's reach modes must place the records as this program does.
    for (const auto reach : {LiteralZavReader::Reach::Equals, LiteralZavReader::Reach::AtLeast}) {
        const LiteralZavReader::Placed placed = LiteralZavReader::read(path, reach);
        // A non-zero status fails the test before any time is compared.
        QCOMPARE(placed.status, 0);
        // Behind the ride's own records come those that close the steps not reached.
        QVERIFY(placed.recordTimes.size() >= activity.sampleCount());
        for (int i = 0; i < activity.sampleCount(); ++i) {
            // Our time for record i is the start plus the record's time rounded to whole
            // milliseconds: 1.25 s gives 1250 ms.
            const QDateTime ours = activity.startTime().addMSecs(std::llround(activity.timeAt(i) * 1000.0));
            if (ours != placed.recordTimes.at(i))
                QFAIL(qPrintable(QStringLiteral("record %1 read at %2 ms from ours")
                                     .arg(i).arg(ours.msecsTo(placed.recordTimes.at(i)))));
        }
    }
}

// Exported from the activities page as a binary file and imported again,
// as the page imports one: read on its own, then stored and opened.
FitActivityModel &StoredRideBench::binaryRoundTrip(FitActivityModel &activity, const QString &name,
                                                    const Expected &expected)
{
    const QString path = exports.filePath(name + ".zav");
    [&] { QVERIFY(ActivityExport::write(path, ActivityExport::kZavFilter, &activity, {})); }();
    Expected judged = expected;
    // The per-step figures come from the written file's own markers, so the check follows where
    // the exporter put the step bounds.
    if (judged.judgeByMarkers)
        judged.stepFigures = figuresOfMarkers(path);
    FitActivityModel &alone = *loaded.emplace_back(std::make_unique<FitActivityModel>());
    [&] { QCOMPARE(ActivityZavFileImporter().importFile(path, &alone), 0); }();
    // Read on its own, the ride has no list row. Its listed length stands in as riddenSeconds cut
    // to whole seconds.
    checkRide(alone, hms(int(alone.riddenSeconds())), judged);
    checkLiteralReading(alone, path);
    // The uuid that checkRide gave it is cleared before the ride is stored.
    alone.setUuid(QString());
    QString listed;
    FitActivityModel &stored = store(alone, &listed);
    checkRide(stored, listed, judged);
    return stored;
}

FitActivityModel &StoredRideBench::fitRoundTrip(FitActivityModel &activity, const Expected &expected)
{
    // The name is always the same, so a second call in one test writes over the first file.
    const QString path = exports.filePath("ride.fit");
    [&] { QVERIFY(ActivityExport::write(path, ActivityExport::kFitFilter, &activity, {})); }();
    FitActivityModel fromFit;
    [&] { QCOMPARE(ActivityFitFileImporter().importActivity(path, &fromFit), 0); }();
    QString listed;
    FitActivityModel &back = store(fromFit, &listed);
    // Unlike the binary path, the expected figures are used as given, with no marker figures read
    // from the file.
    checkRide(back, listed, expected);
    return back;
}
