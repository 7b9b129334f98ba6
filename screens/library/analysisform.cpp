#include "screens/library/analysisform.h"

#include "charts/analysischart.h"
#include "screens/common/chartsettings.h"
#include "screens/common/tablefocus.h"
#include "screens/common/waitcursor.h"
#include "screens/library/analysisitemdelegate.h"
#include "screens/library/lastrowhandled.h"
#include "screens/library/libraryunavailablenotice.h"
#include "storage/analysistablemodel.h"
#include "storage/appsettings.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "ui_analysisform.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStyleOptionHeader>
#include <algorithm>
#include <cmath>

namespace {
const char *const kLabelStyle = "QLabel { color: rgb(%1,%2,%3); }";
const char *const kButtonStyle = "color: rgb(%1,%2,%3);";
constexpr uint8_t kControlByPower = 1;
constexpr uint8_t kControlByCadence = 2;
// Rows the table shows above the chart: the whole ride and a few steps.
constexpr int kRowsAboveChart = 6;
// The table's and the chart's shares of the splitter's height where the
// page has room for more than both need.
constexpr int kTableHeightShare = 2;
constexpr int kChartHeightShare = 3;
// Text widths kept between fits: the texts of many rides' rows.
constexpr qsizetype kMeasuredTextsKept = 20000;

QTime timeOfDay(double seconds)
{
    return QTime(0, 0).addSecs(int(seconds));
}

// A text's width as a cell lays it out: its widest line.
qreal textWidth(const QFontMetricsF &metrics, const QString &text)
{
    if (!text.contains(QLatin1Char('\n')))
        return metrics.horizontalAdvance(text);
    qreal widest = 0.0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

QString withUnit(qint64 value, const char *unit)
{
    return QString::number(value) + QLatin1String(unit);
}

// The width a header section needs for its label, as the style draws it at
// its widest: bold, as the header draws the labels while a row is selected,
// and with room for the sort indicator where one shows. The header's own
// fit to contents measures so too, but takes the model's size hints, which
// are the sections' first widths, not their labels'.
int headerLabelWidth(const QHeaderView *header, int section)
{
    QStyleOptionHeader option;
    option.initFrom(header);
    option.orientation = header->orientation();
    option.section = section;
    option.text = header->model()->headerData(section, header->orientation()).toString();
    QFont bold = header->font();
    bold.setBold(true);
    option.fontMetrics = QFontMetrics(bold);
    if (header->isSortIndicatorShown())
        option.sortIndicator = QStyleOptionHeader::SortDown;
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header)
        .width();
}
} // namespace

// The samples of a span and the sums and maxima of their readings: every
// figure leaves out a sample without a reading of its channel, as the
// ride's own figures do.
struct AnalysisForm::Statistics {
    qint64 count = 0;
    ActivitySums sums;

    void add(const ActivitySample &sample)
    {
        ++count;
        sums.add(sample);
    }
    RowValues values() const
    {
        return {sums.power.mean(0),     sums.power.largest,     sums.cadence.mean(0),
                sums.cadence.largest,   sums.heartRate.mean(0), sums.heartRate.largest};
    }
};

AnalysisForm::AnalysisForm(QWidget *parent, AnalysisTableModel *model, AppSettings *settings)
    : QWidget(parent), ui(new Ui::AnalysisForm), settings(settings), model(model)
{
    ui->setupUi(this);
    activity = new FitActivityModel(this);
    delegate = new AnalysisItemDelegate(ui->analysisTableView);
    lastRow = new LastRowHandled(this);
    if (model)
        lastRow->watch(model);
    connectTable();
    chart = new AnalysisChart(ui->chartWidget);
    connectChart();
    connectSettings();
    chart->on_setCadenceEnabled(ui->chkCadence->isChecked());
    chart->on_setPowerEnabled(ui->chkPower->isChecked());
    chart->on_setSpeedEnabled(ui->chkSpeed->isChecked());
    chart->on_setHeartrateEnabled(ui->chkHeartrate->isChecked());
    // The settings held now; a spin box left at its first value never
    // announces it, so the chart is smoothed here once.
    if (settings)
        on_setSmoothingFactor(settings->smoothingFactor());
    else
        applySmoothing();
}

