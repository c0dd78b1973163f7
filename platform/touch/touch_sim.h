// The sandbox's touch panel from outside (host only): the readers that
// tslib's opens bound in sim/touch/, the samples written to them, and the
// panel's fixed mapping from screen pixels to raw values.
//
// The panel is mounted turned: screen pixel (X, Y) is panel pixel
// (px, py) = (yres - Y, X), and panel pixel (px, py) reads raw
// (2000 + 11·(px - 160), 2100 + 7·(py - 240)).
#pragma once
#include <sys/time.h>

constexpr char kBBTouchDir[] = "/sim/touch";
constexpr int kBBTouchRawMax = 4095;
constexpr int kBBTouchPressure = 255;  // of a finger on the panel
constexpr int kBBTouchPeriodMs = 10;   // between two samples of a held finger

struct BBTouchRaw {
    int x;
    int y;
};

// The raw values of screen pixel (x, y) on a panel `yres` pixels high.
BBTouchRaw BBTouchRawOfScreen(int x, int y, int yres);

// Sockets in sim/touch/ (the readers the panel has, stale ones included).
int BBTouchReaderCount();

// Writes one sample ("x y pressure sec usec", the unit's wall clock) to
// every reader; the readers reached. A reader that is gone loses its socket.
int BBTouchSend(int rawX, int rawY, int pressure);

// A finger at (rawX, rawY) for holdMs: a press sample every 10 ms, then the
// release at (releaseX, releaseY) with pressure 0. The readers reached by
// the first sample (0: none, and nothing more is sent).
int BBTouchStroke(int rawX, int rawY, int holdMs, int releaseX, int releaseY);
