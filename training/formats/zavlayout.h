#pragma once

#include <QDateTime>

// How the records of a binary activity file stand within the time each
// holds, as the version that wrote the file placed them, and when its ride
// began where that is known (the library keeps it with each row).
struct ZavLayout {
    enum class Records {
        // As the format places them, each at the beginning of the interval
        // it holds, the first block at the ride's start to the hundredth:
        // this version's files and other programs'.
        BeginTheirInterval,
        // Stored by the versions before the library kept each row's
        // layout: each record at the end of the interval it holds, the
        // blocks counted from the start's whole second; but in a file at
        // 1.0 s whose first record stands at the start instant each record
        // holds the second that begins at it (a FIT ride, or answers once a
        // second from the start).
        EndTheirIntervalOrBeginAtTheStart,
    };

    Records records = Records::BeginTheirInterval;
    // On the clock the blocks were written on (its own offset, or the wall
    // clock for a start kept without one). Invalid for a file read on its
    // own, whose ride begins at its first block on this machine's clock.
    QDateTime rideStart;

    // The moment the blocks of a ride that began then are counted from,
    // on the start's own clock.
    static QDateTime blocksCountFrom(const QDateTime &rideStart, Records records)
    {
        // A block's start keeps hundredths of a second.
        const int dropped = records == Records::BeginTheirInterval ? rideStart.time().msec() % 10
                                                                    : rideStart.time().msec();
        return rideStart.addMSecs(-dropped);
    }
};