AnalysisForm::~AnalysisForm()
{
    delete ui;
}

void AnalysisForm::connectTable()
{
    QTableView *table = ui->analysisTableView;
    table->setModel(model);
    layOutTable();
    if (model)
        new LibraryUnavailableNotice(table, [this] { return model->unavailableReason(); });
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    TableFocus::leaveByTab(table);
    table->setItemDelegate(delegate);
    connect(table, &QTableView::clicked, this, &AnalysisForm::on_tableViewClicked);
    connect(table, &QTableView::doubleClicked, this, &AnalysisForm::on_tableViewDoubleClicked);
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &AnalysisForm::on_tableViewSelectionChanged);
    connect(ui->deleteAnalysisRowButton, &QPushButton::clicked, this,
            &AnalysisForm::on_deleteButtonClicked);
    connect(ui->resetAnalysisButton, &QPushButton::clicked, this,
            &AnalysisForm::on_resetButtonClicked);
}

// The figures' columns as wide as their texts and the comment in the
// width they leave, so every column shows without scrolling sideways; the
// table at least as high as the rows of a few steps.
void AnalysisForm::layOutTable()
{
    QTableView *table = ui->analysisTableView;
    table->ensurePolished();
    const int tableHeight = table->horizontalHeader()->sizeHint().height()
                            + kRowsAboveChart * table->verticalHeader()->defaultSectionSize()
                            + 2 * table->frameWidth();
    table->setMinimumHeight(tableHeight);
    // The splitter keeps these proportions as the page grows.
    ui->splitter->setSizes({tableHeight, tableHeight * kChartHeightShare / kTableHeightShare});
    if (!model)
        return;
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionResizeMode(AnalysisTableModel::CommentColumn, QHeaderView::Stretch);
    // Each store reloads every row: each change is one of the whole table.
    connect(model, &QAbstractItemModel::modelReset, this, &AnalysisForm::rowsChanged);
    connect(model, &QAbstractItemModel::rowsInserted, this, &AnalysisForm::rowsChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &AnalysisForm::rowsChanged);
    fitColumns();
}

// A change the page makes in many stores (the default rows, one store per
// step; a drag, one per mouse move) is fitted once, when it ends.
void AnalysisForm::rowsChanged()
{
    if (selecting || buildingRows)
        columnsStale = true;
    else
        fitColumns();
}

void AnalysisForm::fitColumnsIfStale()
{
    if (columnsStale)
        fitColumns();
}

void AnalysisForm::fitColumns()
{
    columnsStale = false;
    const QFontMetricsF metrics(ui->analysisTableView->font());
    forgetWidthsOfOtherFonts();
    QHeaderView *header = ui->analysisTableView->horizontalHeader();
    for (int column = 0; column < AnalysisTableModel::CommentColumn; ++column)
        header->resizeSection(column, std::max({header->minimumSectionSize(),
                                                headerLabelWidth(header, column),
                                                cellsWidth(column, metrics)}));
}

// The width the column's cells need: the delegate's layout of its widest
// text. The texts are ranked by their width in the table's font; laying out
// every cell through the delegate, as the view's own fit does, takes many
// times as long on a few hundred rows.
int AnalysisForm::cellsWidth(int column, const QFontMetricsF &metrics)
{
    QModelIndex widest;
    qreal widestWidth = -1.0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, column);
        const qreal width = measuredWidth(metrics, model->data(index).toString());
        if (width > widestWidth) {
            widestWidth = width;
            widest = index;
        }
    }
    if (!widest.isValid())
        return 0;
    // As the view's own fit: a pixel for the grid line.
    const QTableView *table = ui->analysisTableView;
    return table->sizeHintForIndex(widest).width() + (table->showGrid() ? 1 : 0);
}

