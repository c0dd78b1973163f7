// Tests that run the recorder's own code in the test process, as "quonta":
// its logs, its IPC and system-message queues, a cleared information block
// and media parameters for each test, all let go again at its end.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "ipc_service.h"
#include "quonta_info.h"
#include "record.h"
#include "record_pzr.h"
#include "sandbox.h"
#include "system_msg.h"

namespace bbtest {

class RecorderInProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecordLogInit();
        RECORD_PZR_LogInit();
        IPCMessageInit(0, "quonta");
        SystemMessageInit(RECORD_SYSTEM_MSG_KEY, "quonta");
        std::memset(RecordGetInfo(), 0, sizeof(QUONTA_INFO));
        std::memset(&recordVRParam, 0, sizeof(recordVRParam));
    }
    void TearDown() override
    {
        SystemMessageClear(0);
        IPCMessageDeinit();
        RECORD_PZR_LogDeinit();
        RecordLogDeinit();
    }
    Sandbox box_{false};
};

}  // namespace bbtest
