// The supervisor core in the test process: a fresh sandbox, the real IPC
// service (the test reads what the supervisor sends to the recorder and to
// its HTTP side), the system-message queue and the timer service, and the
// supervisor's state at the start of a cycle. The drivers are not created,
// so every driver reference is empty.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "app_ids.h"
#include "app_log.h"
#include "app_send.h"
#include "app_state.h"
#include "history_db.h"
#include "ipc_service.h"
#include "log_capture.h"
#include "sandbox.h"
#include "settings.h"
#include "system_msg.h"
#include "timer_service.h"
#include "trace.h"

namespace tarsktest {

using LogCapture = bbtest::LogCapture;

struct Posted {
    int id;
    int param1;
    int param2;
    std::string data;  // the data block's bytes (param2 of them)
};

class SupervisorCore : public ::testing::Test {
protected:
    explicit SupervisorCore(bool mkroot = true) : sandbox_(mkroot) {}

    void SetUp() override
    {
        IPCMessageInit(1, "tarsk-test");
        SystemMessageInit(43214321, "tarsk-test");
        SystemMessageClear(0);
        TimerInit("App", 44, AppTimerCallback);
        SettingResetForTest();
        HistoryResetForTest();
        AppLogInit();
        oldLevel_ = AppLogSetLevel(4);
        AppStateInit();
        AppStateCycleReset();
    }
    void TearDown() override
    {
        TimerDestroy();
        SystemMessageClear(0);
        AppLogSetLevel(oldLevel_);
    }

    // The events posted to the state machine so far (timer expiries left out),
    // data blocks copied and freed.
    std::vector<Posted> TakePosted()
    {
        std::vector<Posted> out;
        SYSTEM_MSG m;
        while (SystemMessageReceive(&m, APP_MSG_TYPE_UI, 1) > 0) {
            Posted p{m.id, m.param1, m.param2, {}};
            if (m.data && m.param2 > 0) p.data.assign(static_cast<const char*>(m.data), size_t(m.param2));
            bbMemFree(m.data);
            if (m.id != APP_MSG_ID_UI_TIMER) out.push_back(p);
        }
        return out;
    }
    // The messages waiting on an IPC type.
    std::vector<IPC_MSG> TakeIpc(int type)
    {
        std::vector<IPC_MSG> out;
        IPC_MSG m;
        while (IPCMessageReceive(&m, type, 1) > 0) out.push_back(m);
        return out;
    }
    // The one message waiting on `type`: it is `id` with `length` bytes
    // (copied into *out).
    void TakeOne(int type, int id, int length, IPC_MSG* out)
    {
        const std::vector<IPC_MSG> sent = TakeIpc(type);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].id, id);
        ASSERT_EQ(sent[0].length, length);
        *out = sent[0];
    }
    // The one message waiting on `type`, checked as TakeOne does, read as
    // the record it carries.
    template <class Record>
    void TakeRecord(int type, int id, int length, Record* out)
    {
        static_assert(std::is_trivially_copyable<Record>::value, "a wire record");
        static_assert(sizeof(Record) <= IPC_MSG_PAYLOAD_SIZE, "a record one message carries");
        IPC_MSG sent;
        ASSERT_NO_FATAL_FAILURE(TakeOne(type, id, length, &sent));
        ASSERT_LE(sizeof(Record), size_t(length)) << "the record is longer than the message";
        std::memcpy(out, sent.payload, sizeof(Record));
    }
    static std::vector<int> Ids(const std::vector<IPC_MSG>& msgs)
    {
        std::vector<int> ids;
        for (const auto& m : msgs) ids.push_back(m.id);
        return ids;
    }
    static IPC_MSG Message(int id, const void* data, int length)
    {
        IPC_MSG m;
        IPCMessageFill(&m, IPC_MSG_TYPE_TARSK, id, data, length);
        return m;
    }

    bbtest::Sandbox sandbox_;
    int oldLevel_ = 0;
};

}  // namespace tarsktest
