/*
 * Turns five touches into the numbers of tslib's calibration file, on a thread that Reload starts
 * and that Exit or JoinEnded joins. The thread takes one CalibrationData record through
 * SampleTarget, ts_calibrate and SaveCalibration, and starts again with a zeroed record when the
 * points fail the checks. Exit and the thread both swap m_running to 0, and the one that finds 1
 * there decides the ending: Exit joins, or the thread goes on to Finish. m_threadResult is 0 while
 * a started thread still has to be joined. The thread tries for the GUI lock instead of blocking
 * on it, so a caller may hold the lock while joining.
 */
#include "calibration.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/select.h>
#include <unistd.h>

#include "bbroot.h"
#include "file_write.h"
#include "gui_api.h"
#include "gui_context.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_window.h"
#include "popup_builders.h"
#include "screen_events.h"
#include "screen_stubs.h"
#include "timer_service.h"
#include "touch_panel.h"
#include "window_draw.h"

// Visits go clockwise round the screen from its top left, while slots follow the corners of the
// turned panel. On a 480 x 320 screen visit 0 at (50, 50) is panel point (270, 50), the panel's
// top right, hence slot 1; visit 3 at (50, 270) is panel point (50, 50), hence slot 0.
// ts_calibrate compares slots by corner, so this order and TargetOf must change together.
const int CalibrationVisitOrder[5] = {1, 2, 3, 0, 4};

namespace {

const char kUserCalibration[] = "/mnt/userdata/pointercal";
constexpr int kSampleBuffer = 128;
constexpr int kResolution = 4095;
constexpr int kFivePercent = kResolution * 5 / 100;     // 204
constexpr int kTwentyPercent = kResolution * 20 / 100;  // 819
constexpr int kTargetSize = 40;

enum Step { kShow = 0, kWaitTouch = 1, kTouched = 2, kCollect = 3 };

// Image table ids: background, then the target's three looks.
constexpr int kBackgroundImage = 0;
constexpr int kTargetImage[3] = {1, 2, 3};

// Only the corner of the area reaches the drawing call; its width and height just bound the region
// passed on for the update, so they have to cover the whole image.
void DrawImageFile(SDL_Surface* surface, int image, SDL_Rect area)
{
    gui_draw::DrawImageAt(surface, image, area.x, area.y);
    GuiUpdateRect(surface, area);
}

int Abs(int v)
{
    return v < 0 ? -v : v;
}

// One axis of the fit: the three coefficients, times 65536, truncated.
void Fit(CApplicationBase& screen, const CalibrationData& d, const int32_t* target, float a, float b, float c, float e,
         float f, float i, int32_t* out)
{
    // The sums stay in integers until the end. With raw values up to 4095 and targets up to 480 a
    // sum of products is below 10 million, well inside 32 bits.
    int32_t zi = 0, zxi = 0, zyi = 0;
    for (int s = 0; s < 5; ++s) {
        zi += target[s];
        zxi += target[s] * d.x[s];
        zyi += target[s] * d.y[s];
    }
    const float z = float(zi), zx = float(zxi), zy = float(zyi);
    // Multiplies the symmetric inverse matrix (a b c / b e f / c f i) by the right-hand side (z,
    // zx, zy). The results are the constant, the factor of raw x and the factor of raw y.
    const float k0 = a * z + b * zx + c * zy;
    const float k1 = b * z + e * zx + f * zy;
    const float k2 = c * z + f * zx + i * zy;
    // Fixed point keeps the fraction in an integer: a factor of 0.08 becomes 5242, and a raw x of
    // 2000 then adds 2000 * 5242 / 65536, about 160 pixels.
    out[0] = int32_t(k0 * 65536.0f);
    out[1] = int32_t(k1 * 65536.0f);
    out[2] = int32_t(k2 * 65536.0f);
    screen.Log(0, "%f %f %f\n", double(k0), double(k1), double(k2));
}

}  // namespace

