// The ZEVBB calls: a registry of live pipelines behind opaque handles, and
// the host options they are created with.
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

#include "key_value.h"
#include "media_pipeline.h"
#include "media_sim_files.h"
#include "media_stream.h"
#include "trace.h"
#include "zevbb.h"
#include "zevbb_host.h"

namespace {

// Guards the registry and the simulated settings below. It is held only for short lookups and
// copies, not while a pipeline's methods run, so a slow call on one handle does not block the
// others.
std::mutex gMutex;
// The key is the address of the pipeline object itself. Ownership is shared, so a call in progress
// keeps its pipeline alive after ZEVBB_Deinit has erased the entry.
std::map<ZEVBB_HANDLE, std::shared_ptr<media::Pipeline>> gPipelines;
bool gOverride = false;
ZEVBB_HOST_OPTIONS gOptions{};
bool gFailNextInit = false;
int gFailNextStart = 0;

// Returns a counted copy rather than a reference into the map, which stays valid once the lock is
// released. A null or unregistered handle gives nullptr.
std::shared_ptr<media::Pipeline> Find(ZEVBB_HANDLE h)
{
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gPipelines.find(h);
    return it == gPipelines.end() ? nullptr : it->second;
}

void Sanitise(ZEVBB_HOST_OPTIONS* o)
{
    // Even sizes for 4:2:0; keep the host cheap whatever the file says.
    auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
    // Clearing the lowest bit rounds down to even: 321 becomes 320. Both bounds are even, so the
    // result stays within them.
    o->width = clamp(o->width, 32, 1920) & ~1;
    o->height = clamp(o->height, 32, 1080) & ~1;
    o->fps = clamp(o->fps, 1, 30);
    o->ringSeconds = clamp(o->ringSeconds, 0, 120);
    o->realtime = o->realtime ? 1 : 0;
    o->speed = clamp(o->speed, 1, 100);
    // Every negative value is folded into -1, the default; zero and above pass unchanged.
    if (o->protocols < 0) o->protocols = -1;
}

// Options set by ZEVBB_HostSetOptions win outright and the config file is then not read; otherwise
// the file's keys are laid over the defaults. Takes gMutex, so the caller must not hold it.
ZEVBB_HOST_OPTIONS LoadOptions()
{
    ZEVBB_HOST_OPTIONS o;
    ZEVBB_HostDefaultOptions(&o);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gOverride) return gOptions;
    }
    std::string config;
    if (!MediaSimReadFile("config", &config)) return o;
    // sim/media/config's keys; others are ignored.
    static const struct {
        const char* key;
        int32_t ZEVBB_HOST_OPTIONS::*field;
    } kKeys[] = {
        {"width", &ZEVBB_HOST_OPTIONS::width},
        {"height", &ZEVBB_HOST_OPTIONS::height},
        {"fps", &ZEVBB_HOST_OPTIONS::fps},
        {"realtime", &ZEVBB_HOST_OPTIONS::realtime},
        {"ring", &ZEVBB_HOST_OPTIONS::ringSeconds},
        {"speed", &ZEVBB_HOST_OPTIONS::speed},
        {"protocols", &ZEVBB_HOST_OPTIONS::protocols},
    };
    // Text that is not a number reads as 0, which Sanitise then brings into range: "fps" set to
    // "abc" ends as 1, "width" as 32. Keys absent from the file keep their defaults.
    BBEachKeyValueLine(config, [&o](const std::string& key, const std::string& text) {
        for (const auto& k : kKeys)
            if (key == k.key) o.*k.field = std::atoi(text.c_str());
    });
    Sanitise(&o);
    return o;
}

// Runs `step` on the pipeline of `h`: 0, or ZEVBB_ERR_HANDLE when there is none.
template <class Step>
int OnPipeline(ZEVBB_HANDLE h, Step step)
{
    auto p = Find(h);
    if (!p) return ZEVBB_ERR_HANDLE;
    // The step's own result is dropped, so 0 tells the caller only that the handle was found.
    step(*p);
    return 0;
}

// Returns from the enclosing function with the pipeline call's own result, unlike OnPipeline. The
// local pointer holds the pipeline until that call has returned.
#define WITH_PIPELINE(h, call)           \
    do {                                 \
        auto p = Find(h);                \
        if (!p) return ZEVBB_ERR_HANDLE; \
        return p->call;                  \
    } while (0)

}  // namespace

