#pragma once

#include "training/activitysample.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

// Where each sample of a ride stands within the time it holds, as the
// ride's source knows it. It travels with the ride and is never read off
// the samples' times.
// A live answer ends what it holds: the time since the answer before, up
// to itself, and an answer at the start instant weighs into the first
// interval. A record of a binary file begins what it holds: the interval
// of its file from its own time on, as the format places it; so do the
// records of a FIT file that starts at its session's start, a second each.
class SampleStance
{
public:
    static SampleStance endingAtEach() { return SampleStance(0); }
    static SampleStance beginningEach(qint64 heldTenths) { return SampleStance(std::max<qint64>(1, heldTenths)); }

    // The tenth of a second up to which a sample at this tenth holds the ride.
    qint64 heldUntil(qint64 tenths) const { return tenths + heldTenths; }
    // The tenth of the ride (the one from tenth t to t + 1) a sample at this
    // tenth stands in, and so the step and span it counts in: the tenth that
    // begins at a record, the one that ends at an answer.
    qint64 standsIn(qint64 tenths) const { return heldTenths > 0 ? tenths : std::max<qint64>(0, tenths - 1); }
    // The tenth of the ride a moment lies in, as samples of this stance hold
    // it: a moment on a tenth's bound lies in the tenth a record there
    // begins, or in the one an answer there ends.
    qint64 tenthAt(double seconds) const
    {
        // A moment a rounding error off a tenth's bound still lies on it.
        constexpr double kOnTheBound = 1e-6;
        const double tenths = seconds * double(kTenthsPerSecond);
        return heldTenths > 0 ? qint64(std::floor(tenths + kOnTheBound))
                                   : qint64(std::ceil(tenths - kOnTheBound)) - 1;
    }

    bool operator==(const SampleStance &other) const { return heldTenths == other.heldTenths; }
    bool operator!=(const SampleStance &other) const { return !(*this == other); }

private:
    explicit SampleStance(qint64 tenths) : heldTenths(tenths) {}

    qint64 heldTenths; // 0: the sample ends what it holds
};
