// The recorder's IPC thread in-process: every supervisor command 4001-4071
// is mapped to its record message (posted on the real system-message queue),
// logged or not as it should be, and its payload stored where the record
// thread will look for it; malformed payloads are refused whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ipc_ids.h"
#include "ipc_service.h"
#include "log_capture.h"
#include "record.h"
#include "record_ipc.h"
#include "record_report.h"
#include "sandbox.h"
#include "system_msg.h"
#include "trace.h"

namespace {

using bbtest::LogCapture;

// Runs the recorder's command handler directly in the test process, with no IPC thread. Commands
// go in as plain function calls, while the record messages they cause travel through the real
// queue and are read back from there.
class QuontaIpc : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The level is set before the log is initialised so that it is in place when logging
        // starts; many checks here search the log text.
        setenv("BB_DEBUG_RECORD", "4", 1);
        RecordLogInit();
        IPCMessageInit(0, "quonta");
        SystemMessageInit(RECORD_SYSTEM_MSG_KEY, "quonta");
        // A message left in the queue by an earlier run would be taken for one posted by the
        // command under test. The two information blocks below are cleared for the same reason,
        // since they belong to the process and not to the fixture.
        SystemMessageClear(0);
        memset(RecordGetInfo(), 0, sizeof(QUONTA_INFO));
        memset(RecordGetPendingInfo(), 0, sizeof(QUONTA_INFO));
    }
    void TearDown() override
    {
        // Joined first because a test thread that is still running could use the queue, the IPC
        // service or the log that the next lines take down.
        RecordTestThreadJoin();
        SystemMessageClear(0);
        IPCMessageDeinit();
        RecordLogDeinit();
        unsetenv("BB_DEBUG_RECORD");
    }

    // Handles one command; returns the record ids posted (-100 when none).
    int Handle(int id, const void* payload = nullptr, int length = 0)
    {
        // The handler runs to its end before the queue is read, so whatever a command posts is
        // already waiting there and no timing is involved.
        IPC_MSG msg;
        IPCMessageFill(&msg, IPC_MSG_TYPE_QUONTA, id, payload, length);
        RecordIpcHandle(&msg);
        SYSTEM_MSG m;
        // The mark for "nothing posted" has to differ from every real id. -1 would not do, because
        // the wake-up command posts exactly that.
        int posted = -100;
        // Empties the queue completely, so a second message is noticed here and cannot be charged
        // to the next command. The receiver owns the attached data and has to free it.
        while (SystemMessageReceive(&m, RECORD_MSG_TYPE_RECORD, 1) > 0) {
            EXPECT_EQ(posted, -100) << "more than one record message for " << id;
            posted = m.id;
            if (m.data) bbMemFree(m.data);
        }
        return posted;
    }

    bbtest::Sandbox box_{false};
    LogCapture log_;
};

// The supervisor's commands and the record message each one posts (-100: none).
const struct {
    int ipc;
    // The ids have to be listed because no fixed distance joins them: up to 4033 it is 3800, then
    // 4034 gives 235, and the last entries go back from 263 to 258.
    int record;
} kMap[] = {
    {4001, 201},  {4002, 202},  {4003, 203},  {4004, 204},  {4005, 205},  {4006, 206},  {4007, 207},
    {4008, 208},  {4009, 209},  {4010, 210},  {4011, 211},  {4012, 212},  {4013, 213},  {4014, 214},
    {4015, 215},  {4016, 216},  {4017, 217},  {4018, 218},  {4019, 219},  {4020, 220},  {4021, 221},
    {4022, 222},  {4023, 223},  {4024, 224},  {4025, 225},  {4026, 226},  {4027, 227},  {4028, 228},
    {4029, 229},  {4030, 230},  {4031, 231},  {4032, 232},  {4033, 233},  {4034, 235},  {4035, 236},
    {4036, 237},  {4037, 238},  {4038, 240},  {4039, 241},  {4040, 242},  {4041, 243},  {4042, 244},
    {4043, -100}, {4044, -100}, {4045, -100}, {4046, -100}, {4047, 248},  {4048, 249},  {4049, 250},
    {4050, 251},  {4051, 252},  {4052, 253},  {4053, 254},  {4054, -100}, {4055, -100}, {4056, 255},
    {4057, 260},  {4058, -100}, {4059, -100}, {4060, -100}, {4061, -100}, {4062, 261},  {4063, -100},
    {4064, 245},  // timer tick of timer 2 (the automatic start/stop test)
    {4065, -100}, {4066, -100}, {4067, -100}, {4068, 262},  {4069, 263},  {4070, 258},  {4071, 259},
};

