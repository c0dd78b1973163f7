// bbplay: plays recordings (unit paths) on the simulated panel's video layer
// through the player's engine wrapper, without the GUI or the player, for
// people and checks.
//   bbplay [--layout N] [--seek MS] [--zoom X,Y,W,H] [--for SEC] FILE...
// Exit 0 when the play started and ran its time (or to its end), 1 when it
// did not start, 2 without a panel or for a usage error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "bbroot.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "player_vp.h"
#include "trace.h"
#include "video_layer.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: bbplay [--layout N] [--seek MS] [--zoom X,Y,W,H] [--for SEC] FILE...\n");
    return 2;
}

// Takes a whole decimal number within lo..hi and writes *out only then. "12x" fails because end
// stops at the x, and an empty string fails on its first character. strtol clamps an overflow to
// the limits of long, which the range check then refuses.
bool ParseInt(const char* s, long lo, long hi, int* out)
{
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (!*s || *end || v < lo || v > hi) return false;
    *out = int(v);
    return true;
}

bool IsJpeg(const std::string& path)
{
    // Only the text after the last dot counts, in either case: "a.JPG" matches, while "/x.jpg/a"
    // gives "jpg/a" and does not.
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && strcasecmp(path.c_str() + dot + 1, "jpg") == 0;
}

using Clock = std::chrono::steady_clock;

// Waits for one of the engine's messages to the player (the wrapper sends
// them to type 3000); 0 when none came in time.
int WaitEvent(Clock::time_point deadline, int32_t* value)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return 0;
        IPC_MSG msg;
        // A receive that timed out or failed only goes round again; the deadline alone ends the
        // wait, and the time left is worked out anew for each try.
        if (IPCMessageReceiveTimed(&msg, IPC_MSG_TYPE_FENWIK, int(left)) <= 0) continue;
        *value = 0;
        // A payload too short for a value leaves it 0 rather than what an earlier event set.
        if (msg.length >= 4) std::memcpy(value, msg.payload, 4);
        return msg.id;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    BBRequireSandbox("bbplay");
    // Keeps stdout for the lines about the play itself; it has to come before the services start
    // logging.
    BBLogSetStream(stderr);
    int layout = 0, seek = -1, seconds = -1;
    bool zoomGiven = false;
    PLAYER_ZOOM_INFO zoom;
    std::memset(&zoom, 0, sizeof zoom);
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option without its value, as the last argument, matches none of the option branches
        // and ends as a usage error at the '-' test.
        const bool more = i + 1 < argc;
        if (a == "--layout" && more) {
            if (!ParseInt(argv[++i], -1000, 1000, &layout)) return Usage();
        } else if (a == "--seek" && more) {
            if (!ParseInt(argv[++i], 0, 86400000, &seek)) return Usage();
        } else if (a == "--for" && more) {
            if (!ParseInt(argv[++i], 0, 86400, &seconds)) return Usage();
        } else if (a == "--zoom" && more) {
            if (std::sscanf(argv[++i], "%d,%d,%d,%d", &zoom.x, &zoom.y, &zoom.lw, &zoom.lh) != 4) return Usage();
            zoom.step = 1;
            zoomGiven = true;
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) return Usage();
    // Checked before the paths array is filled, which has room for FENWIK_CHANNELS entries only.
    if (files.size() > FENWIK_CHANNELS) {
        std::fprintf(stderr, "bbplay: at most %d files\n", FENWIK_CHANNELS);
        return Usage();
    }
    if (!zevplayer::VideoLayerPanel(nullptr)) {
        std::fprintf(stderr, "bbplay: the unit has no panel (no sim/lcd)\n");
        return 2;
    }

    IPCMessageInit(0, "bbplay");
    if (!PLAYER_VP_Init()) {
        std::fprintf(stderr, "bbplay: no playback engine\n");
        return 1;
    }
    const char* paths[FENWIK_CHANNELS] = {"", "", "", ""};
    // The entries point into the strings of `files`, which must not change from here on. Slots
    // without a file stay empty strings, not null.
    for (size_t i = 0; i < files.size(); ++i) paths[i] = files[i].c_str();
    const int count = int(files.size());
    // The first file alone decides whether the whole set is shown as stills or as video.
    PLAYER_VP_SetMedia(paths, count, IsJpeg(files[0]) ? 1 : 0);
    int channels = 0, length = 0;
    int32_t widths[FENWIK_CHANNELS] = {0}, heights[FENWIK_CHANNELS] = {0};
    PLAYER_VP_GetMediaInfo(count, &channels, widths, heights, &length);
    if (zoomGiven) PLAYER_VP_Zoom(&zoom);
    int rc = 1;
    // channels starts at 0, so when the media info finds none the play is never tried.
    if (channels > 0 && PLAYER_VP_Play(channels, layout, 1) == 0) {
        int32_t value = 0;
        int id = 0;
        const auto startBy = Clock::now() + std::chrono::seconds(5);
        // Other events before the start are dropped. Five seconds without a start event end the
        // loop with id 0.
        while ((id = WaitEvent(startBy, &value)) != 0 && id != IPC_MSG_ID_FENWIK_CB_START) {}
        if (id == IPC_MSG_ID_FENWIK_CB_START) {
            std::printf("bbplay: playing %d channel(s), %d ms, layout %d\n", channels, length, layout);
            std::fflush(stdout);
            if (seek >= 0) PLAYER_VP_Seek(seek);
            rc = 0;
            // Without --for the wait is the length plus 5 s of slack: a 60000 ms recording gets at
            // most 65 s. Reaching the limit is a success, since rc is already 0.
            const auto until = seconds >= 0 ? Clock::now() + std::chrono::seconds(seconds)
                                            : Clock::now() + std::chrono::milliseconds(length + 5000);
            while ((id = WaitEvent(until, &value)) != 0) {
                if (id == IPC_MSG_ID_FENWIK_CB_EOS) {
                    std::printf("bbplay: end of file\n");
                    break;
                }
                if (id == IPC_MSG_ID_FENWIK_PLAYUPDATE && value == ZEV_EVT_ERR) {
                    std::printf("bbplay: read or decode error\n");
                    rc = 1;
                    break;
                }
            }
        } else {
            std::fprintf(stderr, "bbplay: the play did not start\n");
        }
        // Also needed when no start event came, because PLAYER_VP_Play had accepted the play.
        PLAYER_VP_Stop();
    } else {
        std::fprintf(stderr, "bbplay: cannot play %s\n", files[0].c_str());
    }
    DeInit();
    IPCMessageDeinit();
    return rc;
}
