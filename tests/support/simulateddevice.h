#pragma once

class FakeErgometer;

// Everything ergo-sim plays beyond the bare frame protocol: the protocol
// modules, a simulated rider and stored files are added here as the fake
// learns them.
class SimulatedDevice
{
public:
    explicit SimulatedDevice(FakeErgometer *device);
    ~SimulatedDevice();

private:
    FakeErgometer *device;
};
