// The rear-camera driver on the simulated board: the power switch, the
// decoder status tables, the TV decoder's lines, and the HD detection body
// run pass by pass against the status files (boot wait, ready, the power-on
// wait and first check, monitoring events), then the thread entries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app_device.h"
#include "app_ids.h"
#include "driver_steps.h"
#include "log_capture.h"
#include "rearcam.h"
#include "sandbox.h"
#include "system_msg.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

constexpr int kMsgKey = 47124721;

// Holds the two parts of a message that the tests compare. The equality operator is what
// ElementsAre uses.
struct Posted {
    int id;
    int channel;
    bool operator==(const Posted& o) const { return id == o.id && channel == o.channel; }
};

// gtest finds this function by its argument's type, so it has to be in the same namespace as
// Posted. Without it a failure would print raw bytes.
void PrintTo(const Posted& p, std::ostream* os)
{
    *os << "{" << p.id << ", channel " << p.channel << "}";
}

class RearCam : public testing::Test {
protected:
    void SetUp() override
    {
        SystemMessageInit(kMsgKey, "rearcam-test");
        // Messages left by an earlier run or test would otherwise be taken for events of this one.
        SystemMessageClear(0);
        // While this status is set the detection body does not watch the camera, so a leftover
        // value would suppress the events the tests wait for.
        AppGetInfo()->eventStatus = 0;
    }
    void TearDown() override
    {
        SystemMessageClear(0);
        unsetenv("BB_DEBUG_REARCAM");
    }
    // Empties the queue of UI messages and returns them in order of arrival. Each call therefore
    // reports just what was posted since the one before.
    std::vector<Posted> Take()
    {
        std::vector<Posted> out;
        SYSTEM_MSG m;
        while (SystemMessageReceive(&m, APP_MSG_TYPE_UI, 1) > 0) {
            // The receiver owns the data that comes with a message. The tests need only the id and
            // the channel, so it is freed at once.
            bbMemFree(m.data);
            out.push_back({m.id, m.param1});
        }
        return out;
    }
    // Writes the file that ReadRearStatus reads for the channel. The text is passed as it stands,
    // so a test can also leave out the newline or give an empty file.
    void Status(int channel, const std::string& text)
    {
        sb.write("/sys/devices/platform/n5/status" + std::to_string(channel), text);
    }

    bbtest::Sandbox sb;
};

TEST_F(RearCam, PowerSwitchAndTheInitialReadings)
{
    bbtest::LogCapture log;
    CRearCam cam(DRIVER_ID_REARCAM, "RearCam Driver");
    // Before any reading there is no camera, and the width is -1, the value that stands for "none
    // known".
    for (int ch = 0; ch < CRearCam::kChannels; ++ch) {
        EXPECT_EQ(cam.GetConnected(ch), 0);
        EXPECT_EQ(cam.GetRearStatus(ch), 0);
        EXPECT_EQ(cam.GetRearResolution(ch), -1);
    }
    EXPECT_EQ(cam.IsReady(), 0);
    // No detection thread: Enable and Disable only log.
    EXPECT_EQ(cam.Enable(), 0);
    EXPECT_EQ(cam.IsEnabled(), 0);
    cam.Disable();
    EXPECT_THAT(log.Take(), HasSubstr("thread disable error - already destroy\n"));

    cam.SetPower(1);
    EXPECT_EQ(sb.read(REARCAM_POWER_PATH), "1");
    // The "x" is a marker the driver would never write. If it is still there after a call, the
    // file was not touched.
    sb.write(REARCAM_POWER_PATH, "x");
    cam.SetPower(1);
    EXPECT_EQ(sb.read(REARCAM_POWER_PATH), "x") << "a second power-on only logs";
    cam.SetPower(0);
    EXPECT_EQ(sb.read(REARCAM_POWER_PATH), "0");
    sb.write(REARCAM_POWER_PATH, "x");
    cam.SetPower(0);
    EXPECT_EQ(sb.read(REARCAM_POWER_PATH), "0") << "power off is always carried out";
    std::string text = log.Take();
    EXPECT_THAT(text, HasSubstr("<<<<< REAR CAMERA POWER ON >>>>>\n"));
    EXPECT_THAT(text, HasSubstr(">>>>> rear camera already power on <<<<<\n"));
    EXPECT_THAT(text, HasSubstr("<<<<< REAR CAMERA POWER OFF >>>>>\n"));

    // Without the power file only the flag changes: nothing is created.
    std::remove(sb.path(REARCAM_POWER_PATH).c_str());
    cam.SetPower(1);
    EXPECT_EQ(cam.IsPowerOn(), 1);
    EXPECT_FALSE(sb.exists(REARCAM_POWER_PATH));
    cam.SetPower(0);
    EXPECT_EQ(cam.IsPowerOn(), 0);
}

