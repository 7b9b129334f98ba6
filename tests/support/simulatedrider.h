#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

class FakeIndoorDevice;

// A rider on the simulated ergometer, so the program can be watched live:
// while a test runs, power follows the brake's target with a little noise,
// cadence stays near 90 rpm (or the cadence target), heart rate climbs
// slowly with the effort and speed follows cadence, gear and wheel. When the
// test is stopped or suspended the rider coasts to a halt.
class SimulatedRider : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTickMs = 100;
    static constexpr double kRestingHeartRate = 65.0;

    explicit SimulatedRider(FakeIndoorDevice *indoor, quint32 seed = 1);

    // Advances the ride every 100 ms by the time that really passed.
    void start();
    // One step of the ride; writes the live values into the device state.
    void advance(double seconds);

private:
    void onTick();
    double noise(double amplitude);
    double targetPower(bool riding) const;
    double targetCadence(bool riding) const;
    void publish();

    FakeIndoorDevice *indoor;
    QRandomGenerator random;
    QTimer ticker;
    QElapsedTimer clock;
    double power = 0.0;
    double cadence = 0.0;
    double heartRate = kRestingHeartRate;
    double crankTurns = 0.0;
    double shownPower = 0.0;
    double shownCadence = 0.0;
};
