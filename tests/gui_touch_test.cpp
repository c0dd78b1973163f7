// The touch reader on scripted samples and a fake clock: coordinates, the
// edge margins, the wait after a touch-up, the long touch and its messages,
// and a stop while it sends. Then the reader on the sandbox's panel, fed by
// bbsim touch, with the real velmo taking what it posts.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gui_touch.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "lcd_window.h"
#include "log_capture.h"
#include "sandbox.h"
#include "velmo_unit.h"

namespace {

using namespace std::chrono_literals;

// Samples handed to the reader one by one, and the monotonic clock it reads.
class Script : public CTouch::Source {
public:
    // Returns 1 with the oldest queued sample, or 0 when timeoutMs passes and the queue is still
    // empty. The call is counted and Feed() is woken before the wait, because asking for another
    // sample is the sign that the previous one is finished.
    int Read(ts_sample* sample, int timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ++reads_;
        cond_.notify_all();
        if (!cond_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !queue_.empty(); })) return 0;
        *sample = queue_.front();
        queue_.pop_front();
        // Remembers which call took the sample. If call 5 takes it, taken_ is 5 and Feed() keeps
        // waiting until call 6 raises reads_ to 6; only then may the test look at messages and
        // log.
        taken_ = reads_;
        return 1;
    }
    uint64_t NowMs() override { return now.load(); }

    // Hands one sample over and waits until the reader has dealt with it
    // (it asks for the next).
    bool Feed(const ts_sample& sample)
    {
        // One condition variable serves both directions: the push wakes Read(), and the next
        // Read() wakes this wait. An empty queue alone would not be enough, since a sample leaves
        // the queue before the reader has acted on it. False means that the reader did not come
        // back within 30 s.
        std::unique_lock<std::mutex> lock(mutex_);
        queue_.push_back(sample);
        cond_.notify_all();
        return cond_.wait_for(lock, 30s, [this] { return queue_.empty() && reads_ > taken_; });
    }

    // Atomic because the test moves the clock while the reader's thread reads it. The start value
    // of 100000 ms is what the first release logs as timeout:100.000sec.
    std::atomic<uint64_t> now{100000};

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<ts_sample> queue_;
    // Both counters are guarded by mutex_, like the queue, so the wait in Feed() sees them change
    // together.
    int reads_ = 0;
    int taken_ = 0;
};

// The rows below use pressure 255 for a touch and 0 for a release. The time given here is the
// sample's own, from which press lengths are computed; the wait after a touch-up runs on the
// source's NowMs() instead.
ts_sample Sample(int x, int y, int pressure, long sec, long usec = 0)
{
    ts_sample s{};
    s.x = x;
    s.y = y;
    s.pressure = unsigned(pressure);
    s.tv.tv_sec = sec;
    s.tv.tv_usec = usec;
    return s;
}

struct Msg {
    int id, length, x, y, interval;
    // gtest compares whole vectors of these and prints them with the operator below when they
    // differ, so a wrong length or interval fails a row just as a wrong id does.
    bool operator==(const Msg& o) const
    {
        return id == o.id && length == o.length && x == o.x && y == o.y && interval == o.interval;
    }
};
std::ostream& operator<<(std::ostream& out, const Msg& m)
{
    return out << "{" << m.id << " len " << m.length << ": " << m.x << ", " << m.y << ", " << m.interval << "}";
}

// Length 12 is the three int32_t values x, y and interval. A press carries interval 0, a release
// the milliseconds since its press.
Msg Down(int x, int y)
{
    return {IPC_MSG_ID_VELMO_MOUSE_DOWN, 12, x, y, 0};
}
Msg Up(int x, int y, int interval)
{
    return {IPC_MSG_ID_VELMO_MOUSE_UP, 12, x, y, interval};
}
// Carries no payload. Posted() still reads three words from it, so a match needs length 0 and
// zeros in those words.
const Msg kLong{IPC_MSG_ID_VELMO_RE_CALIBRATION, 0, 0, 0, 0};

// What waits on the GUI's type, taken.
std::vector<Msg> Posted()
{
    // Takes messages until a receive returns 0 or less, so each call also leaves the queue empty
    // for the next check. They stay in the order received, which the row expecting a release
    // followed by kLong depends on.
    std::vector<Msg> out;
    IPC_MSG m;
    while (IPCMessageReceive(&m, IPC_MSG_TYPE_VELMO, 1) > 0) {
        int32_t v[3];
        std::memcpy(v, m.payload, sizeof v);
        out.push_back({m.id, m.length, v[0], v[1], v[2]});
    }
    return out;
}

