/*
 * Exercises ErgoTestModel as a flat five-column item model of workout steps. init builds a fresh
 * model for each test and attaches QAbstractItemModelTester, which checks the signals and indexes
 * the model produces as they happen; cleanup removes both. Steps are loaded through setSteps with
 * seven parallel lists via fill or fillNumbered. ChangeSpies counts the change signals, so a
 * refused operation can be shown to emit nothing. The tests pin displayed and edit values, how
 * oversized values are cut or held, range checks, duplicate ordering, the kMaxSteps limit,
 * copying, clearing, and which signals each kind of change sends.
 */
#include "training/ergotestmodel.h"
#include "tests/support/testmain.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <memory>

namespace {
// Field order matters: threeSteps lists duration, power, cadence, control-by code and comment by
// position, with heart rate and extra value last and optional.
struct Step {
    QTime duration;
    uint16_t power;
    uint8_t cadence;
    uint8_t controlBy;
    QString comment;
    uint8_t heartRate = 0;
    float extraValue = 0.0f;
};

// Spreads the steps into the seven parallel lists setSteps takes and returns its verdict;
// durations go in unchanged as QTime.
bool fill(ErgoTestModel &model, const QList<Step> &steps)
{
    QList<QTime> durations;
    QList<uint16_t> powers;
    QList<uint8_t> cadences, heartRates, controlBy;
    QList<float> extras;
    QList<QString> comments;
    for (const Step &s : steps) {
        durations << s.duration;
        powers << s.power;
        cadences << s.cadence;
        heartRates << s.heartRate;
        extras << s.extraValue;
        controlBy << s.controlBy;
        comments << s.comment;
    }
    return model.setSteps(durations, powers, cadences, heartRates, extras, controlBy, comments);
}

// A workout of count steps whose power is its step number (low 16 bits), so
// a step read through a wrapped index shows another step's power.
bool fillNumbered(ErgoTestModel &model, int count)
{
    // Every step lasts ten seconds and uses 1 for cadence, heart rate and control by, so only
    // power tells the steps apart.
    QList<QTime> durations(count, QTime(0, 0, 10));
    QList<uint16_t> powers;
    powers.reserve(count);
    for (int i = 0; i < count; ++i)
        powers << uint16_t(i);
    QList<uint8_t> bytes(count, uint8_t(1));
    return model.setSteps(durations, powers, bytes, bytes, QList<float>(count, 0.0f), bytes,
                          QList<QString>(count, QString()));
}

QList<Step> threeSteps()
{
    // Durations of 300, 630 and 3600 seconds, controlled by power (1), cadence (2) and nothing
    // (0).
    return {{QTime(0, 5, 0), 100, 80, 1, "warm up", 120, 1.5f},
            {QTime(0, 10, 30), 200, 90, 2, "work", 150, 2.5f},
            {QTime(1, 0, 0), 50, 60, 0, "cool down", 100, 3.5f}};
}

// Every signal by which a view or a listener learns of a change.
struct ChangeSpies {
    // Each spy starts counting when ChangeSpies is built, so only signals sent after that point
    // are counted.
    explicit ChangeSpies(ErgoTestModel *model)
        : aboutToInsert(model, &QAbstractItemModel::rowsAboutToBeInserted),
          aboutToRemove(model, &QAbstractItemModel::rowsAboutToBeRemoved),
          reset(model, &QAbstractItemModel::modelReset),
          dataChanged(model, &QAbstractItemModel::dataChanged),
          workoutChanged(model, &ErgoTestModel::sig_workoutChanged)
    {
    }
    int total() const
    {
        // The sum lets a test show that a refused change sent none of the five signals.
        return int(aboutToInsert.count() + aboutToRemove.count() + reset.count()
                   + dataChanged.count() + workoutChanged.count());
    }
    QSignalSpy aboutToInsert, aboutToRemove, reset, dataChanged, workoutChanged;
};
} // namespace

class TstErgoTestModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newModel();
    void headers_data();
    void headers();
    void defaultInsertedSteps();
    void cells_data();
    void cells();
    void refusedEdits_data();
    void refusedEdits();
    void durations();
    void accessors();
    void accessorsOutOfRange();
    void refusedRowChanges_data();
    void refusedRowChanges();
    void removeRows();
    void duplicateInWorkoutOrder();
    void duplicateAnnouncesOnlyCopies_data();
    void duplicateAnnouncesOnlyCopies();
    void setStepsRefusesBadLists_data();
    void setStepsRefusesBadLists();
    void setZeroSteps();
    void refusesStepsBeyondTheIndex_data();
    void refusesStepsBeyondTheIndex();
    void copyFrom();
    void clear();
    void everyChangeIsAnnounced();

