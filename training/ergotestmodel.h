#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QModelIndexList>
#include <QString>
#include <QTime>
#include <cstdint>

// The workout: a name and an ordered table of timed steps, each with its
// targets, a control-by code and a comment. Step i is entry i of every list.
class ErgoTestModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { TimeColumn, PowerColumn, CadenceColumn, ControlByColumn, CommentColumn, ColumnCount };

    // Durations travel as 16-bit seconds (device, FIT and binary files), so a
    // longer step would run shorter than the table shows.
    static constexpr uint32_t kMaxStepSeconds = 65535;
    // The targets a step takes, as the workout editor offers them; a file
    // that sets more is not imported.
    static constexpr uint32_t kMaxStepPower = 4096;
    static constexpr uint32_t kMaxStepCadence = 250;

    // Steps are addressed by a 16-bit index (device, files, test clock); a
    // table is held to what it reaches.
    static constexpr int kMaxSteps = 65535;
    static bool canHold(qsizetype steps) { return steps <= kMaxSteps; }

    ErgoTestModel();

    // A step duration for the given seconds, held to kMaxStepSeconds.
    static QTime stepDurationTime(uint32_t seconds);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    void setWorkoutName(const QString &name);
    const QString &workoutName() const { return name; }

    // Replaces every step. Refused (false, nothing changed) unless all seven
    // lists have one length of at most kMaxSteps and every duration is a
    // valid time.
    bool setSteps(const QList<QTime> &durations, const QList<uint16_t> &powers,
                  const QList<uint8_t> &cadences, const QList<uint8_t> &heartRates,
                  const QList<float> &extraValues, const QList<uint8_t> &controlByCodes,
                  const QList<QString> &comments);
    void copyFrom(const ErgoTestModel *other);
    void clear();
    // Appends a copy of each listed row, in the workout's order; nothing
    // where the copies would outgrow kMaxSteps.
    void duplicateRows(const QModelIndexList &rows);

    uint16_t stepDuration(uint16_t step) const;
    uint16_t stepPower(uint16_t step) const;
    uint8_t stepCadence(uint16_t step) const;
    uint8_t stepHeartrate(uint16_t step) const;
    float stepExtraValue(uint16_t step) const;
    uint8_t stepControlBy(uint16_t step) const;
    QString stepComment(uint16_t step) const;
    uint16_t stepTarget(uint16_t step) const;
    uint16_t stepControlValue(uint16_t step, uint8_t controlBy) const;
    uint32_t totalDuration() const;

    // Why a test could not run this workout (no steps, 0 s in all), or an
    // empty text; the editor's Apply and the imports refuse the same.
    QString unridableReason() const;

signals:
    // After every change of the name or the steps, also one that leaves the
    // table empty (dataChanged can only name cells that exist).
    void sig_workoutChanged();

private:
    bool hasStep(int step) const { return step >= 0 && step < durations.size(); }
    bool isOwnCell(const QModelIndex &index) const;
    QVariant displayData(int row, int column) const;
    QVariant editData(int row, int column) const;
    void storeEdit(int row, int column, const QVariant &value);
    void appendStepCopy(int row);
    void removeAllSteps();
    void announceChange();

    QString name;
    QList<QTime> durations;
    QList<uint16_t> powers;
    QList<uint8_t> cadences;
    QList<uint8_t> heartRates;
    QList<float> extraValues;
    QList<uint8_t> controlByCodes;
    QList<QString> comments;
};
