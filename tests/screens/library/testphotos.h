#pragma once

#include <QImage>
#include <QSize>

// Plain one-colour photos, and images brought to one format so a photo
// read back from the files compares pixel for pixel.
inline QImage photoOf(QSize size, Qt::GlobalColor colour)
{
    QImage photo(size, QImage::Format_ARGB32);
    photo.fill(colour);
    return photo;
}

inline QImage comparable(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}
