// The GUI's send wrappers, in-process: each IPC wrapper's type, id, length
// and payload as a peer receives them, each GUI wrapper's posted request and
// its data block, and their level-3 lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fenwik_info.h"
#include "file_remove_info.h"
#include "gui_context.h"
#include "gui_msg_ids.h"
#include "gui_send.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "log_capture.h"
#include "sandbox.h"
#include "system_msg.h"

namespace {

// Calls the send wrappers with known arguments, then takes each message back out of its queue and
// compares it field by field. The IPC wrappers are read back with IPCMessageReceiveTimed(), which
// delivers the payload inside the message; the GUI wrappers with SystemMessageReceive(), which
// delivers a pointer to a block that the receiver must free. Records are compared as raw bytes
// through Bytes() and Ints(), so the fixture prepares whole records, unused tails included. Log
// lines are matched in full, which needs the debug level that SetUp() puts in the environment.
std::vector<uint8_t> Bytes(const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}

// Packs the values as the 4-byte integers a payload holds, in the machine's own byte order:
// Ints({3, 4}) is 8 bytes. An initializer list is one contiguous array, so its start and its size
// in bytes are enough.
std::vector<uint8_t> Ints(std::initializer_list<int32_t> v)
{
    return Bytes(v.begin(), v.size() * sizeof(int32_t));
}

class GuiSend : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before GuiContextInit(), so the level is already there when the GUI context comes
        // up; TearDown() clears it again for the tests that follow.
        setenv("BB_DEBUG_GUI", "3", 1);
        GuiContextInit();
        SystemMessageInit(98769876, "send-test");
        // Cleared first, because the whole record is sent and compared, including the fields not
        // set below and the bytes behind the end of the path.
        std::memset(&play_, 0, sizeof play_);
        std::strcpy(play_.filePath[0], "/mnt/mmc/INF/20240102_030405_INF_1.avi");
        play_.playSpeed = 2;
        play_.pipType = 3;
        for (int i = 0; i < 10; ++i) (&zoom_.step)[i] = i + 1;
        std::memset(&debug_, 0, sizeof debug_);
        debug_.enable = 1;
        debug_.autoduration = 30;
        std::memset(&capture_, 0, sizeof capture_);
        std::strcpy(capture_.path, "/mnt/mmc/JPEG/capture.jpg");
        std::memset(&remove_, 0, sizeof remove_);
        remove_.fileType = 1;
        std::strcpy(remove_.path, "/mnt/mmc/EVENT/20240102_030405_EVT_1.avi");
    }
    void TearDown() override
    {
        SystemMessageRemove();
        GuiContextDeinit();
        unsetenv("BB_DEBUG_GUI");
    }

    bbtest::Sandbox box_{false};  // the queues of this test only
    FENWIK_INFO play_;
    PLAYER_ZOOM_INFO zoom_;
    DEBUG_MODE_PARAM debug_;
    GuiCaptureBlock capture_;
    FILE_REMOVE_INFO remove_;
};

