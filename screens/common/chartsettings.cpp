/*
 * Connects AppSettings signals one by one to the matching ZAVChart slots, so each settings change
 * reaches the chart when it is emitted. Qt keeps a connection until either object is destroyed,
 * and each call here adds new connections: calling a function twice for one chart makes every slot
 * run twice per signal.
 */
#include "screens/common/chartsettings.h"

#include "charts/zavchart.h"

void connectChannelColors(AppSettings *settings, ZAVChart *chart)
{
    QObject::connect(settings, &AppSettings::sig_setPowerColor, chart, &ZAVChart::on_setPowerColor);
    QObject::connect(settings, &AppSettings::sig_setCadenceColor, chart,
                     &ZAVChart::on_setCadenceColor);
    QObject::connect(settings, &AppSettings::sig_setSpeedColor, chart, &ZAVChart::on_setSpeedColor);
    QObject::connect(settings, &AppSettings::sig_setHeartrateColor, chart,
                     &ZAVChart::on_setHeartrateColor);
    QObject::connect(settings, &AppSettings::sig_setTorqueColor, chart,
                     &ZAVChart::on_setTorqueColor);
}

void connectChannelColorsAndRanges(AppSettings *settings, ZAVChart *chart)
{
    // Colours are wired through connectChannelColors, so a chart given this function must not also
    // be given connectChannelColors, or each colour slot runs twice.
    connectChannelColors(settings, chart);

    // Axis highs for each channel; the automatic-high switches come only from
    // connectAutomaticHighs.
    QObject::connect(settings, &AppSettings::sig_setPowerHighValue, chart,
                     &ZAVChart::on_setPowerHighValue);
    QObject::connect(settings, &AppSettings::sig_setCadenceHighValue, chart,
                     &ZAVChart::on_setCadenceHighValue);
    QObject::connect(settings, &AppSettings::sig_setSpeedHighValue, chart,
                     &ZAVChart::on_setSpeedHighValue);
    QObject::connect(settings, &AppSettings::sig_setHeartrateHighValue, chart,
                     &ZAVChart::on_setHeartrateHighValue);
    QObject::connect(settings, &AppSettings::sig_setTorqueHighValue, chart,
                     &ZAVChart::on_setTorqueHighValue);

    // Lows, in the same channel order as the highs.
    QObject::connect(settings, &AppSettings::sig_setPowerLowValue, chart,
                     &ZAVChart::on_setPowerLowValue);
    QObject::connect(settings, &AppSettings::sig_setCadenceLowValue, chart,
                     &ZAVChart::on_setCadenceLowValue);
    QObject::connect(settings, &AppSettings::sig_setSpeedLowValue, chart,
                     &ZAVChart::on_setSpeedLowValue);
    QObject::connect(settings, &AppSettings::sig_setHeartrateLowValue, chart,
                     &ZAVChart::on_setHeartrateLowValue);
    QObject::connect(settings, &AppSettings::sig_setTorqueLowValue, chart,
                     &ZAVChart::on_setTorqueLowValue);
}

void connectChannelSwitches(AppSettings *settings, ZAVChart *chart)
{
    // Neither of the other two functions connects these switches, so a chart that follows them
    // needs this call as well.
    QObject::connect(settings, &AppSettings::sig_setPowerEnabled, chart,
                     &ZAVChart::on_setPowerEnabled);
    QObject::connect(settings, &AppSettings::sig_setCadenceEnabled, chart,
                     &ZAVChart::on_setCadenceEnabled);
    QObject::connect(settings, &AppSettings::sig_setSpeedEnabled, chart,
                     &ZAVChart::on_setSpeedEnabled);
    QObject::connect(settings, &AppSettings::sig_setHeartrateEnabled, chart,
                     &ZAVChart::on_setHeartrateEnabled);
    QObject::connect(settings, &AppSettings::sig_setTorqueEnabled, chart,
                     &ZAVChart::on_setTorqueEnabled);
}
