/*
 * Drives the playback engine for the rest of the player through one shared handle, which Init
 * creates and DeInit gives up; calls that need the engine load it from there. A play is prepared
 * by setting the media and, if wanted, the windows, which PipLayout computes from channel count
 * and layout number. Engine events take the other way: the callback logs them and queues some as
 * messages to the player's own IPC thread, so no player state changes on the engine's side. Return
 * conventions differ between the calls, so check each before testing its result.
 */
#include "player_vp.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "bbclock.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "module_log.h"
#include "trace.h"

namespace {

ModuleLog vpLog("[PLAYER VP] ", "BB_DEBUG_PLAYER_VP");
// Null before PLAYER_VP_Init and again after DeInit. Atomic because calls may come from different
// threads.
std::atomic<ZEVPLAYER_HANDLE> g_handle{nullptr};
// What the last media set was; the multi-decoder flag stays 0 in this system.
std::mutex g_mediaLock;
// A record of the last media set; the engine itself is given SetMedia's local block. It is written
// under g_mediaLock together with the two numbers below.
ZEVPLAYER_MEDIA_PARAM g_media;
int g_fileNum = 0;
int g_still = 0;
const int g_multiDecoder = 0;

// The attribute lets the compiler check the arguments against the format, as it does for printf.
void Log(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Log(int level, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vpLog.Write(level, fmt, ap);
    va_end(ap);
}

// The engine's answer to a call; a failure gets the line
// "Play - ZEVPLAYER_NAME error".
int Checked(const char* name, int r)
{
    if (r != 0) Log(-1, "Play - ZEVPLAYER_%s error\n", name);
    return r;
}

// A call of the engine between the lines "NAME - Start" and "NAME - End(R)".
template <typename Call>
int Traced(const char* name, Call call)
{
    // The one name serves all three lines, so a failed Stop also logs "Play - ZEVPLAYER_Stop
    // error" between its start and end.
    Log(3, "%s - Start\n", name);
    const int r = Checked(name, call());
    Log(3, "%s - End(%d)\n", name, r);
    return r;
}

// A jump forward or back by the duration, between the lines "NAME ++ (...)"
// and "NAME --" at `level`.
int Jump(int level, const char* name, int (*engine)(ZEVPLAYER_HANDLE, int64_t), int type, int durationMs, int sync)
{
    Log(level, "%s ++ (type:%d, duration:%d, sync:%d)\n", name, type, durationMs, sync);
    // The direction lies in the engine function, so the sign is dropped: -5000 and 5000 both jump
    // by 5000. Widening comes before abs because the magnitude of the smallest int does not fit an
    // int. The type and sync values reach the log only.
    const int r = Checked(name, engine(g_handle.load(), std::abs(int64_t(durationMs))));
    Log(level, "%s --\n", name);
    return r;
}

// The destination must have ZEVPLAYER_PATH_SIZE bytes. A longer path is cut to one byte less, so
// the result always ends in a NUL.
void CopyPath(char* dst, const char* src)
{
    const size_t n = strnlen(src, ZEVPLAYER_PATH_SIZE - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

void SendSelf(int id)
{
    IPC_MSG msg;
    IPCMessageFill(&msg, IPC_MSG_TYPE_FENWIK, id, nullptr, 0);
    IPCMessageSend(&msg);
}

// 3019 stands for a position change and for a failure alike; the engine's
// event goes with it so that the player can tell a failed play.
void SendUpdate(int event)
{
    IPC_MSG msg;
    // PlayerIpcHandle reads this back with PayloadInt and compares it with ZEV_EVT_ERR, so it has
    // to stay a 32-bit value.
    const int32_t value = event;
    IPCMessageFill(&msg, IPC_MSG_TYPE_FENWIK, IPC_MSG_ID_FENWIK_PLAYUPDATE, &value, sizeof value);
    IPCMessageSend(&msg);
}

void Full(PIP_LAYOUT_ENTRY* e, int layer, int visible = 1)
{
    *e = PIP_LAYOUT_ENTRY{0, 0, PLAYER_VP_SCREEN_WIDTH, PLAYER_VP_SCREEN_HEIGHT, visible, 0, layer, 0, 0};
}

// The upper right quarter of the screen: it starts at half the width and at the top, with half the
// width and half the height.
void Inset(PIP_LAYOUT_ENTRY* e, int layer)
{
    *e = PIP_LAYOUT_ENTRY{
        PLAYER_VP_SCREEN_WIDTH / 2, 0, PLAYER_VP_SCREEN_WIDTH / 2, PLAYER_VP_SCREEN_HEIGHT / 2, 1, 0, layer, 0, 0};
}

// Layers of the all-full-screen layouts, by channel count 2..5; a negative
// layer is a hidden entry.
constexpr int kLayers2[4][5] = {{2, 1}, {3, 1, 2}, {4, 1, 3, 2}, {5, 1, 4, 3, 2}};
// In these tables the row is the channel count less 2 and the column is the entry. With three
// channels, {1, 3, -2} puts entry 0 on layer 1 and entry 1 above it on layer 3, and hides entry 2
// on layer 2. Columns not written are 0 and mean an unused entry.
constexpr int kLayers3[4][5] = {{1, 2}, {1, 3, -2}, {1, 4, -2, -3}, {1, 5, -2, -3, -4}};
constexpr int kLayers7[4][5] = {{1, 2}, {1, 2, 3}, {1, 2, 4, -3}, {1, 2, 5, -3, -2}};
constexpr int kLayers10[4][5] = {{1, 3, 2, 4}, {1, 3, 2, 4}, {1, 3, 2, 4}, {1, 4, 3, 5, 3}};

void FullScreens(const int layers[5], PIP_LAYOUT_ENTRY* entries)
{
    // Entries with layer 0 are skipped and keep what the caller put there, which is why PipLayout
    // clears the array first.
    for (int i = 0; i < PLAYER_VP_LAYOUT_ENTRIES; ++i)
        if (layers[i] != 0) Full(&entries[i], layers[i] < 0 ? -layers[i] : layers[i], layers[i] > 0 ? 1 : 0);
}

ZEVPLAYER_DISPLAY Window(const PIP_LAYOUT_ENTRY& e, int index)
{
    ZEVPLAYER_DISPLAY w;
    std::memset(&w, 0, sizeof w);
    w.screenWidth = PLAYER_VP_SCREEN_WIDTH;
    w.screenHeight = PLAYER_VP_SCREEN_HEIGHT;
    w.x = e.x;
    w.y = e.y;
    w.w = e.w;
    w.h = e.h;
    w.layer = e.layer;
    w.visible = e.visible;
    // The position in the layout is also the channel whose picture the window shows.
    w.channel = index;
    return w;
}

}  // namespace

// Fills the entries for a channel count and a layout number. A higher layer lies in front, which
// is how PLAYER_VP_SetDisplay chooses its top window.
void PipLayout(int count, int layout, PIP_LAYOUT_ENTRY entries[PLAYER_VP_LAYOUT_ENTRIES])
{
    // An entry that no case below sets stays invisible with an empty rectangle.
    std::memset(entries, 0, sizeof(PIP_LAYOUT_ENTRY) * PLAYER_VP_LAYOUT_ENTRIES);
    // One channel or none ignores the layout: entry 0 lies in front and both entries are full
    // screen.
    if (count <= 1) {
        Full(&entries[0], 2);
        Full(&entries[1], 1);
        return;
    }
    // Counts 2 to 5 give rows 0 to 3, and anything larger uses row 3. The early return above keeps
    // the row from going negative.
    const int row = std::min(count, 5) - 2;
    switch (layout) {
        case 1:
        case 5:
        case 6:
            // Entry 0 is the small picture in front of a full-screen entry 1; the default case
            // swaps the two roles.
            Inset(&entries[0], 2);
            Full(&entries[1], 1);
            break;
        case 8:
        case 11:
        case 13:
            // Same rectangles as layout 1, but the full-screen entry has the higher layer and so
            // covers the small one.
            Inset(&entries[0], 1);
            Full(&entries[1], 2);
            break;
        case 2:
            FullScreens(kLayers2[row], entries);
            break;
        case 3:
            FullScreens(kLayers3[row], entries);
            break;
        case 7:
            FullScreens(kLayers7[row], entries);
            break;
        case 10:
            FullScreens(kLayers10[row], entries);
            break;
        default:  // 0, 4, 9, 12 and anything outside 1..13
            Full(&entries[0], 1);
            Inset(&entries[1], 2);
            break;
    }
}

// Returns 1 on success and 0 on failure, the reverse of calls such as PLAYER_VP_Play that hand on
// the engine's result.
int PLAYER_VP_Init(void)
{
    vpLog.Init();
    Log(3, "Init - Start\n");
    {
        std::lock_guard<std::mutex> lock(g_mediaLock);
        std::memset(&g_media, 0, sizeof g_media);
        g_fileNum = 0;
        g_still = 0;
    }
    QOR_TraceInit(0);
    QOR_TraceSet(QOR_GetEnv("QOR_TRACE"));
    // The library is set up before the player is created from it; DeInit goes the other way, with
    // the player first and the library last.
    zev_init(QOR_GetEnv("ZEV_PLGCACHE_PATH"));
    g_handle = ZEVPLAYER_Init(PlayerEngineCallback, nullptr);
    if (g_handle.load()) {
        Log(3, "Init - End\n");
        return 1;
    }
    Log(-1, "Player create failed, will be destroy\n");
    Log(-1, "Init Error - End\n");
    return 0;
}

void DeInit(void)
{
    Log(3, "DeInit - Start\n");
    // The exchange empties the shared handle before the engine is shut down, so a call that loads
    // it from now on gets null instead of a handle being destroyed.
    ZEVPLAYER_Deinit(g_handle.exchange(nullptr));
    QOR_TraceDeinit();
    zev_deinit();
    vpLog.Deinit();
}

int PLAYER_VP_SetMedia(const char* const paths[FENWIK_CHANNELS], int fileNum, int still)
{
    ZEVPLAYER_HANDLE h = g_handle.load();
    if (!h) {
        Log(-1, "No player handle!\n");
        return -1;
    }
    if (fileNum > ZEVPLAYER_MAX_TRACK) {
        Log(-1, "filenum(%d) is over than ZEVPLAYER_MAX_TRACK(%d)\n", fileNum, ZEVPLAYER_MAX_TRACK);
        // Too many files do not fail the call; the surplus is dropped.
        fileNum = ZEVPLAYER_MAX_TRACK;
    }
    // Empty paths count as absent; the given ones keep their order.
    const char* given[FENWIK_CHANNELS] = {nullptr, nullptr, nullptr, nullptr};
    int present = 0;
    // Closes the gaps: from "", "b", "", "d" the list becomes b, d, and with two files these go
    // into slots 0 and 1.
    for (int i = 0; i < FENWIK_CHANNELS; ++i)
        if (paths && paths[i] && paths[i][0]) given[present++] = paths[i];

    ZEVPLAYER_MEDIA_PARAM block;
    std::memset(&block, 0, sizeof block);
    block.fileCount = fileNum;
    block.still = still == 1 ? 1 : 0;
    if (fileNum >= 2) {
        // One file per channel, in consecutive slots: a gap among the paths
        // must not push a file out of the slots the engine reads.
        block.multiDecoder = 1;
        for (int i = 0; i < present && i < fileNum; ++i) CopyPath(block.path[i], given[i]);
    } else {
        block.multiDecoder = g_multiDecoder;
        // A single file is written into each slot the engine has. Without a usable path all slots
        // stay empty.
        for (int i = 0; i < ZEVPLAYER_MAX_TRACK; ++i)
            if (present > 0) CopyPath(block.path[i], given[0]);
    }
    {
        // Held for the copy only, not across the engine call that follows.
        std::lock_guard<std::mutex> lock(g_mediaLock);
        g_media = block;
        g_fileNum = fileNum;
        g_still = block.still;
    }
    ZEVPLAYER_SetMedia(h, &block);
    Log(0, "playerParam.media - multidec: %d, reusedec: %d, zoom-support: %d\n", block.multiDecoder, block.reuseDecoder,
        block.zoomSupport);
    return 0;
}

// Sends the layout's windows to the engine, the top one first and with the last argument 1, the
// others with 0. For two channels in layout 0, entry 1 is the small picture on layer 2 and goes
// first; the full-screen entry 0 follows.
int PLAYER_VP_SetDisplay(int chNum, int layout)
{
    ZEVPLAYER_HANDLE h = g_handle.load();
    PIP_LAYOUT_ENTRY entries[PLAYER_VP_LAYOUT_ENTRIES];
    PipLayout(chNum, layout, entries);
    int top = -1, largest = -1;
    for (int i = 0; i < PLAYER_VP_LAYOUT_ENTRIES; ++i) {
        const PIP_LAYOUT_ENTRY& e = entries[i];
        if (!e.visible) continue;
        // The strict comparisons here and below leave a tie with the earlier entry, so among
        // full-screen windows the first visible one counts as the largest.
        if (top < 0 || e.layer > entries[top].layer) top = i;
        if (largest < 0 || int64_t(e.w) * e.h > int64_t(entries[largest].w) * entries[largest].h) largest = i;
    }
    if (top < 0) top = 0;
    if (largest < 0) largest = 0;
    ZEVPLAYER_DISPLAY windows[PLAYER_VP_LAYOUT_ENTRIES];
    std::memset(windows, 0, sizeof windows);
    // Only as many windows as there are channels are filled; the rest stay zeroed, and a count of
    // 0 fills none.
    const int built = std::min(chNum, PLAYER_VP_LAYOUT_ENTRIES);
    for (int j = 0; j < built; ++j) windows[j] = Window(entries[j], j);
    Log(3, "SetDisplay - chnum:%d, pip:%d, top:%d, largest:%d\n", chNum, layout, top, largest);

    // Each window is sent once. Three channels in layout 3 give top 1 and, by the tie rule,
    // largest 0, so the order is 1, 0, 2, with window 2 sent as hidden.
    if (chNum > 2) {
        ZEVPLAYER_SetDisplayDev(h, top, &windows[top], 1);
        if (largest != top) ZEVPLAYER_SetDisplayDev(h, largest, &windows[largest], 0);
        for (int j = 0; j < built; ++j)
            if (j != top && j != largest) ZEVPLAYER_SetDisplayDev(h, j, &windows[j], 0);
    } else if (chNum >= 1) {
        ZEVPLAYER_SetDisplayDev(h, top, &windows[top], 1);
        if (top != 0) ZEVPLAYER_SetDisplayDev(h, 0, &windows[0], 0);
        // With two channels one of the windows is the top one; this test and the one above send
        // whichever is left.
        if (chNum == 2 && top != 1) ZEVPLAYER_SetDisplayDev(h, 1, &windows[1], 0);
    } else {
        // No channels: a zeroed window, which is invisible, takes the top place.
        ZEVPLAYER_DISPLAY none;
        std::memset(&none, 0, sizeof none);
        ZEVPLAYER_SetDisplayDev(h, top, &none, 1);
    }
    return 1;
}

int PLAYER_VP_Play(int chNum, int layout, int applyLayout)
{
    Log(3, "Play - Start(chnum:%d,pip:%d,display:%d)\n", chNum, layout, applyLayout);
    // The windows must be in place before playing starts. With applyLayout at 0 or below, the
    // engine keeps those it was last given.
    if (applyLayout > 0) PLAYER_VP_SetDisplay(chNum, layout);
    const int r = Checked("Play", ZEVPLAYER_Play(g_handle.load()));
    Log(3, "Play - End(%d)\n", r);
    return r;
}

int PLAYER_VP_Stop(void)
{
    return Traced("Stop", [] { return ZEVPLAYER_Stop(g_handle.load(), 0); });
}

int PLAYER_VP_Reset(void)
{
    return ZEVPLAYER_Reset(g_handle.load());
}

int PLAYER_VP_Pause(void)
{
    return Traced("Pause", [] { return ZEVPLAYER_Pause(g_handle.load()); });
}

int PLAYER_VP_Resume(void)
{
    return Traced("Resume", [] { return ZEVPLAYER_Resume(g_handle.load()); });
}

int PLAYER_VP_Seek(int positionMs)
{
    Log(0, "Seek ++ (type:%d, pos:%d)\n", 1, positionMs);
    const int r = Checked("Seek", ZEVPLAYER_Seek(g_handle.load(), 1, int64_t(positionMs)));
    Log(0, "Seek --\n");
    return r;
}

int PLAYER_VP_FF(int type, int durationMs, int sync)
{
    return Jump(0, "FF", ZEVPLAYER_Forward, type, durationMs, sync);
}

int PLAYER_VP_Rewind(int type, int durationMs, int sync)
{
    return Jump(3, "Rewind", ZEVPLAYER_Rewind, type, durationMs, sync);
}

// Returns 1 on success and 0 on failure, the opposite of PLAYER_VP_GetPos. On failure lengthMs is
// left untouched.
int PLAYER_VP_GetLen(int* lengthMs)
{
    Log(3, "GetLen - Start\n");
    uint64_t ms = 0;
    if (ZEVPLAYER_GetDuration(g_handle.load(), &ms) != 0) {
        Log(3, "GetLen Error - End\n");
        return 0;
    }
    Log(3, "GetLen - %llu\n", static_cast<unsigned long long>(ms));
    if (lengthMs) *lengthMs = int(uint32_t(ms));
    return 1;
}

// Returns 0 on success and 1 on failure, so its result must not be tested like that of
// PLAYER_VP_GetLen. On failure positionMs is left untouched.
int PLAYER_VP_GetPos(int* positionMs)
{
    Log(4, "GetPos - Start\n");
    uint64_t ms = 0;
    if (ZEVPLAYER_GetPlayPos(g_handle.load(), &ms) != 0) {
        Log(3, "GetPos Error - End\n");
        return 1;
    }
    if (positionMs) *positionMs = int(uint32_t(ms));
    Log(4, "GetPos : %d End\n", int(uint32_t(ms)));
    return 0;
}

int PLAYER_VP_Zoom(const PLAYER_ZOOM_INFO* zoom)
{
    PLAYER_ZOOM_INFO z;
    std::memset(&z, 0, sizeof z);
    // A null zoom becomes an all-zero one, whose step of 0 leads to the empty block below.
    if (zoom) z = *zoom;
    Log(0, "PLAYER_VP_Zoom. step:%d,pip:%d,x:%d,y:%d,sw:%d,sh:%d,dw:%d,dh:%d,lw:%d,lh:%d\n", z.step, z.pip, z.x, z.y,
        z.sw, z.sh, z.dw, z.dh, z.lw, z.lh);
    ZEVPLAYER_ZOOM block{0, 0, 0, 0};
    // Steps below 1 send the zeroed block. From 1 on the offset goes out with lw and lh; sw, sh,
    // dw and dh appear only in the log line.
    if (z.step >= 1) block = ZEVPLAYER_ZOOM{z.x, z.y, z.lw, z.lh};
    ZEVPLAYER_Zoom(g_handle.load(), &block);
    return 1;
}

int PLAYER_VP_Capture(const char* path, int quality)
{
    return ZEVPLAYER_Capture(g_handle.load(), path, quality);
}

int PLAYER_VP_GetThumbnail(const void* request, int length)
{
    // The length must match exactly: a shorter or longer payload is refused before anything is
    // copied from it.
    if (!request || length != PLAYER_VP_THUMB_REQUEST_SIZE) {
        Log(-1, "PLAYER_VP_GetThumbnail: Invalid argsize (%d)\n", length);
        return 0;
    }
    ZEVPLAYER_FRAME_REQUEST copy;
    std::memcpy(&copy, request, sizeof copy);
    // Cleared in the copy, because the caller's request is const and must stay as it came.
    reinterpret_cast<uint8_t*>(&copy)[PLAYER_VP_THUMB_FLAG_OFFSET] = 0;
    return ZEVPLAYER_ExtractFrame(g_handle.load(), &copy) == 0 ? 1 : 0;
}

int PLAYER_VP_GetMediaInfo(int fileNum, int* chNum, int32_t* widths, int32_t* heights, int* lengthMs)
{
    ZEVPLAYER_HANDLE h = g_handle.load();
    if (!h) {
        Log(-1, "No player handle!\n");
        return 0;
    }
    ZEVPLAYER_MEDIA_INFO info;
    // With a single file its tracks are the channels, and the length is that of the whole file.
    // With several, each file gives one channel from its first track.
    if (fileNum <= 1) {
        std::memset(&info, 0, sizeof info);
        ZEVPLAYER_GetMediaInfo(h, 0, &info);
        *chNum = info.trackCount;
        for (int t = 0; t < info.trackCount && t < FENWIK_CHANNELS; ++t) {
            widths[t] = info.track[t].width;
            heights[t] = info.track[t].height;
        }
        *lengthMs = info.durationMs;
        return 1;
    }
    // One channel per file; the record has room for four.
    const int files = std::min(fileNum, FENWIK_CHANNELS);
    // Starts at the largest value so that the first file always lowers it; the result is the
    // shortest file.
    int length = INT32_MAX;
    for (int i = 0; i < files; ++i) {
        // Cleared for each file, so that nothing of the previous one remains in a field the engine
        // does not fill.
        std::memset(&info, 0, sizeof info);
        ZEVPLAYER_GetMediaInfo(h, i, &info);
        widths[i] = info.track[0].width;
        heights[i] = info.track[0].height;
        length = std::min(length, int(info.track[0].playableMs));
        // The track's duration counts only when it is known. With 60000 playable and a known
        // duration of 59500 in one file, and 58000 playable in the next, the length falls to 59500
        // and then to 58000.
        if (info.trackLengthKnown) length = std::min(length, int(info.track[0].durationMs));
    }
    *chNum = files;
    *lengthMs = length;
    return 1;
}

namespace {

// The engine's events: the line each gives and what the player is sent.
struct EngineEvent {
    int event;
    int level;
    const char* name;
    int selfId;   // the request sent to the player's own queue, 0 none
    bool update;  // a position update (3019) carries the event
};
// Start and end of file become requests of their own; position and error share the update message
// and are told apart by the event in it. The others are only logged.
const EngineEvent kEngineEvents[] = {
    {ZEV_EVT_NONE, 3, "ZEV_EVT_NONE", 0, false}, {ZEV_EVT_START, 1, "ZEV_EVT_START", IPC_MSG_ID_FENWIK_CB_START, false},
    {ZEV_EVT_STOP, 1, "ZEV_EVT_STOP", 0, false}, {ZEV_EVT_EOS, 1, "ZEV_EVT_EOS", IPC_MSG_ID_FENWIK_CB_EOS, false},
    {ZEV_EVT_POS, 1, "ZEV_EVT_POS", 0, true},    {ZEV_EVT_DFLOW, 1, "ZEV_EVT_DFLOW", 0, false},
    {ZEV_EVT_ERR, 1, "ZEV_EVT_ERR", 0, true},
};

}  // namespace

// Only logs and queues. The player's reaction runs later on the IPC thread under PlayerLock, so
// the callback itself takes no lock of the player.
void PlayerEngineCallback(ZEVPLAYER_HANDLE, void*, int64_t, int event)
{
    for (const EngineEvent& e : kEngineEvents) {
        if (e.event != event) continue;
        Log(e.level, "CB - %s\n", e.name);
        if (e.selfId != 0) SendSelf(e.selfId);
        if (e.update) SendUpdate(event);
        return;
    }
    Log(-1, "CB - Unknown event : %x\n", event);
}

// Waits until the position shows that playing has begun, for at most 8 rounds of 250 ms, or 2000
// ms. The result is 0 whether the target was reached, the time ran out or the position could not
// be read, so it tells a caller nothing about the outcome.
int WaitStartPlay(int expectedMs)
{
    if (expectedMs <= 0) return 0;
    // Short media must not be asked for a full second: an expected length of 600 waits for
    // position 600, one of 5000 for 1000.
    const int target = std::min(expectedMs, 1000);
    int waited = 0;
    for (int i = 0; i < 8; ++i) {
        Sleep(250);
        waited += 250;
        int pos = 0;
        // Non-zero is the failure here; further rounds are given up at once.
        if (PLAYER_VP_GetPos(&pos) != 0) {
            Log(0, "WaitStartPlay. GetPos Error.(%d/%d, timeout:%d)\n", pos, expectedMs, waited);
            break;
        }
        Log(0, "WaitStartPlay. GetPos %d/%d, timeout:%d\n", pos, expectedMs, waited);
        if (pos >= target) break;
    }
    return 0;
}
