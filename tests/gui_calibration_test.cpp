// The touch calibration: the validity checks and the fit on their own, and
// the screen in the real velmo on a panel sandbox, calibrated with bbsim
// touches at its targets while the test plays the supervisor.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "calibration.h"
#include "ipc_ids.h"
#include "ipc_msg.h"
#include "log_capture.h"
#include "screen_check.h"
#include "velmo_unit.h"

namespace {

using bbtest::VelmoUnit;
using namespace std::chrono_literals;

const char* const kSuite = "GuiCalibration";

struct Point {
    int x, y;
};

// The sandbox's panel: screen (X, Y) is panel (320 - Y, X), and panel
// (px, py) reads raw (2000 + 11 (px - 160), 2100 + 7 (py - 240)).
Point PanelOf(Point screen)
{
    return {320 - screen.y, screen.x};
}
Point RawOf(Point panel)
{
    return {2000 + 11 * (panel.x - 160), 2100 + 7 * (panel.y - 240)};
}

// Screen points of the five visits and the slot each fills.
const Point kVisits[5] = {{50, 50}, {430, 50}, {430, 270}, {50, 270}, {240, 160}};
const int kSlots[5] = {1, 2, 3, 0, 4};

CalibrationData PanelData()
{
    CalibrationData d{};
    for (int v = 0; v < 5; ++v) {
        const Point p = PanelOf(kVisits[v]);
        const Point r = RawOf(p);
        const int s = kSlots[v];
        d.x[s] = r.x;
        d.y[s] = r.y;
        d.xfb[s] = p.x;
        d.yfb[s] = p.y;
    }
    return d;
}

// The nine numbers of a calibration file in tslib's order (a1 a2 a0 a4 a5
// a3 a6 width height), mapping raw to panel as tslib's linear module does.
struct CalibFile {
    std::vector<long> v;
    bool ok() const { return v.size() == 9; }
    double X(Point raw) const { return double(v[2] + v[0] * raw.x + v[1] * raw.y) / double(v[6]); }
    double Y(Point raw) const { return double(v[5] + v[3] * raw.x + v[4] * raw.y) / double(v[6]); }
};

CalibFile ParseCalib(const std::string& text)
{
    CalibFile f;
    std::istringstream in(text);
    long n;
    while (in >> n) f.v.push_back(n);
    return f;
}

TEST(GuiCalibration, ChecksRefuseImplausibleSetsAndTheFitMapsEachPoint)
{
    CCalibration screen(2, "Calibration App", nullptr, nullptr, 320, 480, 480, 320);
    const auto centre = [](int x, int y) {
        return [x, y](CalibrationData& d) {
            d.x[4] = x;
            d.y[4] = y;
        };
    };
    const struct {
        const char* what;
        std::function<void(CalibrationData&)> change;
        const char* line;  // the failed check, or null for a valid set
    } cases[] = {
        {"the panel's own points", [](CalibrationData&) {}, nullptr},
        {"a right edge leaning", [](CalibrationData& d) { d.x[2] -= 420; }, "x diff error. 420, 210 > 204"},
        {"a bottom edge leaning", [](CalibrationData& d) { d.y[3] += 420; }, "y diff error. 420, 210 > 204"},
        {"five presses at one spot",
         [](CalibrationData& d) {
             for (int s = 0; s < 5; ++s) d.x[s] = 2000, d.y[s] = 2100;
         },
         "x gap error. 0, 0 < 819"},
        {"corners close together across y",
         [](CalibrationData& d) {
             for (int s : {2, 3}) d.y[s] = 1400;
         },
         "y gap error. 630, 630 < 819"},
        {"a centre far right", centre(2400, 2100), "center x error. 2400 > 2000"},
        {"a centre 205 off the middle", centre(2047 - 205, 2100), "center x error. 1842 > 2000"},
        {"a centre far down", centre(2000, 2252), "center y error. 2252 > 2100"},
        {"a centre off the corners' centre",
         [](CalibrationData& d) {
             for (int s = 0; s < 4; ++s) d.x[s] -= 250;
         },
         "center x error. 2000 > 1750"},
    };
    for (const auto& c : cases) {
        CalibrationData d = PanelData();
        c.change(d);
        bbtest::LogCapture log;
        const int valid = ts_calibrate(screen, &d);
        const std::string out = log.Text();
        if (!c.line) {
            ASSERT_EQ(valid, 1) << c.what << "\n" << out;
            EXPECT_NE(out.find("ts_calibrate: valid check ok.\n"), std::string::npos) << out;
            EXPECT_EQ(d.a[6], 65536);
            for (int s = 0; s < 5; ++s) {
                const double px = double(d.a[0] + double(d.a[1]) * d.x[s] + double(d.a[2]) * d.y[s]) / d.a[6];
                const double py = double(d.a[3] + double(d.a[4]) * d.x[s] + double(d.a[5]) * d.y[s]) / d.a[6];
                EXPECT_NEAR(px, d.xfb[s], 1.0) << "slot " << s;
                EXPECT_NEAR(py, d.yfb[s], 1.0) << "slot " << s;
            }
            continue;
        }
        EXPECT_EQ(valid, 0) << c.what;
        EXPECT_NE(out.find(std::string("[Calibration App] ts_calibrate: ") + c.line + "\n"), std::string::npos)
            << c.what << "\n"
            << out;
        EXPECT_EQ(out.find("valid check ok"), std::string::npos) << c.what;
    }
}

class GuiCalibrationScreen : public ::testing::Test {
protected:
    // velmo as the unit starts it, with the panel's device named.
    void Start(std::vector<std::string> env = {})
    {
        env.push_back("TSLIB_TSDEVICE=/dev/input/event0");
        env.push_back("BB_DEBUG_CALIBRATION=3");
        unit.Start("POWERON", env);
        ASSERT_TRUE(unit.WaitReady(60s)) << unit.Log();
        // The supervisor's messages queued before the test reads them.
        IPC_MSG m;
        while (IPCMessageReceiveTimed(&m, IPC_MSG_TYPE_TARSK, 50) > 0) {}
    }
    // Until the thread shows the target of a visit (the device's buffer
    // was emptied just before): its `count`-th showing.
    bool WaitTarget(int visit, int count = 1)
    {
        char line[96];
        std::snprintf(line, sizeof line, "DrawCross x - %d, y - %d, type - 0\n", kVisits[visit].x, kVisits[visit].y);
        return unit.WaitLog(line, 30s, count);
    }
    void Touch(const std::vector<std::string>& args)
    {
        std::vector<std::string> all{"touch"};
        all.insert(all.end(), args.begin(), args.end());
        std::string out;
        ASSERT_EQ(unit.box().run("bbsim", all, &out), 0) << out;
    }
    void TouchVisit(int visit) { Touch({std::to_string(kVisits[visit].x), std::to_string(kVisits[visit].y)}); }
    // Whether velmo sent `id` to the supervisor within the time.
    bool Requested(int id, std::chrono::milliseconds timeout)
    {
        IPC_MSG m;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end)
            if (unit.Receive(IPC_MSG_TYPE_TARSK, &m, 100ms) && m.id == id) return true;
        return false;
    }

