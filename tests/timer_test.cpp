// Periodic timers on the service thread: they repeat until killed, a restart
// begins the period anew, killing is final, and callbacks may re-arm or kill
// timers themselves. Bounds are loose on purpose: only behaviour is checked.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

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

TEST_F(Timers, RepeatsEveryPeriodUntilKilled)
{
    ASSERT_EQ(StartTimer(0, 20), 0);
    EXPECT_EQ(IsTimerStart(0), 1);
    std::this_thread::sleep_for(200ms);
    const int n = Fired(0);
    EXPECT_GE(n, 5);
    EXPECT_LE(n, 15);
    ASSERT_EQ(KillTimer(0), 0);
    EXPECT_EQ(IsTimerStart(0), 0);
    const int after = Fired(0);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Fired(0), after) << "a killed timer fired";
}

TEST_F(Timers, StartingARunningTimerRestartsItsPeriod)
{
    ASSERT_EQ(StartTimer(1, 400), 0);
    // Re-armed every 50 ms, a 400 ms timer never gets to expire.
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(50ms);
        ASSERT_EQ(StartTimer(1, 400), 0);
    }
    EXPECT_EQ(Fired(1), 0);
    EXPECT_TRUE(bbtest::WaitFor([] { return Fired(1) > 0; }, 5s));
}

TEST_F(Timers, KillAllStopsEveryTimer)
{
    for (int id = 0; id < 3; ++id) ASSERT_EQ(StartTimer(id, 10 + id), 0);
    ASSERT_TRUE(bbtest::WaitFor([] { return Fired(0) > 0 && Fired(1) > 0 && Fired(2) > 0; }, 5s));
    ASSERT_EQ(KillAllTimer(), 0);
    const int counts[3] = {Fired(0), Fired(1), Fired(2)};
    std::this_thread::sleep_for(100ms);
    for (int id = 0; id < 3; ++id) {
        EXPECT_EQ(IsTimerStart(id), 0);
        EXPECT_EQ(Fired(id), counts[id]) << "timer " << id;
    }
}

TEST_F(Timers, CallbacksMayKillAndStartTimers)
{
    ASSERT_EQ(StartTimer(4, 10), 0);
    ASSERT_EQ(StartTimer(5, 10), 0);
    ASSERT_TRUE(bbtest::WaitFor([] { return Fired(3) >= 3; }, 5s));
    std::this_thread::sleep_for(100ms);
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
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(g_fired[0], after);
    EXPECT_LT(TimerInit("Bad", 0, OnTimer), 0);
    ASSERT_EQ(TimerInit("Two", 2, OnTimer), 0);
    EXPECT_EQ(IsTimerStart(0), 0) << "timers start disarmed";
    ASSERT_EQ(StartTimer(1, 10), 0);
    EXPECT_TRUE(bbtest::WaitFor([] { return g_fired[1] > 0; }, 5s));
    EXPECT_EQ(TimerDestroy(), 0);
}

}  // namespace
