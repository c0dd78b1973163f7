// The microcontroller link: the queue and the frames, the command thread's
// pass on a port the test plays the microcontroller on (answers, mismatches,
// debug frames and the time-out on the test's clock), the thread against the
// simulated microcontroller of `bbsim micom` (start-up commands, input
// status, the key driver's microcontroller key) and the firmware upgrade
// through its bootloader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "app_ids.h"
#include "driver_fake_clock.h"
#include "key.h"
#include "log_capture.h"
#include "micom.h"
#include "sandbox.h"
#include "serial_capture.h"
#include "system_msg.h"
#include "text_order.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr int kMsgKey = 47244724;

// Monotonic time the test moves; the pauses are real.
class FakeClock : public bbtest::DriverFakeClock {
public:
    // The clock starts at 5000000 microseconds, which the time-out log line in a later test shows
    // as 5 seconds.
    FakeClock() : DriverFakeClock(5000000, true) {}
};

// Builds a complete frame the way either side would send it, so it serves for the replies and for
// the frames expected from the driver. The checksum goes in last because it is computed over the
// other fields. For 1, 2, 3, 0 the sum is 6 and its complement 0xF9.
MicomFrame Answer(uint8_t id, uint8_t cmd, uint8_t reg, uint8_t data, uint8_t d1 = 0, uint8_t d2 = 0, uint8_t d3 = 0)
{
    MicomFrame f{id, cmd, reg, data, d1, d2, d3, 0};
    f.checksum = MicomChecksum(f);
    return f;
}

// Copies the frame's memory as it stands, so it relies on MicomFrame being eight single bytes in
// wire order with no padding.
std::vector<uint8_t> Bytes(const MicomFrame& f)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&f);
    return std::vector<uint8_t>(p, p + sizeof f);
}