// A text's width in the table's font. Each reload brings the same texts
// again, most of them, and laying a text out takes many times as long as
// looking its width up.
qreal AnalysisForm::measuredWidth(const QFontMetricsF &metrics, const QString &text)
{
    const auto known = textWidths.constFind(text);
    if (known != textWidths.constEnd())
        return known.value();
    const qreal width = textWidth(metrics, text);
    textWidths.insert(text, width);
    return width;
}

void AnalysisForm::forgetWidthsOfOtherFonts()
{
    const QFont &font = ui->analysisTableView->font();
    if (font == measuredFont && textWidths.size() < kMeasuredTextsKept)
        return;
    textWidths.clear();
    measuredFont = font;
}

void AnalysisForm::connectChart()
{
    connect(ui->smoothingFactorSpinBox, &QSpinBox::valueChanged, this,
            &AnalysisForm::on_smoothingFactorSpinBoxValueChanged);
    connect(chart, &QCustomPlot::mouseMove, this, &AnalysisForm::on_chartMouseValue);
    connect(chart, &QCustomPlot::mousePress, this, &AnalysisForm::on_chartMousePress);
    connect(chart, &QCustomPlot::mouseRelease, this, &AnalysisForm::on_chartMouseRelease);
    connect(ui->chkCadence, &QRadioButton::clicked, this,
            &AnalysisForm::on_CadenceRadioButtonClicked);
    connect(ui->chkPower, &QRadioButton::clicked, this, &AnalysisForm::on_PowerRadioButtonClicked);
    connect(ui->chkSpeed, &QRadioButton::clicked, this, &AnalysisForm::on_SpeedRadioButtonClicked);
    connect(ui->chkHeartrate, &QRadioButton::clicked, this,
            &AnalysisForm::on_HeartrateRadioButtonClicked);
}

void AnalysisForm::connectSettings()
{
    if (!settings)
        return;
    connect(settings, &AppSettings::sig_setSmoothingFactor, this,
            &AnalysisForm::on_setSmoothingFactor);
    connectChannelColors(settings, chart);
    connect(settings, &AppSettings::sig_setPowerColor, this, &AnalysisForm::on_setPowerColor);
    connect(settings, &AppSettings::sig_setCadenceColor, this, &AnalysisForm::on_setCadenceColor);
    connect(settings, &AppSettings::sig_setSpeedColor, this, &AnalysisForm::on_setSpeedColor);
    connect(settings, &AppSettings::sig_setHeartrateColor, this,
            &AnalysisForm::on_setHeartrateColor);
}

void AnalysisForm::setActivity(FitActivityModel *shown)
{
    if (!shown)
        return;
    activity = shown;
    // Rows that could not be read are there, most likely: none are added.
    if (model && !model->selectActivity(activity->uuid()) && model->readProblem().isEmpty())
        buildDefaultRows();
    chart->setActivity(activity);
    chart->setXRange(0, rideSpan());
    ui->startTimeValueLabel->setText(activity->startTime().toString("dd.MM.yyyy - hh:mm:ss"));
    ui->athleteValueLabel->setText(activity->athleteName());
    ui->workoutValueLabel->setText(activity->workout()->workoutName());
}

bool AnalysisForm::hasSamples() const
{
    return !activity->samples().isEmpty();
}

// The ride runs to the later of the workout's end and the end of what its
// samples hold: a ride without a workout, or one that went on past it, is
// shown whole.
double AnalysisForm::rideSpan() const
{
    return std::max(double(activity->workout()->totalDuration()), activity->rideEnd());
}

// The row's six figures as stored: "200 W", "90 rpm", "140 bpm".
QStringList AnalysisForm::textsOf(const RowValues &values)
{
    static const char *const kUnits[] = {" W", " W", " rpm", " rpm", " bpm", " bpm"};
    QStringList texts;
    for (size_t i = 0; i < values.size(); ++i)
        texts << withUnit(values[i], kUnits[i]);
    return texts;
}

