/*
 * Implements a table model of test steps held as seven parallel lists (duration, power, cadence,
 * heart rate, extra value, control-by code, comment), one entry per row, so every insert, removal,
 * copy and clear touches all seven together to keep their lengths equal. Views read cells through
 * data and headerData and edit one cell at a time through setData. Bulk changes come through
 * setSteps, copyFrom, duplicateRows and clear, and each change ends by emitting
 * sig_workoutChanged. The step accessors at the end take a step number and give 0 or an empty
 * string for a step that does not exist.
 */
#include "training/ergotestmodel.h"

#include "link/scmindoor.h"

#include <algorithm>

namespace {
// Milliseconds are dropped: 01:02:03.500 gives 3723.
uint32_t secondsOf(const QTime &time)
{
    return uint32_t(time.hour()) * 3600 + uint32_t(time.minute()) * 60 + uint32_t(time.second());
}

QTime heldDuration(const QTime &time)
{
    // A time past kMaxStepSeconds is replaced by the longest allowed duration, so no stored step
    // runs longer than that.
    return secondsOf(time) > ErgoTestModel::kMaxStepSeconds
               ? ErgoTestModel::stepDurationTime(ErgoTestModel::kMaxStepSeconds)
               : time;
}

QString controlByText(uint8_t code)
{
    switch (code) {
    case ScmIndoor::Idle:
        return QStringLiteral("Control by Idle");
    case ScmIndoor::Power:
        return QStringLiteral("Control by Power");
    case ScmIndoor::Cadence:
        return QStringLiteral("Control by Cadence");
    default:
        // An unknown code is only shown as "invalid"; the stored code stays as it is.
        return QStringLiteral("invalid");
    }
}
} // namespace

ErgoTestModel::ErgoTestModel() = default;

QTime ErgoTestModel::stepDurationTime(uint32_t seconds)
{
    // The seconds are capped first and then counted on from midnight: 90 gives 00:01:30.
    return QTime(0, 0).addSecs(int(std::min(seconds, kMaxStepSeconds)));
}

int ErgoTestModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: no step has children.
    return parent.isValid() ? 0 : int(durations.size());
}

int ErgoTestModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

bool ErgoTestModel::isOwnCell(const QModelIndex &index) const
{
    // Rejects indexes of other models and rows or columns out of range, such as an index kept from
    // before a removal, so data and setData never read or write past the ends of the lists.
    return index.isValid() && index.model() == this && hasStep(index.row())
           && index.column() >= 0 && index.column() < ColumnCount;
}

QVariant ErgoTestModel::data(const QModelIndex &index, int role) const
{
    if (!isOwnCell(index))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayData(index.row(), index.column());
    case Qt::EditRole:
        return editData(index.row(), index.column());
    case Qt::TextAlignmentRole:
        // The comment reads left-aligned as text; the other columns are centred.
        return index.column() == CommentColumn ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                               : int(Qt::AlignCenter);
    default:
        return QVariant();
    }
}

QVariant ErgoTestModel::displayData(int row, int column) const
{
    switch (column) {
    case TimeColumn:
        return durations.at(row).toString(QStringLiteral("hh:mm:ss"));
    case PowerColumn:
        return QStringLiteral("%1 W").arg(powers.at(row), 0, 10, QLatin1Char(' '));
    case CadenceColumn:
        return QStringLiteral("%1 rpm").arg(cadences.at(row), 0, 10, QLatin1Char(' '));
    case ControlByColumn:
        return controlByText(controlByCodes.at(row));
    default:
        // Any column not named above shows the comment.
        return comments.at(row);
    }
}

QVariant ErgoTestModel::editData(int row, int column) const
{
    switch (column) {
    case TimeColumn:
        // Editors get raw values (a QTime and plain ints) rather than the formatted text with
        // units.
        return durations.at(row);
    case PowerColumn:
        return int(powers.at(row));
    case CadenceColumn:
        return int(cadences.at(row));
    case ControlByColumn:
        return int(controlByCodes.at(row));
    default:
        return comments.at(row);
    }
}

QVariant ErgoTestModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case TimeColumn:
        return QStringLiteral("Time");
    case PowerColumn:
        return QStringLiteral("Power");
    case CadenceColumn:
        return QStringLiteral("Cadence");
    case ControlByColumn:
        return QStringLiteral("Control by");
    case CommentColumn:
        return QStringLiteral("Comment");
    default:
        return QVariant();
    }
}

Qt::ItemFlags ErgoTestModel::flags(const QModelIndex &index) const
{
    // The area outside the cells (an invalid index) is not a step.
    if (!index.isValid())
        return QAbstractTableModel::flags(index);
    // Every real cell can be selected, edited and enabled.
    return QAbstractTableModel::flags(index) | Qt::ItemIsSelectable | Qt::ItemIsEditable
           | Qt::ItemIsEnabled;
}

