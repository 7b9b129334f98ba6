/*
 * Gives the palette's colours as red, green, blue and alpha. Each target or highlight uses one hue
 * twice: the fill at alpha 70 and the line at alpha 150, so the profile shows through its fill
 * while its outline stays distinct.
 */
#include "charts/chartcolorpalette.h"

const QColor ChartColorPalette::paletteBackground(50, 50, 50, 255);
const QColor ChartColorPalette::paletteCadence(30, 144, 255, 255);
const QColor ChartColorPalette::paletteTargetCadenceFill(153, 204, 255, 70);
const QColor ChartColorPalette::paletteTargetCadenceLine(153, 204, 255, 150);
const QColor ChartColorPalette::paletteHeartRate(209, 80, 80, 255);
const QColor ChartColorPalette::palettePower(154, 205, 50, 255);
const QColor ChartColorPalette::paletteTargetPowerFill(204, 255, 204, 70);
const QColor ChartColorPalette::paletteTargetPowerLine(204, 255, 204, 150);
const QColor ChartColorPalette::paletteHighlightFill(100, 100, 255, 70);
const QColor ChartColorPalette::paletteHighlightLine(100, 100, 255, 150);
const QColor ChartColorPalette::paletteSpeed(202, 39, 140, 255);
const QColor ChartColorPalette::paletteAxis(237, 237, 237, 255);
const QColor ChartColorPalette::paletteTorque(209, 203, 31, 255);