class Micom : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the CMicom is built and removed again in TearDown, so it doesn't leak into
        // other tests of the same process.
        setenv("BB_DEBUG_MICOM", "4", 1);
        SystemMessageInit(kMsgKey, "micom-test");
        // Messages left from an earlier run would otherwise turn up in Posted() and break the
        // comparisons of ids.
        SystemMessageClear(0);
        micom_ = std::make_unique<CMicom>(0, "Micom Driver", &clock_);
        // port_[0] is the end handed to the driver and port_[1] the end the test plays. A stream
        // socket keeps no message boundaries, much like a serial line. Close-on-exec keeps the
        // programs the sandbox runs from inheriting either end.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, port_), 0);
    }
    void TearDown() override
    {
        // The driver goes first, while the port and the clock it was given still exist.
        micom_.reset();
        unsetenv("BB_DEBUG_MICOM");
        // If SetUp stopped before the pair was made, both entries are still -1 and close merely
        // fails.
        for (int fd : port_) ::close(fd);
        SystemMessageClear(0);
    }

    // The test's side of the port: what the driver wrote (nothing: empty).
    std::vector<uint8_t> Written()
    {
        uint8_t buf[64];
        // MSG_DONTWAIT returns at once when nothing was written, and both that error and an end of
        // stream become an empty vector. Reading consumes the bytes, so the next call reports only
        // what was sent since. The buffer has room for eight frames.
        const ssize_t n = ::recv(port_[1], buf, sizeof buf, MSG_DONTWAIT);
        return n > 0 ? std::vector<uint8_t>(buf, buf + n) : std::vector<uint8_t>{};
    }
    void Reply(const std::vector<uint8_t>& bytes)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(::write(port_[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // One pass with `reply` waiting on the port (empty: a pass that waits
    // its whole read time-out).
    void Pass(const std::vector<uint8_t>& reply = {})
    {
        // The reply is put on the port before the pass, so one pass can send its command and find
        // the answer already there. That works because the test can predict the uniqueID: a new
        // CMicom starts at 1.
        if (!reply.empty()) Reply(reply);
        micom_->CommandPass(port_[0]);
    }
    std::vector<int> Posted()
    {
        // Drains the UI messages until none is left and keeps their ids in the order received. The
        // receiver owns the data of each message, so it is freed here even though only the id is
        // wanted. A second call returns only newer messages.
        std::vector<int> ids;
        SYSTEM_MSG m;
        while (SystemMessageReceive(&m, APP_MSG_TYPE_UI, 1) > 0) {
            ids.push_back(m.id);
            bbMemFree(m.data);
        }
        return ids;
    }

    bbtest::Sandbox sb_;
    FakeClock clock_;
    // Holds a raw pointer to clock_ and is therefore declared after it: members are destroyed in
    // reverse order.
    std::unique_ptr<CMicom> micom_;
    int port_[2] = {-1, -1};
};

TEST_F(Micom, QueueFramesAndCommandChecks)
{
    bbtest::LogCapture log;
    // The counter runs 1 to 255 and then starts again at 1, never 0.
    MicomFrame f{};
    // 255 calls use up the ids 1 to 255. A plain increment of the one-byte id would then give 0,
    // the id the debug frame of the next test carries.
    for (int i = 1; i <= 255; ++i) f = micom_->MakeFrame(MicomCommand{2, 3, 0});
    EXPECT_EQ(f.uniqueID, 255);
    f = micom_->MakeFrame(MicomCommand{3, 9, 60});
    EXPECT_EQ(f.uniqueID, 1);
    // The sum 1 + 3 + 9 + 60 is 73, or 0x49, and its complement 0xB6 is the last byte. Comparing
    // the raw bytes also pins the order of the fields on the wire.
    EXPECT_EQ(Bytes(f), (std::vector<uint8_t>{1, 3, 9, 60, 0, 0, 0, uint8_t(~(1 + 3 + 9 + 60))}));

    // A 21st command drops the oldest and keeps 20.
    for (int i = 0; i < CMicom::kQueueSize; ++i) ASSERT_EQ(micom_->SendRegCommand(MICOM_CMD_REG_WRITE, i, i), 1);
    // The queue holds the writes to registers 0 to 19. This push still returns 1, because the
    // write to register 0 is given up for it, and the log names that dropped command.
    EXPECT_EQ(micom_->SendRegCommand(MICOM_CMD_REG_READ, 0x33, 0), 1);
    EXPECT_EQ(micom_->GetCommandCount(), 20);
    EXPECT_THAT(log.Text(), HasSubstr("[PUSH ERROR!!!] QUEUE FULL(20) delete cmd - cmd:3, reg:0, data:0\n"));
    MicomCommand head{};
    ASSERT_EQ(micom_->PeekCommand(&head), 1);
    EXPECT_EQ(head.reg, 1) << "the second command is the head now";
    EXPECT_EQ(micom_->GetCommandCount(), 20) << "a peek leaves the head queued";
    // Removes the writes to registers 1 to 19, which leaves just the read of 0x33 that was pushed
    // into the full queue.
    for (int i = 0; i < 19; ++i) micom_->DeleteCommand();
    ASSERT_EQ(micom_->PeekCommand(&head), 1);
    EXPECT_EQ(head.cmd, MICOM_CMD_REG_READ);
    EXPECT_EQ(head.reg, 0x33);
    micom_->DeleteCommand();
    EXPECT_EQ(micom_->PeekCommand(&head), 0);
    micom_->DeleteCommand();  // on an empty queue: nothing
    EXPECT_EQ(micom_->GetCommandCount(), 0);

    // Commands above 12 are refused.
    EXPECT_EQ(micom_->SendCommand(13), 0);
    EXPECT_EQ(micom_->SendRegCommand(13, 1, 2), 0);
    EXPECT_EQ(micom_->SendCommand(MICOM_CMD_DEBUG), 1);
    EXPECT_THAT(log.Text(), HasSubstr("[SEND ERROR!!!] command error - 13\n"));
    EXPECT_THAT(log.Text(), HasSubstr("[SEND ERROR!!!] command error - 13, 1, 2\n"));

    // The firmware path: 127 characters and the terminator at most.
    EXPECT_EQ(micom_->MicomUpgrade(("/mnt/mmc/" + std::string(118, 'a')).c_str()), 1);
    // "/mnt/mmc/" has 9 characters, so 118 more make 127 and fit, while 119 more make 128 and
    // leave no room for the terminator.
    EXPECT_EQ(micom_->MicomUpgrade(("/mnt/mmc/" + std::string(119, 'a')).c_str()), 0);

    // Construction state.
    char version[CMicom::kVersionSize];
    micom_->GetVersion(version, sizeof version);
    EXPECT_STREQ(version, "0.00");
    // Before any answer has come, the status counts as ready and both DC and ACC read as present.
    // Tests that want to see an answer change these flags must clear them first.
    EXPECT_EQ(micom_->IsStatusReady(), 1);
    EXPECT_EQ(micom_->GetMicomACC(), 1);
    EXPECT_EQ(micom_->GetMicomDC(), 1);
    EXPECT_EQ(micom_->GetMicomKey(), 0);
    EXPECT_EQ(micom_->Enable(), 0) << "no command thread";
    EXPECT_THAT(log.Text(), HasSubstr("Command thread enable error - already destroy\n"));
}

// One command sent, one reply waiting: what the pass makes of it.
struct AnswerCase {
    // Also selects the extra checks at the end of the loop, which compare it with "input status"
    // and "version". Renaming one of those cases would skip its checks without a failure.
    const char* name;
    MicomCommand sent;
    // The reply to the frame sent with uniqueID 1.
    std::vector<uint8_t> reply;
    int acted;  // the command acted on, 0 when ignored
    // Text the log must contain, or nullptr when the case makes no demand on the log.
    const char* logged;
};

TEST_F(Micom, AnswersMismatchesAndDebugFrames)
{
    // The five characters fill the bytes from reg to the last data byte. The uniqueID is 0 and the
    // last byte is a plain 0 rather than a computed sum, yet the text is expected in the log.
    const MicomFrame debug{0, MICOM_CMD_DEBUG, 'h', 'e', 'l', 'l', 'o', 0};
    MicomFrame badSum = Answer(1, 2, 3, 0x0B, 40);
    // An XOR with a non-zero value changes the byte whatever it was, so this checksum can't match
    // by chance.
    badSum.checksum ^= 0x55;
    // In the input status, 0x0B has bits 0, 1 and 3 set, and the log line shows three active
    // inputs: DC, ACC and KEY. The version's last three bytes 1, 0, 7 print as 1.07. In the
    // mismatch lines the awaited value stands before the received one, as in 1/2 for the uniqueID.
    // The short read is seven bytes, one less than a frame.
    const AnswerCase cases[] = {
        {"input status",
         {2, 3, 0},
         Bytes(Answer(1, 2, 3, 0x0B, 40)),
         2,
         "[REG READ] input status(0x0b) - DC:IN, ACC:IN, RESET:NONE, KEY:DOWN, UP:NONE, Temp:40, Rrd2:0x00, "
         "Rrd3:0x00\n"},
        {"version", {1, 0, 0}, Bytes(Answer(1, 1, 0, 0, 1, 0, 7)), 1, "[VERSION] - 1.07\n"},
        {"other register", {2, 0, 0}, Bytes(Answer(1, 2, 0, 0x5A)), 2, "[REG READ] - addr:0, data:5a\n"},
        {"register write", {3, 9, 60}, Bytes(Answer(1, 3, 9, 60)), 3, "[REG WRITE] - addr:9, data:3c\n"},
        {"power command", {8, 0, 0}, Bytes(Answer(1, 8, 0, 0)), 8, "[CMD SEND] MICOM_CMD_VOLTAGE_CUT_OFF\n"},
        {"checksum", {2, 3, 0}, Bytes(badSum), 0, "[RES ERROR] checksum - "},
        {"uniqueID",
         {2, 3, 0},
         Bytes(Answer(2, 2, 3, 0x0B, 40)),
         0,
         "[RES ERROR] unqueID - 1/2, cmd:2, reg:3, data:b\n"},
        {"cmd", {2, 3, 0}, Bytes(Answer(1, 3, 3, 0x0B, 40)), 0, "[RES ERROR] cmd miss - 2/3, cmd:3, reg:3, data:b\n"},
        {"debug frame", {2, 3, 0}, Bytes(debug), 0, "[DEBUG] - hello\n"},
        {"short read", {2, 3, 0}, {1, 2, 3, 0x0B, 40, 0, 0}, 0, nullptr},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new driver for each case starts its counter again, so the frame sent has uniqueID 1,
        // as the prepared replies assume.
        micom_ = std::make_unique<CMicom>(0, "Micom Driver", &clock_);
        // All three start at 1, so they are cleared here; otherwise an input status that changed
        // nothing would look the same as one that was taken over.
        micom_->SetStatusReady(0);
        micom_->SetMicomDC(0);
        micom_->SetMicomACC(0);
        bbtest::LogCapture log;
        micom_->PushCommand(c.sent);
        Pass(c.reply);
        // Takes the one frame of this pass off the port, so that the check at the end of the loop
        // sees only bytes written later.
        const std::vector<uint8_t> sent = Written();
        ASSERT_EQ(sent.size(), 8u);
        EXPECT_EQ(sent[0], 1);
        EXPECT_EQ(sent[1], c.sent.cmd);
        const std::string text = log.Text();
        if (c.logged) {
            EXPECT_THAT(text, HasSubstr(c.logged));
        }
        if (c.acted) {
            // 0 means that no answer is awaited any more.
            EXPECT_EQ(micom_->AwaitedCommand(), 0);
            EXPECT_THAT(text, HasSubstr("[CMD] - uniqueID:1, cmd:" + std::to_string(c.acted)));
            // The head is done; with the queue empty the input status is read next.
            MicomCommand head{};
            ASSERT_EQ(micom_->PeekCommand(&head), 1);
            EXPECT_EQ(head.cmd, MICOM_CMD_REG_READ);
            EXPECT_EQ(head.reg, MICOM_REG_INPUT_STATUS);
            EXPECT_EQ(micom_->GetCommandCount(), 1);
        } else {
            EXPECT_EQ(micom_->AwaitedCommand(), c.sent.cmd) << "still awaited";
            // The command stays at the head until it is answered, so an ignored reply neither
            // removes it nor queues an input status read.
            EXPECT_EQ(micom_->GetCommandCount(), 1);
            EXPECT_EQ(micom_->IsStatusReady(), 0);
            // The right answer still counts.
            Pass(Bytes(Answer(1, c.sent.cmd, c.sent.reg, 0x0B, 40)));
            // The answer still has uniqueID 1, so the bad reply did not cause a new frame. After
            // the short read this also shows that its seven bytes were dropped: left in place,
            // they would have shifted the frame that followed.
            EXPECT_EQ(micom_->AwaitedCommand(), 0);
        }
        if (std::string(c.name) == "input status") {
            EXPECT_EQ(micom_->GetMicomDC(), 1);
            EXPECT_EQ(micom_->GetMicomACC(), 1);
            EXPECT_EQ(micom_->GetMicomKey(), 1);
            EXPECT_EQ(micom_->GetMicomTemperature(), 40);
            EXPECT_EQ(micom_->IsStatusReady(), 1);
        }
        if (std::string(c.name) == "version") {
            char version[CMicom::kVersionSize];
            micom_->GetVersion(version, sizeof version);
            EXPECT_STREQ(version, "1.07");
        }
        // In the acted cases the input status read is queued but not yet sent, since a pass ends
        // with the answer. In the others the second pass went on waiting without sending the
        // command again.
        EXPECT_TRUE(Written().empty()) << "nothing sent while an answer is awaited";
    }
}

TEST_F(Micom, UnansweredHeadGoesAgainAfterMoreThanTwentySeconds)
{
    bbtest::LogCapture log;
    micom_->SendRegCommand(MICOM_CMD_REG_READ, MICOM_REG_INPUT_STATUS, 0);
    micom_->SendCommand(MICOM_CMD_VERSION);
    // No reply is waiting, so this pass sends the head and sits out its read time-out in real
    // time. The fake clock doesn't move meanwhile, which keeps the seconds below exact.
    Pass();
    EXPECT_EQ(Written(), Bytes(Answer(1, 2, 3, 0)));
    clock_.Advance(20);
    Pass();
    EXPECT_TRUE(Written().empty()) << "20 s are not more than 20 s";
    EXPECT_EQ(micom_->AwaitedCommand(), MICOM_CMD_REG_READ);
    // Now 21 seconds have gone by since the frame was sent. The log's 26/5 is the clock now and at
    // the sending: 5 + 20 + 1 against 5.
    clock_.Advance(1);
    Pass();
    EXPECT_THAT(log.Text(), HasSubstr("[TIMEOUT] uniqueID:1, cmd:2, reg:3, data:0, checksum:f9 - 26/5\n"));
    // The pass that finds the time-out only gives up waiting; the frame goes out again in the next
    // one.
    EXPECT_TRUE(Written().empty());
    Pass();
    EXPECT_EQ(Written(), Bytes(Answer(2, 2, 3, 0))) << "the same head with a new uniqueID";
    // The time-out removed nothing: the input status read is still the head, and the version
    // command waits behind it.
    EXPECT_EQ(micom_->GetCommandCount(), 2);
}

TEST_F(Micom, CommandThreadAgainstTheSimulatedMicrocontroller)
{
    bbtest::LogCapture log;
    std::string out;
    // Set before the start so that the first answers carry them. They differ from the construction
    // state (version 0.00, DC 1), so the checks below can pass only with values that came over the
    // port.
    ASSERT_EQ(sb_.run("bbsim", {"micom", "set", "temp=55", "version=2.3.4", "dc=0"}, &out), 0) << out;
    ASSERT_EQ(sb_.run("bbsim", {"micom", "start"}, &out), 0) << out;
    ASSERT_EQ(micom_->StartCommandThread(), 1);
    // Started disabled: nothing goes out until it is enabled.
    ASSERT_TRUE(bbtest::WaitFor([&] { return log.Text().find("start Command Thread - 0\n") != std::string::npos; }))
        << log.Text();
    ASSERT_EQ(micom_->Enable(), 1);
    char version[CMicom::kVersionSize] = {};
    // Version and temperature come in answers to two different commands, so the wait needs both.
    // DC and ACC arrive in the same input status as the temperature and can then be checked
    // directly.
    ASSERT_TRUE(bbtest::WaitFor([&] {
        micom_->GetVersion(version, sizeof version);
        return std::string(version) == "2.34" && micom_->GetMicomTemperature() == 55;
    })) << log.Text();
    EXPECT_EQ(micom_->GetMicomDC(), 0);
    EXPECT_EQ(micom_->GetMicomACC(), 1);

    // The start-up commands in their order, then the input status again.
    ASSERT_TRUE(bbtest::WaitFor([&] { return bbtest::HexLines(sb_.read("/sim/serial/ttyAMA2.rx")).size() >= 6; }));
    // More input status reads may follow while the test looks, so only the first six frames are
    // compared. Their uniqueIDs run from 1 to 6 without a gap, which shows that none was sent
    // twice.
    const auto frames = bbtest::HexLines(sb_.read("/sim/serial/ttyAMA2.rx"));
    const std::vector<std::vector<uint8_t>> expected = {Bytes(Answer(1, 2, 3, 0)),  Bytes(Answer(2, 1, 0, 0)),
                                                        Bytes(Answer(3, 2, 0, 0)),  Bytes(Answer(4, 3, 2, 1)),
                                                        Bytes(Answer(5, 3, 9, 60)), Bytes(Answer(6, 2, 3, 0))};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(frames[i], expected[i]) << i;

    // The input status follows the microcontroller's.
    ASSERT_EQ(sb_.run("bbsim", {"micom", "set", "key=1", "dc=1", "acc=0"}, &out), 0) << out;
    // The new values reach the driver only with a later input status read, hence the wait instead
    // of a single look.
    EXPECT_TRUE(bbtest::WaitFor(
        [&] { return micom_->GetMicomKey() == 1 && micom_->GetMicomDC() == 1 && micom_->GetMicomACC() == 0; }));
    ASSERT_EQ(sb_.run("bbsim", {"micom", "debug", "hi!"}, &out), 0) << out;
    EXPECT_TRUE(bbtest::WaitFor([&] { return log.Text().find("[DEBUG] - hi!\n") != std::string::npos; }));

    ASSERT_EQ(micom_->Disable(), 1);
    // Ends the command thread, after which Enable is refused just as it was before a thread had
    // been started.
    micom_->Destroy();
    EXPECT_EQ(micom_->IsCommandRunning(), 0);
    EXPECT_EQ(micom_->Enable(), 0);
    const std::string text = log.Text();
    EXPECT_TRUE(bbtest::InOrder(text, {"start Command Thread - 0\n", "Command thread enable\n",
                                       "Command thread disable\n", "end Command Thread\n", "Command thread - destroy\n",
                                       "Command thread enable error - already destroy\n"}))
        << text;
    EXPECT_THAT(text, Not(HasSubstr("[RES ERROR]")));
    EXPECT_THAT(text, Not(HasSubstr("[TIMEOUT]")));
    ASSERT_EQ(sb_.run("bbsim", {"micom", "stop"}, &out), 0) << out;
}

TEST_F(Micom, CommandThreadWithoutTheMicrocontroller)
{
    bbtest::LogCapture log;
    // Returns 1 even though no device is there: the port is opened in the thread itself, which
    // then ends on its own.
    ASSERT_EQ(micom_->StartCommandThread(), 1);
    ASSERT_TRUE(bbtest::WaitFor([&] { return micom_->IsCommandRunning() == 0; }));
    EXPECT_THAT(log.Text(), HasSubstr("device open failed. (/dev/ttyAMA2)\n"));
    EXPECT_EQ(micom_->Enable(), 0);
    // The thread has already gone, so there is nothing to stop and the destroy line is not logged.
    micom_->Destroy();
    EXPECT_THAT(log.Text(), Not(HasSubstr("Command thread - destroy")));
}

// A key of the key driver whose level comes from the microcontroller.
TEST_F(Micom, MicrocontrollerKeyFollowsTheKeyBit)
{
    std::string out;
    ASSERT_EQ(sb_.run("bbsim", {"micom", "start"}, &out), 0) << out;
    // The leading 2 is the key's code, which comes back in param1 of the key message, combined
    // with the kind of press.
    const KeyInfo table[1] = {{2, -1, 0, -1, KEY_TYPE_BUTTON, 1, 0, 1, 0, 0, 0}};
    // The key keeps using the driver through this raw pointer. As a local variable it is gone
    // before TearDown deletes micom_.
    CKey key(DRIVER_ID_KEY, "Key Driver", micom_.get(), 1, table, false);
    key.Enable();
    ASSERT_EQ(micom_->StartCommandThread(), 1);
    ASSERT_EQ(micom_->Enable(), 1);
    // The sixth frame goes out after the five start-up commands, so the first input status has
    // been answered by then.
    ASSERT_TRUE(bbtest::WaitFor([&] { return bbtest::HexLines(sb_.read("/sim/serial/ttyAMA2.rx")).size() >= 6; }));
    EXPECT_EQ(key.ReadKeyLevel(0), 0);

    ASSERT_EQ(sb_.run("bbsim", {"micom", "set", "key=1"}, &out), 0) << out;
    ASSERT_TRUE(bbtest::WaitFor([&] { return key.ReadKeyLevel(0) == 1; }));
    // Three polls see the key down and the one after the release sees it up. Together they make
    // one short press, reported as a key-up message.
    for (int i = 0; i < 3; ++i) key.Poll();
    ASSERT_EQ(sb_.run("bbsim", {"micom", "set", "key=0"}, &out), 0) << out;
    ASSERT_TRUE(bbtest::WaitFor([&] { return key.ReadKeyLevel(0) == 0; }));
    key.Poll();
    SYSTEM_MSG m;
    ASSERT_GT(SystemMessageReceive(&m, APP_MSG_TYPE_UI, 1), 0);
    EXPECT_EQ(m.id, APP_MSG_ID_UI_KEY_UP);
    EXPECT_EQ(m.param1, 2 | KEY_EVENT_SHORT);
    bbMemFree(m.data);

    // Pressed again, but the status not ready: the key reads idle.
    ASSERT_EQ(sb_.run("bbsim", {"micom", "set", "key=1"}, &out), 0) << out;
    ASSERT_TRUE(bbtest::WaitFor([&] { return key.ReadKeyLevel(0) == 1; }));
    // The command thread must be stopped first. While it runs, the next input status would set the
    // ready flag again and undo the following line.
    micom_->Destroy();
    micom_->SetStatusReady(0);
    // The stored key bit is still 1, so the 0 read below comes from the ready flag and not from a
    // released key.
    EXPECT_EQ(micom_->GetMicomKey(), 1);
    EXPECT_EQ(key.ReadKeyLevel(0), 0);
    key.Destroy();
    ASSERT_EQ(sb_.run("bbsim", {"micom", "stop"}, &out), 0) << out;
}

// What an upgrade leaves behind: the log text, the ids posted to the UI, and the bytes the
// simulated microcontroller received, one entry per recorded line.
struct UpgradeRun {
    std::string log;
    std::vector<int> posted;
    std::vector<std::vector<uint8_t>> capture;
};

class MicomUpgrade : public Micom {
protected:
    // The command thread against `bbsim micom` until the upgrade ends:
    // MICOM_CMD_UPGRADE_RESET queued with the image stored at
    // /mnt/mmc/micom.bin.
    UpgradeRun Run(const std::string& image, bool expectDone)
    {
        // The checks in this helper are EXPECTs, because a fatal ASSERT can't be used in a
        // function that returns a value.
        UpgradeRun run;
        bbtest::LogCapture log;
        std::string out;
        sb_.write("/mnt/mmc/micom.bin", image);
        EXPECT_EQ(sb_.run("bbsim", {"micom", "start"}, &out), 0) << out;
        // This only stores the path. The file is opened when the reset command is carried out, so
        // it has to be in place by then.
        EXPECT_EQ(micom_->MicomUpgrade("/mnt/mmc/micom.bin"), 1);
        EXPECT_EQ(micom_->StartCommandThread(), 1);
        EXPECT_EQ(micom_->Enable(), 1);
        EXPECT_EQ(micom_->SendCommand(MICOM_CMD_UPGRADE_RESET), 1);
        // The command thread ends by itself once it has handed over to the upgrade, so no Destroy
        // is needed to get here.
        EXPECT_TRUE(bbtest::WaitFor([&] { return log.Text().find("end Command Thread\n") != std::string::npos; },
                                    std::chrono::seconds(20)))
            << log.Text();
        if (expectDone) {
            EXPECT_TRUE(bbtest::WaitFor(
                [&] {
                    // Posted() empties the queue at each try, so the ids have to be collected as
                    // they come or they would be lost.
                    for (int id : Posted()) run.posted.push_back(id);
                    return !run.posted.empty();
                },
                std::chrono::seconds(30)))
                << log.Text();
        }
        // The done message can arrive while the upgrade thread is still finishing, so its end is
        // awaited separately before Destroy.
        EXPECT_TRUE(bbtest::WaitFor([&] { return micom_->IsUpgradeRunning() == 0; }, std::chrono::seconds(30)));
        micom_->Destroy();
        // Picks up anything posted after the first message, so a done message sent twice would
        // show in the comparison.
        for (int id : Posted()) run.posted.push_back(id);
        run.log = log.Text();
        run.capture = bbtest::HexLines(sb_.read("/sim/serial/ttyAMA2.rx"));
        EXPECT_EQ(sb_.run("bbsim", {"micom", "stop"}, &out), 0) << out;
        return run;
    }
    static std::string Image(size_t size)
    {
        // The bytes run from 0xA0 to 0xD1 and repeat every 50. None is 0, so padding stands out,
        // and since 50 doesn't divide 64, the second block differs from the first: byte 64 is
        // 0xAE.
        std::string image;
        for (size_t i = 0; i < size; ++i) image += char(0xA0 + i % 50);
        return image;
    }
    // The data blocks the driver wrote: 0x3F, 64 bytes, their XOR.
    static std::vector<std::vector<uint8_t>> DataBlocks(const std::vector<std::vector<uint8_t>>& capture)
    {
        // The length 66 is 1 + 64 + 1 and keeps command frames out, which have eight bytes. 0x3F
        // is 63, one less than the number of data bytes.
        std::vector<std::vector<uint8_t>> blocks;
        for (const auto& line : capture)
            if (line.size() == 66 && line[0] == 0x3F) blocks.push_back(line);
        return blocks;
    }
};

TEST_F(MicomUpgrade, ImageGoesInBlocksThroughTheBootloader)
{
    // 100 bytes don't fill two blocks of 64, so the driver has to pad them to 128, the size its
    // log reports.
    const std::string image = Image(100);
    const UpgradeRun run = Run(image, true);
    EXPECT_EQ(run.posted, (std::vector<int>{APP_MSG_ID_UI_MICOM_UPGRADE_DONE}));
    EXPECT_TRUE(bbtest::InOrder(
        run.log,
        {"[CMD SEND] MICOM_CMD_UPGRADE_RESET\n", "[UPGRADE] start\n",
         "[UPGRADE] /mnt/mmc/micom.bin firmware file open. size:128\n", "start Upgrade Thread - 1\n",
         "[UPGRADE] master id send ok\n", "[UPGRADE] master id ack receive ok\n",
         "[UPGRADE] get command ack receive ok - length:9, num:5, version:10, cmd:0 11 21 31 43, ack:79\n",
         "[UPGRADE] write address(8900) ack receive ok\n", "[UPGRADE] write data(8900) command send ok - 66\n",
         "[UPGRADE] write data ack receive ok 0/128\n", "[UPGRADE] write address(8940) ack receive ok\n",
         "[UPGRADE] write data ack receive ok 64/128\n", "[UPGRADE] write complete.\n", "[UPGRADE] go ack receive ok\n",
         "[UPGRADE] go address ack receive ok\n", "[UPGRADE] UPGRADE COMPLETE. OK\n",
         "[UPGRADE] /mnt/mmc/micom.bin file delete success.\n", "[UPGRADE] Complete.\n", "end Upgrade Thread\n"}))
        << run.log;
    // The command thread's last lines run beside the upgrade's first ones.
    EXPECT_TRUE(
        bbtest::InOrder(run.log, {"[UPGRADE] start\n", "Upgrade thread - create ok : pid - 0", "end Command Thread\n"}))
        << run.log;
    EXPECT_THAT(run.log, Not(HasSubstr("error")));
    // A completed upgrade deletes the image from the card.
    EXPECT_FALSE(sb_.exists("/mnt/mmc/micom.bin"));

    std::string padded = image + std::string(28, '\0');
    EXPECT_EQ(sb_.read("/sim/micom/flash"), padded);
    const auto blocks = DataBlocks(run.capture);
    ASSERT_EQ(blocks.size(), 2u);
    // Without the leading 0x3F and the closing XOR, the 64 bytes left are the second half of the
    // padded image: 36 image bytes and 28 zeros.
    EXPECT_EQ(std::string(blocks[1].begin() + 1, blocks[1].end() - 1), padded.substr(64));
    EXPECT_EQ(std::vector<uint8_t>(blocks[1].end() - 29, blocks[1].end() - 1), std::vector<uint8_t>(28, 0));
    // The addresses with their XOR: 0x8900 and 0x8940.
    EXPECT_NE(std::find(run.capture.begin(), run.capture.end(), std::vector<uint8_t>{0, 0, 0x89, 0x00, 0x89}),
              run.capture.end());
    // The second block lies 64 bytes, or 0x40, further on. 0x89 XOR 0x40 gives 0xC9.
    EXPECT_NE(std::find(run.capture.begin(), run.capture.end(), std::vector<uint8_t>{0, 0, 0x89, 0x40, 0xC9}),
              run.capture.end());
    // The status flags are back.
    EXPECT_EQ(micom_->IsStatusReady(), 1);
    EXPECT_EQ(micom_->GetMicomDC(), 1);
}

TEST_F(MicomUpgrade, NackToTheSecondBlocksAddressStartsTheImageAgain)
{
    std::string out;
    // Set before Run starts the microcontroller: the second address it is given, 0x8940, gets the
    // refusal.
    ASSERT_EQ(sb_.run("bbsim", {"micom", "fail", "nack-address", "2"}, &out), 0) << out;
    const std::string image = Image(100);
    const UpgradeRun run = Run(image, true);
    EXPECT_EQ(run.posted, (std::vector<int>{APP_MSG_ID_UI_MICOM_UPGRADE_DONE}));
    EXPECT_TRUE(bbtest::InOrder(
        run.log,
        {"[UPGRADE] write data ack receive ok 0/128\n", "[UPGRADE] write address(8940) ack receive NAK error\n",
         "[UPGRADE] write command send ok\n", "[UPGRADE] write address(8900) command send ok\n",
         "[UPGRADE] write data ack receive ok 0/128\n", "[UPGRADE] write data ack receive ok 64/128\n",
         "[UPGRADE] write complete.\n", "[UPGRADE] UPGRADE COMPLETE. OK\n"}))
        << run.log;
    // Block 0x8900 went out before the refusal, then 0x8900 and 0x8940 in the new attempt, which
    // makes three.
    EXPECT_EQ(DataBlocks(run.capture).size(), 3u) << "the first block twice";
    EXPECT_EQ(sb_.read("/sim/micom/flash"), image + std::string(28, '\0'));
}

TEST_F(MicomUpgrade, EmptyOrMissingImageSendsNothing)
{
    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "missing" : "empty");
        // A new driver for each round, so that neither the stored path nor the state of the first
        // upgrade carries over.
        micom_ = std::make_unique<CMicom>(0, "Micom Driver", &clock_);
        if (missing) {
            // The path of a file that is not there.
            ASSERT_EQ(micom_->MicomUpgrade("/mnt/mmc/none.bin"), 1);
        }
        UpgradeRun run;
        {
            bbtest::LogCapture log;
            std::string out;
            // Written in both rounds, but in the missing round the stored path names another file,
            // so this one is not used.
            sb_.write("/mnt/mmc/micom.bin", "");
            ASSERT_EQ(sb_.run("bbsim", {"micom", "start"}, &out), 0) << out;
            if (!missing) {
                ASSERT_EQ(micom_->MicomUpgrade("/mnt/mmc/micom.bin"), 1);
            }
            ASSERT_EQ(micom_->StartCommandThread(), 1);
            ASSERT_EQ(micom_->Enable(), 1);
            ASSERT_EQ(micom_->SendCommand(MICOM_CMD_UPGRADE_RESET), 1);
            // The end of the command thread alone is not enough: both it and the upgrade must be
            // over before the results are read.
            ASSERT_TRUE(bbtest::WaitFor(
                [&] {
                    return log.Text().find("end Command Thread\n") != std::string::npos && !micom_->IsUpgradeRunning();
                },
                std::chrono::seconds(20)))
                << log.Text();
            micom_->Destroy();
            run.log = log.Text();
            run.posted = Posted();
            // Read before the record is deleted below; the deletion lets the second round start
            // with an empty one.
            run.capture = bbtest::HexLines(sb_.read("/sim/serial/ttyAMA2.rx"));
            ASSERT_EQ(sb_.run("bbsim", {"micom", "stop"}, &out), 0) << out;
            ::unlink(sb_.path("/sim/serial/ttyAMA2.rx").c_str());
        }
        EXPECT_TRUE(run.posted.empty());
        EXPECT_THAT(run.log, HasSubstr(missing ? "[UPGRADE Error] /mnt/mmc/none.bin firmware file stat error:2("
                                               : "[UPGRADE Error] /mnt/mmc/micom.bin firmware file size(0:0) error:"));
        EXPECT_THAT(run.log, Not(HasSubstr("start Upgrade Thread")));
        // back() on an empty vector is undefined, so the test must stop here if nothing was
        // recorded.
        ASSERT_FALSE(run.capture.empty());
        // How many frames went before depends on timing, so the uniqueID is taken from the frame
        // itself. The command, the zero fields and the checksum are still checked.
        EXPECT_EQ(run.capture.back(), Bytes(Answer(run.capture.back()[0], MICOM_CMD_UPGRADE_RESET, 0, 0)))
            << "nothing after the upgrade command";
        EXPECT_FALSE(sb_.exists("/sim/micom/flash"));
        // A failed upgrade must not leave the status marked as not ready.
        EXPECT_EQ(micom_->IsStatusReady(), 1);
    }
}

}  // namespace