bool ErgoTestModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !isOwnCell(index))
        return false;
    // A value that is not a valid time is refused, so durations only ever hold valid times.
    if (index.column() == TimeColumn && !value.toTime().isValid())
        return false;
    storeEdit(index.row(), index.column(), value);
    emit dataChanged(index, index);
    emit sig_workoutChanged();
    return true;
}

void ErgoTestModel::storeEdit(int row, int column, const QVariant &value)
{
    switch (column) {
    case TimeColumn:
        // A valid but overlong time is held to the maximum rather than refused.
        durations[row] = heldDuration(value.toTime());
        break;
    case PowerColumn:
        powers[row] = uint16_t(value.toUInt());
        break;
    case CadenceColumn:
        cadences[row] = uint8_t(value.toUInt());
        break;
    case ControlByColumn:
        controlByCodes[row] = uint8_t(value.toUInt());
        break;
    default:
        comments[row] = value.toString();
        break;
    }
}

bool ErgoTestModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // row may equal rowCount to append at the end; canHold judges the total after insertion.
    if (parent.isValid() || count <= 0 || row < 0 || row > rowCount()
        || !canHold(qsizetype(rowCount()) + count))
        return false;
    // Views are told before the lists change and again after, so they never see the lists in
    // between.
    beginInsertRows(QModelIndex(), row, row + count - 1);
    for (int i = 0; i < count; ++i) {
        // Each insert at the same row pushes the earlier blanks down; a new step lasts 0 s at 0 W
        // and 0 rpm, is controlled by power and has a one-space comment.
        durations.insert(row, QTime(0, 0));
        powers.insert(row, 0);
        cadences.insert(row, 0);
        heartRates.insert(row, 0);
        extraValues.insert(row, 0.0f);
        controlByCodes.insert(row, ScmIndoor::Power);
        comments.insert(row, QStringLiteral(" "));
    }
    endInsertRows();
    announceChange();
    return true;
}

bool ErgoTestModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // Comparing count with the rows left after row avoids overflow in row + count: with 5 rows,
    // row 3 and count 3, 3 > 2 refuses the call.
    if (parent.isValid() || count <= 0 || row < 0 || count > rowCount() - row)
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    durations.remove(row, count);
    powers.remove(row, count);
    cadences.remove(row, count);
    heartRates.remove(row, count);
    extraValues.remove(row, count);
    controlByCodes.remove(row, count);
    comments.remove(row, count);
    endRemoveRows();
    announceChange();
    return true;
}

void ErgoTestModel::setWorkoutName(const QString &newName)
{
    name = newName;
    announceChange();
}

bool ErgoTestModel::setSteps(const QList<QTime> &newDurations, const QList<uint16_t> &newPowers,
                             const QList<uint8_t> &newCadences, const QList<uint8_t> &newHeartRates,
                             const QList<float> &newExtraValues,
                             const QList<uint8_t> &newControlByCodes,
                             const QList<QString> &newComments)
{
    // All seven lists must have the same length, and one invalid time refuses the whole set, so a
    // refused call leaves the model untouched.
    const qsizetype n = newDurations.size();
    if (newPowers.size() != n || newCadences.size() != n || newHeartRates.size() != n
        || newExtraValues.size() != n || newControlByCodes.size() != n || newComments.size() != n
        || !canHold(n))
        return false;
    if (std::any_of(newDurations.begin(), newDurations.end(),
                    [](const QTime &time) { return !time.isValid(); }))
        return false;

    // The old rows are reported as removed and the new ones as inserted; with no new steps no
    // insertion is signalled, as the range 0 to -1 would be empty.
    removeAllSteps();
    if (n > 0)
        beginInsertRows(QModelIndex(), 0, int(n - 1));
    durations.clear();
    for (const QTime &time : newDurations)
        durations.append(heldDuration(time));
    powers = newPowers;
    cadences = newCadences;
    heartRates = newHeartRates;
    extraValues = newExtraValues;
    controlByCodes = newControlByCodes;
    comments = newComments;
    if (n > 0)
        endInsertRows();
    announceChange();
    return true;
}

void ErgoTestModel::copyFrom(const ErgoTestModel *other)
{
    // Copying a model onto itself would empty it before reading it.
    if (!other || other == this)
        return;
    removeAllSteps();
    name = other->name;
    // The name is set before setSteps, whose closing announcement then covers both.
    setSteps(other->durations, other->powers, other->cadences, other->heartRates,
             other->extraValues, other->controlByCodes, other->comments);
}