private:
    std::unique_ptr<ErgoTestModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

void TstErgoTestModel::init()
{
    // The tester fails the running test as soon as the model breaks a QAbstractItemModel rule, so
    // every slot also checks model consistency.
    model = std::make_unique<ErgoTestModel>();
    tester = std::make_unique<QAbstractItemModelTester>(
        model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TstErgoTestModel::cleanup()
{
    // Reset in reverse order of creation, so the tester goes before the model it watches.
    tester.reset();
    model.reset();
}

void TstErgoTestModel::newModel()
{
    QCOMPARE(model->rowCount(), 0);
    // The five columns are time, power, cadence, control by and comment; heart rate and the extra
    // value have no column.
    QCOMPARE(model->columnCount(), 5);
    QCOMPARE(model->workoutName(), QString(""));
    QCOMPARE(model->totalDuration(), 0u);
}

void TstErgoTestModel::headers_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    const QStringList texts{"Time", "Power", "Cadence", "Control by", "Comment"};
    for (int section = 0; section < texts.size(); ++section)
        QTest::addRow("section %d", section)
            << section << int(Qt::Horizontal) << int(Qt::DisplayRole) << QVariant(texts.at(section));
    // Only horizontal display-role headers for sections 0 to 4 have text; every other request
    // gives an invalid QVariant.
    QTest::newRow("section 5") << 5 << int(Qt::Horizontal) << int(Qt::DisplayRole) << QVariant();
    QTest::newRow("negative section") << -1 << int(Qt::Horizontal) << int(Qt::DisplayRole) << QVariant();
    QTest::newRow("vertical") << 0 << int(Qt::Vertical) << int(Qt::DisplayRole) << QVariant();
    QTest::newRow("edit role") << 0 << int(Qt::Horizontal) << int(Qt::EditRole) << QVariant();
}

void TstErgoTestModel::headers()
{
    QFETCH(int, section);
    QFETCH(int, orientation);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    // The rows are filled so that the vertical and out-of-range cases run on a model that has
    // rows.
    fill(*model, threeSteps());
    QCOMPARE(model->headerData(section, Qt::Orientation(orientation), role), expected);
}

void TstErgoTestModel::defaultInsertedSteps()
{
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QVERIFY(model->insertRows(0, 3));
    QCOMPARE(inserted.count(), 1);
    // rowsInserted carries the parent, the first row and the last row, so 0 and 2 mean one signal
    // covered all three new rows.
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 2);

    // A new step shows zero time, power and cadence, control by power, and a single space as its
    // comment.
    const QStringList shown{"00:00:00", "0 W", "0 rpm", "Control by Power", " "};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 5; ++column)
            QCOMPARE(model->data(model->index(row, column)).toString(), shown.at(column));
        QCOMPARE(model->stepHeartrate(row), uint8_t(0));
        QCOMPARE(model->stepExtraValue(row), 0.0f);
        // The default control-by code is 1 (power), while heart rate and the extra value start at
        // 0.
        QCOMPARE(model->stepControlBy(row), uint8_t(1));
    }
    QCOMPARE(model->data(model->index(0, 0), Qt::EditRole).toTime(), QTime(0, 0));

    // Inserting between steps keeps the others where they were.
    QVERIFY(model->setData(model->index(0, 4), "first"));
    // The comment 'first' stays on row 0 because the new row goes in at row 1.
    QVERIFY(model->insertRows(1, 1));
    QCOMPARE(model->stepComment(0), QString("first"));
    QCOMPARE(model->rowCount(), 4);
}

