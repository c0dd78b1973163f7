// The LCD window (host only): the simulated LCD shown in an SDL window,
// redrawn when the framebuffer or the video layer change (at most 30 times
// a second), where the left button touches the panel as bbsim touch does:
// press, drag, release, a sample every 10 ms while held. Without a reader
// the host stands in for one (2007 at the press, 2008 with the interval at
// the release, to the GUI on type 2000).
//
//   BBLcdWindow w;
//   if (!w.Open(2)) ...;   // SDL's video driver as the environment names it
//   w.Run(&stop);          // until the window closes or stop is set
#pragma once
#include <SDL.h>
#include <atomic>
#include <cstdint>
#include <ctime>

class BBLcdWindow {
public:
    BBLcdWindow() = default;
    ~BBLcdWindow();
    BBLcdWindow(const BBLcdWindow&) = delete;
    BBLcdWindow& operator=(const BBLcdWindow&) = delete;

    // The window at `scale` times the panel's size; false without a panel or
    // a video device.
    bool Open(int scale);
    // One round: the pending events, a held finger's sample when due, the
    // picture when changed. False once the window was closed.
    bool Step();
    void Run(const std::atomic<bool>* stop);

private:
    void Press(int wx, int wy);
    void Move(int wx, int wy);
    void Release();
    void SendHeld();
    void Redraw();
    bool Changed();

    SDL_Surface* screen_ = nullptr;
    bool sdl_ = false;
    int scale_ = 1;
    int width_ = 0, height_ = 0;
    bool held_ = false;
    bool standIn_ = false;  // no reader at the press: the GUI is told directly
    int x_ = 0, y_ = 0;     // screen pixel under the finger
    uint64_t pressMs_ = 0, nextSampleMs_ = 0, lastDrawMs_ = 0;
    timespec fbTime_{}, videoTime_{};
    bool drawn_ = false;
};
