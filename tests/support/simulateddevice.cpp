#include "tests/support/simulateddevice.h"

#include "tests/support/fakeergometer.h"

SimulatedDevice::SimulatedDevice(FakeErgometer *fake) : device(fake)
{
}

SimulatedDevice::~SimulatedDevice() = default;