int ts_calibrate(CApplicationBase& screen, CalibrationData* data)
{
    CalibrationData& d = *data;
    const int32_t* x = d.x;
    const int32_t* y = d.y;
    screen.Log(0, "touch resolution:%d, 5%%:%d\n", kResolution, kFivePercent);
    for (const char* which : {"old", "new"})
        screen.Log(0, "%s:(%d,%d),(%d,%d),(%d,%d),(%d,%d),(%d,%d)\n", which, x[0], y[0], x[1], y[1], x[2], y[2], x[3],
                   y[3], x[4], y[4]);
    // Slots 0 and 3 are the left corners, 1 and 2 the right, 0 and 1 the top, 2 and 3 the bottom.
    // Two corners of one edge should share a coordinate, so these four gaps measure how far each
    // edge leans.
    const int L = Abs(x[0] - x[3]), R = Abs(x[1] - x[2]);
    const int T = Abs(y[0] - y[1]), B = Abs(y[2] - y[3]);
    // The mean of the four corners alone; the centre touch is compared with it further down.
    const int cx = (x[0] + x[1] + x[2] + x[3]) / 4;
    const int cy = (y[0] + y[1] + y[2] + y[3]) / 4;
    screen.Log(0, "left gap:%d, right gap:%d, x diff:%d, x avr:%d(%d)\n", L, R, Abs(L - R), (L + R) / 2, (L + R) / 40);
    screen.Log(0, "top gap:%d, bottom gap:%d, y diff:%d, y avr:%d(%d)\n", T, B, Abs(T - B), (T + B) / 2, (T + B) / 40);
    screen.Log(0, "c x avr:%d, c y avr:%d\n", cx, cy);

    // 2047 is the middle of the raw range, so the centre touch has to lie within 1843 to 2251 on
    // both axes.
    const int low = 2047 - kFivePercent, high = 2047 + kFivePercent;
    // The mean and the difference catch different errors. Gaps of 0 and 300 have a mean of 150,
    // which passes, but their difference of 300 is over 204 and fails.
    if ((L + R) / 2 > kFivePercent || Abs(L - R) > kFivePercent) {
        screen.Log(-1, "ts_calibrate: x diff error. %d, %d > %d\n", Abs(L - R), (L + R) / 2, kFivePercent);
        return 0;
    }
    if ((T + B) / 2 > kFivePercent || Abs(T - B) > kFivePercent) {
        screen.Log(-1, "ts_calibrate: y diff error. %d, %d > %d\n", Abs(T - B), (T + B) / 2, kFivePercent);
        return 0;
    }
    // Five touches on one spot have edge gaps of 0 and pass the two checks above. Requiring
    // opposite corners to be at least 819 apart rejects them.
    if (Abs(x[0] - x[1]) < kTwentyPercent || Abs(x[2] - x[3]) < kTwentyPercent) {
        screen.Log(-1, "ts_calibrate: x gap error. %d, %d < %d\n", Abs(x[0] - x[1]), Abs(x[2] - x[3]), kTwentyPercent);
        return 0;
    }
    if (Abs(y[0] - y[3]) < kTwentyPercent || Abs(y[1] - y[2]) < kTwentyPercent) {
        screen.Log(-1, "ts_calibrate: y gap error. %d, %d < %d\n", Abs(y[0] - y[3]), Abs(y[1] - y[2]), kTwentyPercent);
        return 0;
    }
    if (x[4] < low || x[4] > high) {
        screen.Log(-1, "ts_calibrate: center x error. %d > %d\n", x[4], cx);
        return 0;
    }
    if (y[4] < low || y[4] > high) {
        screen.Log(-1, "ts_calibrate: center y error. %d > %d\n", y[4], cy);
        return 0;
    }
    // Ties the centre touch to the corners as well as to the fixed range. With a corner mean of
    // 2100 it must lie within 1896 to 2304, and the range above lowers the upper end to 2251.
    if (x[4] > cx + kFivePercent || x[4] < cx - kFivePercent) {
        screen.Log(-1, "ts_calibrate: center x error. %d > %d\n", x[4], cx);
        return 0;
    }
    if (y[4] > cy + kFivePercent || y[4] < cy - kFivePercent) {
        screen.Log(-1, "ts_calibrate: center y error. %d > %d\n", y[4], cy);
        return 0;
    }
    screen.Log(0, "ts_calibrate: valid check ok.\n");

    // Sums for the normal equations of the least-squares fit. Five squares of 4095 make about 84
    // million, which fits 32 bits.
    int32_t sxi = 0, syi = 0, sxxi = 0, syyi = 0, sxyi = 0;
    for (int s = 0; s < 5; ++s) {
        sxi += x[s];
        syi += y[s];
        sxxi += x[s] * x[s];
        syyi += y[s] * y[s];
        sxyi += x[s] * y[s];
    }
    const float n = 5.0f;
    const float sx = float(sxi), sy = float(syi), sxx = float(sxxi), syy = float(syyi), sxy = float(sxyi);
    // Determinant of the symmetric matrix (n sx sy / sx sxx sxy / sy sxy syy). It is zero when all
    // five points lie on one line, and the divisions below need it clear of zero.
    const float det = n * (sxx * syy - sxy * sxy) + sx * (sxy * sy - sx * syy) + sy * (sx * sxy - sy * sxx);
    screen.Log(0, "ts_calibrate: determinant : %f\n", double(det));
    if (det < 0.1f && det > -0.1f) {
        screen.Log(-1, "ts_calibrate: determinant is too small : %f\n", double(det));
        return 0;
    }
    // Six values are enough for the inverse, because the inverse of a symmetric matrix is
    // symmetric too.
    const float a = (sxx * syy - sxy * sxy) / det;
    const float b = (sxy * sy - sx * syy) / det;
    const float c = (sx * sxy - sy * sxx) / det;
    const float e = (n * syy - sy * sy) / det;
    const float f = (sx * sy - n * sxy) / det;
    const float i = (n * sxx - sx * sx) / det;
    // The matrix depends on the raw points alone, so one inverse serves both axes and only the
    // target values differ.
    Fit(screen, d, d.xfb, a, b, c, e, f, i, &d.a[0]);
    Fit(screen, d, d.yfb, a, b, c, e, f, i, &d.a[3]);
    d.a[6] = 65536;
    return 1;
}

