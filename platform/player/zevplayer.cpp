// The ZEVPLAYER calls: a registry of live engines behind opaque handles (a
// null or unknown handle fails with -1 and is never dereferenced), and the
// journal of calls the host keeps for tests.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "player_decode.h"
#include "player_engine.h"
#include "zevplayer.h"
#include "zevplayer_host.h"

namespace {

// Guards gEngines only, for the short lookup, insert or erase, and is not held while an engine
// works. Init calls Note with it held, so the lock order is gMutex, then gJournalMutex; code
// holding the journal lock must not call Find.
std::mutex gMutex;
// Shared ownership lets a call that has already found its engine finish on it after Deinit has
// taken the entry out.
std::map<ZEVPLAYER_HANDLE, std::shared_ptr<zevplayer::Engine>> gEngines;
std::atomic<int> gRealtime{1};
// Grows by 0x10 per Init: the first handle is 0x5000, the next 0x5010. A closed handle's number is
// not handed out again, short of the counter wrapping.
std::atomic<uintptr_t> gNextHandle{0x5000};

std::mutex gJournalMutex;
bool gJournal = false;
std::vector<std::string> gJournalLines;
// Once 4096 lines are held, further calls go unrecorded until ZEVPLAYER_HostJournal clears the
// list.
constexpr size_t kJournalMax = 4096;

// The pointer is copied under the lock, so the caller holds its own reference once the lock is
// gone.
std::shared_ptr<zevplayer::Engine> Find(ZEVPLAYER_HANDLE h)
{
    if (!h) return nullptr;
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gEngines.find(h);
    return it == gEngines.end() ? nullptr : it->second;
}

void Note(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Callers' arguments are evaluated even with the journal off, so they must be valid to read at any
// time. A line longer than 511 characters is cut.
void Note(const char* fmt, ...)
{
    std::lock_guard<std::mutex> lock(gJournalMutex);
    if (!gJournal || gJournalLines.size() >= kJournalMax) return;
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    gJournalLines.emplace_back(line);
}

// For fixed char arrays that may fill their whole size without a NUL: strnlen stops at the array's
// end.
std::string Text(const char* s, size_t size)
{
    return std::string(s, strnlen(s, size));
}

}  // namespace

// Returns from the enclosing function on both paths, so nothing placed after it runs. The local
// shared_ptr keeps the engine alive until the call is over, even if another thread closes the
// handle meanwhile.
#define WITH_ENGINE(h, call)                      \
    do {                                          \
        auto engine = Find(h);                    \
        if (!engine) return ZEVPLAYER_ERR_HANDLE; \
        return engine->call;                      \
    } while (false)

ZEVPLAYER_HANDLE ZEVPLAYER_Init(ZEVPLAYER_CALLBACK callback, void* context)
{
    // Handles are tokens, not addresses: a stale one finds nothing.
    auto h = reinterpret_cast<ZEVPLAYER_HANDLE>(gNextHandle.fetch_add(0x10));
    // Built before gMutex is taken, so other handles' lookups don't wait for the constructor.
    auto engine = std::make_shared<zevplayer::Engine>(h, callback, context, gRealtime.load() != 0);
    std::lock_guard<std::mutex> lock(gMutex);
    gEngines[h] = engine;
    Note("Init");
    return h;
}

int ZEVPLAYER_Deinit(ZEVPLAYER_HANDLE handle)
{
    // Noted before the handle is checked, so refused calls appear in the journal too.
    Note("Deinit");
    std::shared_ptr<zevplayer::Engine> engine;
    {
        // The inner block ends the lock before the reference is dropped; otherwise the engine's
        // destructor could run under gMutex and hold up every other lookup.
        std::lock_guard<std::mutex> lock(gMutex);
        auto it = gEngines.find(handle);
        if (!handle || it == gEngines.end()) return ZEVPLAYER_ERR_HANDLE;
        engine = it->second;
        gEngines.erase(it);
    }
    engine.reset();  // the last call in flight, if any, ends it
    return 0;
}

int ZEVPLAYER_SetMedia(ZEVPLAYER_HANDLE handle, const ZEVPLAYER_MEDIA_PARAM* param)
{
    if (param) {
        Note("SetMedia count=%d multidec=%d still=%d paths=%s|%s|%s|%s|%s", param->fileCount, param->multiDecoder,
             param->still, Text(param->path[0], 64).c_str(), Text(param->path[1], 64).c_str(),
             Text(param->path[2], 64).c_str(), Text(param->path[3], 64).c_str(), Text(param->path[4], 64).c_str());
    }
    // A bad handle outranks a bad argument: null param gives -3 on a live handle, -1 on an unknown
    // one. The calls below keep this order.
    if (!param) return Find(handle) ? ZEVPLAYER_ERR_PARAM : ZEVPLAYER_ERR_HANDLE;
    WITH_ENGINE(handle, SetMedia(*param));
}

int ZEVPLAYER_SetDisplayDev(ZEVPLAYER_HANDLE handle, int index, const ZEVPLAYER_DISPLAY* w, int primary)
{
    if (w) {
        Note("SetDisplayDev %d %d %d %d %d %d %d screen=%dx%d ch=%d primary=%d", index, w->x, w->y, w->w, w->h,
             w->layer, w->visible, w->screenWidth, w->screenHeight, w->channel, primary);
    }
    if (!w) return Find(handle) ? ZEVPLAYER_ERR_PARAM : ZEVPLAYER_ERR_HANDLE;
    WITH_ENGINE(handle, SetDisplay(index, *w, primary));
}

int ZEVPLAYER_Play(ZEVPLAYER_HANDLE handle)
{
    Note("Play");
    WITH_ENGINE(handle, Play());
}

int ZEVPLAYER_Stop(ZEVPLAYER_HANDLE handle, int mode)
{
    Note("Stop %d", mode);
    WITH_ENGINE(handle, Stop());
}

int ZEVPLAYER_Reset(ZEVPLAYER_HANDLE handle)
{
    Note("Reset");
    WITH_ENGINE(handle, Reset());
}

int ZEVPLAYER_Pause(ZEVPLAYER_HANDLE handle)
{
    Note("Pause");
    WITH_ENGINE(handle, Pause());
}

int ZEVPLAYER_Resume(ZEVPLAYER_HANDLE handle)
{
    Note("Resume");
    WITH_ENGINE(handle, Resume());
}

int ZEVPLAYER_Seek(ZEVPLAYER_HANDLE handle, int type, int64_t positionMs)
{
    Note("Seek %d %lld", type, static_cast<long long>(positionMs));
    // Type 2 on a live handle gives -3 and the engine is not touched.
    if (type != 1) return Find(handle) ? ZEVPLAYER_ERR_PARAM : ZEVPLAYER_ERR_HANDLE;
    WITH_ENGINE(handle, Seek(positionMs));
}

int ZEVPLAYER_Forward(ZEVPLAYER_HANDLE handle, int64_t ms)
{
    Note("Forward %lld", static_cast<long long>(ms));
    WITH_ENGINE(handle, Jump(ms));
}

int ZEVPLAYER_Rewind(ZEVPLAYER_HANDLE handle, int64_t ms)
{
    Note("Rewind %lld", static_cast<long long>(ms));
    // Shares Jump with Forward, the sign giving the direction: Rewind by 5000 is Jump(-5000).
    WITH_ENGINE(handle, Jump(-ms));
}

// Leaves no journal line, nor does GetPlayPos, so frequent polling doesn't use up the journal's
// room.
int ZEVPLAYER_GetDuration(ZEVPLAYER_HANDLE handle, uint64_t* ms)
{
    if (!ms) return Find(handle) ? ZEVPLAYER_ERR_PARAM : ZEVPLAYER_ERR_HANDLE;
    WITH_ENGINE(handle, Duration(ms));
}

int ZEVPLAYER_GetPlayPos(ZEVPLAYER_HANDLE handle, uint64_t* ms)
{
    if (!ms) return Find(handle) ? ZEVPLAYER_ERR_PARAM : ZEVPLAYER_ERR_HANDLE;
    WITH_ENGINE(handle, Position(ms));
}

int ZEVPLAYER_GetMediaInfo(ZEVPLAYER_HANDLE handle, int index, ZEVPLAYER_MEDIA_INFO* info)
{
    Note("GetMediaInfo %d", index);
    if (!info) return Find(handle) ? ZEVPLAYER_ERR_PARAM : ZEVPLAYER_ERR_HANDLE;
    WITH_ENGINE(handle, MediaInfo(index, info));
}

int ZEVPLAYER_Zoom(ZEVPLAYER_HANDLE handle, const ZEVPLAYER_ZOOM* zoom)
{
    if (zoom) Note("Zoom %d %d %d %d", zoom->x, zoom->y, zoom->lw, zoom->lh);
    if (!zoom) return Find(handle) ? ZEVPLAYER_ERR_PARAM : ZEVPLAYER_ERR_HANDLE;
    WITH_ENGINE(handle, Zoom(*zoom));
}

int ZEVPLAYER_Capture(ZEVPLAYER_HANDLE handle, const char* path, int quality)
{
    // A null path is swapped for a text because %s must not be given a null pointer.
    Note("Capture %s %d", path ? path : "(null)", quality);
    if (!path) return Find(handle) ? ZEVPLAYER_ERR_PARAM : ZEVPLAYER_ERR_HANDLE;
    WITH_ENGINE(handle, Capture(path, quality));
}

int ZEVPLAYER_ExtractFrame(ZEVPLAYER_HANDLE handle, const ZEVPLAYER_FRAME_REQUEST* request)
{
    if (request) {
        Note("ExtractFrame %s %s %d %dx%d flag=%d", Text(request->src, 80).c_str(), Text(request->dst, 80).c_str(),
             request->ms, request->width, request->height, request->flag);
    }
    // The handle only has to be live: the work goes to a free function that takes the request
    // alone, and no engine reference is kept while it runs.
    if (!Find(handle)) return ZEVPLAYER_ERR_HANDLE;
    if (!request) return ZEVPLAYER_ERR_PARAM;
    return zevplayer::ExtractFrame(*request);
}

int ZEVPLAYER_HostGetStats(ZEVPLAYER_HANDLE handle, ZEVPLAYER_HOST_STATS* out)
{
    auto engine = Find(handle);
    // A null out also returns -1 here, not -3.
    if (!engine || !out) return ZEVPLAYER_ERR_HANDLE;
    engine->Stats(out);
    return 0;
}

void ZEVPLAYER_HostSetRealtime(int realtime)
{
    gRealtime = realtime ? 1 : 0;
}

// Switching off clears the lines as well, so fetch them with ZEVPLAYER_HostJournalLines first.
void ZEVPLAYER_HostJournal(bool enable)
{
    std::lock_guard<std::mutex> lock(gJournalMutex);
    gJournal = enable;
    gJournalLines.clear();
}

std::vector<std::string> ZEVPLAYER_HostJournalLines()
{
    std::lock_guard<std::mutex> lock(gJournalMutex);
    // A copy made under the lock; the journal keeps its lines, so a second call returns them again
    // with any newer ones.
    return gJournalLines;
}