class GuiTouch : public ::testing::Test {
protected:
    // The sandbox is a member, so it is already built when this runs, and it is destroyed only
    // after the test body. gtest makes a new fixture, and with it a new sandbox, for each test.
    void SetUp() override { IPCMessageInit(0, "gui_touch_test"); }
    bbtest::Sandbox box{false};
};

TEST_F(GuiTouch, ScriptedSamplesBecomeTouchMessages)
{
    // Declared before the reader, which is given a pointer to it: locals are destroyed in reverse
    // order, so the source outlives the reader's thread.
    Script script;
    bbtest::LogCapture log;
    // The level is set only while the reader is built, so it applies to this one and does not
    // reach later tests, one of which expects Dbg:0.
    setenv("BB_DEBUG_TOUCH", "3", 1);
    // The 320 x 480 panel is turned to a 480 x 320 screen: a sample (px, py) becomes (py, 320 -
    // px). So (100, 200) is posted as (200, 220), and (220, 30) as (30, 100).
    CTouch touch(30, "Touch", 320, 480, 480, 320, &script);
    unsetenv("BB_DEBUG_TOUCH");
    struct Row {
        const char* name;
        uint64_t clockMs;  // 0: unchanged
        bool enableBefore;
        ts_sample sample;
        // Intervals are differences of sample times: a press at 100 s and a release at 100.25 s
        // give 250. The hold outside the central zone is pressed at 400 s, but the sample at 411 s
        // restarts its down time, so the release at 412.5 s gives 1500 and not 12500, and no long
        // touch follows.
        std::vector<Msg> posted;
        const char* line;  // in the log, when not null
    };
    // One reader runs through all the rows, so their order matters. The release at clock 100000
    // starts a wait that drops the tap at 101000, until Enable() ends it. The next release, still
    // at 101000, starts another wait; at 106001 it is 5001 ms old, over the 5 s, and the press
    // clears it without Enable().
    const Row rows[] = {
        {"disabled: dropped", 0, false, Sample(100, 200, 255, 100), {}, nullptr},
        {"press", 0, true, Sample(100, 200, 255, 100), {Down(200, 220)}, nullptr},
        {"release", 0, false, Sample(100, 200, 0, 100, 250000), {Up(200, 220, 250)}, "touch wait:1,timeout:100.000sec"},
        {"second tap 1 s later: dropped", 101000, false, Sample(100, 200, 255, 101), {}, nullptr},
        {"its release: dropped", 0, false, Sample(100, 200, 0, 101, 100000), {}, nullptr},
        {"enabled in between", 0, true, Sample(120, 200, 255, 102), {Down(200, 200)}, nullptr},
        {"release", 0, false, Sample(120, 200, 0, 102, 100000), {Up(200, 200, 100)}, nullptr},
        {"after more than 5 s",
         106001,
         false,
         Sample(100, 200, 255, 110),
         {Down(200, 220)},
         " Touch Wait Timeout. wait clear. "},
        {"release", 0, false, Sample(100, 200, 0, 110, 500000), {Up(200, 220, 500)}, nullptr},
        {"release while idle", 0, true, Sample(100, 200, 0, 111), {}, nullptr},
        {"edge", 0, false, Sample(100, 10, 255, 111), {}, "(Touch) Touched LCD Edge. Skip(10 x 220) \n"},
        {"far edges", 0, false, Sample(14, 466, 255, 111), {}, "Skip(466 x 306) "},
        // A 12 s hold in the central zone.
        {"hold: press", 0, false, Sample(100, 200, 255, 200), {Down(200, 220)}, nullptr},
        {"hold 5 s", 0, false, Sample(100, 200, 255, 205), {}, nullptr},
        {"hold 9 s", 0, false, Sample(100, 200, 255, 209), {}, nullptr},
        {"hold 10 s", 0, false, Sample(100, 200, 255, 210), {kLong}, "Long touch. Enter calibration function."},
        {"hold 11 s", 0, false, Sample(100, 200, 255, 211), {}, nullptr},
        {"its release", 0, false, Sample(100, 200, 0, 212), {Up(200, 220, 12000)}, "Touch Up(Wait Clear) x:200"},
        // No wait after a long touch; a long press seen only at its release.
        {"press again", 0, false, Sample(100, 200, 255, 300), {Down(200, 220)}, nullptr},
        {"released 11 s on", 0, false, Sample(100, 200, 0, 311), {Up(200, 220, 11000), kLong}, "Touch up - Long touch"},
        // Outside the zone the down time restarts.
        {"outside the zone", 0, true, Sample(220, 30, 255, 400), {Down(30, 100)}, nullptr},
        {"held 11 s", 0, false, Sample(220, 30, 255, 411), {}, "touch out ==> samp x:30"},
        {"released", 0, false, Sample(220, 30, 0, 412, 500000), {Up(30, 100, 1500)}, nullptr},
        // A sample time of 0 is reported.
        {"press at time 0", 0, true, Sample(100, 200, 255, 0), {Down(200, 220)}, nullptr},
        {"released",
         0,
         false,
         Sample(100, 200, 0, 0, 300000),
         {Up(200, 220, 300)},
         "Touch Down/Up time is reversed.(Down:0, Up:0)"},
    };
    for (const Row& r : rows) {
        // Clock and enabling must be in place before the sample is handed over, because the reader
        // acts on it at once. The log is emptied in between, so the text searched below belongs to
        // this row alone.
        if (r.clockMs) script.now = r.clockMs;
        if (r.enableBefore) touch.Enable();
        log.Take();
        // Stops the test on a timeout, since the later rows build on the state this sample should
        // have left.
        ASSERT_TRUE(script.Feed(r.sample)) << r.name;
        EXPECT_EQ(Posted(), r.posted) << r.name;
        const std::string text = log.Take();
        if (r.line) {
            EXPECT_NE(text.find(r.line), std::string::npos) << r.name << ": " << text;
        }
    }
    touch.Destroy();
    // A destroyed reader cannot be started again: Enable() answers 0 and logs the reason.
    EXPECT_EQ(touch.Enable(), 0);
    EXPECT_NE(log.Text().find("(Touch) thread enable error - already destroy\n"), std::string::npos);
}

