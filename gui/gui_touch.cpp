/*
 * Turns touch panel samples into IPC messages for touch down, touch up and recalibration. A reader
 * thread loops through a short wait, one read from the source and Process, which drops samples
 * while input is disabled or waiting, rotates the coordinates and steps an idle/down/long state. A
 * normal release starts a wait that discards further samples until TouchSetWait(0), a successful
 * Enable or Disable, or the timeout clears it. Other threads steer the reader through the running,
 * enabled and waiting flags, and the thread must be joined before the panel is closed.
 */
#include "gui_touch.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "bbclock.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "trace.h"

namespace {

enum { kIdle = 0, kDown = 1, kLong = 3 };
constexpr int kTickMs = 10;
constexpr uint64_t kWaitTimeoutMs = 5000;
constexpr int kEdgeNear = 15, kEdgeFar = 14;
constexpr long kLongTouchSeconds = 9;  // a touch longer than this is long

// The microsecond part may be negative and still adds up: 10.900 s to 12.100 s gives 2000 - 800 =
// 1200 ms.
long IntervalMs(const timeval& from, const timeval& to)
{
    return (long(to.tv_sec) - long(from.tv_sec)) * 1000 + (long(to.tv_usec) - long(from.tv_usec)) / 1000;
}

}  // namespace

// The panel named by TSLIB_TSDEVICE and the platform's monotonic clock.
class CTouch::PanelSource : public CTouch::Source {
public:
    // Borrows the handle; CTouch closes it.
    explicit PanelSource(tsdev* ts) : ts_(ts) {}
    int Read(ts_sample* sample, int timeoutMs) override { return BBTouchReadWait(ts_, sample, timeoutMs); }
    uint64_t NowMs() override { return Clock_GetSystemElapseMSEC(); }

private:
    tsdev* ts_;
};

CTouch::CTouch(int id, const char* name, int xExtent, int yExtent, int zoneWidth, int zoneHeight, Source* source)
    : xExtent_(xExtent), yExtent_(yExtent), zoneWidth_(zoneWidth), zoneHeight_(zoneHeight), source_(source)
{
    InitDriver(id, name, "BB_DEBUG_TOUCH");
    // Set before Create, because Create starts the thread that reads it.
    waitStart_ = TouchClockMs();
    Create();
}

CTouch::~CTouch()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
    // Joining the reader first keeps it from using the handle or the source after they are
    // released below.
    if (running_.load()) TouchThreadStop();
    if (ts_) ts_close(ts_);
    ts_ = nullptr;
    // Only a source made by Create is deleted; one passed to the constructor stays with the
    // caller.
    delete ownSource_;
}

void CTouch::DrvDebug(int level, const char* fmt, ...)
{
    if (level > debugLevel_) return;
    // The reader's thread and the GUI's threads share the buffer.
    std::lock_guard<std::mutex> lock(logLock_);
    std::memset(log_, 0, sizeof log_);
    int used = name_ ? std::snprintf(log_, sizeof log_, "(%s) ", name_) : 0;
    // snprintf returns the length it wanted, so a long name could exceed the buffer and make the
    // size below wrap; the prefix is dropped instead.
    if (used < 0 || used >= kLogSize) used = 0;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(log_ + used, sizeof log_ - size_t(used), fmt, ap);
    va_end(ap);
    BBLog(0, 0, nullptr, "%s", log_);
}

uint64_t CTouch::TouchClockMs()
{
    return source_ ? source_->NowMs() : Clock_GetSystemElapseMSEC();
}

int CTouch::Create()
{
    // A source given to the constructor skips the panel setup, so neither the environment variable
    // nor tslib is needed.
    if (!source_) {
        const char* device = std::getenv("TSLIB_TSDEVICE");
        if (!device) {
            DrvDebug(-1, "device error.\n");
            return -1;
        }
        ts_ = ts_open(device, 0);
        DrvDebug(0, "%s device open.\n", device);
        if (!ts_) {
            DrvDebug(-1, "ts_open error");
            return -1;
        }
        if (ts_config(ts_)) {
            DrvDebug(-1, "ts_config error ");
            return -1;
        }
        ownSource_ = new PanelSource(ts_);
        source_ = ownSource_;
    }
    // The thread uses this for both its sleep and its read timeout, so it is set before the start.
    tick_ = kTickMs;
    return StartRunning(TouchThreadEntry, true) != 0 ? -1 : 0;
}

