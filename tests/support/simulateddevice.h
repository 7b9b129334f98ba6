#pragma once

#include <cstdint>
#include <memory>

class FakeErgometer;
class FakeFileStore;
class FakeIndoorDevice;
class SimulatedRider;

// Everything ergo-sim plays beyond the bare frame protocol: the protocol
// modules, a simulated rider and stored files are added here as the fake
// learns them.
class SimulatedDevice
{
public:
    explicit SimulatedDevice(FakeErgometer *device);
    ~SimulatedDevice();

    // A key of the head unit, sent to the program as the device sends it.
    void pressKey(uint8_t key);

private:
    FakeErgometer *device;

    // Indoor control and device information, and the rider who pedals it.
    std::unique_ptr<FakeIndoorDevice> indoor;
    std::unique_ptr<SimulatedRider> rider;

    // The activity files stored on the device, for trying file transfer.
    std::unique_ptr<FakeFileStore> files;
};
