#include "screens/library/analysisform.h"
#include "storage/activitiestablemodel.h"
#include "storage/analysistablemodel.h"
#include "storage/appsettings.h"
#include "tests/screens/library/storedridebench.h"
#include "tests/support/databasefolder.h"
#include "tests/support/testmain.h"
#include "training/fitactivitymodel.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>
#include <QTextStream>
#include <cstdlib>
#include <ctime>

// Libraries earlier versions stored (tests/support/earlierlibraries, made
// from the project's history by its make.sh): recorded rides at every
// interval, with outages, a pause, a stop inside a step, over midnight, and
// other programs' FIT rides. Opened by this version in any zone, each ride
// shows what the version that stored it showed.
namespace {
// What a version's pages showed of a ride, as make.sh wrote it down.
struct Shown {
    uint32_t id = 0;
    QString name;
    QDateTime startUtc;
    QString listedStart; // in the zone the library was stored under
    QString listedDuration;
    qint64 riddenSeconds = 0;
    int averagePower = 0;
    QStringList analysisRows; // each row's cells, tab-separated
};

QString fixtures()
{
    return qEnvironmentVariable("ZAV_SOURCE_DIR") + QStringLiteral("/tests/support/earlierlibraries");
}

QList<Shown> shownIn(const QString &library)
{
    QFile file(library + QStringLiteral("/shown.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QList<Shown> rides;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QStringList cells = line.split('\t');
        if (cells.first() == QLatin1String("ride") && cells.size() == 3) {
            Shown ride;
            ride.id = cells.at(1).toUInt();
            ride.name = cells.at(2);
            rides.append(ride);
        }
        else if (rides.isEmpty())
            continue;
        else if (cells.first() == QLatin1String("start") && cells.size() == 4) {
            rides.last().startUtc = QDateTime::fromString(cells.at(1), Qt::ISODateWithMs);
            rides.last().listedStart = cells.at(2);
            rides.last().listedDuration = cells.at(3);
        } else if (cells.first() == QLatin1String("ridden") && cells.size() == 3) {
            rides.last().riddenSeconds = cells.at(1).toLongLong();
            rides.last().averagePower = cells.at(2).toInt();
        } else if (cells.first() == QLatin1String("row")) {
            rides.last().analysisRows << cells.mid(1).join('\t');
        }
    }
    return rides;
}

// The zone a library was stored under, from its folder's name
// ("f7fda6f-Asia-Kolkata").
QByteArray storedUnder(const QString &library)
{
    const QString name = QFileInfo(library).fileName();
    return name.mid(name.indexOf('-') + 1).replace('-', '/').toUtf8();
}

// f7fda6f counted a record that holds the end of one step and the start
// of the next (at an interval that does not divide a second) in the later
// step, though its file's markers, like the layout it wrote, put the
// record in the step it begins in. Those step rows are read as the file
// has them.
bool countedInTheLaterStep(const QString &library, const FitActivityModel &ride)
{
    return QFileInfo(library).fileName().startsWith(QLatin1String("f7fda6f"))
           && 10 % ride.recordingInterval() != 0;
}

// The step rows' mean and maximum power as the file's markers have them.
QStringList withPowersOfMarkers(QStringList rows, const QString &file)
{
    const QList<QPair<qint64, int>> figures = figuresOfMarkers(file);
    if (figures.size() != rows.size() - 1)
        return {};
    for (int i = 0; i < figures.size(); ++i) {
        QStringList cells = rows.at(i + 1).split('\t');
        cells[AnalysisTableModel::AvgPowerColumn] = QStringLiteral("%1 W").arg(figures.at(i).first);
        cells[AnalysisTableModel::MaxPowerColumn] = QStringLiteral("%1 W").arg(figures.at(i).second);
        rows[i + 1] = cells.join('\t');
    }
    return rows;
}

bool copyLibrary(const QString &from, const QString &to)
{
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString target = to + QDir(from).relativeFilePath(path).prepend('/');
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(path, target))
            return false;
    }
    return true;
}
} // namespace

Q_DECLARE_METATYPE(Shown)

class TstStoredRideLibraries : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void opensAsItsVersionShowedIt_data();
    void opensAsItsVersionShowedIt();
};

void TstStoredRideLibraries::cleanup()
{
    qunsetenv("TZ");
    tzset();
}

void TstStoredRideLibraries::opensAsItsVersionShowedIt_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<Shown>("shown");
    const QStringList libraries = QDir(fixtures()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QVERIFY2(libraries.size() >= 4, qPrintable(fixtures()));
    for (const QString &library : libraries) {
        const QString path = fixtures() + '/' + library;
        const QList<Shown> rides = shownIn(path);
        QVERIFY2(rides.size() >= 10, qPrintable(path));
        for (const char *zone : {"Europe/Berlin", "Europe/London", "Asia/Kolkata", "UTC"}) {
            for (const Shown &ride : rides)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, opened under %3").arg(library, ride.name, zone)))
                    << path << QByteArray(zone) << ride;
        }
    }
}

void TstStoredRideLibraries::opensAsItsVersionShowedIt()
{
    QFETCH(QString, library);
    QFETCH(QByteArray, zone);
    QFETCH(Shown, shown);
    useZone(zone);
    DatabaseFolder folder(filesFolder());
    QVERIFY(folder.isValid());
    QVERIFY(copyLibrary(library, folder.path()));
    AppSettings settings;
    AnalysisTableModel analysis(folder.db());
    ActivitiesTableModel activities(folder.db());
    QLoggingCategory::setFilterRules("default.debug=false");
    folder.open();
    QLoggingCategory::setFilterRules(QString());

    const int row = activities.rowOfId(shown.id);
    QVERIFY(row >= 0);
    const QString listedStart = activities.index(row, ActivitiesTableModel::StartTimeColumn).data().toString();
    QCOMPARE(listedStart, shown.startUtc.toLocalTime().toString("dd.MM.yyyy - hh:mm:ss"));
    if (zone == storedUnder(library))
        QCOMPARE(listedStart, shown.listedStart);
    QCOMPARE(activities.index(row, ActivitiesTableModel::DurationColumn).data().toString(), shown.listedDuration);

    FitActivityModel opened;
    QVERIFY(activities.loadActivity(activities.index(row, 0), &opened));
    QCOMPARE(opened.startTime().toUTC(), shown.startUtc);
    QCOMPARE(opened.riddenSeconds(), shown.riddenSeconds);
    QCOMPARE(int(opened.averagePower()), shown.averagePower);
    AnalysisForm page(nullptr, &analysis, &settings);
    page.setActivity(&opened);
    QStringList rows;
    for (int r = 0; r < analysis.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < AnalysisTableModel::ColumnCount; ++c)
            cells << analysis.index(r, c).data().toString();
        rows << cells.join('\t');
    }
    if (countedInTheLaterStep(library, opened)) {
        const QString file = folder.db()->activitiesPath() + opened.uuid() + ".zav";
        QCOMPARE(rows, withPowersOfMarkers(shown.analysisRows, file));
    } else {
        QCOMPARE(rows, shown.analysisRows);
    }
}

ZAV_TEST_MAIN(TstStoredRideLibraries)
#include "tst_storedridelibraries.moc"
