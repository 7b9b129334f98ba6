#pragma once

#include <QtGlobal>
#include <algorithm>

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

    bool beginsWhatItHolds() const { return heldTenths > 0; }
    // The tenth of a second up to which a sample at this tenth holds the ride.
    qint64 heldUntil(qint64 tenths) const { return tenths + heldTenths; }

    bool operator==(const SampleStance &other) const { return heldTenths == other.heldTenths; }
    bool operator!=(const SampleStance &other) const { return !(*this == other); }

private:
    explicit SampleStance(qint64 tenths) : heldTenths(tenths) {}

    qint64 heldTenths; // 0: the sample ends what it holds
};