    VelmoUnit unit;
};

TEST_F(GuiCalibrationScreen, FiveTouchesWriteTheFileAfterABadCentreIsRefused)
{
    Start();
    const std::string oldFile = unit.box().read("/mnt/userdata/pointercal");
    ASSERT_FALSE(oldFile.empty());
    unit.Send(IPC_MSG_ID_VELMO_CALIBRATION_FIRST);
    ASSERT_TRUE(WaitTarget(0)) << unit.Log();
    const bbtest::Png first = bbtest::CaptureScreen(unit.box(), kSuite, "01-first-target");
    EXPECT_TRUE(bbtest::Drawn(first, 0, 0, 480, 20));
    EXPECT_TRUE(bbtest::Drawn(first, 30, 30, 40, 40));

    // A first attempt whose centre lies far right: refused, the file stays.
    for (int v = 0; v < 4; ++v) {
        ASSERT_TRUE(WaitTarget(v)) << unit.Log();
        TouchVisit(v);
    }
    ASSERT_TRUE(WaitTarget(4)) << unit.Log();
    const Point centre = RawOf(PanelOf(kVisits[4]));
    Touch({"--raw", "2400", std::to_string(centre.y)});
    ASSERT_TRUE(unit.WaitLog("Calibration failed.\n", 30s)) << unit.Log();
    EXPECT_TRUE(unit.WaitLog("ts_calibrate: center x error. 2400 > 2000\n", 1s));
    ASSERT_TRUE(WaitTarget(0, 2)) << unit.Log();
    bbtest::CaptureScreen(unit.box(), kSuite, "02-refused-first-target-again");
    EXPECT_EQ(unit.box().read("/mnt/userdata/pointercal"), oldFile);

    // Again, at the targets: the file, then calibration done.
    for (int v = 0; v < 5; ++v) {
        ASSERT_TRUE(WaitTarget(v, 2)) << unit.Log();
        TouchVisit(v);
    }
    ASSERT_TRUE(unit.WaitLog("[Save] Calibration constants: ", 30s)) << unit.Log();
    EXPECT_TRUE(Requested(IPC_MSG_ID_TARSK_CALIBRATION_DONE, 30s));
    const std::string text = unit.box().read("/mnt/userdata/pointercal");
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
    const CalibFile f = ParseCalib(text);
    ASSERT_TRUE(f.ok()) << text;
    EXPECT_EQ(f.v[7], 320);
    EXPECT_EQ(f.v[8], 480);
    for (const Point& s : kVisits) {
        const Point p = PanelOf(s);
        EXPECT_NEAR(f.X(RawOf(p)), p.x, 1.0) << text;
        EXPECT_NEAR(f.Y(RawOf(p)), p.y, 1.0) << text;
    }
    const bbtest::Png done = bbtest::CaptureScreen(unit.box(), kSuite, "03-done");
    EXPECT_TRUE(bbtest::AllBlack(done, 0, 0, 480, 320));
    EXPECT_EQ(unit.Stop(), 1);  // the end velmo gives a SIGTERM
}