void TstErgoTestModel::cells_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QVariant>("edit");
    QTest::addColumn<int>("alignment");

    const int centre = int(Qt::AlignCenter);
    const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("time") << 0 << QVariant(QTime(1, 2, 3)) << "01:02:03" << QVariant(QTime(1, 2, 3)) << centre;
    QTest::newRow("power") << 1 << QVariant(250) << "250 W" << QVariant(250) << centre;
    // Power is cut to 16 bits, not held: 70000 minus 65536 is 4464. Durations, by contrast, are
    // held at their limit.
    QTest::newRow("power cut to 16 bits") << 1 << QVariant(70000) << "4464 W" << QVariant(4464) << centre;
    QTest::newRow("cadence") << 2 << QVariant(95) << "95 rpm" << QVariant(95) << centre;
    // Cadence wraps the same way at 8 bits: 300 minus 256 is 44.
    QTest::newRow("cadence cut to 8 bits") << 2 << QVariant(300) << "44 rpm" << QVariant(44) << centre;
    QTest::newRow("control by idle") << 3 << QVariant(0) << "Control by Idle" << QVariant(0) << centre;
    QTest::newRow("control by power") << 3 << QVariant(1) << "Control by Power" << QVariant(1) << centre;
    QTest::newRow("control by cadence") << 3 << QVariant(2) << "Control by Cadence" << QVariant(2) << centre;
    // Codes without a name show as invalid, but they are still stored and returned by the edit
    // role.
    QTest::newRow("heart rate code") << 3 << QVariant(3) << "invalid" << QVariant(3) << centre;
    QTest::newRow("offset code") << 3 << QVariant(6) << "invalid" << QVariant(6) << centre;
    QTest::newRow("code 255") << 3 << QVariant(255) << "invalid" << QVariant(255) << centre;
    // 257 keeps only its low byte, 1, so it shows as control by power.
    QTest::newRow("code cut to 8 bits") << 3 << QVariant(257) << "Control by Power" << QVariant(1) << centre;
    // Only the comment column is left-aligned; every other column is centred.
    QTest::newRow("comment") << 4 << QVariant("Sprint!") << "Sprint!" << QVariant("Sprint!") << left;
}

void TstErgoTestModel::cells()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(QString, display);
    QFETCH(QVariant, edit);
    QFETCH(int, alignment);

    QVERIFY(model->insertRows(0, 2));
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    const QModelIndex cell = model->index(1, column);
    // Row 1 is edited, so row 0 can show that the edit did not spill over.
    QVERIFY(model->setData(cell, value));
    QCOMPARE(changed.count(), 1);
    // dataChanged names only the edited cell, as both its top-left and its bottom-right.
    QCOMPARE(changed.at(0).at(0).toModelIndex(), cell);
    QCOMPARE(changed.at(0).at(1).toModelIndex(), cell);

    QCOMPARE(model->data(cell).toString(), display);
    QCOMPARE(model->data(cell, Qt::EditRole), edit);
    QCOMPARE(model->data(cell, Qt::TextAlignmentRole).toInt(), alignment);
    QCOMPARE(model->data(cell, Qt::ToolTipRole), QVariant());
    QVERIFY(model->flags(cell).testFlag(Qt::ItemIsEditable));
    QVERIFY(model->flags(cell).testFlag(Qt::ItemIsSelectable));
    QVERIFY(model->flags(cell).testFlag(Qt::ItemIsEnabled));
    // The other row is untouched.
    QCOMPARE(model->data(model->index(0, 1)).toString(), QString("0 W"));
}

void TstErgoTestModel::refusedEdits_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("display role") << 0;
    QTest::newRow("invalid index") << 1;
    QTest::newRow("another model's index beyond the table") << 2;
    QTest::newRow("not a time") << 3;
}

void TstErgoTestModel::refusedEdits()
{
    QFETCH(int, how);
    fill(*model, threeSteps());
    QStandardItemModel other(10, 10);
    ChangeSpies spies(model.get());

    bool accepted = true;
    switch (how) {
    case 0:
        accepted = model->setData(model->index(0, 1), 7, Qt::DisplayRole);
        break;
    case 1:
        accepted = model->setData(QModelIndex(), 7);
        break;
    case 2:
        // The other model's index is at row 9, column 9, outside the three-row, five-column table;
        // setData refuses it, and data gives nothing for such an index.
        accepted = model->setData(other.index(9, 9), 7);
        QCOMPARE(model->data(other.index(9, 1)), QVariant());
        break;
    case 3:
        // Column 0 needs a value that converts to a time; this text does not, so the step keeps
        // its 300 seconds.
        accepted = model->setData(model->index(0, 0), QString("half past"));
        break;
    }
    // Every refused edit leaves step 0 as it was and sends no signal.
    QVERIFY(!accepted);
    QCOMPARE(spies.total(), 0);
    QCOMPARE(model->stepPower(0), uint16_t(100));
    QCOMPARE(model->stepDuration(0), uint16_t(300));
}