void DrawCalibrationTarget(SDL_Surface* surface, FontTable*, int x, int y, int look)
{
    // Keeps the index inside kTargetImage, which has three entries.
    if (look < 0 || look > 2) return;
    DrawImageFile(surface, kTargetImage[look],
                  GuiMakeRect(x - kTargetSize / 2, y - kTargetSize / 2, kTargetSize, kTargetSize));
}

void DrawCalibrationBackground(SDL_Surface* surface, FontTable*, int x, int y, int w, int h)
{
    DrawImageFile(surface, kBackgroundImage, GuiMakeRect(x, y, w, h));
}

CCalibration::CCalibration(int id, const char* name, SDL_Surface* surface, FontTable* fonts, int panelWidth,
                           int panelHeight, int screenWidth, int screenHeight)
{
    m_rect = GuiRect{panelWidth, panelHeight, screenWidth, screenHeight};
    m_id = id;
    m_surface = surface;
    m_fonts = fonts;
    SetName(name);
    SetDebugLevel("BB_DEBUG_CALIBRATION");
    // The screen counts as left until the first Reload, so SkipWhenExited can turn early events
    // away.
    m_exited = 1;
    Log(0, "%s, ID:%d, Dbg:%d, width:%d, height:%d\n", name, id, m_debugLevel, panelWidth, panelHeight);
    Log(0, "Init\n");
}

CCalibration::~CCalibration()
{
    Close();
    JoinEnded();
}

void CCalibration::SetReturnApp(int id)
{
    Log(0, "SetReturnApp(%d)\n", id);
    m_returnApp = id;
}

void CCalibration::JoinEnded()
{
    // Returns when no thread is waiting to be joined, and also when the caller is the calibration
    // thread itself. Finish runs the return functions on that thread, and a thread that joined
    // itself would never get on.
    if (m_threadResult != 0 || pthread_equal(m_thread, pthread_self())) return;
    // A thread in Finish no longer looks at m_running, so this flag is what ends its wait for a
    // lock the caller may hold. It is cleared after the join so that the next thread's Finish can
    // wait normally.
    m_abandon = 1;
    pthread_join(m_thread, nullptr);
    m_abandon = 0;
    m_threadResult = -1;
}

void CCalibration::Exit()
{
    Log(0, "Exit\n");
    m_exited = 1;
    // Finding 0 here means the thread has stopped by itself or is already in Finish, and JoinEnded
    // collects it later. Finding 1 keeps the thread out of Finish, so the join waits only until
    // its next look at the flag or the end of its current work.
    if (m_running.exchange(0)) {
        usleep(1000);
        if (m_threadResult == 0) pthread_join(m_thread, nullptr);
        m_threadResult = -1;
        Log(2, "thread - destroy\n");
    }
}