// A source that always has a sample: presses and releases, with the clock
// jumping past every wait, so the reader posts without a pause.
class Busy : public CTouch::Source {
public:
    int Read(ts_sample* s, int) override
    {
        // Odd calls press and even calls release, each one second after the last in sample time,
        // so every press lasts 1000 ms and stays far from a long touch.
        const long n = ++reads;
        *s = Sample(100, 200, n % 2 ? 255 : 0, n, 0);
        return 1;
    }
    // Each look at the clock is 6 s after the previous one, more than the 5 s wait after a
    // touch-up, so no press is dropped for coming too soon.
    uint64_t NowMs() override { return now += 6000; }
    std::atomic<long> reads{0};
    std::atomic<uint64_t> now{0};
};

// The reader stops by its flag, never cancelled inside a send: after many
// stops in the middle of posting, this process still sends.
TEST_F(GuiTouch, DestroyWhileSendingLeavesTheServiceUsable)
{
    bbtest::LogCapture log;
    // The stop comes after at least 3 to 7 reads, depending on the run, and the threads' timing
    // varies it further, so over 100 runs Destroy() meets the reader at different points of its
    // work.
    for (int run = 0; run < 100; ++run) {
        Busy busy;
        CTouch touch(30, "Touch", 320, 480, 480, 320, &busy);
        touch.Enable();
        ASSERT_TRUE(bbtest::WaitFor([&] { return busy.reads.load() >= 3 + run % 5; }, 30s)) << run;
        touch.Destroy();
        EXPECT_FALSE(touch.IsRunning()) << run;
        // Takes what this run posted, so that messages do not pile up over the runs and the count
        // at the end starts from an empty queue.
        Posted();
        log.Take();
    }
    IPC_MSG m;
    IPCMessageFill(&m, IPC_MSG_TYPE_VELMO, IPC_MSG_ID_VELMO_MOUSE_DOWN, nullptr, 0);
    EXPECT_EQ(IPCMessageSend(&m), 1);
    // Exactly one: the message just sent arrives, and nothing is left over from the stopped
    // readers.
    EXPECT_EQ(Posted().size(), 1u);
}