TEST_F(GuiCalibrationScreen, LeavingWhileSamplingEndsTheThreadWithoutAFile)
{
    Start();
    const std::string oldFile = unit.box().read("/mnt/userdata/pointercal");
    unit.Send(IPC_MSG_ID_VELMO_CALIBRATION_FIRST);
    ASSERT_TRUE(WaitTarget(0)) << unit.Log();
    TouchVisit(0);
    ASSERT_TRUE(WaitTarget(1)) << unit.Log();
    unit.SendInts(IPC_MSG_ID_VELMO_NOTIFICATION, {1, 0});
    ASSERT_TRUE(unit.WaitLog("[Calibration App] thread - destroy\n", 30s)) << unit.Log();
    // Entering again joins nothing left over and starts a new attempt.
    unit.Send(IPC_MSG_ID_VELMO_CALIBRATION_FIRST);
    ASSERT_TRUE(WaitTarget(0, 2)) << unit.Log();
    unit.SendInts(IPC_MSG_ID_VELMO_NOTIFICATION, {1, 0});
    ASSERT_TRUE(unit.WaitLog("[Calibration App] thread - destroy\n", 30s, 2)) << unit.Log();
    EXPECT_FALSE(Requested(IPC_MSG_ID_TARSK_CALIBRATION_DONE, 2s));
    EXPECT_EQ(unit.box().read("/mnt/userdata/pointercal"), oldFile);
    EXPECT_EQ(unit.Log().find("end Thread"), std::string::npos);
    EXPECT_EQ(unit.Stop(), 1);  // the end velmo gives a SIGTERM
}

TEST_F(GuiCalibrationScreen, AFileThatCannotBeWrittenIsLoggedAndTheScreenStillReturns)
{
    // TSLIB_CALIBFILE names a file in a folder that does not exist.
    Start({"TSLIB_CALIBFILE=/mnt/userdata/none/pointercal"});
    const std::string oldFile = unit.box().read("/mnt/userdata/pointercal");
    unit.Send(IPC_MSG_ID_VELMO_CALIBRATION_FIRST);
    for (int v = 0; v < 5; ++v) {
        ASSERT_TRUE(WaitTarget(v)) << unit.Log();
        TouchVisit(v);
    }
    EXPECT_TRUE(unit.WaitLog("TSLIB_CALIBFILE - /mnt/userdata/none/pointercal\n", 30s)) << unit.Log();
    EXPECT_TRUE(unit.WaitLog("[Error] Calibration file open error. error:2(No such file or directory)\n", 30s));
    EXPECT_TRUE(Requested(IPC_MSG_ID_TARSK_CALIBRATION_DONE, 30s));
    EXPECT_EQ(unit.Log().find("[Save]"), std::string::npos);
    EXPECT_EQ(unit.box().read("/mnt/userdata/pointercal"), oldFile);
    EXPECT_EQ(unit.Stop(), 1);  // the end velmo gives a SIGTERM
}

}  // namespace