bool AnalysisForm::storeRow(QTime start, QTime duration, const QString &description,
                            const RowValues &values, const QString &comment, uint32_t *id)
{
    const QStringList t = textsOf(values);
    return model->insertAnalysis(start, duration, description, t[0], t[1], t[2], t[3], t[4], t[5],
                                 comment, activity->uuid(), id);
}

bool AnalysisForm::updateRow(QTime start, QTime duration, const RowValues &values, uint32_t id)
{
    const QStringList t = textsOf(values);
    return model->updateAnalysis(start, duration, QString(), t[0], t[1], t[2], t[3], t[4], t[5],
                                 QString(), activity->uuid(), id);
}

void AnalysisForm::buildDefaultRows()
{
    if (!model)
        return;
    {
        const QScopedValueRollback<bool> batch(buildingRows, true);
        storeDefaultRows();
    }
    fitColumnsIfStale();
}

void AnalysisForm::storeDefaultRows()
{
    const RowValues whole = {activity->averagePower(),     activity->maxPower(),
                             activity->averageCadence(),   activity->maxCadence(),
                             activity->averageHeartRate(), activity->maxHeartRate()};
    // The time ridden: "Total Ride" spans it, and the step a test was
    // stopped in ends with it, so the step rows add up to "Total Ride".
    const qint64 ridden = activity->riddenSeconds();
    storeRow(QTime(0, 0), timeOfDay(double(ridden)), QStringLiteral("Total Ride"), whole,
             activity->comment(), nullptr);

    const ErgoTestModel *workout = activity->workout();
    const QList<ActivitySample> &samples = activity->samples();
    const uint32_t steps = std::min<uint32_t>(uint32_t(workout->rowCount()), kMaxSteps);
    qsizetype next = 0;
    uint32_t stepStart = 0;
    for (uint32_t step = 0; step < steps && next < samples.size(); ++step) {
        const uint16_t k = uint16_t(step);
        const uint32_t stepEnd = stepStart + workout->stepDuration(k);
        Statistics statistics;
        // A step holds the samples that stand in it.
        for (; next < samples.size() && activity->standingTenth(samples.at(next)) < qint64(stepEnd) * kTenthsPerSecond;
             ++next)
            statistics.add(samples.at(next));
        QString description;
        if (workout->stepControlBy(k) == kControlByPower)
            description = withUnit(workout->stepTarget(k), " W");
        else if (workout->stepControlBy(k) == kControlByCadence)
            description = withUnit(workout->stepTarget(k), " rpm");
        const qint64 rowEnd = std::clamp<qint64>(ridden, stepStart, stepEnd);
        storeRow(timeOfDay(stepStart), timeOfDay(double(rowEnd - stepStart)), description,
                 statistics.values(), workout->stepComment(k), nullptr);
        stepStart = stepEnd;
    }
}

// The span takes the samples that stand in the tenths from the one its
// start lies in to the one its end lies in.
void AnalysisForm::analyseRange(double a, double b)
{
    if (!model || !hasSamples())
        return;
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    const QList<ActivitySample> &samples = activity->samples();
    const qint64 lastTenth = activity->tenthAt(hi);
    Statistics statistics;
    for (qsizetype i = activity->firstStandingFrom(activity->tenthAt(lo));
         i < samples.size() && activity->standingTenth(samples.at(i)) <= lastTenth; ++i)
        statistics.add(samples.at(i));
    if (statistics.count == 0)
        return;
    const QTime start = timeOfDay(lo);
    const QTime duration = timeOfDay(hi - lo);
    if (pendingRowId != -1) {
        updateRow(start, duration, statistics.values(), uint32_t(pendingRowId));
        return;
    }
    uint32_t id = 0;
    if (!storeRow(start, duration, QString(), statistics.values(), QString(), &id))
        pendingRowId = int(id);
}

