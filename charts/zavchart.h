#pragma once

#include "charts/axislimits.h"
#include "charts/axistextfit.h"

#include <QColor>
#include <QString>
#include <array>
#include <cstdint>
#include <qcustomplot.h>

class QLabel;
class QVBoxLayout;

// Common base of every chart: five channels of ride data (power, cadence,
// heart rate, speed, torque) over time, each on its own value axis and
// drawing layer, in a dark style. The settings drive the virtual slots.
class ZAVChart : public QCustomPlot
{
    Q_OBJECT

public:
    // The parent is the host widget: it receives a layout with a header
    // strip above the chart. Without a parent the chart stands alone.
    explicit ZAVChart(QWidget *parent);

    QCPAxis *powerAxis() const { return powerValueAxis; }
    QCPAxis *cadenceAxis() const { return cadenceValueAxis; }
    QCPAxis *speedAxis() const { return speedValueAxis; }
    QCPAxis *heartrateAxis() const { return heartrateValueAxis; }
    QCPAxis *torqueAxis() const { return torqueValueAxis; }
    QCPAxis *timeAxis() const { return timeKeyAxis; }
    QCPAxisRect *axisRect() const { return chartRect; }

    QCPGraph *powerGraph() const { return powerChannel; }
    QCPGraph *cadenceGraph() const { return cadenceChannel; }
    QCPGraph *heartrateGraph() const { return heartrateChannel; }
    QCPGraph *speedGraph() const { return speedChannel; }
    QCPGraph *torqueGraph() const { return torqueChannel; }
    QLabel *headerStrip() const { return headerLabel; }
    QCPTextElement *titleElement() const { return title; }

    void addPowerData(double key, uint16_t value);
    void addCadenceData(double key, uint16_t value);
    void addHeartrateData(double key, uint16_t value);
    void addSpeedData(double key, float value);
    void addTorqueData(double key, float value);

    void clearPowerData();
    void clearCadenceData();
    void clearHeartrateData();
    void clearSpeedData();
    void clearTorqueData();

    // Drops every point whose key is below the given key.
    void removePowerDataBefore(double key);
    void removeCadenceDataBefore(double key);
    void removeHeartrateDataBefore(double key);
    void removeSpeedDataBefore(double key);
    void removeTorqueDataBefore(double key);

    // A title with text is drawn above the plot (image and PDF exports
    // carry it); an empty title takes no room.
    void setTitle(const QString &text);

public slots:
    virtual void on_setBackgroundColor(QColor color);
    virtual void on_setTickAndGridColor(QColor tickColor, QColor gridColor);
    virtual void on_setTimeColor(QColor color);

    virtual void on_setPowerColor(QColor color);
    virtual void on_setCadenceColor(QColor color);
    virtual void on_setSpeedColor(QColor color);
    virtual void on_setHeartrateColor(QColor color);
    virtual void on_setTorqueColor(QColor color);

    virtual void on_setPowerPenWidth(uint32_t width);
    virtual void on_setCadencePenWidth(uint32_t width);
    virtual void on_setSpeedPenWidth(uint32_t width);
    virtual void on_setHeartratePenWidth(uint32_t width);
    virtual void on_setTorquePenWidth(uint32_t width);

    virtual void on_setPowerEnabled(bool enabled);
    virtual void on_setCadenceEnabled(bool enabled);
    virtual void on_setSpeedEnabled(bool enabled);
    virtual void on_setHeartrateEnabled(bool enabled);
    virtual void on_setTorqueEnabled(bool enabled);

    virtual void on_setPowerHighValue(uint16_t value);
    virtual void on_setCadenceHighValue(uint8_t value);
    virtual void on_setSpeedHighValue(float value);
    virtual void on_setHeartrateHighValue(uint8_t value);
    virtual void on_setTorqueHighValue(float value);

    virtual void on_setPowerLowValue(uint16_t value);
    virtual void on_setCadenceLowValue(uint8_t value);
    virtual void on_setSpeedLowValue(float value);
    virtual void on_setHeartrateLowValue(uint8_t value);
    virtual void on_setTorqueLowValue(float value);

    void on_setAxisLabelsEnabled(bool value);

protected:
    AxisLimits &powerLimits() { return powerAxisLimits; }
    AxisLimits &cadenceLimits() { return cadenceAxisLimits; }
    AxisLimits &speedLimits() { return speedAxisLimits; }
    AxisLimits &heartrateLimits() { return heartrateAxisLimits; }
    AxisLimits &torqueLimits() { return torqueAxisLimits; }

    // For charts whose highs can follow the ride; each replots.
    void setAutomaticHigh(AxisLimits &limits, bool on);
    void setManualHigh(AxisLimits &limits, double high,
                       QCustomPlot::RefreshPriority priority = QCustomPlot::rpRefreshHint);
    void setManualLowUnlessAutomatic(AxisLimits &limits, double low);
    void showAutomaticHighs();
    void raiseAutomaticHighs(uint16_t power, uint8_t cadence, float speed, uint8_t heartrate,
                             float torque);
    void clearAutomaticHighs();

    // Hides the chart while a whole profile is rebuilt and shows it again;
    // a chart without a host is never shown as a window of its own.
    void setChartShown(bool shown);

    // Lays the chart out with the ticks and titles that fit its axes.
    void updateLayout() override;

private:
    void addLayers();
    void keepRoomAtTheEdges();
    void styleTimeAxis(const QFont &font, const QPen &basePen, const QPen &tickPen,
                       const QPen &gridPen);
    void styleValueAxis(QCPAxis *axis, const QString &label, const QColor &color,
                        const QString &axisLayer, const QString &gridLayer, const QFont &font,
                        const QPen &basePen, const QPen &tickPen);
    QCPGraph *createChannelGraph(QCPAxis *valueAxis, const QColor &color, const QString &layer);
    void createHeaderStrip(QWidget *host);
    void colorChannel(QCPGraph *graph, QCPAxis *axis, const QColor &color);
    static void setPenWidth(QCPGraph *graph, uint32_t width);
    void showChannel(QCPGraph *graph, QCPAxis *axis, bool enabled);
    void createAxisLimits();
    std::array<AxisLimits *, 5> everyAxisLimits();
    void showAxisUpper(QCPAxis *axis, double upper);
    void showAxisLower(QCPAxis *axis, double lower);
    bool fitAxisTexts();

    QCPAxisRect *chartRect = nullptr;
    QVBoxLayout *parentLayout = nullptr;
    QCPTextElement *title = nullptr;
    QLabel *headerLabel = nullptr;
    QCPGraph *powerChannel = nullptr;
    QCPGraph *cadenceChannel = nullptr;
    QCPGraph *heartrateChannel = nullptr;
    QCPGraph *speedChannel = nullptr;
    QCPGraph *torqueChannel = nullptr;
    QCPAxis *powerValueAxis = nullptr;
    QCPAxis *cadenceValueAxis = nullptr;
    QCPAxis *speedValueAxis = nullptr;
    QCPAxis *heartrateValueAxis = nullptr;
    QCPAxis *torqueValueAxis = nullptr;
    QCPAxis *timeKeyAxis = nullptr;
    AxisLimits powerAxisLimits;
    AxisLimits cadenceAxisLimits;
    AxisLimits speedAxisLimits;
    AxisLimits heartrateAxisLimits;
    AxisLimits torqueAxisLimits;
    std::array<AxisTextFit, 6> axisTextFits;
};
