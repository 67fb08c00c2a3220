#pragma once

#include "generator/jobs/launch_places.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace generator {

class RunHost;

// Where proc1 looks for the processor's nominal clock rate: cpufreq files in kHz, tried in
// order, then the "cpu MHz" line of a cpuinfo file.
struct ClockRateSources {
    std::vector<std::string> cpufreqFiles;
    std::string cpuinfoFile;
};

ClockRateSources systemClockRateSources();

// The nominal clock rate in MHz, or 0 when no source gives a positive value.
std::int32_t proc1(const ClockRateSources& sources = systemClockRateSources());

// The rate at which pause units count 100-ms ticks one to one; stands in for a rate
// that is unknown (0) or negative, which would divide by zero or never end.
inline constexpr std::int32_t kReferenceClockRate = 2800;

// A source photo above this many bytes takes a launch place's large pause.
inline constexpr std::uintmax_t kLargePhotoBytes = 800000;

struct PauseUnitsRow {
    LaunchPlace place;
    int largeUnits; // source photo above kLargePhotoBytes
    int smallUnits;
};

// clang-format off
inline constexpr PauseUnitsRow kPauseUnits[] = {
    {LaunchPlace::thumbnailFirstRow, 45, 9},
    {LaunchPlace::thumbnailSecondRow, 50, 10},
    {LaunchPlace::thumbnailClosingPage, 50, 10},
    {LaunchPlace::choiceFrames, 50, 10},
    {LaunchPlace::singleChoiceFrame, 50, 10},
    {LaunchPlace::photoPages, 40, 8},
};
// clang-format on

// The pause units after a launch at place for a source photo of inputBytes.
int pauseUnits(LaunchPlace place, std::uintmax_t inputBytes);

// The pause's arithmetic: wait(units) lasts floor(2800 / rate * units) ticks of 100 ms.
class Pacer {
public:
    explicit Pacer(std::int32_t clockRate);

    // Starts a pause of ticksFor(units) ticks; each tick() counts one down.
    void start(int units) { waitTicks_ = ticksFor(units); }
    void tick();
    void cancel() { waitTicks_ = 0; }

    std::int32_t clockRate() const { return clockRate_; }
    std::int64_t waitTicks() const { return waitTicks_; }
    std::int64_t ticksFor(int units) const;

private:
    std::int32_t clockRate_;
    std::int64_t waitTicks_ = 0;
};

// How launches are paced: a pause after each launch, or none (a bound on running jobs
// holds launches back instead).
class LaunchPacing {
public:
    virtual ~LaunchPacing() = default;
    virtual void pauseAfterLaunch(RunHost& host, int units) = 0;
};

// The clock pause: units count 100-ms ticks, scaled by the clock rate. Between ticks it
// sleeps in idleUntil, which keeps the host live and notices jobs that end.
class ClockPacing final : public LaunchPacing {
public:
    using Clock = std::chrono::steady_clock;
    using IdleUntil = std::function<void(Clock::time_point)>;

    ClockPacing(std::int32_t clockRate, IdleUntil idleUntil, std::function<Clock::time_point()> now = Clock::now);

    // Returns at once when the count is 0; ends early when the host asks the run to stop.
    void pauseAfterLaunch(RunHost& host, int units) override;
    const Pacer& pacer() const { return pacer_; }

private:
    Pacer pacer_;
    IdleUntil idleUntil_;
    std::function<Clock::time_point()> now_;
    Clock::time_point nextTick_;
};

class NoPausePacing final : public LaunchPacing {
public:
    void pauseAfterLaunch(RunHost&, int) override {}
};

} // namespace generator