void ErgoTestModel::clear()
{
    // An empty model returns at once, so its name is kept and no signal is emitted.
    if (durations.isEmpty())
        return;
    // A reset rather than a removal, since the name goes as well as the rows.
    beginResetModel();
    name.clear();
    durations.clear();
    powers.clear();
    cadences.clear();
    heartRates.clear();
    extraValues.clear();
    controlByCodes.clear();
    comments.clear();
    endResetModel();
    emit sig_workoutChanged();
}

void ErgoTestModel::duplicateRows(const QModelIndexList &rows)
{
    const int stepCount = rowCount();
    QList<int> copies;
    // The outer loop over steps orders the copies by row whatever the order of the indexes:
    // indexes for rows 3 and 1 append row 1 then row 3. A row is copied once for each index that
    // names it, and indexes of rows past the end match nothing.
    for (int step = 0; step < stepCount; ++step) {
        for (const QModelIndex &index : rows) {
            if (index.row() == step)
                copies.append(step);
        }
    }
    if (copies.isEmpty() || !canHold(stepCount + copies.size()))
        return;
    // The copies go after the last step, so rows read by appendStepCopy keep their positions while
    // the lists grow.
    beginInsertRows(QModelIndex(), stepCount, stepCount + int(copies.size()) - 1);
    for (int step : copies)
        appendStepCopy(step);
    endInsertRows();
    announceChange();
}

void ErgoTestModel::appendStepCopy(int row)
{
    durations.append(durations.at(row));
    powers.append(powers.at(row));
    cadences.append(cadences.at(row));
    heartRates.append(heartRates.at(row));
    extraValues.append(extraValues.at(row));
    controlByCodes.append(controlByCodes.at(row));
    comments.append(comments.at(row));
}

void ErgoTestModel::removeAllSteps()
{
    if (durations.isEmpty())
        return;
    // Nothing is signalled when there are no rows, as the range would end at -1.
    beginRemoveRows(QModelIndex(), 0, int(durations.size() - 1));
    durations.clear();
    powers.clear();
    cadences.clear();
    heartRates.clear();
    extraValues.clear();
    controlByCodes.clear();
    comments.clear();
    endRemoveRows();
}

void ErgoTestModel::announceChange()
{
    // Marks the whole table as changed; an empty table gets only the workout signal, since it has
    // no cell to name.
    if (!durations.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    emit sig_workoutChanged();
}

uint16_t ErgoTestModel::stepDuration(uint16_t step) const
{
    return hasStep(step) ? uint16_t(secondsOf(durations.at(step))) : 0;
}

uint16_t ErgoTestModel::stepPower(uint16_t step) const
{
    return hasStep(step) ? powers.at(step) : 0;
}

uint8_t ErgoTestModel::stepCadence(uint16_t step) const
{
    return hasStep(step) ? cadences.at(step) : 0;
}

uint8_t ErgoTestModel::stepHeartrate(uint16_t step) const
{
    return hasStep(step) ? heartRates.at(step) : 0;
}

float ErgoTestModel::stepExtraValue(uint16_t step) const
{
    return hasStep(step) ? extraValues.at(step) : 0.0f;
}

uint8_t ErgoTestModel::stepControlBy(uint16_t step) const
{
    return hasStep(step) ? controlByCodes.at(step) : 0;
}

QString ErgoTestModel::stepComment(uint16_t step) const
{
    return hasStep(step) ? comments.at(step) : QString();
}

uint16_t ErgoTestModel::stepTarget(uint16_t step) const
{
    // The step's own control code picks the target: its power for Power, its cadence for Cadence,
    // and 0 for any other code, Idle included.
    return stepControlValue(step, stepControlBy(step));
}

uint16_t ErgoTestModel::stepControlValue(uint16_t step, uint8_t controlBy) const
{
    if (controlBy == ScmIndoor::Power)
        return stepPower(step);
    if (controlBy == ScmIndoor::Cadence)
        return stepCadence(step);
    return 0;
}

uint32_t ErgoTestModel::totalDuration() const
{
    // Whole seconds of every step are summed; 0 when there are no steps.
    uint32_t total = 0;
    for (const QTime &time : durations)
        total += secondsOf(time);
    return total;
}

// A test needs a step to run and a length above 0 s to count down.
QString ErgoTestModel::unridableReason() const
{
    // The empty check comes first, so a workout without steps gets that reason rather than the one
    // about length.
    if (durations.isEmpty())
        return QStringLiteral("A workout needs at least one step.");
    if (totalDuration() == 0)
        return QStringLiteral("A workout must last longer than 0 s.");
    return QString();
}