void TstErgoTestModel::durations()
{
    fill(*model, threeSteps());
    // stepDuration reports seconds, so one hour is 3600, and the total sums all steps: 300 + 630 +
    // 3600 = 4530.
    QCOMPARE(model->stepDuration(2), uint16_t(3600));
    QCOMPARE(model->totalDuration(), 300u + 630u + 3600u);

    // A step longer than 16-bit seconds is held at the limit wherever it
    // enters, so it never runs shorter than the table shows.
    QVERIFY(model->setData(model->index(0, 0), QTime(20, 0, 0)));
    QCOMPARE(model->data(model->index(0, 0)).toString(), QString("18:12:15"));
    QCOMPARE(model->stepDuration(0), uint16_t(65535));
    // setSteps holds long durations the same way setData does: both 23:59:59 and exactly 18:12:15
    // give 65535.
    QVERIFY(fill(*model, {{QTime(23, 59, 59), 0, 0, 1, ""}, {QTime(18, 12, 15), 0, 0, 1, ""}}));
    QCOMPARE(model->stepDuration(0), uint16_t(65535));
    QCOMPARE(model->stepDuration(1), uint16_t(65535));
    // totalDuration is wider than 16 bits: two held steps sum to 131070.
    QCOMPARE(model->totalDuration(), 131070u);

    QCOMPARE(ErgoTestModel::stepDurationTime(930), QTime(0, 15, 30));
    // stepDurationTime holds as well: 90000 seconds becomes 65535 seconds, 18:12:15, instead of
    // wrapping.
    QCOMPARE(ErgoTestModel::stepDurationTime(90000), QTime(18, 12, 15));
}

void TstErgoTestModel::accessors()
{
    fill(*model, threeSteps());
    model->setWorkoutName("Ramp");
    QCOMPARE(model->workoutName(), QString("Ramp"));
    QCOMPARE(model->stepPower(1), uint16_t(200));
    QCOMPARE(model->stepCadence(1), uint8_t(90));
    QCOMPARE(model->stepHeartrate(1), uint8_t(150));
    QCOMPARE(model->stepExtraValue(1), 2.5f);
    QCOMPARE(model->stepControlBy(1), uint8_t(2));
    QCOMPARE(model->stepComment(1), QString("work"));

    QCOMPARE(model->stepTarget(0), uint16_t(100)); // by power
    QCOMPARE(model->stepTarget(1), uint16_t(90));  // by cadence
    QCOMPARE(model->stepTarget(2), uint16_t(0));   // idle, though power and cadence are set
    // stepControlValue picks by the code it is given, not by the step's own code: code 1 gives
    // power and code 2 gives cadence even on the idle step, and an unknown code such as 6 gives 0.
    QCOMPARE(model->stepControlValue(2, 1), uint16_t(50));
    QCOMPARE(model->stepControlValue(2, 2), uint16_t(60));
    QCOMPARE(model->stepControlValue(0, 6), uint16_t(0));
}

void TstErgoTestModel::accessorsOutOfRange()
{
    // The first pass runs on an empty model and the second after three steps; each time, step
    // equals rowCount, the first index past the end.
    for (int filled = 0; filled < 2; ++filled) {
        const uint16_t step = uint16_t(model->rowCount());
        QCOMPARE(model->stepDuration(step), uint16_t(0));
        QCOMPARE(model->stepPower(step), uint16_t(0));
        QCOMPARE(model->stepCadence(step), uint8_t(0));
        QCOMPARE(model->stepHeartrate(step), uint8_t(0));
        QCOMPARE(model->stepExtraValue(step), 0.0f);
        QCOMPARE(model->stepControlBy(step), uint8_t(0));
        QCOMPARE(model->stepComment(step), QString(""));
        QCOMPARE(model->stepTarget(step), uint16_t(0));
        QCOMPARE(model->stepControlValue(step, 1), uint16_t(0));
        // The largest 16-bit index is out of range as well.
        QCOMPARE(model->stepPower(65535), uint16_t(0));
        // Sets up the filled model for the second pass.
        fill(*model, threeSteps());
    }
}

