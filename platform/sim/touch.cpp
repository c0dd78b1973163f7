// bbsim touch: a finger on the simulated panel. Screen pixels go through the
// panel's fixed mapping to raw samples every 10 ms and a release, to every
// reader the panel has; without a reader the host stands in for the touch
// reader and tells the GUI the touch itself (2007 at the press, 2008 with the
// interval at the release, on type 2000).
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bbsim.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "panel_host.h"
#include "touch_sim.h"

namespace {

constexpr double kDefaultHold = 0.1;
constexpr double kMaxHold = 600.0;

// Seconds, as milliseconds.
bool ParseHold(const std::string& s, int* ms)
{
    double seconds = 0;
    // The lower bound of 0.001 keeps the rounded hold at 1 ms or more, and 600 s gives 600000 ms,
    // well within an int. "0.25" becomes 250; on failure *ms keeps the caller's default.
    if (!bbsim::ParseNumber(s, 0.001, kMaxHold, &seconds)) return false;
    *ms = int(std::lround(seconds * 1000));
    return true;
}

// The interval is 0 for a press and the measured milliseconds for a release; the three values
// travel as 12 bytes of 32-bit integers.
void SendTouch(int id, int x, int y, int interval)
{
    const int32_t data[3] = {x, y, interval};
    IPC_MSG msg;
    IPCMessageFill(&msg, IPC_MSG_TYPE_VELMO, id, data, int(sizeof data));
    IPCMessageSend(&msg);
}

int NoReader()
{
    std::fprintf(stderr, "bbsim touch: no reader\n");
    return 1;
}

}  // namespace

BBSIM_COMMAND(touch, "X Y [--hold S] [--panel] | --raw RX RY [--hold S] [--release-zero]",
              "a finger on the touch panel at a screen pixel (or at raw values) for S seconds (0.1)")
{
    bool raw = false, panelOnly = false, releaseZero = false;
    int holdMs = int(kDefaultHold * 1000);
    std::vector<std::string> xy;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--raw")
            raw = true;
        else if (args[i] == "--panel")
            panelOnly = true;
        else if (args[i] == "--release-zero")
            releaseZero = true;
        else if (args[i] == "--hold" && i + 1 < args.size()) {
            // A "--hold" that ends the line has no value to take; it falls through to the last
            // branch, as its leading '-' bars it from being a coordinate, and prints the usage.
            if (!ParseHold(args[++i], &holdMs)) return bbsim::Usage("touch");
        } else if (!args[i].empty() && args[i][0] != '-')
            xy.push_back(args[i]);
        else
            return bbsim::Usage("touch");
    }
    // --panel only rules out the message fallback, which raw strokes never use, and --release-zero
    // needs raw values to replace, so these pairs are refused.
    if (xy.size() != 2 || (raw && panelOnly) || (!raw && releaseZero)) return bbsim::Usage("touch");
    BBPanel panel;
    if (!BBPanelRead(&panel)) {
        std::fprintf(stderr, "bbsim: the unit has no panel\n");
        return 2;
    }
    if (raw) {
        int rx = 0, ry = 0;
        if (!bbsim::ParseInt(xy[0], 0, kBBTouchRawMax, &rx) || !bbsim::ParseInt(xy[1], 0, kBBTouchRawMax, &ry)) {
            std::fprintf(stderr, "bbsim: raw values lie in 0..%d\n", kBBTouchRawMax);
            return 2;
        }
        // Used as a factor: with --release-zero the stroke at 300 200 ends at 0 0, otherwise at
        // 300 200 again.
        const int release = releaseZero ? 0 : 1;
        return BBTouchStroke(rx, ry, holdMs, rx * release, ry * release) > 0 ? 0 : NoReader();
    }
    int x = 0, y = 0;
    if (!bbsim::ParseInt(xy[0], 0, panel.xres - 1, &x) || !bbsim::ParseInt(xy[1], 0, panel.yres - 1, &y)) {
        std::fprintf(stderr, "bbsim: %s %s lies outside the %dx%d panel\n", xy[0].c_str(), xy[1].c_str(), panel.xres,
                     panel.yres);
        return 2;
    }
    const BBTouchRaw r = BBTouchRawOfScreen(x, y, panel.yres);
    // Only a positive result counts as delivered; otherwise the code below sends the touch as
    // messages, unless --panel asks for failure instead.
    if (BBTouchStroke(r.x, r.y, holdMs, r.x, r.y) > 0) return 0;
    if (panelOnly) return NoReader();
    IPCMessageInit(0, "bbsim");
    // Taken before the press is sent, so that the time spent sending counts towards the hold and
    // does not lengthen it.
    const auto down = std::chrono::steady_clock::now();
    SendTouch(IPC_MSG_ID_VELMO_MOUSE_DOWN, x, y, 0);
    std::this_thread::sleep_until(down + std::chrono::milliseconds(holdMs));
    // The release reports the time that really passed, not the request: a hold of 100 ms that
    // wakes late may report 103, but not less than 100.
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - down);
    SendTouch(IPC_MSG_ID_VELMO_MOUSE_UP, x, y, int(held.count()));
    return 0;
}
