#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>

// Contrast as the accessibility guidelines measure it (relative luminance),
// and the text and background colours read off a rendered widget.
namespace TextContrast {

double luminance(const QColor &colour);

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double ratio(const QColor &one, const QColor &other);

struct Colours {
    QColor text;
    QColor background;
    double ratio = 1.0;
};

// In the areas of the image: the background is the commonest colour, the
// text the colour furthest from it that covers a few pixels at least, so a
// stray edge pixel does not count as text.
Colours textOn(const QImage &image, const QList<QRect> &areas);

} // namespace TextContrast