void TstErgoTestModel::refusedRowChanges_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("childOfRow");

    // Zero or negative counts would change nothing and are refused.
    QTest::newRow("insert none") << true << 0 << 0 << false;
    QTest::newRow("insert negative count") << true << 0 << -2 << false;
    QTest::newRow("insert before the first") << true << -1 << 1 << false;
    // Inserting at row 3, which equals the row count, would append and is allowed; row 4 would
    // leave a gap and is refused.
    QTest::newRow("insert past the end") << true << 4 << 1 << false;
    QTest::newRow("insert under a row") << true << 0 << 1 << true;
    QTest::newRow("remove none") << false << 0 << 0 << false;
    // Removing two rows from row 2 would reach row 3, which does not exist.
    QTest::newRow("remove beyond the end") << false << 2 << 2 << false;
    QTest::newRow("remove before the first") << false << -1 << 2 << false;
    // A count of INT_MAX from row 1 is refused like any other range past the end.
    QTest::newRow("remove a huge count") << false << 1 << INT_MAX << false;
    // The model is flat: a row given as parent has no children to add or remove.
    QTest::newRow("remove under a row") << false << 0 << 1 << true;
}

void TstErgoTestModel::refusedRowChanges()
{
    QFETCH(bool, insert);
    QFETCH(int, row);
    QFETCH(int, count);
    QFETCH(bool, childOfRow);

    fill(*model, threeSteps());
    const QModelIndex parent = childOfRow ? model->index(0, 0) : QModelIndex();
    ChangeSpies spies(model.get());
    const bool done = insert ? model->insertRows(row, count, parent)
                             : model->removeRows(row, count, parent);
    QVERIFY(!done);
    QCOMPARE(spies.total(), 0);
    // A refused change keeps all three rows and sends none of the watched signals.
    QCOMPARE(model->rowCount(), 3);
}

void TstErgoTestModel::removeRows()
{
    fill(*model, threeSteps());
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    QVERIFY(model->removeRows(0, 2));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    // A single signal covers rows 0 and 1 together.
    QCOMPARE(removed.at(0).at(2).toInt(), 1);
    QCOMPARE(model->rowCount(), 1);
    // The surviving row is the former row 2, with its heart rate and extra value as well.
    QCOMPARE(model->stepComment(0), QString("cool down"));
    QCOMPARE(model->stepHeartrate(0), uint8_t(100));
    QCOMPARE(model->stepExtraValue(0), 3.5f);
    QVERIFY(model->removeRows(0, 1));
    // Once the last row is gone, the total duration is 0.
    QCOMPARE(model->totalDuration(), 0u);
}

void TstErgoTestModel::duplicateInWorkoutOrder()
{
    fill(*model, threeSteps());
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    // The indexes are given out of order, but the copies are appended after the last row in
    // workout order: the copy of row 0 comes before the copy of row 2.
    model->duplicateRows({model->index(2, 0), model->index(0, 0)});

    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 3);
    QCOMPARE(inserted.at(0).at(2).toInt(), 4);
    QCOMPARE(model->rowCount(), 5);
    QCOMPARE(model->stepComment(3), QString("warm up"));
    QCOMPARE(model->stepComment(4), QString("cool down"));
    // A copy carries every value, also those without a column.
    QCOMPARE(model->stepDuration(3), uint16_t(300));
    QCOMPARE(model->stepPower(3), uint16_t(100));
    QCOMPARE(model->stepCadence(3), uint8_t(80));
    QCOMPARE(model->stepHeartrate(3), uint8_t(120));
    QCOMPARE(model->stepExtraValue(3), 1.5f);
    QCOMPARE(model->stepControlBy(3), uint8_t(1));
}

void TstErgoTestModel::duplicateAnnouncesOnlyCopies_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("copies");

    QTest::newRow("nothing selected") << QList<int>{} << 0;
    // Rows 3 and 7 come from a ten-row QStandardItemModel, so they are valid indexes that lie
    // outside this model's three rows; they are ignored.
    QTest::newRow("only rows beyond the table") << QList<int>{3, 7} << 0;
    QTest::newRow("one real, one beyond") << QList<int>{1, 5} << 1;
    // A row selected twice is copied twice.
    QTest::newRow("the same row twice") << QList<int>{1, 1} << 2;
}