int CTouch::Destroy()
{
    if (running_.load()) TouchThreadStop();
    return 0;
}

// Both clear the wait of the last touch-up.
int CTouch::Enable()
{
    const int done = ThreadEnable();
    if (done) waiting_ = 0;
    return done;
}

int CTouch::Disable()
{
    const int done = ThreadDisable();
    if (done) waiting_ = 0;
    return done;
}

void CTouch::TouchThreadStop()
{
    {
        // Changing the flag under the mutex keeps the reader from missing the notify between
        // testing its predicate and going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = 0;
        enabled_ = 0;
        cond_.notify_all();
    }
    if (threadCreate_ == 0) {
        pthread_join(thread_, nullptr);
        // Marks the thread as joined, so a second stop does not join it again.
        threadCreate_ = -1;
    }
    DrvDebug(2, "thread - destroy\n");
}

void CTouch::TouchSetWait(int flag)
{
    const uint64_t now = TouchClockMs();
    waiting_ = uint8_t(flag != 0);
    waitStart_ = now;
    DrvDebug(0, "touch wait:%d,timeout:%d.%03dsec\n", flag, int(now / 1000), int(now % 1000));
}

int CTouch::TouchIsWait()
{
    return waiting_.load();
}

int CTouch::TouchWaitStopped(int count)
{
    return WaitStopped(count);
}

void* CTouch::TouchThreadEntry(void* self)
{
    static_cast<CTouch*>(self)->TouchThread();
    return nullptr;
}

void CTouch::TouchThread()
{
    DrvDebug(0, "start Thread\n");
    int state = kIdle;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Sleeps a full tick between reads unless a stop wakes it early.
            cond_.wait_for(lock, std::chrono::milliseconds(tick_), [this] { return !running_.load(); });
        }
        if (!running_.load()) break;
        // The read waits a tick at most, so a stop is seen within one.
        ts_sample sample{};
        // A timeout or a failed read counts as no sample and is tried again on the next pass.
        if (source_->Read(&sample, tick_) != 1) continue;
        Process(sample, &state);
    }
    DrvDebug(1, "end Thread!\n");
}

void CTouch::Post(int msgId, int x, int y, int interval, bool payload)
{
    const int32_t data[3] = {x, y, interval};
    IPC_MSG msg;
    IPCMessageFill(&msg, IPC_MSG_TYPE_VELMO, msgId, payload ? data : nullptr, payload ? int(sizeof data) : 0);
    IPCMessageSend(&msg);
}

