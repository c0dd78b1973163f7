/*
 * Shows the simulated LCD in an SDL window and turns the left button into touch samples. Open must
 * succeed before Step or Run, because it sets the size and scale that Move clamps to and Redraw
 * compares with. Each Step drains the events first, then sends a held finger's sample, then
 * repaints. Press decides between panel samples and direct GUI messages, and that choice holds
 * until Release.
 */
#include "lcd_window.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "bbclock.h"
#include "bbroot.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "lcd_view.h"
#include "touch_sim.h"

namespace {

constexpr uint64_t kRedrawMs = 33;  // at most 30 pictures a second

// A file that cannot be read gives the zero time, so its appearing or vanishing also counts as a
// change.
timespec ModTime(const char* unitPath)
{
    struct stat st {};
    if (::stat(BBPath(unitPath).c_str(), &st) != 0) return timespec{};
    return st.st_mtim;
}

bool Same(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void TellGui(int id, int x, int y, int interval)
{
    const int32_t data[3] = {x, y, interval};
    IPC_MSG msg;
    IPCMessageFill(&msg, IPC_MSG_TYPE_VELMO, id, data, int(sizeof data));
    IPCMessageSend(&msg);
}

}  // namespace

BBLcdWindow::~BBLcdWindow()
{
    // Lifts a finger still down, so that no reader is left with a press that never ends.
    if (held_) Release();
    if (sdl_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool BBLcdWindow::Open(int scale)
{
    BBLcdImage lcd;
    if (!BBLcdRead(&lcd) || scale < 1) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) return false;
    // Set before the video mode is tried, so the destructor also shuts SDL's video down when that
    // step fails.
    sdl_ = true;
    scale_ = scale;
    width_ = lcd.width;
    height_ = lcd.height;
    screen_ = SDL_SetVideoMode(width_ * scale_, height_ * scale_, 32, SDL_SWSURFACE);
    if (!screen_) return false;
    SDL_WM_SetCaption("LCD", "LCD");
    IPCMessageInit(0, "bbsim lcd window");
    Redraw();
    return true;
}

void BBLcdWindow::Press(int wx, int wy)
{
    held_ = true;
    // Sets x_ and y_, which the raw values below are computed from.
    Move(wx, wy);
    pressMs_ = Clock_GetSystemElapseMSEC();
    const BBTouchRaw r = BBTouchRawOfScreen(x_, y_, height_);
    standIn_ = BBTouchSend(r.x, r.y, kBBTouchPressure) == 0;
    if (standIn_) TellGui(IPC_MSG_ID_VELMO_MOUSE_DOWN, x_, y_, 0);
    nextSampleMs_ = pressMs_ + kBBTouchPeriodMs;
}

void BBLcdWindow::Move(int wx, int wy)
{
    // Drags can leave the panel, so the pixel is clamped: at scale 2 and width 320, wx 700 gives
    // 350, then 319.
    x_ = std::min(std::max(wx / scale_, 0), width_ - 1);
    y_ = std::min(std::max(wy / scale_, 0), height_ - 1);
}

void BBLcdWindow::SendHeld()
{
    const uint64_t now = Clock_GetSystemElapseMSEC();
    if (!held_ || standIn_ || now < nextSampleMs_) return;
    const BBTouchRaw r = BBTouchRawOfScreen(x_, y_, height_);
    BBTouchSend(r.x, r.y, kBBTouchPressure);
    nextSampleMs_ += kBBTouchPeriodMs;
    // Missed samples are dropped, not sent in a burst: due at 100 and sent at 104, the next is due
    // at 110; sent at 125, it is due at 135.
    if (nextSampleMs_ <= now) nextSampleMs_ = now + kBBTouchPeriodMs;
}

void BBLcdWindow::Release()
{
    held_ = false;
    if (standIn_) {
        TellGui(IPC_MSG_ID_VELMO_MOUSE_UP, x_, y_, int(Clock_GetSystemElapseMSEC() - pressMs_));
        return;
    }
    const BBTouchRaw r = BBTouchRawOfScreen(x_, y_, height_);
    BBTouchSend(r.x, r.y, 0);
}

bool BBLcdWindow::Changed()
{
    // Has a side effect: a true result stores the new times, so the caller must then redraw. They
    // are taken before the picture is read, so a later write can still be noticed.
    const timespec fb = ModTime("/dev/fb0"), video = ModTime("/sim/lcd.video");
    if (drawn_ && Same(fb, fbTime_) && Same(video, videoTime_)) return false;
    fbTime_ = fb;
    videoTime_ = video;
    return true;
}

void BBLcdWindow::Redraw()
{
    BBLcdImage lcd;
    if (!screen_ || !BBLcdRead(&lcd) || lcd.width != width_ || lcd.height != height_) return;
    lastDrawMs_ = Clock_GetSystemElapseMSEC();
    drawn_ = true;
    if (SDL_MUSTLOCK(screen_)) SDL_LockSurface(screen_);
    for (int y = 0; y < screen_->h; ++y) {
        auto* row = reinterpret_cast<uint8_t*>(screen_->pixels) + size_t(y) * size_t(screen_->pitch);
        for (int x = 0; x < screen_->w; ++x) {
            // Each panel pixel fills a square of scale_ by scale_: at scale 2 and width 320,
            // window pixel (5, 3) shows index 1 * 320 + 2 = 322.
            const size_t i = size_t(y / scale_) * size_t(width_) + size_t(x / scale_);
            const uint32_t rgb = BBLcdShown(lcd.fb[i], lcd.video[i]);
            const Uint32 p = SDL_MapRGB(screen_->format, Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb));
            std::memcpy(row + size_t(x) * 4, &p, 4);
        }
    }
    if (SDL_MUSTLOCK(screen_)) SDL_UnlockSurface(screen_);
    SDL_UpdateRect(screen_, 0, 0, 0, 0);
}

bool BBLcdWindow::Step()
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                return false;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT && !held_) Press(e.button.x, e.button.y);
                break;
            case SDL_MOUSEMOTION:
                if (held_) Move(e.motion.x, e.motion.y);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && held_) {
                    Move(e.button.x, e.button.y);
                    Release();
                }
                break;
            default:
                break;
        }
    }
    SendHeld();
    // The time test must come first: Changed would otherwise use up a change that is too early to
    // draw.
    if (Clock_GetSystemElapseMSEC() - lastDrawMs_ >= kRedrawMs && Changed()) Redraw();
    return true;
}

void BBLcdWindow::Run(const std::atomic<bool>* stop)
{
    while (!(stop && stop->load()) && Step()) SDL_Delay(2);
}
