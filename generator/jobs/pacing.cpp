/*
 * Paces launches by the processor's clock rate. proc1 reads the nominal MHz from cpufreq files or
 * cpuinfo. Pacer turns pause units into 100-ms ticks scaled by 2800 over that rate. ClockPacing
 * counts the ticks down after a launch, sleeping in idleUntil until each tick's time, and
 * pauseUnits takes the units from kPauseUnits by launch place and source size.
 */
#include "generator/jobs/pacing.h"

#include "generator/run/run_host.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

namespace generator {

namespace {

// The period of the repeating timer whose ticks count a pause down.
constexpr auto kTick = std::chrono::milliseconds(100);

// A positive MHz value that fits the signed 32-bit rate, or 0.
std::int32_t asRate(double mhz)
{
    // Values below 0.5 would round to 0; NaN, infinities and values beyond int32 are rejected as
    // well.
    if (!std::isfinite(mhz) || mhz < 0.5 || mhz > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(std::lround(mhz));
}

std::int32_t rateFromCpufreq(const std::string& path)
{
    std::ifstream file(path);
    long long kiloHertz = 0;
    if (!(file >> kiloHertz))
        return 0;
    // cpufreq files hold kHz, so 2800000 gives 2800 MHz.
    return asRate(static_cast<double>(kiloHertz) / 1000.0);
}

std::int32_t rateFromCpuinfo(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("cpu MHz", 0) != 0)
            continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            return 0;
        try {
            // Only the first "cpu MHz" line is read; text after the colon that stod cannot parse
            // gives 0.
            return asRate(std::stod(line.substr(colon + 1)));
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

} // namespace

ClockRateSources systemClockRateSources()
{
    return {{"/sys/devices/system/cpu/cpu0/cpufreq/base_frequency",
             "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"},
            "/proc/cpuinfo"};
}

std::int32_t proc1(const ClockRateSources& sources)
{
    for (const std::string& path : sources.cpufreqFiles) {
        // The first file that gives a positive rate wins; cpuinfo is read only when none does.
        if (const std::int32_t rate = rateFromCpufreq(path); rate > 0)
            return rate;
    }
    return rateFromCpuinfo(sources.cpuinfoFile);
}

Pacer::Pacer(std::int32_t clockRate) : clockRate_(clockRate > 0 ? clockRate : kReferenceClockRate)
{
}

std::int64_t Pacer::ticksFor(int units) const
{
    // At rate 1400 with 45 units: 2.0 × 45 = 90 ticks, 9 s; at 2800 the ticks equal the units.
    const double perUnit = 2800.0 / clockRate_;
    const double ticks = std::floor(perUnit * units);
    // Zero or negative units give no pause.
    return ticks > 0 ? static_cast<std::int64_t>(ticks) : 0;
}

void Pacer::tick()
{
    if (waitTicks_ != 0)
        --waitTicks_;
}

int pauseUnits(LaunchPlace place, std::uintmax_t inputBytes)
{
    for (const PauseUnitsRow& row : kPauseUnits) {
        if (row.place == place)
            return inputBytes > kLargePhotoBytes ? row.largeUnits : row.smallUnits;
    }
    return 0; // unreachable: every place has its row
}

ClockPacing::ClockPacing(std::int32_t clockRate, IdleUntil idleUntil, std::function<Clock::time_point()> now)
    : pacer_(clockRate), idleUntil_(std::move(idleUntil)), now_(std::move(now)), nextTick_(now_() + kTick)
{
}

void ClockPacing::pauseAfterLaunch(RunHost& host, int units)
{
    pacer_.start(units);
    while (pacer_.waitTicks() != 0 && !host.stopRequested()) {
        idleUntil_(nextTick_);
        const Clock::time_point now = now_();
        // The tick timeline carries across pauses, so a pause starting after the last tick's time
        // has passed counts its first tick at once.
        if (now >= nextTick_) {
            // Ticks missed while the run was busy are not delivered late in a burst.
            nextTick_ = std::max(nextTick_, now) + kTick;
            pacer_.tick();
        }
    }
    // Clears the count when a stop request ended the wait early.
    pacer_.cancel();
}

} // namespace generator