// Runs on the reader thread. The early returns leave the state as it was, and an idle sample
// without pressure changes nothing.
void CTouch::Process(const ts_sample& s, int* state)
{
    const long sec = long(s.tv.tv_sec), usec = long(s.tv.tv_usec);
    if (!enabled_.load()) {
        DrvDebug(3, "Touch Disable!!! : %ld.%06ld: %6d %6d %6d\n", sec, usec, s.x, s.y, int(s.pressure));
        return;
    }
    if (waiting_.load()) {
        const uint64_t now = TouchClockMs();
        const uint64_t start = waitStart_.load();
        // The unsigned difference would wrap if the clock were behind the start, so without a
        // later time the wait is simply ended.
        if (now > start) {
            const uint64_t waited = now - start;
            DrvDebug(3, "Touch Wait!!! : %ld.%06ld: %6d %6d %6d (waitTimeout:%d.%03dsec)\n", sec, usec, s.x, s.y,
                     int(s.pressure), int(waited / 1000), int(waited % 1000));
            // With a start of 1000, a sample at 6000 is still dropped; one at 6001 ends the wait
            // and is itself processed below.
            if (waited <= kWaitTimeoutMs) return;
            DrvDebug(-1, "\033[1m\033[31m+++++++++++++++++++++++++++++++++\n\033[0m");
            DrvDebug(-1, "\033[1m\033[31m Touch Wait Timeout. wait clear. \n\033[0m");
            DrvDebug(-1, "\033[1m\033[31m+++++++++++++++++++++++++++++++++\n\033[0m");
            TouchSetWait(0);
        } else {
            DrvDebug(-1, "Touch Wait!!! : timeout error.\n");
            TouchSetWait(0);
        }
    }
    // Swaps the axes and flips one: with xExtent_ 800, raw (100, 50) becomes (50, 700). From here
    // x is bounded by yExtent_ and y by xExtent_.
    const int x = s.y;
    const int y = xExtent_ - s.x;
    // With yExtent_ 480, x from 15 to 465 is accepted. Only a new touch is tested, so one that
    // began inside can still move to the edge and be released there.
    if (*state == kIdle && (x < kEdgeNear || y < kEdgeNear || x >= yExtent_ - kEdgeFar || y >= xExtent_ - kEdgeFar)) {
        DrvDebug(-1, "Touched LCD Edge. Skip(%d x %d) \n", x, y);
        return;
    }
    DrvDebug(4, "origianl x:%d, original y:%d. change x:%d, change y:%d\n", s.x, s.y, x, y);
    DrvDebug(3, "CTouch tslib(status:%d) : %ld.%06ld: %6d %6d %6d(Down:%ld)\n", *state, sec, usec, x, y,
             int(s.pressure), long(down_.tv_sec));

    if (*state == kIdle && s.pressure != 0) {
        down_ = s.tv;
        DrvDebug(1, "\033[1m\033[31mTouch Down x:%d, y:%d\n\033[0m", x, y);
        Post(IPC_MSG_ID_VELMO_MOUSE_DOWN, x, y, 0, true);
        *state = kDown;
    } else if (*state == kDown && s.pressure != 0) {
        // Compares whole seconds, so nothing is checked until the second changes after the touch
        // down.
        if (down_.tv_sec == 0 || sec <= long(down_.tv_sec)) return;
        // The zone leaves out a tenth at each side: a width of 800 accepts x from 80 to 720.
        const bool inZone = x >= zoneWidth_ / 10 && x <= zoneWidth_ - zoneWidth_ / 10 && y >= zoneHeight_ / 10 &&
                            y <= zoneHeight_ - zoneHeight_ / 10;
        if (!inZone) {
            // Restarts the long-touch count outside the zone. The interval sent at touch up is
            // then measured from here too.
            down_ = s.tv;
            // Whole seconds must differ by at least 10: down at 100.9 becomes long at 110.0, after
            // 9.1 s. The long state keeps the request from repeating while the finger stays down.
            DrvDebug(3, "touch out ==> samp x:%d, samp y:%d. samp pressure:%d\n", x, y, int(s.pressure));
        } else if (sec - long(down_.tv_sec) > kLongTouchSeconds) {
            *state = kLong;
            DrvDebug(1, "\033[1m\033[31mTouch down - Long touch. Enter calibration function.\n\033[0m");
            Post(IPC_MSG_ID_VELMO_RE_CALIBRATION, 0, 0, 0, false);
        }
    } else if (*state == kDown) {
        up_ = s.tv;
        // Set before the touch-up message goes out, so a receiver that clears the wait in response
        // is not overruled afterwards.
        TouchSetWait(1);
        const long interval = IntervalMs(down_, up_);
        DrvDebug(1, "\033[1m\033[31mTouch Up x:%d, y:%d, interval:%d\n\033[0m", x, y, int(interval));
        Post(IPC_MSG_ID_VELMO_MOUSE_UP, x, y, int(interval), true);
        // Checks the duration again at release, since no held sample may have arrived to trigger
        // it earlier. The zone is not considered here.
        if (down_.tv_sec < 1 || up_.tv_sec < 1 || up_.tv_sec < down_.tv_sec) {
            DrvDebug(-1, "Touch Down/Up time is reversed.(Down:%ld, Up:%ld)\n", long(down_.tv_sec), long(up_.tv_sec));
        } else if (long(up_.tv_sec) - long(down_.tv_sec) > kLongTouchSeconds) {
            DrvDebug(1, "\033[1m\033[31mTouch up - Long touch. Enter calibration function.\n\033[0m");
            Post(IPC_MSG_ID_VELMO_RE_CALIBRATION, 0, 0, 0, false);
        }
        *state = kIdle;
        up_.tv_sec = down_.tv_sec = 0;
    } else if (*state == kLong && s.pressure == 0) {
        // Release after a long touch sends only the touch up: recalibration was already requested,
        // and no wait is started, so the next touch is taken at once.
        const long interval = IntervalMs(down_, s.tv);
        DrvDebug(1, "\033[1m\033[31mTouch Up(Wait Clear) x:%d, y:%d, interval:%d\n\033[0m", x, y, int(interval));
        Post(IPC_MSG_ID_VELMO_MOUSE_UP, x, y, int(interval), true);
        *state = kIdle;
        up_.tv_sec = down_.tv_sec = 0;
    }
}