TEST_F(GuiTouch, WithoutADeviceThereIsNoThread)
{
    struct Case {
        const char* device;  // nullptr: unset
        const char* line;
    };
    // Without a source of its own the reader opens the device named by TSLIB_TSDEVICE. An unset
    // name and a name that cannot be opened fail at different steps, hence the two log lines.
    for (const Case& c :
         {Case{nullptr, "(Touch) device error.\n"}, Case{"/dev/input/event9", "(Touch) ts_open error"}}) {
        if (c.device)
            setenv("TSLIB_TSDEVICE", c.device, 1);
        else
            unsetenv("TSLIB_TSDEVICE");
        bbtest::LogCapture log;
        CTouch touch(30, "Touch", 320, 480, 480, 320);
        // A reader that never got a thread answers as a destroyed one does: 0, with the same error
        // line.
        EXPECT_EQ(touch.Disable(), 0);
        const std::string text = log.Text();
        EXPECT_NE(text.find("(Touch) Touch, ID:30, Dbg:0\n"), std::string::npos) << text;
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        EXPECT_NE(text.find("(Touch) thread disable error - already destroy\n"), std::string::npos) << text;
    }
    unsetenv("TSLIB_TSDEVICE");
}

}  // namespace

namespace {

// Every sample waiting on a non-blocking device.
std::vector<ts_sample> Drain(tsdev* ts, bool raw)
{
    std::vector<ts_sample> out;
    ts_sample s[64];
    // Reads up to 64 samples at a time until a read returns 0 or an error. The handle must be
    // opened non-blocking, otherwise the last read would wait for a touch instead of ending the
    // loop.
    for (int n; (n = raw ? ts_read_raw(ts, s, 64) : ts_read(ts, s, 64)) > 0;) out.insert(out.end(), s, s + n);
    return out;
}

// All but the last sample pressed at (x, y), the last one released at
// (rx, ry).
void ExpectStroke(const std::vector<ts_sample>& samples, int x, int y, int rx, int ry, const char* what)
{
    // A stroke needs at least one press and its release. The assertion leaves only this helper,
    // but it does so before samples.back() would be used on an empty vector.
    ASSERT_GE(samples.size(), 2u) << what;
    for (size_t i = 0; i + 1 < samples.size(); ++i) {
        EXPECT_EQ(samples[i].x, x) << what << " " << i;
        EXPECT_EQ(samples[i].y, y) << what << " " << i;
        EXPECT_EQ(samples[i].pressure, 255u) << what << " " << i;
    }
    EXPECT_EQ(samples.back().x, rx) << what;
    EXPECT_EQ(samples.back().y, ry) << what;
    EXPECT_EQ(samples.back().pressure, 0u) << what;
}

TEST(GuiTouchPanel, ReadersGetRawAndCalibratedSamplesOfBbsimTouch)
{
    bbtest::Sandbox box(std::vector<std::string>{"--lcd"});
    // In tslib's linear calibration the first three numbers give x, the next three y, and the
    // seventh divides both. Raw (2660, 1820) becomes x = (7 * 2660 - 1680) / 77 = 220 and y = (11
    // * 1820 - 4620) / 77 = 200.
    EXPECT_EQ(box.read("/mnt/userdata/pointercal"), "7 0 -1680 0 11 -4620 77 320 480");
    EXPECT_EQ(box.read("/mnt/blackbox/bin/default_pointercal"), "7 0 -1680 0 11 -4620 77 320 480");
    errno = 0;
    EXPECT_EQ(ts_open("/dev/input/event1", 1), nullptr);
    EXPECT_EQ(errno, ENOENT);

    tsdev* raw = ts_open("/dev/input/event0", 1);
    tsdev* cal = ts_open("/dev/input/event0", 1);
    ASSERT_TRUE(raw && cal);
    // Only this handle loads the calibration; the other one is read with ts_read_raw, which
    // bypasses it.
    ASSERT_EQ(ts_config(cal), 0);
    ts_sample none;
    EXPECT_EQ(ts_read(cal, &none, 1), 0);
    std::string out;
    box.run("bbsim", {"state"}, &out);
    EXPECT_NE(out.find("lcd: 480x320x32, touch readers: 2"), std::string::npos) << out;

    // Screen (200, 100) is panel (220, 200): raw (2660, 1820).
    ASSERT_EQ(box.run("bbsim", {"touch", "200", "100"}, &out), 0) << out;
    ExpectStroke(Drain(raw, true), 2660, 1820, 2660, 1820, "raw");
    ExpectStroke(Drain(cal, false), 220, 200, 220, 200, "default calibration");

    ASSERT_EQ(box.run("bbsim", {"touch", "--raw", "100", "4000", "--hold", "0.05", "--release-zero"}, &out), 0);
    ExpectStroke(Drain(raw, true), 100, 4000, 0, 0, "raw values");
    // Each open handle receives every touch, so this one's copy is thrown away; otherwise the next
    // stroke read from it would begin with these samples.
    Drain(cal, false);

    struct File {
        const char* text;  // nullptr: no file
        int x, y;
    };
    // Doubling the x factor and offset gives (14 * 2660 - 3360) / 77 = 440 and leaves y at 200.
    // Without a file the raw values come through unchanged.
    for (const File& f : {File{"14 0 -3360 0 11 -4620 77", 440, 200}, File{nullptr, 2660, 1820}}) {
        if (f.text) box.write("/mnt/userdata/cal2", f.text);
        setenv("TSLIB_CALIBFILE", f.text ? "/mnt/userdata/cal2" : "/mnt/userdata/none", 1);
        // Configuring the open handle again is what makes it take up the file named just above.
        ASSERT_EQ(ts_config(cal), 0);
        ASSERT_EQ(box.run("bbsim", {"touch", "200", "100"}, &out), 0) << out;
        ExpectStroke(Drain(cal, false), f.x, f.y, f.x, f.y, f.text ? f.text : "no file");
        Drain(raw, true);
    }
    unsetenv("TSLIB_CALIBFILE");

    // Both values are one past the end: screen x runs from 0 to 479 and raw values from 0 to 4095.
    // Bad arguments exit with 2, a missing reader further down with 1.
    EXPECT_EQ(box.run("bbsim", {"touch", "480", "100"}, &out), 2) << out;
    EXPECT_EQ(box.run("bbsim", {"touch", "--raw", "4096", "0"}, &out), 2) << out;
    {
        const char* display = std::getenv("DISPLAY");
        // Copied before the variable is removed, since the pointer from getenv need not stay valid
        // after that.
        const std::string kept = display ? display : "";
        unsetenv("DISPLAY");
        EXPECT_EQ(box.run("bbsim", {"lcd", "window"}, &out), 2) << out;
        if (display) setenv("DISPLAY", kept.c_str(), 1);
    }
    ts_close(raw);
    ts_close(cal);
    box.run("bbsim", {"state"}, &out);
    EXPECT_NE(out.find("touch readers: 0"), std::string::npos) << out;
    // With --panel or --raw there is no falling back to telling the GUI directly, so a panel
    // without readers is an error.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"touch", "200", "100", "--panel"}, {"touch", "--raw", "10", "10"}}) {
        EXPECT_EQ(box.run("bbsim", args, &out), 1) << args[1];
        EXPECT_NE(out.find("bbsim touch: no reader"), std::string::npos) << out;
    }
}

