// Periodic timers on the service thread: they repeat until killed, a restart
// begins the period anew, killing is final, and callbacks may re-arm or kill
// timers themselves. Bounds are loose on purpose: only behaviour is checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>

#include "sandbox.h"
#include "timer_service.h"

namespace {

using namespace std::chrono_literals;

constexpr int kTimers = 6;
std::array<std::atomic<int>, kTimers> g_fired;
// Timer 4 kills itself on its first expiry (the one-shot pattern); timer 5
// arms timer 3 from inside the callback.
void OnTimer(int id)
{
    if (id >= 0 && id < kTimers) ++g_fired[size_t(id)];
    if (id == 4) KillTimer(4);
    if (id == 5) {
        KillTimer(5);
        StartTimer(3, 10);
    }
}

class Timers : public testing::Test {
protected:
    void SetUp() override
    {
        for (auto& f : g_fired) f = 0;
        ASSERT_EQ(TimerInit("Test", kTimers, OnTimer), 0);
    }
    void TearDown() override { EXPECT_EQ(TimerDestroy(), 0); }
    static int Fired(int id) { return g_fired[size_t(id)].load(); }
};

// Until timer `id`, started now with `ms`, has fired `n` times: time the
// service itself has seen pass, whatever the host's load.
bool RunsFor(int id, int ms, int n)
{
    const int from = g_fired[size_t(id)].load();
    if (StartTimer(id, ms) != 0) return false;
    const bool ran = bbtest::WaitFor([&] { return g_fired[size_t(id)].load() >= from + n; }, 10s);
    KillTimer(id);
    return ran;
}

TEST_F(Timers, RepeatsEveryPeriodUntilKilled)
{
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(StartTimer(0, 20), 0);
    EXPECT_EQ(IsTimerStart(0), 1);
    ASSERT_TRUE(bbtest::WaitFor([] { return Fired(0) >= 5; }, 10s));
    // Never more often than its period (one expiry may be on its way).
    const auto periods = (std::chrono::steady_clock::now() - start) / 20ms;
    EXPECT_LE(Fired(0), periods + 1);
    ASSERT_EQ(KillTimer(0), 0);
    EXPECT_EQ(IsTimerStart(0), 0);
    const int after = Fired(0);
    // Another timer's five periods are two and a half of the killed one.
    ASSERT_TRUE(RunsFor(2, 10, 5));
    EXPECT_EQ(Fired(0), after) << "a killed timer fired";
}

TEST_F(Timers, StartingARunningTimerRestartsItsPeriod)
{
    // Re-armed at each expiry of a 50 ms timer, a 400 ms timer never gets to
    // expire, unless the host held the test up for its whole period between
    // two re-arms (measured generously: from before one to after the next).
    auto armed = std::chrono::steady_clock::now();
    ASSERT_EQ(StartTimer(1, 400), 0);
    auto longest = std::chrono::steady_clock::duration::zero();
    ASSERT_EQ(StartTimer(2, 50), 0);
    for (int i = 0; i < 10; ++i) {
        const int ticks = Fired(2);
        ASSERT_TRUE(bbtest::WaitFor([&] { return Fired(2) > ticks; }, 10s));
        const auto before = std::chrono::steady_clock::now();
        ASSERT_EQ(StartTimer(1, 400), 0);
        longest = std::max(longest, std::chrono::steady_clock::now() - armed);
        armed = before;
    }
    const int fired = Fired(1);
    longest = std::max(longest, std::chrono::steady_clock::now() - armed);
    KillTimer(2);
    if (longest < 400ms) {
        EXPECT_EQ(fired, 0);
    }
    EXPECT_TRUE(bbtest::WaitFor([] { return Fired(1) > 0; }, 5s));
}

TEST_F(Timers, KillAllStopsEveryTimer)
{
    for (int id = 0; id < 3; ++id) ASSERT_EQ(StartTimer(id, 10 + id), 0);
    ASSERT_TRUE(bbtest::WaitFor([] { return Fired(0) > 0 && Fired(1) > 0 && Fired(2) > 0; }, 5s));
    ASSERT_EQ(KillAllTimer(), 0);
    const int counts[3] = {Fired(0), Fired(1), Fired(2)};
    ASSERT_TRUE(RunsFor(3, 10, 10));
    for (int id = 0; id < 3; ++id) {
        EXPECT_EQ(IsTimerStart(id), 0);
        EXPECT_EQ(Fired(id), counts[id]) << "timer " << id;
    }
}

TEST_F(Timers, CallbacksMayKillAndStartTimers)
{
    ASSERT_EQ(StartTimer(4, 10), 0);
    ASSERT_EQ(StartTimer(5, 10), 0);
    // Timer 3, armed by 5, runs on: ten of its periods are ten of 4's and 5's.
    ASSERT_TRUE(bbtest::WaitFor([] { return Fired(3) >= 10; }, 5s));
    EXPECT_EQ(Fired(4), 1);
    EXPECT_EQ(Fired(5), 1);
    EXPECT_EQ(IsTimerStart(4), 0);
    EXPECT_EQ(IsTimerStart(3), 1);
}

TEST_F(Timers, BadIdsAndPeriodsAreRefused)
{
    EXPECT_LT(StartTimer(-1, 10), 0);
    EXPECT_LT(StartTimer(kTimers, 10), 0);
    EXPECT_LT(StartTimer(0, 0), 0);
    EXPECT_LT(KillTimer(kTimers), 0);
    EXPECT_EQ(IsTimerStart(kTimers), 0);
    EXPECT_EQ(IsTimerStart(0), 0);
}

TEST(TimerService, DestroyStopsItAndInitStartsAfresh)
{
    for (auto& f : g_fired) f = 0;
    ASSERT_EQ(TimerInit("One", 2, OnTimer), 0);
    ASSERT_EQ(StartTimer(0, 10), 0);
    ASSERT_TRUE(bbtest::WaitFor([] { return g_fired[0] > 0; }, 5s));
    ASSERT_EQ(TimerDestroy(), 0);
    EXPECT_LT(StartTimer(0, 10), 0) << "no service after TimerDestroy";
    const int after = g_fired[0];
    EXPECT_LT(TimerInit("Bad", 0, OnTimer), 0);
    ASSERT_EQ(TimerInit("Two", 2, OnTimer), 0);
    EXPECT_EQ(IsTimerStart(0), 0) << "timers start disarmed";
    ASSERT_EQ(StartTimer(1, 10), 0);
    EXPECT_TRUE(bbtest::WaitFor([] { return g_fired[1] >= 5; }, 5s));
    EXPECT_EQ(g_fired[0], after) << "the destroyed service's timer fired";
    EXPECT_EQ(TimerDestroy(), 0);
}

}  // namespace