void CCalibration::Reload()
{
    Log(0, "Reload\n");
    // The thread of an earlier entry goes first: it still reads the members
    // set below. One still sampling (entered again without leaving) stops.
    if (m_threadResult == 0) {
        Log(0, "pthread_join call, because previous calibration thread did not release resources.\n");
        m_running = 0;
        JoinEnded();
    }
    m_noCalibFile = access(BBPath(kUserCalibration).c_str(), F_OK) == 0 ? 0 : 1;
    KillTimer(GUI_TIMER_ID_TOUCH_CALIBRATION_TIMEOUT);
    DrawCalibrationBackground(m_surface, m_fonts, 0, 0, ScreenWidth(), ScreenHeight());
    // Has to be set before the thread exists: its first Pause would otherwise read 0 and end the
    // run at once.
    m_running = 1;
    const int result = pthread_create(&m_thread, nullptr, ThreadEntry, this);
    if (result == 0) {
        m_threadResult = 0;
        Log(0, "thread - create ok : pid - %d, tid - %ld\n", result, long(m_thread));
    } else {
        m_running = 0;
        m_threadResult = -1;
        // pthread_create returns the error number instead of setting errno, so the result itself
        // goes to strerror.
        Log(-1, "thread - create error:%d(%s)\n", result, std::strerror(result));
    }
    m_exited = 0;
}

void CCalibration::onMouseEvent(GuiMouseEvent event)
{
    if (SkipWhenExited("onMouseEvent")) return;
    LogMouseEvent(*this, event);
}

void CCalibration::onTimerEvent(int timerId)
{
    if (SkipWhenExited("onTimerEvent")) return;
    if (timerId == GUI_TIMER_ID_TOUCH_CALIBRATION_ENABLE)
        Log(0, "TIMER event : GUI_TIMER_ID_TOUCH_CALIBRATION_ENABLE\n");
    else if (timerId == GUI_TIMER_ID_TOUCH_CALIBRATION_TIMEOUT)
        Log(0, "TIMER event : GUI_TIMER_ID_TOUCH_CALIBRATION_TIMEOUT\n");
    else
        Log(-1, "TIMER event : Not used TIMER event - %ld\n", long(timerId));
}

void CCalibration::DrawCross(int x, int y, int look)
{
    Log(3, "DrawCross x - %d, y - %d, type - %d\n", x, y, look);
    DrawCalibrationTarget(m_surface, m_fonts, x, y, look);
}

void CCalibration::ClearTouchBuffer(tsdev* device)
{
    // Polls with a zero timeout and reads one sample per pass until select reports nothing ready
    // or an error. The set and the timeout are rebuilt each time because select may overwrite
    // both.
    const int fd = ts_fd(device);
    if (fd < 0) return;
    for (;;) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval none{0, 0};
        if (select(fd + 1, &set, nullptr, nullptr, &none) <= 0) return;
        ts_sample sample{};
        if (ts_read_raw(device, &sample, 1) < 0) {
            Log(-1, "ts_read_raw error\n");
            return;
        }
    }
}

void* CCalibration::ThreadEntry(void* self)
{
    static_cast<CCalibration*>(self)->CalibrationThread();
    return nullptr;
}

bool CCalibration::Pause(int ms)
{
    // The flag is read after every millisecond, so a long wait does not hold up Exit. A wait of 0
    // returns true without reading it.
    for (int i = 0; i < ms; ++i) {
        usleep(1000);
        if (!m_running) return false;
    }
    return true;
}

bool CCalibration::LockWhileRunning()
{
    // A blocking lock could deadlock here: a caller that holds the GUI lock while Exit joins this
    // thread would wait for a thread that waits for the lock.
    while (!GuiTryLock()) {
        if (!m_running) return false;
        usleep(200);
    }
    // The flag may have dropped between the last test and getting the lock, so it is read once
    // more. On true the caller owns the lock and has to release it.
    if (m_running) return true;
    GuiUnlock();
    return false;
}

namespace {

// Screen position of each visit and the panel target of its slot.
struct Target {
    int sx, sy;
    int px, py;
};

Target TargetOf(int visit, int panelWidth, int screenWidth, int screenHeight)
{
    const int W = screenWidth, H = screenHeight;
    const int sx[5] = {50, W - 50, W - 50, 50, W / 2};
    const int sy[5] = {50, 50, H - 50, H - 50, H / 2};
    // The panel is turned: screen (sx, sy) is panel (width - sy, sx).
    return Target{sx[visit], sy[visit], panelWidth - sy[visit], sx[visit]};
}

}  // namespace

