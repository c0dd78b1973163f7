// The virtual wall clock of a sandbox: set in one process, read in another,
// kept in sim/clock on top of the physical time (host time plus sim/timebase),
// and never the host's clock.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bbclock.h"
#include "local_time.h"
#include "sandbox.h"
#include "sim_clock.h"

namespace {

using bbtest::Sandbox;

// Reads the fields as UTC, whatever time zone the host runs in.
time_t Utc(int y, int mo, int d, int h, int mi, int s)
{
    struct tm tm = bbtest::LocalTm(y, mo, d, h, mi, s);
    return timegm(&tm);
}

// Runs fn in a forked child; its exit status comes back.
template <typename F>
int InChild(F fn)
{
    pid_t pid = fork();
    // _exit skips the exit handlers and destructors the child copied from the parent, so it does
    // not take down the parent's sandbox.
    if (pid == 0) _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Clock, TimeSetInOneProcessIsSeenByAnotherNotByTheHost)
{
    Sandbox sb;
    const time_t target = Utc(2031, 5, 6, 7, 8, 9);
    ASSERT_EQ(InChild([&] { return Clock_SetSystemTime(target) == 0 ? 0 : 1; }), 0);

    const time_t seen = Clock_GetSystemTime();
    // The clock runs on between setting and reading, hence a window of 5 s upwards and none
    // downwards.
    EXPECT_GE(seen, target);
    EXPECT_LE(seen, target + 5);
    // Had the host's clock been set, it would lie within seconds of the target; a gap of more than
    // a year shows that it was left alone.
    EXPECT_GT(std::llabs((long long)(time(nullptr) - target)), 86400LL * 365) << "the host clock moved";

    // And the other way round, through the local broken-down form.
    struct tm tm = {};
    // tm_year counts from 1900 and tm_mon from 0, so these fields mean December 2029 and the child
    // looks for 129 and 11.
    tm.tm_year = 2029 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 24;
    tm.tm_hour = 18;
    tm.tm_min = 30;
    tm.tm_isdst = 0;
    ASSERT_EQ(Clock_SetSystemTimeTM(&tm), 0);
    // The child's status tells a failed read (1) from a wrong time (2). Seconds are not compared:
    // the clock was set to the full minute, which leaves a minute before tm_min changes.
    EXPECT_EQ(InChild([] {
                  struct tm now;
                  if (Clock_GetSystemTimeTM(&now) != 0) return 1;
                  return now.tm_year == 129 && now.tm_mon == 11 && now.tm_mday == 24 && now.tm_hour == 18 &&
                                 now.tm_min == 30
                             ? 0
                             : 2;
              }),
              0);
}

TEST(Clock, OffsetFileWrittenByHandIsFollowed)
{
    Sandbox sb;
    struct Case {
        const char* text;
        long long offset;
    };
    // Fractions round down to the earlier second, so -86400.5 gives -86401. Blanks around the
    // number are allowed; empty text, words, trailing letters and a number beyond the range count
    // as no offset.
    const Case cases[] = {
        {"3600\n", 3600}, {"-86400.5\n", -86401},
        {"  120  ", 120}, {"7200", 7200},  // same size as before, rewritten in place
        {"", 0},          {"yesterday\n", 0},
        {"12abc\n", 0},   {"1e300\n", 0},
    };
    for (const Case& c : cases) {
        sb.write("/sim/clock", c.text);
        // No time base is written in this test, so the difference to the host's clock is the
        // offset itself; 2 s either way cover the two separate readings.
        const long long diff = (long long)Clock_GetSystemTime() - (long long)time(nullptr);
        EXPECT_GE(diff, c.offset - 2) << "'" << c.text << "'";
        EXPECT_LE(diff, c.offset + 2) << "'" << c.text << "'";
    }
    ASSERT_EQ(unlink(sb.path("/sim/clock").c_str()), 0);
    // Without the file the unit's clock is the host's.
    EXPECT_LE(std::llabs((long long)(Clock_GetSystemTime() - time(nullptr))), 2);
}

TEST(Clock, SetReplacesTheOffsetFile)
{
    Sandbox sb;
    const time_t target = Utc(2020, 1, 1, 0, 0, 0);
    ASSERT_EQ(Clock_SetSystemTime(target), 0);
    const std::string text = sb.read("/sim/clock");
    char* end = nullptr;
    const double offset = std::strtod(text.c_str(), &end);
    // strtod stops behind the number, so this checks that a single new line is all that follows
    // it.
    EXPECT_EQ(std::string(end), "\n");
    EXPECT_NEAR(offset, double(target - time(nullptr)), 2.0);
}

TEST(Clock, TimeBaseMovesThePhysicalAndTheWallClockAndARefusingClockKeepsItsTime)
{
    Sandbox sb;
    const time_t target = Utc(2030, 1, 1, 0, 0, 0);
    ASSERT_EQ(Clock_SetSystemTime(target), 0);
    const std::string offset = sb.read("/sim/clock");
    sb.write("/sim/timebase", "-3600.5\n");
    struct timespec physical;
    ASSERT_EQ(Clock_GetPhysicalTime(&physical), 0);
    EXPECT_NEAR(double(physical.tv_sec) + physical.tv_nsec / 1e9, double(time(nullptr)) - 3600.5, 2.0);
    // The sum of host time, base and offset is target minus 3600.5, which rounds down to target
    // minus 3601.
    EXPECT_NEAR(double(Clock_GetSystemTime()), double(target - 3601), 2.0) << "the offset rides on the base";
    // Moving the base leaves the stored offset as it was.
    EXPECT_EQ(sb.read("/sim/clock"), offset);
    // Setting the clock now keeps the base and rewrites the offset.
    ASSERT_EQ(Clock_SetSystemTime(target), 0);
    // The rewritten offset makes up for the base: it is about 3600.5 s larger than the first one.
    EXPECT_NEAR(double(Clock_GetSystemTime()), double(target), 2.0);
    EXPECT_EQ(sb.read("/sim/timebase"), "-3600.5\n");

    // While this file exists, setting the clock fails with EPERM, as it does for a process without
    // the right to set it.
    sb.write("/sim/clock.fail", "");
    const std::string kept = sb.read("/sim/clock");
    // Cleared first, so that the value checked below comes from this call.
    errno = 0;
    EXPECT_EQ(Clock_SetSystemTime(Utc(2021, 1, 1, 0, 0, 0)), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(sb.read("/sim/clock"), kept);
    // Removed before the next attempt, so that its failure is due to the time given and not to
    // this file.
    std::remove(sb.path("/sim/clock.fail").c_str());
    // Nor does it take a time beyond what it can show.
    EXPECT_EQ(Clock_SetSystemTime(time_t(1) << 60), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(sb.read("/sim/clock"), kept);
}

TEST(Clock, TheWallClockWithMicrosecondsRidesOnTheSameOffsets)
{
    Sandbox sb;
    // The base and the offset add up to 100.25 s, the amount used in the bounds below.
    sb.write("/sim/timebase", "-0.25\n");
    sb.write("/sim/clock", "100.5\n");
    auto seconds = [](const struct timeval& tv) { return double(tv.tv_sec) + double(tv.tv_usec) / 1e6; };
    struct timeval hostBefore, unit, hostAfter;
    // The readings are nested: host, whole seconds, microseconds, whole seconds, host. Their order
    // gives the bounds, so none may be moved.
    gettimeofday(&hostBefore, nullptr);
    const time_t first = Clock_GetSystemTime();
    ASSERT_EQ(Clock_GetSystemTimeVal(&unit), 0);
    const time_t last = Clock_GetSystemTime();
    gettimeofday(&hostAfter, nullptr);
    EXPECT_GE(unit.tv_usec, 0);
    // Adding the quarter second can pass a full second, as with .9 + .25, and must then carry into
    // tv_sec.
    EXPECT_LT(unit.tv_usec, 1000000);
    // Bracketed by the host's clock and by the whole seconds around it.
    EXPECT_GE(seconds(unit), seconds(hostBefore) + 100.25 - 1e-6);
    EXPECT_LE(seconds(unit), seconds(hostAfter) + 100.25 + 1e-6);
    EXPECT_GE(unit.tv_sec, first);
    EXPECT_LE(unit.tv_sec, last);
    EXPECT_EQ(Clock_GetSystemTimeVal(nullptr), -1);
}

TEST(Clock, MonotonicClocksNeverGoBack)
{
    uint64_t last = Clock_GetSystemElapseMSEC();
    for (int i = 0; i < 1000; ++i) {
        const uint64_t now = Clock_GetSystemElapseMSEC();
        // Equal readings are allowed, since many calls fall within one millisecond.
        ASSERT_GE(now, last);
        last = now;
    }
    const uint64_t before = Clock_GetSystemElapseMSEC();
    Sleep(30);
    EXPECT_GE(Clock_GetSystemElapseMSEC() - before, 30u);
    EXPECT_LE(Clock_GetSystemElapseSEC(), uint32_t(Clock_GetSystemElapseMSEC() / 1000));
}

}  // namespace
