#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <limits>

// A value held to the range of the type that stores it, so that a value out
// of range never wraps into a wrong one. Not a number gives 0.

template <typename T>
T clampTo(qint64 value)
{
    return T(std::clamp<qint64>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// Cut toward zero, as a conversion to an integer cuts.
template <typename T>
T clampTo(double value)
{
    if (std::isnan(value))
        return T(0);
    return T(std::clamp(value, double(std::numeric_limits<T>::min()), double(std::numeric_limits<T>::max())));
}

// Rounded half away from zero.
template <typename T>
T roundedTo(double value)
{
    return clampTo<T>(std::round(value));
}
