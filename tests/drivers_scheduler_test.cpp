// The scheduler driver: its one entry and the ID check, one-shot and
// repeating firings stepped on given monotonic times, the disabled driver,
// the overdue time, and its thread posting a one-shot event.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "bbclock.h"
#include "log_capture.h"
#include "scheduler.h"
#include "system_msg.h"

namespace {

using testing::HasSubstr;

constexpr int kMsgKey = 47134713;

SchedulerEntry Entry(uint64_t interval, uint8_t repeat, int eventId, uint8_t runDisabled = 0)
{
    // Zeroes current and expire as well; SetScheduler works out the target time itself, as the
    // present time plus the interval.
    SchedulerEntry e{};
    e.interval = interval;
    e.start = 1;
    e.repeat = repeat;
    e.runDisabled = runDisabled;
    e.eventId = eventId;
    return e;
}

class Scheduler : public testing::Test {
protected:
    void SetUp() override
    {
        SystemMessageInit(kMsgKey, "scheduler-test");
        // Posted counts what lies in the queue, so a message left from before would pass for a
        // firing.
        SystemMessageClear(0);
    }
    // Runs after the test body, when the CScheduler in it has been destroyed, so its thread no
    // longer needs the queue.
    void TearDown() override { SystemMessageRemove(); }

    std::vector<int> Posted()
    {
        std::vector<int> ids;
        SYSTEM_MSG m;
        // Takes out everything waiting and ends at the first empty read, so a second call shows
        // only later firings. The receiver has to free each message's data.
        while (SystemMessageReceive(&m, APP_MSG_TYPE_UI, 1) > 0) {
            bbMemFree(m.data);
            ids.push_back(m.id);
        }
        return ids;
    }
    SchedulerEntry Get(CScheduler& s)
    {
        // A copy: it does not follow later polls, so tests fetch it again after each step.
        SchedulerEntry e{};
        EXPECT_EQ(s.GetScheduler(0, &e), 1);
        return e;
    }