void TstErgoTestModel::duplicateAnnouncesOnlyCopies()
{
    QFETCH(QList<int>, rows);
    QFETCH(int, copies);

    fill(*model, threeSteps());
    QStandardItemModel wide(10, 1);
    QModelIndexList indexes;
    for (int row : rows)
        indexes << (row < 3 ? model->index(row, 0) : wide.index(row, 0));
    ChangeSpies spies(model.get());
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    model->duplicateRows(indexes);

    QCOMPARE(model->rowCount(), 3 + copies);
    if (copies == 0) {
        // With nothing to copy, no signal is sent at all, not even an empty insertion.
        QCOMPARE(spies.total(), 0);
        return;
    }
    QCOMPARE(inserted.count(), 1);
    // Last minus first plus one is the number of rows the single insertion announced.
    QCOMPARE(inserted.at(0).at(2).toInt() - inserted.at(0).at(1).toInt() + 1, copies);
    for (int i = 3; i < 3 + copies; ++i)
        QCOMPARE(model->stepComment(i), QString("work"));
}

void TstErgoTestModel::setStepsRefusesBadLists_data()
{
    QTest::addColumn<int>("shortList");
    // Rows 1 to 6 each shorten one of the six lists that must match the durations list in length.
    for (int list = 1; list < 7; ++list)
        QTest::addRow("list %d short", list) << list;
    QTest::newRow("invalid duration") << 7;
}

void TstErgoTestModel::setStepsRefusesBadLists()
{
    QFETCH(int, shortList);
    fill(*model, threeSteps());
    QList<QTime> durations{QTime(0, 1), QTime(0, 2)};
    QList<uint16_t> powers{1, 2};
    QList<uint8_t> cadences{1, 2}, heartRates{1, 2}, controlBy{1, 1};
    QList<float> extras{0, 0};
    QList<QString> comments{"a", "b"};
    switch (shortList) {
    case 1: powers.removeLast(); break;
    case 2: cadences.removeLast(); break;
    case 3: heartRates.removeLast(); break;
    case 4: extras.removeLast(); break;
    case 5: controlBy.removeLast(); break;
    case 6: comments.removeLast(); break;
    // All lists have two entries here, but a default QTime is not a valid duration.
    case 7: durations[1] = QTime(); break;
    }
    ChangeSpies spies(model.get());
    // A refused setSteps keeps the three earlier steps and sends nothing.
    QVERIFY(!model->setSteps(durations, powers, cadences, heartRates, extras, controlBy, comments));
    QCOMPARE(spies.total(), 0);
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->stepComment(2), QString("cool down"));
}

void TstErgoTestModel::setZeroSteps()
{
    // Setting no steps on an empty model announces no rows, but listeners
    // still hear that the workout was set.
    ChangeSpies spies(model.get());
    QVERIFY(fill(*model, {}));
    QCOMPARE(spies.aboutToInsert.count(), 0);
    QCOMPARE(spies.dataChanged.count(), 0);
    QCOMPARE(spies.workoutChanged.count(), 1);

    fill(*model, threeSteps());
    ChangeSpies again(model.get());
    QVERIFY(fill(*model, {}));
    // Replacing three steps with none removes rows and inserts none.
    QCOMPARE(again.aboutToRemove.count(), 1);
    QCOMPARE(again.aboutToInsert.count(), 0);
    QCOMPARE(model->rowCount(), 0);
}

void TstErgoTestModel::refusesStepsBeyondTheIndex_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("setSteps of one step more") << "set";
    QTest::newRow("insertRows into a full table") << "insert";
    QTest::newRow("duplicateRows into a full table") << "duplicate";
}

// Steps travel by a 16-bit index: a step beyond it would be read, stored
// and run as the step 65,536 before it.
void TstErgoTestModel::refusesStepsBeyondTheIndex()
{
    QFETCH(QString, change);
    // kMaxSteps is 65535, the row count checked below, so the model is full before the change.
    QVERIFY(fillNumbered(*model, ErgoTestModel::kMaxSteps));
    ChangeSpies spies(model.get());
    bool done = false;
    if (change == "set") {
        done = fillNumbered(*model, ErgoTestModel::kMaxSteps + 1);
    } else if (change == "insert") {
        done = model->insertRows(0, 1);
    } else {
        model->duplicateRows({model->index(0, 0)});
        // Success is judged by whether the row count moved.
        done = model->rowCount() != ErgoTestModel::kMaxSteps;
    }
    QVERIFY(!done);
    QCOMPARE(spies.total(), 0);
    QCOMPARE(model->rowCount(), 65535);
    // Step 0 still has power 0 and the last step power 65534, so no row was moved, added or
    // overwritten.
    QCOMPARE(model->stepPower(0), uint16_t(0));
    QCOMPARE(model->stepPower(65534), uint16_t(65534));
}

