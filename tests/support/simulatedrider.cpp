/*
 * Drives the fake device's live values from a rider model. A timer fires every kTickMs, and each
 * tick passes the elapsed seconds to advance. advance eases cadence, power and heart rate towards
 * goals chosen from the device state's test and control fields, and publish writes the rounded
 * results back into that same state. Control code 1 sets the power goal, code 2 with a nonzero
 * value sets the cadence goal, and otherwise a running rider cruises at 90 rpm.
 */
#include "tests/support/simulatedrider.h"

#include "tests/support/fakeindoordevice.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kCruisingCadence = 90.0;

// How far a value moves towards its goal in dt seconds with the given lag.
double approach(double value, double goal, double dt, double lagSeconds)
{
    // A first-order lag: with dt 0.1 and a lag of 2.0 the value closes a twentieth of the gap, and
    // a dt at or beyond the lag jumps straight to the goal.
    return value + (goal - value) * std::min(1.0, dt / lagSeconds);
}

template <typename T> T clampedTo(double value)
{
    const double top = double(std::numeric_limits<T>::max());
    // Clamping first keeps the conversion in range, e.g. -3 becomes 0 and 300.4 as uint8_t becomes
    // 255.
    return T(std::lround(std::clamp(value, 0.0, top)));
}
} // namespace

SimulatedRider::SimulatedRider(FakeIndoorDevice *device, quint32 seed)
    : indoor(device), random(seed)
{
    ticker.setInterval(kTickMs);
    connect(&ticker, &QTimer::timeout, this, &SimulatedRider::onTick);
}

void SimulatedRider::start()
{
    clock.start();
    ticker.start();
}

void SimulatedRider::onTick()
{
    // restart returns the milliseconds since the previous tick, so uneven timer intervals still
    // advance by real elapsed time.
    advance(clock.restart() / 1000.0);
}

double SimulatedRider::noise(double amplitude)
{
    return random.bounded(2.0 * amplitude) - amplitude;
}

double SimulatedRider::targetCadence(bool riding) const
{
    if (!riding)
        return 0.0;
    const auto &s = indoor->state();
    if (s.controlBy == 2 && s.controlValue > 0)
        return s.controlValue;
    return kCruisingCadence;
}

double SimulatedRider::targetPower(bool riding) const
{
    if (!riding)
        return 0.0;
    const auto &s = indoor->state();
    if (s.controlBy == 1)
        return s.controlValue;
    // By cadence the brake holds a resistance; idle leaves only the flywheel.
    return (s.controlBy == 2 ? 2.2 : 0.6) * cadence;
}

void SimulatedRider::advance(double seconds)
{
    if (seconds <= 0.0)
        return;
    const bool riding = indoor->state().test == FakeIndoorDevice::Running;
    cadence = approach(cadence, targetCadence(riding), seconds, 1.5);
    power = approach(power, targetPower(riding), seconds, 2.0);
    const double effortPulse = kRestingHeartRate + 0.35 * power;
    heartRate = approach(heartRate, effortPulse, seconds, 40.0);
    crankTurns += cadence / 60.0 * seconds;
    // Noise is added only while riding, so a stopped rider's shown values settle smoothly to zero.
    shownCadence = riding ? cadence + noise(1.0) : cadence;
    shownPower = riding ? power + noise(4.0) : power;
    publish();
}

void SimulatedRider::publish()
{
    auto &s = indoor->state();
    // Gear 5 gives 21 teeth; with pmChainring 50 and circumference 2096, 90 rpm comes to about 27
    // km/h.
    const double sprocketTeeth = 11.0 + 2.0 * s.gear;
    const double wheelTurnsPerCrank = s.pmChainring / sprocketTeeth;
    const double kmh = shownCadence * 60.0 * wheelTurnsPerCrank * s.circumference / 1e6;
    const double radPerSecond = shownCadence * 2.0 * M_PI / 60.0;

    s.power = clampedTo<uint16_t>(shownPower);
    s.cadence = clampedTo<uint8_t>(shownCadence);
    s.speedTenths = clampedTo<uint16_t>(kmh * 10.0);
    s.heartRate = clampedTo<uint8_t>(heartRate);
    s.temperatureTenths = clampedTo<uint16_t>(250.0 + power / 10.0);
    // Torque is power over angular speed; below 0.5 rad/s (about 4.8 rpm) it is left at 0 instead
    // of dividing by a near-zero speed.
    s.torque = radPerSecond > 0.5 ? clampedTo<uint16_t>(shownPower / radPerSecond) : 0;
    // Keeps only the low byte, so the count wraps every 256 crank turns.
    s.cadenceEvents = uint8_t(uint64_t(crankTurns) & 0xFF);
}