TEST_F(RearCam, StatusCodesAndResolutionTables)
{
    CRearCam cam(DRIVER_ID_REARCAM, "RearCam Driver");
    struct Code {
        // The two columns differ where a code has a meaning for one side alone: 9 is 2560 in front
        // and no camera at the rear, 8 is 1280 at the rear and nothing in front.
        int code, rear, front;  // -2: undefined, the entry kept
    } codes[] = {
        {0, -1, -1},    {1, -1, -1},      {2, -1, -1},   {3, 1280, -2}, {4, 1280, -1},
        {5, 1280, -1},  {7, 1920, 1920},  {8, 1280, -1}, {9, -1, 2560}, {16, 1280, -1},
        {32, 1280, -1}, {64, 1920, 1920}, {128, -1, -1}, {6, -2, -2},   {255, -2, -2},
    };
    for (const Code& c : codes) {
        // A known width is stored first, so that a code which clears it (-1) can be told from one
        // that leaves it alone. Code 0 turns 1280 into -1, while code 6 still returns 1280.
        cam.SetRearResolution(0, 3);  // 1280 before each
        EXPECT_EQ(cam.SetRearResolution(0, c.code), c.rear == -2 ? 1280 : c.rear) << c.code;
        cam.SetFrontResolution(1, 7);  // 1920 before each
        EXPECT_EQ(cam.SetFrontResolution(1, c.code), c.front == -2 ? 1920 : c.front) << c.code;
    }

    bbtest::LogCapture log;
    struct Read {
        int channel;
        const char* text;  // null: no file
        // The rows build on each other. Code 6 on channel 2 finds the 1280 stored by the row
        // before and counts as a camera; on channel 0 the rows before have left no width, so the
        // same code counts as none. The 1920 of channel 1 comes from the loop above.
        int result, code, width;
    } reads[] = {
        {0, "7\n", 1, 7, 1920},
        {0, "40", 1, 0x40, 1920},  // hexadecimal
        {0, "9\n", 0, 0xFF, -1},
        {0, "0\n", 0, 0, -1},
        {0, "ff\n", 0, 0xFF, -1},
        {0, "", 0, 0xFF, -1},
        {1, nullptr, 0, 0xFF, 1920} /* nothing read: the width stays */,
        {2, "3\n", 1, 3, 1280},
        {2, "6\n", 1, 6, 1280},   // undefined: the width kept, here a known one
        {0, "6\n", 0, 0xFF, -1},  // undefined with no width: no camera
    };
    for (const Read& r : reads) {
        const std::string path = "/sys/devices/platform/n5/status" + std::to_string(r.channel);
        if (r.text) {
            sb.write(path, r.text);
        } else {
            std::remove(sb.path(path).c_str());
        }
        // Starts at -1, so the comparison shows that the code is set in the failing cases too.
        int code = -1;
        EXPECT_EQ(cam.ReadRearStatus(r.channel, &code), r.result)
            << r.channel << " '" << (r.text ? r.text : "-") << "'";
        EXPECT_EQ(code, r.code) << r.channel << " '" << (r.text ? r.text : "-") << "'";
        EXPECT_EQ(cam.GetResolution(r.channel), r.width) << r.channel << " '" << (r.text ? r.text : "-") << "'";
    }
    EXPECT_THAT(log.Take(), HasSubstr("SetRearResolution[2] Error. resolution value is not defined. 6\n"));

    // Channel 3 has a status file but no table entry: read, never stored.
    Status(3, "7\n");
    // The widths of the three real channels are saved, so that a store under index 3 that landed
    // in one of them would be noticed.
    const int before[3] = {cam.GetResolution(0), cam.GetResolution(1), cam.GetResolution(2)};
    int code = -1;
    EXPECT_EQ(cam.ReadRearStatus(3, &code), 1);
    EXPECT_EQ(code, 7);
    EXPECT_EQ(cam.GetResolution(3), -1);
    EXPECT_EQ(cam.GetConnected(3), 0);
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(cam.GetResolution(ch), before[ch]);
    EXPECT_EQ(cam.ReadRearStatus(4, &code), 0);
    EXPECT_EQ(code, 0xFF);
}