void ZEVBB_HostDefaultOptions(ZEVBB_HOST_OPTIONS* out)
{
    out->width = 320;
    out->height = 180;
    out->fps = 10;
    out->realtime = 1;
    out->ringSeconds = 10;
    out->speed = 1;
    out->protocols = -1;
}

void ZEVBB_HostSetOptions(const ZEVBB_HOST_OPTIONS* options)
{
    std::lock_guard<std::mutex> lock(gMutex);
    // Null drops the override, so the next ZEVBB_Init reads the config file again. Pipelines
    // already created keep the options they were built with.
    gOverride = options != nullptr;
    if (options) {
        gOptions = *options;
        Sanitise(&gOptions);
    }
}

int ZEVBB_HostGetOptions(ZEVBB_HANDLE handle, ZEVBB_HOST_OPTIONS* out)
{
    if (!out) return ZEVBB_ERR_HANDLE;
    return OnPipeline(handle, [out](media::Pipeline& p) { *out = p.Options(); });
}

int ZEVBB_HostInjectCapError(ZEVBB_HANDLE handle, int channel, int error)
{
    return OnPipeline(handle, [&](media::Pipeline& p) { p.InjectCapError(channel, error); });
}

int ZEVBB_HostInjectStopNotice(ZEVBB_HANDLE handle, int error, const char* text)
{
    return OnPipeline(handle, [&](media::Pipeline& p) { p.InjectStopNotice(error, text); });
}

int ZEVBB_HostInjectMotion(ZEVBB_HANDLE handle, int channel, int level)
{
    return OnPipeline(handle, [&](media::Pipeline& p) { p.InjectMotion(channel, level); });
}

void ZEVBB_HostFailNextInit(void)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gFailNextInit = true;
}

void ZEVBB_HostFailNextStart(int error)
{
    std::lock_guard<std::mutex> lock(gMutex);
    // Zero means that no fault is armed, so a request for error 0 is stored as -1.
    gFailNextStart = error ? error : -1;
}

int ZEVBB_HostInjectMarker(ZEVBB_HANDLE handle, int channel, struct timespec* captureTime)
{
    WITH_PIPELINE(handle, InjectMarker(channel, captureTime));
}

int ZEVBB_HostGetStats(ZEVBB_HANDLE handle, ZEVBB_HOST_STATS* out)
{
    if (!out) return ZEVBB_ERR_HANDLE;
    return OnPipeline(handle, [out](media::Pipeline& p) { p.Stats(out); });
}

int ZEVBB_HostWaitMedia(ZEVBB_HANDLE handle, int64_t ms, int timeoutMs)
{
    // The wait runs without gMutex, so other threads can still look up and drive pipelines
    // meanwhile.
    WITH_PIPELINE(handle, WaitMedia(ms, timeoutMs));
}

int zev_init(const char*)
{
    return 0;
}
int zev_deinit(void)
{
    return 0;
}

ZEVBB_HANDLE ZEVBB_Init(const ZEVBB_CONFIG* config)
{
    if (!config) return nullptr;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gFailNextInit) {
            // The flag works once: it is cleared here, so the following ZEVBB_Init gets past this
            // check.
            gFailNextInit = false;
            QOR_Trace("ZEVBB", -1, "Init: refused (simulated fault)\n");
            return nullptr;
        }
    }
    // Unlike the flag above, this is not cleared here: it refuses each ZEVBB_Init for as long as
    // the file can be read.
    if (MediaSimReadFile("init_fail", nullptr)) {
        QOR_Trace("ZEVBB", -1, "Init: refused (simulated fault)\n");
        return nullptr;
    }
    if (media::FindH264Encoder().empty()) {
        QOR_Trace("ZEVBB", -1, "Init: this host has no H.264 encoder\n");
        return nullptr;
    }
    // Before the pipeline's threads (and its streaming thread) exist.
    media::StreamEnvironmentPrepare();
    // Built before gMutex is taken, because LoadOptions locks it and a std::mutex cannot be locked
    // twice by one thread.
    auto p = std::make_shared<media::Pipeline>(*config, LoadOptions());
    // The address must be read before the move below, which leaves p empty.
    ZEVBB_HANDLE h = p.get();
    std::lock_guard<std::mutex> lock(gMutex);
    gPipelines[h] = std::move(p);
    return h;
}