// The time under the mouse, wherever it is; false without a ride.
bool AnalysisForm::timeUnder(QMouseEvent *event, double *time) const
{
    if (!event || !hasSamples())
        return false;
    *time = chart->timeAxis()->pixelToCoord(event->position().x());
    return true;
}

// The time under the mouse, where it lies within the ride.
bool AnalysisForm::timeOf(QMouseEvent *event, double *time) const
{
    return timeUnder(event, time) && liesInRide(*time);
}

bool AnalysisForm::liesInRide(double time) const
{
    return time >= 0.0 && time < activity->rideEnd();
}

void AnalysisForm::on_chartMousePress(QMouseEvent *event)
{
    double time = 0.0;
    if (!model || !timeOf(event, &time))
        return;
    selectionStart = time;
    selecting = true;
}

void AnalysisForm::on_chartMouseValue(QMouseEvent *event)
{
    double time = 0.0;
    if (!timeUnder(event, &time))
        return;
    // The sample that holds the ride at the time under the mouse.
    const qsizetype index = activity->indexHolding(time);
    if (liesInRide(time) && index < activity->samples().size())
        showSample(activity->samples().at(index));
    if (!selecting)
        return;
    // A drag that reaches or passes an end of the ride holds it to that end.
    time = std::clamp(time, 0.0, activity->rideEnd());
    chart->setHighlightRange(float(selectionStart), float(time));
    analyseRange(selectionStart, time);
    if (pendingRowId == -1)
        return;
    // The row shown selected is the one Delete Row acts on.
    const int row = model->rowOfId(uint32_t(pendingRowId));
    if (row != -1)
        selectRow(row, true);
}

void AnalysisForm::showSample(const ActivitySample &sample)
{
    // Rounded: 32.3 s is held as 32.29999… s.
    const QTime time = QTime(0, 0).addMSecs(int(std::llround(sample.time * 1000.0)));
    ui->timeValueLabel->setText(time.toString("h:mm:ss:zzz"));
    ui->cadenceLabel->setText(withUnit(sample.cadence, "rpm"));
    ui->powerLabel->setText(withUnit(sample.power, "W"));
    ui->heartrateLabel->setText(withUnit(sample.heartRate, "bpm"));
    ui->speedLabel->setText(QString::number(sample.speed * 36.0 / 10000, 'f', 1) + "km/h");
}

void AnalysisForm::on_chartMouseRelease(QMouseEvent *event)
{
    selecting = false;
    pendingRowId = -1;
    fitColumnsIfStale();
    double time = 0.0;
    if (!model || !timeOf(event, &time) || time != selectionStart)
        return;
    const int row = model->rowAtTime(time);
    if (row == -1)
        return;
    const QModelIndex index = model->index(row, 0);
    on_tableViewClicked(index);
    selectRow(row, true);
    showRowInRide(index);
    lastRow->remember(row);
}

// Selects the whole row alone and scrolls it into view.
void AnalysisForm::selectRow(int row, bool makeCurrent)
{
    QTableView *table = ui->analysisTableView;
    const QModelIndex index = model->index(row, 0);
    table->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect
                                               | QItemSelectionModel::Rows);
    if (makeCurrent)
        table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    table->scrollTo(index);
}

// The whole ride on the chart with the row's span highlighted.
void AnalysisForm::showRowInRide(const QModelIndex &index)
{
    double start = 0.0;
    double end = 0.0;
    if (!model->rowTimeRange(index, &start, &end))
        return;
    chart->setXRange(0, rideSpan());
    chart->setHighlightRange(float(start), float(end));
}

void AnalysisForm::on_tableViewClicked(QModelIndex index)
{
    if (!model || !index.isValid())
        return;
    if (lastRow->isLast(index.row())) {
        showRowInRide(index);
        return;
    }
    WaitCursor wait;
    const QSignalBlocker blocker(ui->analysisTableView);
    lastRow->remember(index.row());
}

void AnalysisForm::on_tableViewSelectionChanged(QModelIndex current, QModelIndex)
{
    // While dragging, the chart shows the span being dragged.
    if (model && current.isValid() && !selecting)
        showRowInRide(current);
}

