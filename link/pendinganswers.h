#pragma once

#include "link/networkinterface.h"

#include <algorithm>

// The answers still owed to the requests of one kind. The device answers in
// order and names no request, so an answer belongs to an open request of its
// kind; one beyond the requests sent belongs to none and is not taken.
class PendingAnswers
{
public:
    // No more requests than the link holds on their way at once (one written,
    // the rest queued) can still be answered, however many were asked while
    // the device was silent.
    static constexpr int kMaxOwed = NetworkInterface::kMaxQueued + 1;

    void asked() { owed = std::min(owed + 1, kMaxOwed); }
    // Takes one owed answer; false when none is owed.
    bool claim()
    {
        if (owed == 0)
            return false;
        --owed;
        return true;
    }
    // After the kind's response window ran out one late answer still belongs to it.
    void windowRanOut() { owed = std::min(owed, 1); }
    void clear() { owed = 0; }
    int count() const { return owed; }

private:
    int owed = 0;
};
