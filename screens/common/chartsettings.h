#pragma once

#include "storage/appsettings.h"

class ZAVChart;

// Connects a chart to the settings it follows on every page: each signal to
// the chart's slot of the same channel, through pointers to the virtual
// slots, so a subclass' override receives the call.

// The five channel colours.
void connectChannelColors(AppSettings *settings, ZAVChart *chart);
// The five channel colours and the five axis highs and lows.
void connectChannelColorsAndRanges(AppSettings *settings, ZAVChart *chart);
// The five channel switches of the large charts.
void connectChannelSwitches(AppSettings *settings, ZAVChart *chart);

// The five automatic-high switches, to a chart that offers them.
template <typename Chart>
void connectAutomaticHighs(AppSettings *settings, Chart *chart)
{
    QObject::connect(settings, &AppSettings::sig_setAutoPowerHighValue, chart,
                     &Chart::on_setAutoPowerHighValue);
    QObject::connect(settings, &AppSettings::sig_setAutoCadenceHighValue, chart,
                     &Chart::on_setAutoCadenceHighValue);
    QObject::connect(settings, &AppSettings::sig_setAutoHeartrateHighValue, chart,
                     &Chart::on_setAutoHeartrateHighValue);
    QObject::connect(settings, &AppSettings::sig_setAutoSpeedHighValue, chart,
                     &Chart::on_setAutoSpeedHighValue);
    QObject::connect(settings, &AppSettings::sig_setAutoTorqueHighValue, chart,
                     &Chart::on_setAutoTorqueHighValue);
}