TEST_F(GuiSend, IpcWrappersSendTheirRecordWithAZeroedRest)
{
    // One row per wrapper: the log line without its [GUI] prefix, the call, then the type, id and
    // payload a receiver must see. An empty payload stands for a message of length 0.
    const struct {
        const char* line;
        std::function<void()> send;
        int type;
        int id;
        std::vector<uint8_t> payload;
    } cases[] = {
        {"IPC_MSG_TYPE_VELMO - IPC_MSG_ID_VELMO_TIMER : 12\n", [] { EXPECT_EQ(GuiTimerCallback(12), 1); },
         IPC_MSG_TYPE_VELMO, IPC_MSG_ID_VELMO_TIMER, Ints({12})},
        {"IPC_MSG_TYPE_VELMO - 2104\n", [] { IpcVelmoCommand(2104); }, IPC_MSG_TYPE_VELMO, 2104, {}},
        {"IPC_MSG_TYPE_FENWIK - 3006\n", [] { IpcFenwikCommand(3006); }, IPC_MSG_TYPE_FENWIK, 3006, {}},
        {"IPC_MSG_TYPE_FENWIK param - 3009, 2\n", [] { IpcFenwikParamCommand(3009, 2); }, IPC_MSG_TYPE_FENWIK, 3009,
         Ints({2})},
        {"IPC_MSG_TYPE_FENWIK play - 3005\n", [&] { IpcFenwikPlayCommand(3005, play_); }, IPC_MSG_TYPE_FENWIK, 3005,
         Bytes(&play_, sizeof play_)},
        {"IPC_MSG_TYPE_FENWIK play - 3016\n", [&] { IpcFenwikZoomCommand(3016, zoom_); }, IPC_MSG_TYPE_FENWIK, 3016,
         Ints({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
        {"IPC_MSG_TYPE_FENWIK play - 3024\n", [&] { IpcFenwikDataCommand(3024, capture_); }, IPC_MSG_TYPE_FENWIK, 3024,
         Bytes(&capture_, 256)},
        {"IPC_MSG_TYPE_TARSK - 1053\n", [] { IpcTarskCommand(1053); }, IPC_MSG_TYPE_TARSK, 1053, {}},
        {"IPC_MSG_TYPE_TARSK param - 1141, 11\n", [] { IpcTarskParamCommand(1141, 11); }, IPC_MSG_TYPE_TARSK, 1141,
         Ints({11})},
        {"IPC_MSG_TYPE_TARSK param - 1016, 3, 4\n", [] { IpcTarskParam2Command(1016, 3, 4); }, IPC_MSG_TYPE_TARSK, 1016,
         Ints({3, 4})},
        {"IPC_MSG_TYPE_TARSK param - 1064, 1, -2, 3\n", [] { IpcTarskParam3Command(1064, 1, -2, 3); },
         IPC_MSG_TYPE_TARSK, 1064, Ints({1, -2, 3})},
        {"IPC_MSG_TYPE_TARSK param - 1090\n", [&] { IpcTarskDebugModeCommand(1090, debug_); }, IPC_MSG_TYPE_TARSK, 1090,
         Bytes(&debug_, 24)},
        {"IPC_MSG_TYPE_TARSK - 1140\n", [] { IpcTarskPing(); }, IPC_MSG_TYPE_TARSK, 1140, {}},
        {"IPC_MSG_TYPE_QUONTA : /mnt/mmc/EVENT/20240102_030405_EVT_1.avi\n",
         [&] { IpcQuontaFileCommand(4056, remove_); }, IPC_MSG_TYPE_QUONTA, 4056, Bytes(&remove_, 136)},
    };
    for (const auto& c : cases) {
        bbtest::LogCapture log;
        c.send();
        EXPECT_EQ(log.Text(), std::string("[GUI] ") + c.line);
        IPC_MSG m;
        ASSERT_GT(IPCMessageReceiveTimed(&m, c.type, 2000), 0) << c.line;
        EXPECT_EQ(m.id, c.id) << c.line;
        // Asserted rather than expected, since m.length sets how many bytes the next two checks
        // read.
        ASSERT_EQ(m.length, int(c.payload.size())) << c.line;
        EXPECT_EQ(Bytes(m.payload, size_t(m.length)), c.payload) << c.line;
        // The unused tail of the payload must be zero, so nothing left over in the sender's memory
        // travels along. For the timer row, with a length of 4, that is every byte from offset 4
        // to the end.
        EXPECT_EQ(Bytes(m.payload + m.length, size_t(IPC_MSG_PAYLOAD_SIZE - m.length)),
                  std::vector<uint8_t>(size_t(IPC_MSG_PAYLOAD_SIZE - m.length), 0))
            << c.line;
        // A second receive of the same type must come back empty. This shows that there was a
        // single send, and it keeps a leftover from being taken for the message of a later row
        // with the same type.
        EXPECT_EQ(IPCMessageReceiveTimed(&m, c.type, 1), 0) << "one message: " << c.line;
    }
}

TEST_F(GuiSend, GuiWrappersPostTheRequestAndACopyOfItsRecord)
{
    // The expected message lists type, id, param1, param2 and data. Where a record goes along,
    // param1 is 0, param2 carries its size in bytes, for example 380 for a play request, and data
    // points at the original to compare with.
    const struct {
        const char* line;
        std::function<void()> post;
        SYSTEM_MSG expected;  // data: the record the block must hold, or null
        size_t size;
    } cases[] = {
        {"GUI_MSG_TYPE_UI - 256\n", [] { GuiCommand(256); }, {200, 256, 0, 0, nullptr}, 0},
        {"GUI_MSG_TYPE_UI param - 206, 1\n", [] { GuiParamCommand(206, 1); }, {200, 206, 1, 0, nullptr}, 0},
        {"GUI_MSG_TYPE_UI param - 251, 3, 4\n", [] { GuiParam2Command(251, 3, 4); }, {200, 251, 3, 4, nullptr}, 0},
        {"GUI_MSG_TYPE_SYSTEM - 101\n", [] { GuiSystemCommand(101); }, {100, 101, 0, 0, nullptr}, 0},
        {"GUI_MSG_TYPE_UI play - 369\n", [&] { GuiPlayCommand(369, play_); }, {200, 369, 0, 380, &play_}, 380},
        {"GUI_MSG_TYPE_UI play - 380\n", [&] { GuiZoomCommand(380, zoom_); }, {200, 380, 0, 40, &zoom_}, 40},
        {"GUI_MSG_TYPE_UI play - 385\n", [&] { GuiDataCommand(385, capture_); }, {200, 385, 0, 256, &capture_}, 256},
        {"GuiDebugModeParamCommand\n", [&] { GuiDebugModeParamCommand(255, debug_); }, {200, 255, 0, 24, &debug_}, 24},
        {"GuiFileRemoveCommand : /mnt/mmc/EVENT/20240102_030405_EVT_1.avi\n",
         [&] { GuiFileRemoveCommand(427, remove_); },
         {200, 427, 0, 136, &remove_},
         136},
    };
    for (const auto& c : cases) {
        bbtest::LogCapture log;
        c.post();
        EXPECT_EQ(log.Text(), std::string("[GUI] ") + c.line);
        SYSTEM_MSG m;
        ASSERT_GT(SystemMessageReceive(&m, c.expected.type, 1), 0) << c.line;
        EXPECT_EQ(m.id, c.expected.id) << c.line;
        EXPECT_EQ(m.param1, c.expected.param1) << c.line;
        EXPECT_EQ(m.param2, c.expected.param2) << c.line;
        if (!c.expected.data) {
            EXPECT_EQ(m.data, nullptr) << c.line;
            continue;
        }
        ASSERT_NE(m.data, nullptr) << c.line;
        EXPECT_NE(m.data, c.expected.data) << "a copy: " << c.line;
        EXPECT_EQ(Bytes(m.data, c.size), Bytes(c.expected.data, c.size)) << c.line;
        // The receiver owns the block, so it is freed here once its bytes are checked.
        bbMemFree(m.data);
    }
}

// A second play request before the first is taken keeps both records.
TEST_F(GuiSend, TwoPlayRequestsKeepTwoRecords)
{
    FENWIK_INFO second = play_;
    std::strcpy(second.filePath[0], "/mnt/mmc/EVENT/20240102_030500_EVT_1.avi");
    GuiPlayCommand(GUI_MSG_ID_UI_PLAYER_PLAY, play_);
    GuiPlayCommand(GUI_MSG_ID_UI_PLAYER_PLAY, second);
    // Messages of one type come out in the order they went in, so a is the first request and b the
    // second.
    SYSTEM_MSG a, b;
    ASSERT_GT(SystemMessageReceive(&a, GUI_MSG_TYPE_UI, 1), 0);
    ASSERT_GT(SystemMessageReceive(&b, GUI_MSG_TYPE_UI, 1), 0);
    ASSERT_TRUE(a.data && b.data);
    // Two different blocks show that the second post did not reuse the first one's memory while
    // that was still waiting.
    EXPECT_NE(a.data, b.data);
    EXPECT_STREQ(static_cast<FENWIK_INFO*>(a.data)->filePath[0], play_.filePath[0]);
    EXPECT_STREQ(static_cast<FENWIK_INFO*>(b.data)->filePath[0], second.filePath[0]);
    bbMemFree(a.data);
    bbMemFree(b.data);
}

// A path that fills its field without an end is printed up to the field's end.
TEST_F(GuiSend, UnendedPathsPrintOnlyTheirField)
{
    // Every byte is a letter and no zero ends the path, so a plain string print would read on past
    // the field. The expected text has one letter for each byte of the field.
    std::memset(remove_.path, 'P', sizeof remove_.path);
    bbtest::LogCapture log;
    IpcQuontaFileCommand(4056, remove_);
    GuiFileRemoveCommand(427, remove_);
    const std::string path(sizeof remove_.path, 'P');
    EXPECT_EQ(log.Text(), "[GUI] IPC_MSG_TYPE_QUONTA : " + path + "\n[GUI] GuiFileRemoveCommand : " + path + "\n");
    IPC_MSG m;
    EXPECT_GT(IPCMessageReceiveTimed(&m, IPC_MSG_TYPE_QUONTA, 2000), 0);
    SYSTEM_MSG s;
    ASSERT_GT(SystemMessageReceive(&s, GUI_MSG_TYPE_UI, 1), 0);
    bbMemFree(s.data);
}

}  // namespace
