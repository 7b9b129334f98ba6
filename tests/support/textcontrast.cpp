/*
 * Computes relative luminance and the contrast ratio, and estimates a rendered widget's text and
 * background colours from pixel counts. textOn tallies each colour in the given areas, takes the
 * commonest as the background, then picks the colour of highest contrast to it that was seen at
 * least kLeastTextPixels times.
 */
#include "tests/support/textcontrast.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {
// Full glyph stems cover this many pixels in any row of text.
constexpr int kLeastTextPixels = 4;
} // namespace

double TextContrast::luminance(const QColor &colour)
{
    const auto channel = [](double value) {
        // sRGB linearisation of one channel, e.g. 0.5 gives ((0.5 + 0.055) / 1.055)^2.4, about
        // 0.214.
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
           + 0.0722 * channel(colour.blueF());
}

double TextContrast::ratio(const QColor &one, const QColor &other)
{
    const double lighter = std::max(luminance(one), luminance(other));
    const double darker = std::min(luminance(one), luminance(other));
    // The 0.05 term keeps equal colours at 1, e.g. black on black gives 0.05 / 0.05, while white
    // on black gives 1.05 / 0.05 = 21.
    return (lighter + 0.05) / (darker + 0.05);
}

TextContrast::Colours TextContrast::textOn(const QImage &image, const QList<QRect> &areas)
{
    QHash<QRgb, int> counts;
    for (const QRect &area : areas) {
        // Parts of an area outside the image are clipped away; an area wholly outside adds
        // nothing.
        const QRect inside = area.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                ++counts[image.pixel(x, y) | 0xff000000u];
    }
    Colours found;
    int commonest = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > commonest) {
            commonest = it.value();
            found.background = QColor(it.key());
        }
    }
    found.text = found.background;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double each = ratio(QColor(it.key()), found.background);
        // A colour must beat the ratio strictly; if none does, text stays equal to the background
        // and the ratio stays 1.
        if (it.value() >= kLeastTextPixels && each > found.ratio) {
            found.ratio = each;
            found.text = QColor(it.key());
        }
    }
    return found;
}