// The real GUI takes the reader's messages as it takes the host's when no
// reader is there.
TEST(GuiTouchPanel, VelmoTakesTheTouchesOfTheReaderAndOfTheHost)
{
    bbtest::VelmoUnit unit;
    unit.Start("SETTING");
    ASSERT_TRUE(unit.WaitReady());
    IPCMessageInit(0, "gui_touch_test");
    // The same log texts are awaited for both touches, so round says how many touches have been
    // made by then. The release's interval is left open because it depends on real time.
    auto touchOnce = [&](const char* how, int round) {
        std::string out;
        ASSERT_EQ(unit.box().run("bbsim", {"touch", "200", "100"}, &out), 0) << how << out;
        EXPECT_TRUE(unit.WaitLog("gui ipc msg : IPC_MSG_ID_VELMO_MOUSE_DOWN x:200, y:100, interval:0\n", 30s, round))
            << how;
        EXPECT_TRUE(unit.WaitLog("gui ipc msg : IPC_MSG_ID_VELMO_MOUSE_UP x:200, y:100, interval:", 30s, round)) << how;
        IPC_MSG m;
        // Counts until no message has come for 2 s. This shows that one touch causes one menu
        // update, not two, and it empties the queue for the next round.
        int updates = 0;
        while (unit.Receive(IPC_MSG_TYPE_TARSK, &m, 2s)) updates += m.id == IPC_MSG_ID_TARSK_ENTER_MENU_UPDATE;
        EXPECT_EQ(updates, 1) << how;
    };
    {
        // The inner block ends the reader's life, and with it the panel has no reader when the
        // second touch is made.
        setenv("TSLIB_TSDEVICE", "/dev/input/event0", 1);
        CTouch touch(30, "Touch", 320, 480, 480, 320);
        unsetenv("TSLIB_TSDEVICE");
        touch.Enable();
        touchOnce("through the reader", 1);
    }
    touchOnce("without a reader", 2);
    std::string out;
    EXPECT_EQ(unit.box().run("bbsim", {"touch", "200", "100", "--panel"}, &out), 1);
    EXPECT_NE(out.find("bbsim touch: no reader"), std::string::npos) << out;
}