TEST_F(QuontaIpc, EveryCommandMapsToItsRecordMessage)
{
    // Catches a row lost from the table; the ids run from 4001 to 4071, which makes 71.
    ASSERT_EQ(sizeof(kMap) / sizeof(kMap[0]), 71u);
    // One zeroed block serves most commands. The timer id takes bytes 0 to 3 and the path starts
    // at 8, so the two do not overlap and need no payloads of their own.
    uint8_t payload[QUONTA_INFO_SIZE] = {0};
    int32_t timer = RECORD_TIMER_ID_AUTO_START_STOP;
    memcpy(payload, &timer, 4);                                                // 4064: the timer id
    snprintf(reinterpret_cast<char*>(payload) + 8, 64, "/mnt/mmc/INF/x.avi");  // 4056: the path at offset 8
    const uint8_t stream[RECORD_STREAM_INFO_SIZE] = {0};                       // a stream record with empty texts
    for (const auto& c : kMap) {
        int length = sizeof(payload);
        // The audio dump takes its payload as a name for a 32-byte buffer, so the full block would
        // be refused as too long.
        if (c.ipc == IPC_MSG_ID_QUONTA_TEST_AUDIO_DUMP || c.ipc == IPC_MSG_ID_QUONTA_TEST_RECORD) length = 0;
        const bool streamRecord = c.ipc == IPC_MSG_ID_QUONTA_ENCODING_STRM_TYPE_CHANGE ||
                                  c.ipc == IPC_MSG_ID_QUONTA_NETWORK_STREAM_INFO ||
                                  c.ipc == IPC_MSG_ID_QUONTA_NETWORK_VOD_START;
        if (streamRecord) length = sizeof(stream);
        EXPECT_EQ(Handle(c.ipc, streamRecord ? stream : payload, length), c.record) << "IPC id " << c.ipc;
        // The log is taken on every pass, so each check sees only the text of its own command.
        // Otherwise the names logged earlier would break the check for silence.
        const std::string text = log_.Take();
        const bool unknown = c.ipc == 4043 || c.ipc == 4044 || c.ipc == 4054 || c.ipc == 4063 || c.ipc == 4066;
        // Silent means not logged, which says nothing about being handled: 4026, 4027, 4041, 4042
        // and 4050 still post a record message.
        const bool silent = c.ipc == 4026 || c.ipc == 4027 || c.ipc == 4041 || c.ipc == 4042 || c.ipc == 4050 ||
                            c.ipc == 4061 || c.ipc == 4065;
        if (unknown) {
            EXPECT_NE(text.find("Record ipc msg : Unknown msg : " + std::to_string(c.ipc)), std::string::npos) << text;
        } else if (silent) {
            EXPECT_EQ(text.find("IPC_MSG_ID_QUONTA"), std::string::npos) << c.ipc << ": " << text;
        } else {
            EXPECT_NE(text.find("IPC_MSG_ID_QUONTA_"), std::string::npos) << c.ipc << ": " << text;
        }
    }
}

TEST_F(QuontaIpc, ConfigurationCommandsStoreThePendingBlock)
{
    QUONTA_INFO in{};
    // A version unlike the recorder's own shows who wrote the field: the start command puts "0.20"
    // over it, the drive restart further down keeps the sender's text.
    snprintf(in.version, sizeof(in.version), "9.99xyz");
    in.recordMode = 1;
    in.fixedDuration[0] = 12345;
    EXPECT_EQ(Handle(IPC_MSG_ID_QUONTA_ENCODING_START, &in, sizeof(in)), 201);
    EXPECT_STREQ(RecordGetPendingInfo()->version, "0.20");
    EXPECT_EQ(RecordGetPendingInfo()->recordMode, 1);
    EXPECT_EQ(RecordGetPendingInfo()->fixedDuration[0], 12345);
    EXPECT_EQ(RecordGetInfo()->recordMode, 0);  // the active block waits for the record thread

    // The restarts take the block unchanged.
    EXPECT_EQ(Handle(IPC_MSG_ID_QUONTA_ENCODING_DRIVE_RESTART, &in, sizeof(in)), 213);
    EXPECT_STREQ(RecordGetPendingInfo()->version, "9.99xyz");

    // A PIP change takes only the PIP part.
    QUONTA_INFO pip{};
    // The pending block still holds recordMode 1 from the commands above. Sending 0 here would
    // overwrite it if more than the PIP part were copied, which the last check of this step would
    // show.
    pip.recordMode = 0;
    pip.pip.pipType = 3;
    pip.pip.pipPosition = 2;
    pip.pip.rear[2].width = 77;
    EXPECT_EQ(Handle(IPC_MSG_ID_QUONTA_ENCODING_PIP_TYPE_CHANGE, &pip, sizeof(pip)), 237);
    EXPECT_EQ(RecordGetPendingInfo()->pip.pipType, 3);
    EXPECT_EQ(RecordGetPendingInfo()->pip.pipPosition, 2);
    EXPECT_EQ(RecordGetPendingInfo()->pip.rear[2].width, 77);
    EXPECT_EQ(RecordGetPendingInfo()->recordMode, 1);

    // The power-off reason goes into both blocks at once.
    QUONTA_INFO off{};
    off.offReason = 5;
    // No record message follows, so the handler itself has to write both blocks, including the
    // active one that the start command left alone.
    EXPECT_EQ(Handle(IPC_MSG_ID_QUONTA_ENCODING_OFFREASON_UPDATE, &off, sizeof(off)), -100);
    EXPECT_EQ(RecordGetInfo()->offReason, 5);
    EXPECT_EQ(RecordGetPendingInfo()->offReason, 5);

    // The audio word alone.
    QUONTA_INFO audio{};
    audio.micVolume = 40;
    audio.micMute = 1;
    EXPECT_EQ(Handle(IPC_MSG_ID_QUONTA_ENCODING_AUDIO_ENCODER_SET, &audio, sizeof(audio)), 242);
    EXPECT_EQ(RecordGetPendingInfo()->micVolume, 40);
    EXPECT_EQ(RecordGetPendingInfo()->micMute, 1);
    EXPECT_NE(log_.Take().find("(volume:40,mute:1)"), std::string::npos);
}