// Sorts by x and by y separately and takes a middle value of each, so a few stray readings barely
// move the result and the point need not equal one sample. With four samples both axes average the
// second and third. Needs n of at least 1; a single sample is used as it is, because m - 1 would
// then index before the array.
void CCalibration::FinishTarget(ts_sample* samples, int n, int slot, int visit, CalibrationData* d)
{
    const int m = n / 2;
    std::sort(samples, samples + n, [](const ts_sample& a, const ts_sample& b) { return a.x < b.x; });
    d->x[slot] = n <= 3 ? samples[m].x : (samples[m - 1].x + samples[m].x) / 2;
    std::sort(samples, samples + n, [](const ts_sample& a, const ts_sample& b) { return a.y < b.y; });
    d->y[slot] = n == 1 ? samples[0].y : (samples[m - 1].y + samples[m].y) / 2;
    Log(0, "[%d/%d]Took %d samples. (%d, %d)\n", slot, visit, n, d->x[slot], d->y[slot]);
}

bool CCalibration::SampleTarget(tsdev* device, CalibrationData* d)
{
    ts_sample samples[kSampleBuffer];
    std::memset(samples, 0, sizeof samples);
    const int visit = m_pointIndex;
    const int slot = CalibrationVisitOrder[visit];
    const Target t = TargetOf(visit, PanelWidth(), ScreenWidth(), ScreenHeight());
    int n = 0;
    // Each pass waits, then does one step. A break leaves only the switch, so a step with no
    // usable sample is simply tried again after the next pause.
    for (;;) {
        if (!Pause(m_pollMs)) return false;
        switch (m_step) {
            case kShow:
                // Drops what the previous target left queued, so that an old press is not taken
                // for a touch of this one.
                ClearTouchBuffer(device);
                if (!LockWhileRunning()) return false;
                DrawCross(t.sx, t.sy, 0);
                GuiUnlock();
                d->xfb[slot] = t.px;
                d->yfb[slot] = t.py;
                m_step = kWaitTouch;
                m_pollMs = 1;
                break;
            case kWaitTouch:
                // The first pressed sample stays at index 0 and counts, which is why collecting
                // starts with n at 1.
                if (ts_read_raw(device, &samples[0], 1) == 1 && samples[0].pressure != 0) m_step = kTouched;
                break;
            case kTouched:
                if (!LockWhileRunning()) return false;
                DrawCross(t.sx, t.sy, 1);
                GuiUnlock();
                n = 1;
                m_step = kCollect;
                break;
            case kCollect: {
                // Reads into the next free entry and keeps the sample by advancing n. n stops at
                // 127, so at most 127 samples are kept and the last entry is overwritten during a
                // longer press.
                ts_sample& s = samples[n];
                if (ts_read_raw(device, &s, 1) != 1) break;
                if (s.pressure != 0) {
                    if (n <= kSampleBuffer - 2) ++n;
                    break;
                }
                // The sample that reports the release is kept only if it still carries a position;
                // zeros would pull the middle value down.
                if (s.x > 0 && s.y > 0 && n <= kSampleBuffer - 2) ++n;
                if (!LockWhileRunning()) return false;
                DrawCross(t.sx, t.sy, 2);
                GuiUnlock();
                FinishTarget(samples, n, slot, visit, d);
                // The step and the index outlive this call, so both are set up here for the next
                // target.
                m_step = kShow;
                m_pollMs = 10;
                m_pointIndex = visit + 1;
                return true;
            }
            default:
                break;
        }
    }
}

void CCalibration::SaveCalibration(const CalibrationData& d)
{
    const char* variable = std::getenv("TSLIB_CALIBFILE");
    std::string path = kUserCalibration;
    if (variable) {
        Log(0, "TSLIB_CALIBFILE - %s\n", variable);
        path = variable;
    }
    char line[160];
    // The file wants the constant last, so each axis is written as x factor, y factor, constant,
    // followed by the divisor and the panel size. Nine 32-bit numbers with their spaces need at
    // most 107 characters.
    std::snprintf(line, sizeof line, "%d %d %d %d %d %d %d %d %d", d.a[1], d.a[2], d.a[0], d.a[4], d.a[5], d.a[3],
                  d.a[6], PanelWidth(), PanelHeight());
    // Written beside the old file and renamed over it: a power cut leaves
    // the old calibration or the new one, never a part.
    if (!BBReplaceFile(BBPath(path), line, std::strlen(line))) {
        // Copied before the log call, which could change errno.
        const int error = errno;
        Log(-1, "[Error] Calibration file open error. error:%d(%s)\n", error, std::strerror(error));
        return;
    }
    Log(0, "[Save] Calibration constants: %d %d %d %d %d %d %d\n", d.a[0], d.a[1], d.a[2], d.a[3], d.a[4], d.a[5],
        d.a[6]);
}