void PushButton(Uint8 type, int x, int y)
{
    // Only queues the event; the window acts on it when Step() next runs. The zeroed event leaves
    // the fields not set here at 0.
    SDL_Event e{};
    e.type = type;
    e.button.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = Uint16(x);
    e.button.y = Uint16(y);
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

void PushMotion(int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.type = SDL_MOUSEMOTION;
    // The left button is marked as held, which makes this motion a drag.
    e.motion.state = SDL_BUTTON(1);
    e.motion.x = Uint16(x);
    e.motion.y = Uint16(y);
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

// The window at twice the panel's size on SDL's dummy driver: a click at
// window (400, 200) is screen (200, 100), as bbsim touch 200 100.
TEST(GuiTouchPanel, TheWindowTouchesAsBbsimTouchDoes)
{
    bbtest::Sandbox box(std::vector<std::string>{"--lcd"});
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    BBLcdWindow window;
    ASSERT_TRUE(window.Open(2)) << SDL_GetError();
    tsdev* reader = ts_open("/dev/input/event0", 1);
    ASSERT_TRUE(reader);

    std::vector<ts_sample> samples;
    // Steps the window and gathers the reader's samples until there are enough in total. With 0
    // the condition holds at once, so the call does exactly one step and one read, as the polling
    // loops below need.
    auto collect = [&](size_t atLeast) {
        return bbtest::WaitFor(
            [&] {
                window.Step();
                const std::vector<ts_sample> more = Drain(reader, true);
                samples.insert(samples.end(), more.begin(), more.end());
                return samples.size() >= atLeast;
            },
            30s);
    };
    PushButton(SDL_MOUSEBUTTONDOWN, 400, 200);
    // One press event must yield three samples: the window goes on sending while the button is
    // held.
    ASSERT_TRUE(collect(3));
    PushButton(SDL_MOUSEBUTTONUP, 400, 200);
    ASSERT_TRUE(bbtest::WaitFor([&] {
        collect(0);
        return !samples.empty() && samples.back().pressure == 0;
    }));
    ExpectStroke(samples, 2660, 1820, 2660, 1820, "click");

    // Dragged to window (420, 220): screen (210, 110), raw (2550, 1890).
    samples.clear();
    PushButton(SDL_MOUSEBUTTONDOWN, 400, 200);
    // Makes sure that a sample exists before the next loop looks at samples.back().
    ASSERT_TRUE(collect(1));
    PushMotion(420, 220);
    ASSERT_TRUE(bbtest::WaitFor([&] {
        collect(0);
        return samples.back().x == 2550;
    }));
    PushButton(SDL_MOUSEBUTTONUP, 420, 220);
    ASSERT_TRUE(bbtest::WaitFor([&] {
        collect(0);
        return samples.back().pressure == 0;
    }));
    EXPECT_EQ(samples.front().x, 2660);
    EXPECT_EQ(samples.back().x, 2550);
    EXPECT_EQ(samples.back().y, 1890);
    ts_close(reader);

    // No reader: the host tells the GUI.
    IPCMessageInit(0, "gui_touch_test");
    // Discards whatever is already waiting, so the two messages counted below are those of this
    // click.
    Posted();
    PushButton(SDL_MOUSEBUTTONDOWN, 400, 200);
    PushButton(SDL_MOUSEBUTTONUP, 400, 200);
    std::vector<Msg> posted;
    ASSERT_TRUE(bbtest::WaitFor([&] {
        window.Step();
        for (const Msg& m : Posted()) posted.push_back(m);
        return posted.size() >= 2;
    }));
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0], Down(200, 100));
    // The release is compared field by field without its interval, which is the real time between
    // the two events.
    EXPECT_EQ(posted[1].id, IPC_MSG_ID_VELMO_MOUSE_UP);
    EXPECT_EQ(posted[1].x, 200);
    EXPECT_EQ(posted[1].y, 100);
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
