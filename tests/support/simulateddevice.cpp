#include "tests/support/simulateddevice.h"

#include "tests/support/fakeergometer.h"
#include "tests/support/fakefilestore.h"
#include "tests/support/fakeindoordevice.h"
#include "tests/support/simulatedrider.h"

SimulatedDevice::SimulatedDevice(FakeErgometer *fake) : device(fake)
{
    indoor = std::make_unique<FakeIndoorDevice>(device);
    rider = std::make_unique<SimulatedRider>(indoor.get());
    rider->start();

    files = std::make_unique<FakeFileStore>(device);
    // Three rides, keyed by their FIT start times (2024-02-12, -14 and -17, UTC).
    const struct {
        uint32_t fitTime;
        int seconds;
    } rides[] = {{1076693400u, 1800}, {1076827500u, 2700}, {1077098700u, 3600}};
    for (const auto &ride : rides)
        files->setFile(ride.fitTime, FakeFileStore::fitActivityBlob(ride.fitTime, ride.seconds));
}

void SimulatedDevice::pressKey(uint8_t key)
{
    indoor->sendKey(key);
}

// The rider goes before the device state it writes to.
SimulatedDevice::~SimulatedDevice()
{
    rider.reset();
    indoor.reset();
}