    bbtest::LogCapture log_;
};

TEST_F(Scheduler, OnlyEntryZeroExists)
{
    // The false keeps the thread from running; firings then come only from the test's own calls of
    // Poll.
    CScheduler s(0, "Scheduler", false);
    SchedulerEntry e = Entry(1000, 0, 250);
    EXPECT_EQ(s.SetScheduler(1, e), 0);
    EXPECT_EQ(s.GetScheduler(-1, &e), 0);
    EXPECT_EQ(s.GetSchedulerExpire(2), 0);
    EXPECT_EQ(s.ClearScheduler(1), 0);
    EXPECT_EQ(s.GetSchedulerRemainTime(1), 0);
    s.StopScheduler(1);
    const std::string log = log_.Text();
    for (const char* line :
         {"SetScheduler - ID error:1\n", "GetScheduler - ID error:-1\n", "GetSchedulerExpire - ID error : 2\n",
          "ClearScheduler - ID error:1\n", "GetSchedulerRemainTime - ID error:1\n", "StopScheduler - ID error:1\n"})
        EXPECT_THAT(log, HasSubstr(line));
    // The rejected entry had start at 1, so a 0 shows that ID 1 did not land in entry 0.
    EXPECT_EQ(Get(s).start, 0) << "the entry is untouched";
}

TEST_F(Scheduler, OneShotFiresOnceOnThePollThatReachesItsTarget)
{
    CScheduler s(0, "Scheduler", false);
    s.Enable();
    // SetScheduler reads the time somewhere between this reading and the one below, which brackets
    // the target without knowing it exactly.
    const uint64_t before = Clock_GetSystemElapseMSEC();
    EXPECT_EQ(s.SetScheduler(0, Entry(3000, 0, 250)), 1);
    const SchedulerEntry set = Get(s);
    EXPECT_GE(set.current, before + 3000);
    EXPECT_LE(set.current, Clock_GetSystemElapseMSEC() + 3000);
    char line[160];
    std::snprintf(line, sizeof line,
                  "Add. ID:0, Current:%llu, Interval:3000, Start:1, Repeat:0, Expire:0, Event ID:250\n",
                  (unsigned long long)set.current);
    EXPECT_THAT(log_.Text(), HasSubstr(line));

    s.Poll(set.current - 1);
    EXPECT_EQ(Posted(), std::vector<int>{});
    // A poll rarely meets the target exactly; one that comes 400 ms late still fires. Firing sets
    // expire and clears start, which keeps later polls quiet.
    s.Poll(set.current + 400);
    EXPECT_EQ(Posted(), std::vector<int>{250});
    EXPECT_EQ(s.GetSchedulerExpire(0), 1);
    EXPECT_EQ(Get(s).start, 0);
    s.Poll(set.current + 10000);
    EXPECT_EQ(Posted(), std::vector<int>{}) << "once";
}

TEST_F(Scheduler, RepeatingEntryKeepsItsPhaseAndCatchesUpAfterAStall)
{
    CScheduler s(0, "Scheduler", false);
    s.Enable();
    s.SetScheduler(0, Entry(1500, 1, 77));
    // The moment the entry was set, worked back from its first target.
    const uint64_t t0 = Get(s).current - 1500;
    // Polls a second apart: firings on the polls that first reach 1.5, 3, 4.5 s.
    std::vector<uint64_t> fired;
    // Polls at 700, 1700 and so on to 6700. Targets 1500, 3000, 4500 and 6000 are first reached at
    // 1700, 3700, 4700 and 6700; those at 2700 and 5700 find nothing due. The next target counts
    // from the last target, not from the late poll, so delays do not add up.
    for (uint64_t poll = t0 + 700; poll < t0 + 7700; poll += 1000) {
        s.Poll(poll);
        if (!Posted().empty()) fired.push_back(poll - t0);
    }
    EXPECT_EQ(fired, (std::vector<uint64_t>{1700, 3700, 4700, 6700}));
    EXPECT_EQ(Get(s).current, t0 + 5 * 1500) << "whole intervals from the first target";
    // A stall of 6 s: one firing a poll until the target has caught up.
    const uint64_t late = t0 + 12700;
    int count = 0;
    // At 12700 the targets 7500, 9000, 10500 and 12000 are due, one for each poll. That makes four
    // firings; the target is then 13500 and the last two polls do nothing.
    for (int i = 0; i < 6; ++i) {
        s.Poll(late);
        count += int(Posted().size());
    }
    EXPECT_EQ(count, 4);
    EXPECT_GT(Get(s).current, late);
    EXPECT_EQ(Get(s).expire, 0);
}

TEST_F(Scheduler, DisabledOnlyRunDisabledEntriesFire)
{
    // Enable is not called: a new driver starts disabled.
    CScheduler s(0, "Scheduler", false);
    s.SetScheduler(0, Entry(1000, 1, 60));
    const uint64_t target = Get(s).current;
    s.Poll(target + 5000);
    EXPECT_EQ(Posted(), std::vector<int>{});
    EXPECT_EQ(Get(s).current, target) << "it does not move on either";
    s.SetScheduler(0, Entry(1000, 1, 61, 1));
    // A poll exactly on the target already fires.
    s.Poll(Get(s).current);
    EXPECT_EQ(Posted(), std::vector<int>{61});
    // Stopped, nothing fires; an entry without event fires quietly.
    s.StopScheduler(0);
    // The repeating entry has moved its target on and would be due again here; only the stop holds
    // it back.
    s.Poll(Get(s).current + 1);
    EXPECT_EQ(Posted(), std::vector<int>{});
    s.Enable();
    // Event ID 0 posts no message, but the entry still expires.
    s.SetScheduler(0, Entry(1000, 0, 0));
    s.Poll(Get(s).current);
    EXPECT_EQ(Posted(), std::vector<int>{});
    EXPECT_EQ(s.GetSchedulerExpire(0), 1);
}

TEST_F(Scheduler, RemainTimeIsTheOverdueTimeAndClearZeroesTheEntry)
{
    CScheduler s(0, "Scheduler", false);
    EXPECT_EQ(s.GetSchedulerRemainTime(0), 0) << "no target";
    s.SetScheduler(0, Entry(60000, 0, 250));
    EXPECT_EQ(s.GetSchedulerRemainTime(0), 0) << "before the target";
    // With interval 0 the target is the present moment, so the time runs over at once. A target
    // still ahead gives 0, not a negative number.
    s.SetScheduler(0, Entry(0, 0, 250));
    const uint64_t target = Get(s).current;
    const uint64_t before = Clock_GetSystemElapseMSEC();
    const int overdue = s.GetSchedulerRemainTime(0);
    EXPECT_GE(uint64_t(overdue), before - target);
    EXPECT_LE(uint64_t(overdue), Clock_GetSystemElapseMSEC() - target);

    EXPECT_EQ(s.ClearScheduler(0), 1);
    const SchedulerEntry e = Get(s);
    EXPECT_EQ(e.interval, 0u);
    EXPECT_EQ(e.current, 0u);
    EXPECT_EQ(e.start + e.repeat + e.expire + e.runDisabled, 0);
    EXPECT_EQ(e.eventId, 0);
    EXPECT_THAT(log_.Text(),
                HasSubstr("Clear. ID:0, Current:0, Interval:0, Start:0, Repeat:0, Expire:0, Event ID:0\n"));
}

TEST_F(Scheduler, ThreadPostsAOneShotAfterItsInterval)
{
    CScheduler s(0, "Scheduler");
    s.Enable();
    // Taken before the entry is set, so the time measured can never be shorter than the interval
    // the thread waits.
    const uint64_t set = Clock_GetSystemElapseMSEC();
    s.SetScheduler(0, Entry(3000, 0, 250));
    SYSTEM_MSG m;
    ASSERT_GT(SystemMessageReceiveTimed(&m, APP_MSG_TYPE_UI, 10000), 0);
    EXPECT_EQ(m.id, 250);
    EXPECT_GE(Clock_GetSystemElapseMSEC() - set, 3000u) << "not before its time";
    // Read as soon as the message is here, so the thread must have set the flag by the time the
    // event can be received.
    EXPECT_EQ(s.GetSchedulerExpire(0), 1);
    EXPECT_THAT(log_.Text(), HasSubstr("start Thread("));
}

}  // namespace