TEST_F(QuontaIpc, MalformedPayloadsAreRefusedWhole)
{
    // Too short to hold the field they carry: nothing stored, nothing posted.
    RecordGetInfo()->offReason = 2;
    uint8_t shortPayload[16] = {0};
    shortPayload[10] = 9;
    EXPECT_EQ(Handle(IPC_MSG_ID_QUONTA_ENCODING_OFFREASON_UPDATE, shortPayload, sizeof(shortPayload)), -100);
    EXPECT_EQ(RecordGetInfo()->offReason, 2);
    EXPECT_EQ(Handle(IPC_MSG_ID_QUONTA_ENCODING_PIP_TYPE_CHANGE, shortPayload, sizeof(shortPayload)), -100);
    // Four bytes end before offset 8, where the path of a file record begins.
    EXPECT_EQ(Handle(IPC_MSG_ID_QUONTA_ENCODING_FILE_REMOVE, shortPayload, 4), -100);
    EXPECT_NE(log_.Take().find("too short"), std::string::npos);

    // An audio-dump name longer than its 32-byte buffer.
    char name[33];
    // 33 characters are one more than fits, and no terminating zero follows them, so the handler
    // has to judge by the length and not by searching for the end of the text.
    memset(name, 'a', sizeof(name));
    Handle(IPC_MSG_ID_QUONTA_TEST_AUDIO_DUMP, name, sizeof(name));
    EXPECT_NE(log_.Take().find("IPC_MSG_ID_QUONTA_TEST_AUDIO_DUMP: 33 is wrong???"), std::string::npos);
    // No payload at all is a valid case and stands for an empty name, logged as empty brackets.
    Handle(IPC_MSG_ID_QUONTA_TEST_AUDIO_DUMP, nullptr, 0);
    EXPECT_NE(log_.Take().find("IPC_MSG_ID_QUONTA_TEST_AUDIO_DUMP []"), std::string::npos);

    // User data while it is disabled changes nothing.
    uint8_t sample[74];
    memset(sample, 0x5a, sizeof(sample));
    EXPECT_EQ(Handle(IPC_MSG_ID_QUONTA_ENCODING_USERDATA_UPDATE, sample, sizeof(sample)), -100);
    EXPECT_EQ(RecordGetUserData()[0], 0);
    EXPECT_NE(log_.Take().find("User Data received. but it's disable."), std::string::npos);
}

TEST_F(QuontaIpc, FileRemovalCarriesItsRecordAndWakeUpEndsBothThreads)
{
    uint8_t record[RECORD_FILE_RECORD_SIZE] = {0};
    snprintf(reinterpret_cast<char*>(record) + 8, 100, "/mnt/mmc/EVENT/20230523_110256_EVT_1.avi");
    IPC_MSG msg;
    // Built and handled by hand, because Handle() frees the attached data before a test could look
    // at it.
    IPCMessageFill(&msg, IPC_MSG_TYPE_QUONTA, IPC_MSG_ID_QUONTA_ENCODING_FILE_REMOVE, record, sizeof(record));
    EXPECT_EQ(RecordIpcHandle(&msg), RECORD_MSG_ID_QUONTA_ENCODING_FILE_REMOVE);
    SYSTEM_MSG m;
    ASSERT_GT(SystemMessageReceive(&m, RECORD_MSG_TYPE_RECORD, 1), 0);
    EXPECT_EQ(m.id, RECORD_MSG_ID_QUONTA_ENCODING_FILE_REMOVE);
    ASSERT_NE(m.data, nullptr);
    // The size travels in param2 beside the pointer. The record arrives whole, so the path is
    // still at offset 8.
    EXPECT_EQ(m.param2, RECORD_FILE_RECORD_SIZE);
    EXPECT_STREQ(static_cast<char*>(m.data) + 8, "/mnt/mmc/EVENT/20230523_110256_EVT_1.avi");
    bbMemFree(m.data);

    // The flag is raised first so that the 0 read at the end must come from the command.
    RecordSetIpcRun(1);
    // The one command does both jobs: it lowers the flag of the IPC thread and passes -1 on to the
    // record thread.
    EXPECT_EQ(Handle(IPC_MSG_ID_QUONTA_WAKEUP), -1);  // forwarded to the record thread
    EXPECT_EQ(RecordIpcRunning(), 0);
}

}  // namespace
