#pragma once

#include <QColor>

// The charts' initial colours; the user's channel colours arrive later
// through the settings.
class ChartColorPalette
{
public:
    static const QColor paletteBackground;
    static const QColor paletteCadence;
    static const QColor paletteTargetCadenceFill;
    static const QColor paletteTargetCadenceLine;
    static const QColor paletteHeartRate;
    static const QColor palettePower;
    static const QColor paletteTargetPowerFill;
    static const QColor paletteTargetPowerLine;
    static const QColor paletteHighlightFill;
    static const QColor paletteHighlightLine;
    static const QColor paletteSpeed;
    static const QColor paletteAxis;
    static const QColor paletteTorque;
};
