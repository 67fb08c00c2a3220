#include "generator/jobs/pacing.h"
#include "recording_host.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>

using namespace generator;

namespace {

// Time that moves only when a pause idles: each idle reaches the time it was given,
// unless the test wakes it early, as an event that is no tick would.
struct FakeTime {
    ClockPacing::Clock::time_point now{};
    int idles = 0;
    std::function<bool()> wakeEarly;

    ClockPacing pacing(std::int32_t rate)
    {
        return ClockPacing(
            rate,
            [this](ClockPacing::Clock::time_point until) {
                ++idles;
                if (!(wakeEarly && wakeEarly()))
                    now = std::max(now, until);
            },
            [this] { return now; });
    }
};

struct TickCase {
    std::int32_t rate;
    int units;
    int ticks;
};

TEST(Pacing, WaitLastsFloorOf2800OverRateTimesUnitsTicks)
{
    // clang-format off
    const TickCase cases[] = {
        {2800, 40, 40}, {2800, 8, 8}, {2800, 45, 45},
        {3000, 40, 37}, {3000, 8, 7},
        {1000, 50, 140}, {1000, 8, 22},
        // Unknown or negative rates pace as the reference rate.
        {0, 40, 40}, {0, 9, 9}, {-1200, 8, 8},
    };
    // clang-format on
    for (const TickCase& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate) + ", units " + std::to_string(c.units));
        FakeTime time;
        ClockPacing pacing = time.pacing(c.rate);
        testing_host::RecordingHost host;
        const auto start = time.now;
        pacing.pauseAfterLaunch(host, c.units);
        EXPECT_EQ(time.idles, c.ticks);
        EXPECT_EQ(time.now - start, std::chrono::milliseconds(100) * c.ticks);
        EXPECT_EQ(pacing.pacer().waitTicks(), 0);
    }
}

TEST(Pacing, CountOfZeroReturnsAtOnceWithoutYielding)
{
    FakeTime time;
    ClockPacing pacing = time.pacing(1'000'000); // 2800 / 1e6 * 50 = 0.14
    testing_host::RecordingHost host;
    pacing.pauseAfterLaunch(host, 50);
    EXPECT_EQ(time.idles, 0);
    EXPECT_EQ(host.yields, 0);
}

TEST(Pacing, OnlyTicksShortenThePause)
{
    // Other events (repaints, clicks, a job that ends) wake the pause too; they must not
    // count as ticks.
    FakeTime time;
    time.wakeEarly = [&] { return time.idles % 3 != 0; };
    ClockPacing pacing = time.pacing(2800);
    testing_host::RecordingHost host;
    pacing.pauseAfterLaunch(host, 10);
    EXPECT_EQ(time.idles, 30);
}

TEST(Pacing, TimeWithoutPauseIsNotBanked)
{
    FakeTime time;
    ClockPacing pacing = time.pacing(2800);
    time.now += std::chrono::seconds(5); // the run was busy writing pages
    testing_host::RecordingHost host;
    const auto start = time.now;
    pacing.pauseAfterLaunch(host, 8);
    EXPECT_EQ(time.idles, 8);
    // The first tick comes at once, the others each 100 ms later.
    EXPECT_EQ(time.now - start, std::chrono::milliseconds(700));
}

TEST(Pacing, FallbackRateForUnknownOrNegative)
{
    EXPECT_EQ(Pacer(0).clockRate(), kReferenceClockRate);
    EXPECT_EQ(Pacer(-1).clockRate(), kReferenceClockRate);
    EXPECT_EQ(Pacer(3000).clockRate(), 3000);
}

TEST(ClockRate, SourcesInOrderThenNothing)
{
    fixtures::TempDir dir;
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir.file(name)) << text;
        return dir.file(name);
    };
    const std::string base = write("base_frequency", "2800000\n");
    const std::string max = write("cpuinfo_max_freq", "3600000\n");
    const std::string zero = write("zero", "0\n");
    const std::string junk = write("junk", "inconnu\n");
    const std::string cpuinfo =
        write("cpuinfo", "processor\t: 0\nmodel name\t: Test CPU\ncpu MHz\t\t: 2394.454\ncache size\t: 512 KB\n");
    const std::string cpuinfoWithoutRate = write("cpuinfo2", "processor\t: 0\nBogoMIPS\t: 48.00\n");
    const std::string missing = dir.file("absent");

    struct Case {
        const char* label;
        ClockRateSources sources;
        std::int32_t rate;
    };
    // clang-format off
    const Case cases[] = {
        {"base frequency first", {{base, max}, cpuinfo}, 2800},
        {"maximum when no base", {{missing, max}, cpuinfo}, 3600},
        {"cpuinfo when no cpufreq", {{missing, missing}, cpuinfo}, 2394},
        {"zero or junk is not a rate", {{zero, junk}, cpuinfo}, 2394},
        {"nothing readable", {{missing}, missing}, 0},
        {"cpuinfo without a rate", {{}, cpuinfoWithoutRate}, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(proc1(c.sources), c.rate);
    }
}

} // namespace

namespace {

TEST(Pacing, StopRequestEndsAPauseAtOnce)
{
    // A window closed mid-run must not sit out a pause of many seconds first.
    FakeTime time;
    ClockPacing pacing = time.pacing(2800);
    testing_host::RecordingHost host;
    host.stop = [&] { return time.idles >= 5; };
    pacing.pauseAfterLaunch(host, 50);
    EXPECT_EQ(time.idles, 5);
    EXPECT_EQ(pacing.pacer().waitTicks(), 0);
}

} // namespace
