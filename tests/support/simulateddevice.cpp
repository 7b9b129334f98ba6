#include "tests/support/simulateddevice.h"

#include "tests/support/fakeergometer.h"
#include "tests/support/fakeindoordevice.h"
#include "tests/support/simulatedrider.h"

SimulatedDevice::SimulatedDevice(FakeErgometer *fake) : device(fake)
{
    indoor = std::make_unique<FakeIndoorDevice>(device);
    rider = std::make_unique<SimulatedRider>(indoor.get());
    rider->start();
}

// The rider goes before the device state it writes to.
SimulatedDevice::~SimulatedDevice()
{
    rider.reset();
    indoor.reset();
}
