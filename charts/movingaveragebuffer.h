#pragma once

#include <QList>
#include <algorithm>
#include <cstdint>

// Smooths one channel: a ring of the last n samples whose mean answers
// every new sample. The first sample after a resize fills the whole ring, so
// the mean never includes the zeros of an empty history.
template <typename T>
class MovingAverageBuffer
{
public:
    MovingAverageBuffer() = default;

    T add(T value)
    {
        const qsizetype n = ring.size();
        if (n == 0)
            return T(0);
        if (fillOnNextAdd) {
            fillOnNextAdd = false;
            ring.fill(value);
        }
        ring[writeIndex] = value;
        if (++writeIndex >= uint32_t(n))
            writeIndex = 0;
        sum = 0.0;
        for (const T &slot : ring)
            sum += double(slot);
        return T(sum / double(n));
    }

    // A negative length is taken as 0 (no smoothing output).
    void resize(int n)
    {
        ring.resize(std::max(n, 0));
        writeIndex = 0;
        ring.fill(T(0));
        fillOnNextAdd = true;
    }

    int length() const { return int(ring.size()); }

private:
    QList<T> ring;
    uint32_t writeIndex = 0;
    bool fillOnNextAdd = true;
    double sum = 0.0;
};