void AnalysisForm::on_tableViewDoubleClicked(QModelIndex index)
{
    if (!model || !index.isValid())
        return;
    WaitCursor wait;
    const QSignalBlocker blocker(ui->analysisTableView);
    double start = 0.0;
    double end = 0.0;
    if (model->rowTimeRange(index, &start, &end)) {
        chart->setXRange(start, end);
        chart->setHighlightRange(0, 0);
    }
    lastRow->remember(index.row());
}

void AnalysisForm::on_deleteButtonClicked()
{
    if (!model)
        return;
    const QModelIndex current = ui->analysisTableView->currentIndex();
    if (!current.isValid())
        return;
    double start = 0.0;
    double end = 0.0;
    model->rowTimeRange(current, &start, &end);
    model->deleteRow(current.row(), activity->uuid());
    int row = model->rowAtTime(start);
    if (row == -1)
        row = model->rowAtTime(end);
    if (row == -1)
        return;
    selectRow(row, true);
    on_tableViewClicked(model->index(row, 0));
}

void AnalysisForm::on_resetButtonClicked()
{
    // Before the first ride there is nothing to reset, and no rows may be
    // stored without the ride they belong to.
    if (!model || activity->uuid().isEmpty())
        return;
    model->deleteAnalysis(activity->uuid());
    if (!model->selectActivity(activity->uuid()) && model->readProblem().isEmpty())
        buildDefaultRows();
}

void AnalysisForm::colorChannel(QColor color, QLabel *value, QLabel *caption, QRadioButton *button)
{
    const QString label = QString::fromLatin1(kLabelStyle)
                              .arg(color.red())
                              .arg(color.green())
                              .arg(color.blue());
    value->setStyleSheet(label);
    caption->setStyleSheet(label);
    button->setStyleSheet(
        QString::fromLatin1(kButtonStyle).arg(color.red()).arg(color.green()).arg(color.blue()));
}

void AnalysisForm::on_setPowerColor(QColor color)
{
    colorChannel(color, ui->powerLabel, ui->label_10, ui->chkPower);
}

void AnalysisForm::on_setCadenceColor(QColor color)
{
    colorChannel(color, ui->cadenceLabel, ui->label_11, ui->chkCadence);
}

void AnalysisForm::on_setSpeedColor(QColor color)
{
    colorChannel(color, ui->speedLabel, ui->label_14, ui->chkSpeed);
}

void AnalysisForm::on_setHeartrateColor(QColor color)
{
    colorChannel(color, ui->heartrateLabel, ui->label_9, ui->chkHeartrate);
}

void AnalysisForm::on_CadenceRadioButtonClicked(bool checked)
{
    chart->on_setCadenceEnabled(checked);
}

void AnalysisForm::on_PowerRadioButtonClicked(bool checked)
{
    chart->on_setPowerEnabled(checked);
}

void AnalysisForm::on_SpeedRadioButtonClicked(bool checked)
{
    chart->on_setSpeedEnabled(checked);
}

void AnalysisForm::on_HeartrateRadioButtonClicked(bool checked)
{
    chart->on_setHeartrateEnabled(checked);
}

void AnalysisForm::on_setSmoothingFactor(uint32_t value)
{
    // The spin box holds the value within its range; the chart is smoothed
    // once, whether or not the spin box changed.
    {
        const QSignalBlocker blocker(ui->smoothingFactorSpinBox);
        ui->smoothingFactorSpinBox->setValue(int(value));
    }
    applySmoothing();
}

void AnalysisForm::on_smoothingFactorSpinBoxValueChanged(int)
{
    applySmoothing();
}

// The spin box counts the ride's own recording intervals, and a stored ride
// holds a sample per interval: the window follows the ride, whatever
// interval the settings hold for the next test.
void AnalysisForm::applySmoothing()
{
    chart->on_smoothingValueChanged(uint32_t(ui->smoothingFactorSpinBox->value()));
}
