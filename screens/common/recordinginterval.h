#pragma once

// The recording interval in tenths of a second for the index chosen in the
// settings page's list: index 0 is 1.0 s, 9 is 0.1 s.
int recordingIntervalTenths(int index);