TEST_F(RearCam, TheTvDecoderCountsOnlyNtsc)
{
    // Each line of the status file stands for one input of the decoder, and the first argument of
    // ReadD1Status picks it. A line counts when it starts with NTSC, as "NTSC 720x480" shows. PAL
    // gives code 0; other text, a missing line or a missing file gives 0xFF.
    CRearCam cam(DRIVER_ID_REARCAM, "RearCam Driver");
    struct Case {
        const char* text;  // null: no file
        int line, result, code;
    } cases[] = {
        {"NTSC\nPAL\n", 0, 1, 1},          {"NTSC\nPAL\n", 1, 0, 0}, {"NONE\nNTSC 720x480\n", 1, 1, 1},
        {"UNDEFINED\nNONE\n", 0, 0, 0xFF}, {"NONE\n", 1, 0, 0xFF},   {nullptr, 0, 0, 0xFF},
    };
    for (const Case& c : cases) {
        if (c.text) {
            sb.write(REARCAM_D1_STATUS_PATH, c.text);
        } else {
            std::remove(sb.path(REARCAM_D1_STATUS_PATH).c_str());
        }
        int code = -1;
        EXPECT_EQ(cam.ReadD1Status(c.line, 1, &code), c.result) << (c.text ? c.text : "-") << c.line;
        EXPECT_EQ(code, c.code) << (c.text ? c.text : "-") << c.line;
        // The line number and the channel are separate: here the result is stored under channel 1
        // whichever line was read. A failed reading sets the width back to -1.
        EXPECT_EQ(cam.GetResolution(1), c.result ? 720 : -1);
    }
}

