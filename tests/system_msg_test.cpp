// The in-process system-message queue: per-type order and filtering, data
// ownership, and waking blocked receivers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "system_msg.h"

namespace {

using namespace std::chrono_literals;

SYSTEM_MSG Msg(int type, int id, void* data = nullptr, int len = 0)
{
    return SystemMessageMake(type, id, id * 10, len, data);
}

class SystemMsg : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SystemMessageInit(43214321, "Test"), 0); }
    void TearDown() override { SystemMessageRemove(); }
};

TEST_F(SystemMsg, EachTypeKeepsItsOrderAndOnlyItsMessages)
{
    for (int i = 0; i < 6; ++i) {
        SYSTEM_MSG m = Msg(i % 2 ? 200 : 100, i);
        ASSERT_GT(SystemMessageSend(&m), 0);
    }
    SYSTEM_MSG m;
    for (int want : {1, 3, 5}) {
        ASSERT_GT(SystemMessageReceive(&m, 200, 1), 0);
        EXPECT_EQ(m.type, 200);
        EXPECT_EQ(m.id, want);
        EXPECT_EQ(m.param1, want * 10);
    }
    EXPECT_LE(SystemMessageReceive(&m, 200, 1), 0);
    EXPECT_LE(SystemMessageReceive(&m, 300, 1), 0);
    for (int want : {0, 2, 4}) {
        ASSERT_GT(SystemMessageReceiveTimed(&m, 100, 100), 0);
        EXPECT_EQ(m.id, want);
    }
    EXPECT_LE(SystemMessageReceiveTimed(&m, 100, 20), 0);
}

TEST_F(SystemMsg, DataTravelsWithTheMessageAndClearFreesIt)
{
    char* block = static_cast<char*>(bbMemAlloc(16));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(block[i], 0) << "bbMemAlloc zero-fills";
    std::strcpy(block, "card removed");
    SYSTEM_MSG m = Msg(100, 7, block, 16);
    ASSERT_GT(SystemMessageSend(&m), 0);
    SYSTEM_MSG got;
    ASSERT_GT(SystemMessageReceive(&got, 100, 1), 0);
    ASSERT_EQ(got.data, block);
    EXPECT_STREQ(static_cast<char*>(got.data), "card removed");
    EXPECT_EQ(got.param2, 16);
    bbMemFree(got.data);

    // Pending blocks belong to the queue; Clear releases them (ASan would
    // report a double free if it freed one twice).
    for (int i = 0; i < 3; ++i) {
        SYSTEM_MSG p = Msg(100 + i, i, bbMemAlloc(32), 32);
        ASSERT_GT(SystemMessageSend(&p), 0);
    }
    EXPECT_EQ(SystemMessageClear(0), 3);
    for (int type : {100, 101, 102}) EXPECT_LE(SystemMessageReceive(&got, type, 1), 0);
}

TEST_F(SystemMsg, BlockedReceiverWakesForItsTypeOnly)
{
    std::atomic<int> id{-1};
    std::thread receiver([&] {
        SYSTEM_MSG m;
        for (int i = 0; i < 10; ++i) {
            if (SystemMessageReceiveBlocked(&m, 200) > 0) {
                id = m.id;
                return;
            }
        }
    });
    SYSTEM_MSG other = Msg(100, 1);
    ASSERT_GT(SystemMessageSend(&other), 0);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(id.load(), -1);
    SYSTEM_MSG mine = Msg(200, 2);
    ASSERT_GT(SystemMessageSend(&mine), 0);
    receiver.join();
    EXPECT_EQ(id.load(), 2);
    SYSTEM_MSG m;
    ASSERT_GT(SystemMessageReceive(&m, 100, 1), 0);
    EXPECT_EQ(m.id, 1);
}

TEST_F(SystemMsg, RemoveReleasesBlockedReceiversAndRefusesSends)
{
    std::atomic<int> result{99};
    std::atomic<bool> started{false};
    std::thread receiver([&] {
        SYSTEM_MSG m;
        started = true;
        int r;
        // Loops like the programs' threads: only the removal ends it.
        while ((r = SystemMessageReceiveBlocked(&m, 100)) == 0) {}
        result = r;
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(50ms);
    SystemMessageRemove();
    receiver.join();
    EXPECT_LT(result.load(), 0);
    SYSTEM_MSG late = Msg(100, 1, bbMemAlloc(8), 8);
    EXPECT_LT(SystemMessageSend(&late), 0);  // its data is freed, not leaked
    ASSERT_EQ(SystemMessageInit(43214321, "Again"), 0);
    SYSTEM_MSG m = Msg(100, 2);
    ASSERT_GT(SystemMessageSend(&m), 0);
    ASSERT_GT(SystemMessageReceive(&m, 100, 1), 0);
    EXPECT_EQ(m.id, 2);
}

}  // namespace
