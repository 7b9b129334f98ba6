#pragma once

#include "training/ergotestmodel.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QWidget>
#include <array>
#include <cstdint>

class AnalysisChart;
class AnalysisItemDelegate;
class AnalysisTableModel;
class AppSettings;
class FitActivityModel;
class LastRowHandled;
class QFontMetricsF;
class QLabel;
class QMouseEvent;
class QRadioButton;
struct ActivitySample;

namespace Ui {
class AnalysisForm;
}

// The analysis page: one ride in an analysis chart, a table of time spans
// with the mean and maximum power, cadence and heart rate, and the values
// of the sample under the mouse. A ride shown for the first time gets the
// whole ride and one row per workout step; a drag across the chart makes a
// row for the span dragged and keeps it up to date while the drag goes on.
class AnalysisForm : public QWidget
{
    Q_OBJECT

public:
    // Step indexes travel as 16 bits: no workout has more steps.
    static constexpr uint32_t kMaxSteps = ErgoTestModel::kMaxSteps;

    AnalysisForm(QWidget *parent, AnalysisTableModel *model, AppSettings *settings);
    ~AnalysisForm() override;

    // Not owned: the activities page's ride, refilled by every load there.
    void setActivity(FitActivityModel *activity);

private slots:
    void on_tableViewClicked(QModelIndex index);
    void on_tableViewDoubleClicked(QModelIndex index);
    void on_tableViewSelectionChanged(QModelIndex current, QModelIndex previous);
    void on_chartMouseValue(QMouseEvent *event);
    void on_chartMousePress(QMouseEvent *event);
    void on_chartMouseRelease(QMouseEvent *event);
    void on_setPowerColor(QColor color);
    void on_setCadenceColor(QColor color);
    void on_setSpeedColor(QColor color);
    void on_setHeartrateColor(QColor color);
    void on_CadenceRadioButtonClicked(bool checked);
    void on_PowerRadioButtonClicked(bool checked);
    void on_SpeedRadioButtonClicked(bool checked);
    void on_HeartrateRadioButtonClicked(bool checked);
    void on_deleteButtonClicked();
    void on_resetButtonClicked();
    void on_setSmoothingFactor(uint32_t value);
    void on_smoothingFactorSpinBoxValueChanged(int value);

private:
    // Mean and maximum power, cadence and heart rate, in this order.
    using RowValues = std::array<qint64, 6>;
    struct Statistics;

    void connectTable();
    void layOutTable();
    void rowsChanged();
    void fitColumnsIfStale();
    void fitColumns();
    int cellsWidth(int column, const QFontMetricsF &metrics);
    qreal measuredWidth(const QFontMetricsF &metrics, const QString &text);
    void forgetWidthsOfOtherFonts();
    void connectChart();
    void connectSettings();
    void buildDefaultRows();
    void storeDefaultRows();
    void analyseRange(double a, double b);
    static QStringList textsOf(const RowValues &values);
    bool storeRow(QTime start, QTime duration, const QString &description, const RowValues &values,
                  const QString &comment, uint32_t *id);
    bool updateRow(QTime start, QTime duration, const RowValues &values, uint32_t id);
    double rideSpan() const;
    bool hasSamples() const;
    bool timeUnder(QMouseEvent *event, double *time) const;
    bool timeOf(QMouseEvent *event, double *time) const;
    bool liesInRide(double time) const;
    void showSample(const ActivitySample &sample);
    void showRowInRide(const QModelIndex &index);
    void selectRow(int row, bool makeCurrent);
    void applySmoothing();
    static void colorChannel(QColor color, QLabel *value, QLabel *caption, QRadioButton *button);

    Ui::AnalysisForm *ui = nullptr;
    AppSettings *settings = nullptr;
    FitActivityModel *activity = nullptr;
    AnalysisTableModel *model = nullptr;
    AnalysisChart *chart = nullptr;
    AnalysisItemDelegate *delegate = nullptr;
    // The row handled last by a click, by its number; forgotten on reload.
    LastRowHandled *lastRow = nullptr;
    double selectionStart = 0.0;
    bool selecting = false;
    int pendingRowId = -1;
    // The default rows are being stored.
    bool buildingRows = false;
    // The rows changed while a change of many stores held the fitting back.
    bool columnsStale = false;
    // Widths of the cells' texts measured before, in the font they were measured in.
    QHash<QString, qreal> textWidths;
    QFont measuredFont;
};