TEST_F(RearCam, TheHdBodyPassByPass)
{
    setenv("BB_DEBUG_REARCAM", "3", 1);
    bbtest::LogCapture log;
    CRearCam cam(DRIVER_ID_REARCAM, "RearCam Driver");
    // No thread is started in this test. The driver is only marked as running, and the test calls
    // the thread's body itself: DetectionStart once, then DetectionPass for each interval.
    cam.MarkRunning();
    cam.SetPower(1);
    Status(0, "0\n");  // no camera yet
    CRearCam::Detection d;
    ASSERT_TRUE(cam.DetectionStart(&d));
    EXPECT_THAT(log.Text(), HasSubstr("HD cam detect wait. rearNo:0, time:5000\n"));

    // The boot wait: 5000 ms in passes of the interval, then ready.
    const int bootPasses = CRearCam::kBootWaitMs / cam.GetInterval();
    // The division drops the remainder. At an interval of 300 ms, 5000 / 300 gives 16 passes,
    // which leave 200 ms, and the pass after them makes the channel ready.
    for (int pass = 0; pass < bootPasses; ++pass) {
        cam.DetectionPass(&d);
        ASSERT_EQ(cam.GetReady(0), 0) << pass;
    }
    cam.DetectionPass(&d);
    // Ready means that the boot wait is over, not that a camera was found: the connection is still
    // 0.
    EXPECT_EQ(cam.GetReady(0), 1);
    EXPECT_EQ(cam.GetConnected(0), 0);
    EXPECT_EQ(cam.GetInterval(), 300);
    std::string text = log.Take();
    EXPECT_THAT(text, HasSubstr("-----> REAR[0] CAMERA BOOT WAIT:200\n"));
    EXPECT_THAT(text, HasSubstr("Rearcam[0] Ready. reg:0x0, decision:0, resolution:-1, ready:1\n"));

    // A camera comes while the unit sleeps: after the wake-up's power-on
    // and recheck the first check, 8000 ms later, tells the supervisor.
    cam.SetPower(0);
    Status(0, "7\n");
    cam.SetPower(1);
    cam.RequestRecheck();
    // At 300 ms a pass, 26 passes use up 7800 of the 8000 ms and leave the 200 that the log shows.
    // The first check comes with pass 27.
    for (int pass = 0; pass < 26; ++pass) cam.DetectionPass(&d);
    EXPECT_TRUE(Take().empty());
    EXPECT_THAT(log.Text(), HasSubstr("-----> REAR[0] CAMERA POWER ON WAIT:200\n"));
    cam.DetectionPass(&d);
    // The message is posted because a recheck was requested and the reading differs from the
    // earlier one, where no camera was present.
    EXPECT_THAT(Take(), ElementsAre(Posted{APP_MSG_ID_UI_REAR_IN, 0}));
    EXPECT_EQ(cam.GetConnected(0), 1);
    EXPECT_EQ(cam.GetRearResolution(0), 1920);
    EXPECT_THAT(log.Take(), HasSubstr("Rearcam[0] first check is fail. re-config rearcam. value:1, resolution:1920\n"));

    // Monitoring only while enabled; each event disables the driver.
    cam.DetectionPass(&d);
    EXPECT_TRUE(Take().empty()) << "disabled: not watched";
    struct Step {
        const char* status;
        int posted;  // 0: nothing
        int connected;
    } steps[] = {
        {"7\n", 0, 1},                             // the same camera
        {"ff\n", 0, 1},                            // no answer changes nothing
        {"3\n", APP_MSG_ID_UI_REAR_DIFFERENT, 1},  // 1920 became 1280
        {"0\n", APP_MSG_ID_UI_REAR_OUT, 0},
        {"0\n", 0, 0},
        {"40\n", APP_MSG_ID_UI_REAR_IN, 1},
    };
    for (const Step& s : steps) {
        // An event has disabled the driver in the step before, so it is enabled again each time;
        // otherwise the next change would pass unseen.
        cam.Enable();
        Status(0, s.status);
        cam.DetectionPass(&d);
        std::vector<Posted> posted = Take();
        if (s.posted) {
            EXPECT_THAT(posted, ElementsAre(Posted{s.posted, 0})) << s.status;
            EXPECT_EQ(cam.IsEnabled(), 0) << s.status;
        } else {
            EXPECT_TRUE(posted.empty()) << s.status;
            EXPECT_EQ(cam.IsEnabled(), 1) << s.status;
        }
        EXPECT_EQ(cam.GetConnected(0), s.connected) << s.status;
    }
    text = log.Take();
    EXPECT_THAT(text, HasSubstr(" Rear[0] resolution is diffrent(old 1920 != new 1280). What??? \n"));
    EXPECT_THAT(text, HasSubstr("\33[1m\33[31m[EVENT] REAR[0] - Change\33[0m\n"));
    EXPECT_THAT(text, HasSubstr("[EVENT] REAR[0] - OUT"));
    EXPECT_THAT(text, HasSubstr("[EVENT] REAR[0] - IN"));

    // While the supervisor records an event, or with the power off, the
    // camera is not watched.
    cam.Enable();
    // The last step left a connected camera, so this status would post REAR_OUT in any pass that
    // watched. The silence below is therefore due to the two conditions.
    Status(0, "0\n");
    AppGetInfo()->eventStatus = 1;
    cam.DetectionPass(&d);
    EXPECT_TRUE(Take().empty());
    // Cleared before the power goes off, so that the second pass is held back by the power alone.
    AppGetInfo()->eventStatus = 0;
    cam.SetPower(0);
    cam.DetectionPass(&d);
    EXPECT_TRUE(Take().empty());
    // Powered on again without a recheck, the first check takes the
    // camera as it finds it and compares nothing.
    cam.SetPower(1);
    // Thirty passes are more than the 27 that the wait and the first check take. The camera is
    // recorded as gone, but no event is sent.
    for (int pass = 0; pass < 30; ++pass) cam.DetectionPass(&d);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(cam.GetConnected(0), 0);
    EXPECT_THAT(log.Take(), Not(HasSubstr("first check is")));
}