void TstErgoTestModel::copyFrom()
{
    ErgoTestModel source;
    source.setWorkoutName("Short");
    fill(source, {{QTime(0, 0, 42), 333, 77, 2, "only", 99, 9.5f}});
    fill(*model, threeSteps());
    model->setWorkoutName("Long");

    // copyFrom replaces the name and every step, including the values that have no column.
    model->copyFrom(&source);
    QCOMPARE(model->workoutName(), QString("Short"));
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->stepDuration(0), uint16_t(42));
    QCOMPARE(model->stepPower(0), uint16_t(333));
    QCOMPARE(model->stepCadence(0), uint8_t(77));
    QCOMPARE(model->stepHeartrate(0), uint8_t(99));
    QCOMPARE(model->stepExtraValue(0), 9.5f);
    QCOMPARE(model->stepControlBy(0), uint8_t(2));
    QCOMPARE(model->stepComment(0), QString("only"));

    // The copy is independent of its source.
    source.setData(source.index(0, 1), 1);
    source.setWorkoutName("changed");
    QCOMPARE(model->stepPower(0), uint16_t(333));
    QCOMPARE(model->workoutName(), QString("Short"));

    // Neither a null source nor the model itself empties it.
    ChangeSpies spies(model.get());
    model->copyFrom(nullptr);
    model->copyFrom(model.get());
    QCOMPARE(spies.total(), 0);
    QCOMPARE(model->rowCount(), 1);
}

void TstErgoTestModel::clear()
{
    model->setWorkoutName("Nothing yet");
    ChangeSpies idle(model.get());
    // On an empty model, clear does nothing: it keeps the name and sends no signal.
    model->clear();
    QCOMPARE(model->workoutName(), QString("Nothing yet"));
    QCOMPARE(idle.total(), 0);

    fill(*model, threeSteps());
    ChangeSpies spies(model.get());
    // With steps present, clear empties both the name and the rows, and announces one model reset
    // and one workout change.
    model->clear();
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(model->workoutName(), QString(""));
    QCOMPARE(model->totalDuration(), 0u);
    QCOMPARE(spies.reset.count(), 1);
    QCOMPARE(spies.workoutChanged.count(), 1);
}

void TstErgoTestModel::everyChangeIsAnnounced()
{
    // Listeners (the test page, the editor) redraw on these; dataChanged
    // always names the whole table, which is what they refresh.
    ChangeSpies spies(model.get());
    // Checks that the last change sent exactly one workout signal and the given number of
    // dataChanged signals, the first one spanning row 0, column 0 to column 4 of the last row. It
    // then clears both spies for the next change.
    const auto check = [&](const char *what, int expectedDataChanged) {
        QVERIFY2(spies.workoutChanged.count() == 1, what);
        QVERIFY2(spies.dataChanged.count() == expectedDataChanged, what);
        if (expectedDataChanged) {
            const auto args = spies.dataChanged.takeFirst();
            QCOMPARE(args.at(0).toModelIndex(), model->index(0, 0));
            // The range is read after the change, so it uses the table's new row count.
            QCOMPARE(args.at(1).toModelIndex(), model->index(model->rowCount() - 1, 4));
        }
        spies.workoutChanged.clear();
        spies.dataChanged.clear();
    };
    model->setWorkoutName("empty");
    // Renaming an empty workout is announced, but there are no cells for dataChanged to name.
    check("name of an empty workout", 0);
    QVERIFY(model->insertRows(0, 2));
    check("insert", 1);
    fill(*model, threeSteps());
    check("set steps", 1);
    model->setWorkoutName("named");
    // A name change also sends dataChanged over the whole table.
    check("name", 1);
    model->duplicateRows({model->index(1, 0)});
    check("duplicate", 1);
    QVERIFY(model->removeRows(0, 1));
    check("remove", 1);
    QVERIFY(model->removeRows(0, model->rowCount()));
    // With no rows left there is no range to name, so only the workout signal is sent.
    check("remove the last rows", 0);
}

ZAV_TEST_MAIN(TstErgoTestModel)
#include "tst_ergotestmodel.moc"
