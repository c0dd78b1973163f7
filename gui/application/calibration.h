// The touch calibration (id 2, "Calibration App"): five targets one after
// the other, the panel's raw samples read through tslib while each is
// pressed and released, a plausibility check of the five points, a
// least-squares fit of the linear map from raw values to panel pixels,
// tslib's calibration file, then back to the screen that asked for it.
//
// The panel is portrait (320 x 480) and the screen landscape (480 x 320): a
// screen point (sx, sy) is the panel point (320 - sy, sx). The work runs on
// the screen's own thread; its event operations only log. The thread draws
// and returns under the GUI lock, and only while the screen is still the
// active one: a screen left meanwhile gets no drawing and no switch.
#pragma once
#include <SDL.h>
#include <atomic>
#include <cstdint>
#include <pthread.h>

#include "gui_resource.h"
#include "screen_base.h"

struct tsdev;

// The thread's working record, zeroed at the start of every attempt: raw and
// target values of the five slots (top left, top right, bottom right, bottom
// left, centre of the panel) and the fitted coefficients a0..a6.
struct CalibrationData {
    int32_t x[5];
    int32_t xfb[5];
    int32_t y[5];
    int32_t yfb[5];
    int32_t a[7];
};
static_assert(sizeof(CalibrationData) == 27 * 4, "CalibrationData is 27 words");

// Slot of each visit.
extern const int CalibrationVisitOrder[5];

// The validity checks of the five raw points and the fit (single precision):
// 1 with a0..a6 filled, so that a panel pixel is (a0 + a1·x + a2·y) / a6
// across and (a3 + a4·x + a5·y) / a6 down; 0 for an implausible set. Logs
// its figures and the failed check under the screen's name.
int ts_calibrate(CApplicationBase& screen, CalibrationData* data);

// The target image of a look (0 shown, 1 pressed, 2 done; any other draws
// nothing) in the 40 x 40 square centred on (x, y), and the background.
void DrawCalibrationTarget(SDL_Surface* surface, FontTable* fonts, int x, int y, int look);
void DrawCalibrationBackground(SDL_Surface* surface, FontTable* fonts, int x, int y, int w, int h);

class CCalibration : public CScreen {
public:
    // The rectangle carries the panel's geometry: panel width and height
    // (portrait), screen width and height (landscape).
    CCalibration(int id, const char* name, SDL_Surface* surface, FontTable* fonts, int panelWidth, int panelHeight,
                 int screenWidth, int screenHeight);
    ~CCalibration() override;

    void Exit() override;
    // Shows the background and starts the calibration thread.
    void Reload() override;
    void onTimerEvent(int timerId) override;
    void onMouseEvent(GuiMouseEvent event) override;

    // The screen to return to: -1 none, 1 live view, 6 settings, 7 factory.
    void SetReturnApp(int id);
    int ReturnApp() const { return m_returnApp; }

    void DrawCross(int x, int y, int look);
    // Drops every raw sample the device has ready.
    void ClearTouchBuffer(tsdev* device);

private:
    static void* ThreadEntry(void* self);
    void CalibrationThread();
    // One target's samples: true when released, false when the thread must end.
    bool SampleTarget(tsdev* device, CalibrationData* data);
    void FinishTarget(struct ts_sample* samples, int n, int slot, int visit, CalibrationData* data);
    void SaveCalibration(const CalibrationData& data);
    // Sleeps `ms` milliseconds in 1 ms steps: false as soon as the run flag drops.
    bool Pause(int ms);
    // The GUI lock while the run flag stays set (false: the screen is being
    // left, nothing is drawn).
    bool LockWhileRunning();
    // The end of a finished calibration: black screen, hooks and return,
    // under the GUI lock, only while this screen is still active.
    void Finish();
    // Joins a thread that ended by itself (or is ending).
    void JoinEnded();

    int PanelWidth() const { return m_rect.x; }
    int PanelHeight() const { return m_rect.y; }
    int ScreenWidth() const { return m_rect.w; }
    int ScreenHeight() const { return m_rect.h; }

    int32_t m_pointIndex = 0;
    int32_t m_step = 0;
    int32_t m_pollMs = 0;
    int32_t m_noCalibFile = 0;
    std::atomic<int32_t> m_threadResult{-1};
    pthread_t m_thread{};
    std::atomic<int32_t> m_running{0};
    std::atomic<int32_t> m_returnApp{0};
    // Set while Reload or the destructor joins an ended thread that may still
    // be waiting for the GUI lock they hold: it gives up.
    std::atomic<int32_t> m_abandon{0};
};