TEST_F(RearCam, ACameraAnsweringEndsTheBootWaitAtOnce)
{
    // The status is in place before DetectionStart, which already reads it: the channel is
    // connected before the first pass, and that pass makes it ready without a countdown.
    Status(1, "5\n");
    CRearCam cam(DRIVER_ID_REARCAM, "RearCam Driver");
    CRearCam::Detection d;
    d.channel = 1;
    ASSERT_TRUE(cam.DetectionStart(&d));
    EXPECT_EQ(cam.GetConnected(1), 1);
    cam.DetectionPass(&d);
    EXPECT_EQ(cam.GetReady(1), 1);
    EXPECT_EQ(cam.GetRearResolution(1), 1280);
    EXPECT_EQ(cam.IsReady(), 0) << "channel 0 is the one the start-up wait looks at";
}

TEST_F(RearCam, ThreadEntries)
{
    setenv("BB_DEBUG_REARCAM", "2", 1);
    bbtest::LogCapture log;
    Status(0, "7\n");
    sb.write(REARCAM_D1_STATUS_PATH, "NONE\nNTSC\n");
    CRearCam cam(DRIVER_ID_REARCAM, "RearCam Driver");
    // DeviceDrvRearCamWaitReady finds the driver through this pointer. It is cleared at the end,
    // because the driver lives on the stack of this test.
    g_driverRefs.rearCam = &cam;
    testing::internal::CaptureStdout();
    ASSERT_EQ(cam.StartHDThread(3), 0);
    ASSERT_EQ(cam.StartHDThread(0), 0);
    ASSERT_EQ(cam.StartD1Thread(0, 1), 0);
    EXPECT_EQ(DeviceDrvRearCamWaitReady(), 1);
    // The wait above returns when channel 0 is ready and says nothing about channel 1, so that one
    // is waited for separately.
    ASSERT_TRUE(bbtest::WaitFor([&] { return cam.GetReady(1) == 1; }));
    EXPECT_EQ(cam.GetRearResolution(1), -1) << "line 0 holds no NTSC camera";
    // The fourth HD entry logs its start and ends.
    ASSERT_TRUE(bbtest::WaitFor([&] { return log.Text().find("end HDThread[3]\n") != std::string::npos; }));
    // The threads are stopped before the output and the log are read, because the "end" lines are
    // written as they finish.
    cam.StopThreads();
    const std::string out = testing::internal::GetCapturedStdout();
    g_driverRefs.rearCam = nullptr;
    EXPECT_THAT(out, HasSubstr("[RearCam Driver] HDThreadMain(3)\n"));
    EXPECT_THAT(out, HasSubstr("[RearCam Driver] HDThreadMain(0)\n"));
    EXPECT_THAT(out, HasSubstr("[RearCam Driver] D1_0_1ThreadMain\n"));
    EXPECT_THAT(out, HasSubstr("[RearCam] Wait Ready Complete(1).\n"));
    const std::string text = log.Text();
    EXPECT_THAT(text, HasSubstr("start HDThread[3]\n"));
    EXPECT_THAT(text, HasSubstr("end HDThread[0]\n"));
    EXPECT_THAT(text, HasSubstr("start D1Thread[0-1]\n"));
    EXPECT_THAT(text, HasSubstr("end D1Thread[0-1]\n"));
    EXPECT_EQ(cam.IsRunning(), 0);
}

}  // namespace