void CCalibration::CalibrationThread()
{
    Log(0, "start Thread(%d)\n", 270);
    Log(0, "*****************************************************\n");
    Log(0, "* Enter Touch Calibration Mode(%d)                 *\n", m_noCalibFile);
    Log(0, "*****************************************************\n");
    const char* name = std::getenv("TSLIB_TSDEVICE");
    tsdev* device = nullptr;
    if (!name) Log(-1, "TSLIB_TSDEVICE env error\n");
    // The second argument opens the device non-blocking, so reads return at once when nothing is
    // there and the loop keeps watching m_running.
    if (name) device = ts_open(name, 1);
    if (!device) {
        // Nothing to read from: the screen ends as after a file it could not write.
        Log(-1, "ts device open error\n");
        if (m_running.exchange(0)) Finish();
        return;
    }
    if (ts_config(device) != 0) Log(-1, "ts config open error\n");
    Log(0, "xres = %d, yres = %d\n", PanelWidth(), PanelHeight());

    // One pass is one complete attempt. There is no limit on attempts: the loop ends with a set of
    // points that passes or with m_running dropping.
    for (;;) {
        CalibrationData data;
        std::memset(&data, 0, sizeof data);
        m_pollMs = 10;
        m_pointIndex = 0;
        m_step = kShow;
        bool stopped = false;
        while (m_pointIndex < 5) {
            if (!SampleTarget(device, &data)) {
                stopped = true;
                break;
            }
        }
        if (stopped) break;
        ClearTouchBuffer(device);
        if (!ts_calibrate(*this, &data)) {
            Log(-1, "[Error] Invalid Calibration constants: %d %d %d %d %d %d %d\n", data.a[0], data.a[1], data.a[2],
                data.a[3], data.a[4], data.a[5], data.a[6]);
            Log(-1, "Calibration failed.\n");
            continue;
        }
        SaveCalibration(data);
        // Closed before Finish, so the device is released by the time the next screen is brought
        // up.
        ts_close(device);
        device = nullptr;
        // Left meanwhile: whoever left joins this thread; no screen change.
        if (m_running.exchange(0)) Finish();
        return;
    }
    // A stopped run ends here without Finish, leaving the screen to whoever stopped it.
    if (device) ts_close(device);
}

void CCalibration::Finish()
{
    // m_running is already 0 at this point, so LockWhileRunning would give up at once; m_abandon
    // is the way out instead.
    while (!GuiTryLock()) {
        if (m_abandon) return;
        usleep(200);
    }
    // Tested under the lock, since the screen may have been left while this thread waited. Exit
    // sets m_exited even when it finds m_running already at 0.
    if (m_exited || GuiGetActiveAppId() != m_id) {
        Log(0, "end Thread: screen already left\n");
        GuiUnlock();
        return;
    }
    const SDL_Rect all = GuiMakeRect(0, 0, ScreenWidth(), ScreenHeight());
    GuiDrawFillRect(m_surface, all, GetColor(m_surface, 1));
    GuiUpdateRect(m_surface, all);
    Log(2, "end Thread\n");
    ClearSpareAppSlot();
    OnCalibrationEnd();
    switch (m_returnApp) {
        case GUI_APP_ID_RECORDING:
            ShowStartWindow(BuildRecordingBeginsPopup(m_surface, m_fonts, 0, 0, ScreenWidth(), ScreenHeight()));
            CalibrationReturnLive();
            break;
        case GUI_APP_ID_LIST_SETTING:
            CalibrationReturnSetting();
            break;
        case GUI_APP_ID_SIMPLE_FACTORY:
            CalibrationReturnFactory();
            break;
        case GUI_APP_ID_NONE:
            CalibrationReturnNone();
            break;
        // m_returnApp starts at 0, so a screen that was given no return id through SetReturnApp
        // gets just this log line.
        default:
            Log(-1, "Touch Calibration is finished. but there is no return app. What???\n");
            break;
    }
    GuiUnlock();
}