int ZEVBB_Deinit(ZEVBB_HANDLE handle)
{
    std::shared_ptr<media::Pipeline> p;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto it = gPipelines.find(handle);
        if (it == gPipelines.end()) return ZEVBB_ERR_HANDLE;
        // Taken out of the registry under the lock, so of two concurrent calls only one gets the
        // pipeline and the other gets ZEVBB_ERR_HANDLE.
        p = std::move(it->second);
        gPipelines.erase(it);
    }
    // Runs after the lock is released: stopping finishes open files and reports them through
    // callbacks, and a callback that used this API would deadlock if gMutex were still held.
    p->Stop(0);
    return 0;
}

int ZEVBB_SetISP(ZEVBB_HANDLE h, const ZEVBB_ISP_PARAM* isp)
{
    WITH_PIPELINE(h, SetIsp(isp));
}
int ZEVBB_SetMedia(ZEVBB_HANDLE h, const ZEVBB_MEDIA_PARAM* media)
{
    WITH_PIPELINE(h, SetMedia(media));
}
int ZEVBB_SetDisplay(ZEVBB_HANDLE h, const ZEVBB_DISPLAY_PARAM* d, int channels)
{
    WITH_PIPELINE(h, SetDisplay(d, channels));
}
int ZEVBB_SetDisplayReverse(ZEVBB_HANDLE h, int channel, int value)
{
    WITH_PIPELINE(h, SetDisplayReverse(channel, value));
}

int ZEVBB_Start(ZEVBB_HANDLE h, const ZEVBB_RECORD_PARAM* param, int wifi, const char* fourcc)
{
    // The handle is checked first, so a call with an unknown one leaves an armed fault in place
    // for the next valid start.
    auto p = Find(h);
    if (!p) return ZEVBB_ERR_HANDLE;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gFailNextStart) {
            const int err = gFailNextStart;
            gFailNextStart = 0;
            QOR_Trace("ZEVBB", -1, "Start: refused (simulated fault %d)\n", err);
            return err;
        }
    }
    return p->Start(param, wifi, fourcc);
}

int ZEVBB_PreviewStart(ZEVBB_HANDLE h)
{
    WITH_PIPELINE(h, PreviewStart());
}
int ZEVBB_SetSeamless(ZEVBB_HANDLE h, int on)
{
    WITH_PIPELINE(h, SetSeamless(on));
}
int ZEVBB_SetStatus(ZEVBB_HANDLE h, int bits)
{
    WITH_PIPELINE(h, SetStatus(bits));
}
int ZEVBB_SetVBitRate(ZEVBB_HANDLE h, int channel, int bitrate)
{
    WITH_PIPELINE(h, SetVBitRate(channel, bitrate));
}
int ZEVBB_CaptureJpeg(ZEVBB_HANDLE h, int type, int)
{
    WITH_PIPELINE(h, CaptureJpeg(type));
}
int ZEVBB_CaptureJpegCustom(ZEVBB_HANDLE h, int channel, const ZEVBB_JPEG_REQUEST* r)
{
    WITH_PIPELINE(h, CaptureJpegCustom(channel, r));
}
int ZEVBB_AdasControl(ZEVBB_HANDLE h, const ZEVBB_ADAS_CONTROL* c)
{
    WITH_PIPELINE(h, AdasControl(c));
}
int ZEVBB_PutData(ZEVBB_HANDLE h, int track, const void* data, int length)
{
    WITH_PIPELINE(h, PutData(track, data, length));
}
int ZEVBB_PeekAudio(ZEVBB_HANDLE h, int on)
{
    WITH_PIPELINE(h, PeekAudio(on));
}
int ZEVBB_StreamingControl(ZEVBB_HANDLE h, const ZEVBB_STREAM_CONTROL* control)
{
    WITH_PIPELINE(h, StreamingControl(control));
}
int ZEVBB_StreamingGetInfo(ZEVBB_HANDLE h, void* info)
{
    WITH_PIPELINE(h, StreamingGetInfo(info));
}
int ZEVBB_Pause(ZEVBB_HANDLE h, int, int)
{
    // Pause and resume are one pipeline method with a flag; the mode and the other argument are
    // ignored.
    WITH_PIPELINE(h, Pause(true));
}
int ZEVBB_Resume(ZEVBB_HANDLE h, int, int)
{
    WITH_PIPELINE(h, Pause(false));
}
int ZEVBB_Stop(ZEVBB_HANDLE h, int mode)
{
    WITH_PIPELINE(h, Stop(mode));
}
