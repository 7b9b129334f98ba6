/*
 * Counts down from one second in tenths: index 3 gives 0.7 s.
 */
#include "screens/common/recordinginterval.h"

#include "training/activitysample.h"

int recordingIntervalTenths(int index)
{
    return int(kTenthsPerSecond) - index;
}
