/*
 * Runs the capture thread of the host recorder: for every tick it renders, stamps and encodes one
 * frame per channel, then hands the packets to live streaming, to a ring of recent history and to
 * the files being written. Start and stop calls are serialised by controlMutex_, while status
 * changes, bitrates, snapshots and faults are queued in requests_ and taken up by the thread at
 * the next tick. Channels and writers therefore need no lock of their own: they are set up before
 * the thread starts, belong to it while it runs, and are cleared after the join. Recorder
 * callbacks for names, finished files, overlay text and errors are called on the capture thread
 * without the request lock held, so they may queue new requests.
 */
#include "media_pipeline.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <unistd.h>

#include "app_font.h"
#include "bbclock.h"
#include "bbroot.h"
#include "media_sim_files.h"
#include "trace.h"

namespace media {

namespace {

const char* const kModule = "ZEVBB";
constexpr double kPi = 3.14159265358979323846;

// Maps a recording type to its slot in a storage's getVideoName and recDone arrays. Those types
// are bit values, so they cannot index the arrays directly; an unknown type gives -1, which
// callers must test before indexing.
int KindIndex(int kind)
{
    switch (kind) {
        case ZEVBB_RTYPE_INF:
            return 0;
        case ZEVBB_RTYPE_EVENT:
            return 1;
        case ZEVBB_RTYPE_PARK:
            return 2;
        case ZEVBB_RTYPE_USER:
            return 3;
        default:
            return -1;
    }
}

}  // namespace

// One file being written: a base recording (continuous or park, which rotates)
// or an event recording (which ends by itself).
struct Pipeline::Writer {
    // A file of recording type `kind` on storage `storage` for one channel,
    // asked for at `triggerPts`.
    Writer(int kind, int storage, int channel, bool base, int64_t triggerPts, int64_t preFrames, int64_t durFrames)
        : kind(kind),
          storage(storage),
          channel(channel),
          base(base),
          triggerPts(triggerPts),
          preFrames(preFrames),
          durFrames(durFrames)
    {
    }

    // Selects the storage's callbacks through KindIndex and is passed on to them. A park file can
    // be a base recording or an event, so kind alone does not tell the two apart; base does.
    int kind = 0;
    int storage = 0;
    int channel = 0;
    bool base = false;
    int64_t triggerPts = 0;  // when it was asked for
    int64_t preFrames = 0;   // history to include before the trigger
    int64_t durFrames = 0;   // base: file length; event: time after the trigger
    // Doubles as the state of the writer: below 0 no file is open and the writer waits for a
    // keyframe. OpenWriter sets it after a successful open and FinishWriter sets it back to -1.
    int64_t basePts = -1;    // first packet written
    // Together with basePts this gives the length of the file in frames when it is finished.
    int64_t lastPts = -1;
    int64_t retryPts = -1;  // a failed open is tried again from here
    bool rotate = false;    // base: the next keyframe starts the next file
    std::string name;
    AviWriter avi;
};

// Everything one camera channel needs while a run lasts. StartCapture builds it before the thread
// exists, the capture thread then uses it without a lock, and Stop destroys it after joining.
struct Pipeline::Channel {
    int index = 0;
    ZEVBB_VIDEO_PARAM v{};
    H264Encoder encoder;
    FramePtr frame;
    PacketRing ring;
    TextRenderer text;
    // Both text measures are in pixels of the host picture, already scaled down from the
    // configured capture height.
    int textSize = 0;
    int textBaseline = 0;
    // Asks for an IDR at the next encoded frame. Whatever needs a clean starting point sets it (a
    // new file, a rotation, a joining stream client), and EncodeChannel clears it when it passes
    // the wish to the encoder.
    bool wantKey = true;
    std::string publishedLine;  // last line written to sim/media/overlay.N
    std::chrono::steady_clock::time_point nextPublish{};
    std::vector<uint8_t> debugPicture;  // the frame as one I420 buffer for the debug-text callbacks
};

Pipeline::Pipeline(const ZEVBB_CONFIG& config, const ZEVBB_HOST_OPTIONS& options) : config_(config), options_(options)
{
}

// Stop does nothing when no run is active, so destroying a stopped pipeline is fine. The thread
// must be joined here, since a joinable std::thread ends the process when it is destroyed.
Pipeline::~Pipeline()
{
    Stop(0);
}

int Pipeline::SetIsp(const ZEVBB_ISP_PARAM* isp)
{
    if (!isp) return ZEVBB_ERR_PARAM;
    std::lock_guard<std::mutex> lock(settingsMutex_);
    ispData_ = isp->dataPath ? isp->dataPath : "";
    QOR_Trace(kModule, 2, "ISP data: %s\n", ispData_.empty() ? "NONE" : ispData_.c_str());
    return 0;
}

int Pipeline::SetMedia(const ZEVBB_MEDIA_PARAM* media)
{
    if (!media || media->channels < 0 || media->channels > ZEVBB_MAX_CHANNELS) return ZEVBB_ERR_PARAM;
    std::lock_guard<std::mutex> lock(settingsMutex_);
    // While running the new record serves the next start (the recorder
    // re-applies it then); the capture thread keeps its own copy.
    media_ = *media;
    mediaSet_ = true;
    return 0;
}

int Pipeline::SetDisplay(const ZEVBB_DISPLAY_PARAM* display, int channels)
{
    if (!display || channels < 0 || channels > ZEVBB_MAX_CHANNELS) return ZEVBB_ERR_PARAM;
    return 0;  // no screen on a host
}

int Pipeline::SetDisplayReverse(int, int)
{
    return 0;
}

int Pipeline::Start(const ZEVBB_RECORD_PARAM* param, int wifi, const char* fourcc)
{
    if (!param) return ZEVBB_ERR_PARAM;
    if (fourcc && std::strncmp(fourcc, "H264", 4) != 0) {
        QOR_Trace(kModule, -1, "Start: codec %.4s is not supported\n", fourcc);
        return ZEVBB_ERR_PARAM;
    }
    std::lock_guard<std::mutex> control(controlMutex_);
    if (running_) return ZEVBB_ERR_STATE;
    // The capture thread reads param_ without a lock, so it may be replaced only here and in
    // PreviewStart, with controlMutex_ held and no run active.
    param_ = *param;
    (void)wifi;
    return StartCapture(true);
}

int Pipeline::PreviewStart()
{
    std::lock_guard<std::mutex> control(controlMutex_);
    if (running_) return ZEVBB_ERR_STATE;
    // An empty record leaves no storage enabled and no stop callback set, so a preview can neither
    // open a file nor reach the callbacks of an earlier recording.
    param_ = ZEVBB_RECORD_PARAM{};
    return StartCapture(false);
}

// Prepares all state of a run and starts the thread last. The caller holds controlMutex_ and has
// checked that nothing is running, which is why channels_, writers_ and param_ are used here
// without further locks.
int Pipeline::StartCapture(bool record)
{
    std::string fault;
    if (record && MediaSimReadFile("start_fail", &fault)) {
        std::istringstream in(fault);
        int err = -1;
        // Text that does not parse, or a 0, becomes -1, so that a simulated refusal cannot be
        // mistaken for a successful start.
        if (!(in >> err) || err == 0) err = -1;
        QOR_Trace(kModule, -1, "Start: refused (simulated fault %d)\n", err);
        return err;
    }
    ZEVBB_MEDIA_PARAM media;
    {
        std::lock_guard<std::mutex> lock(settingsMutex_);
        media = media_;
        if (!mediaSet_) {
            media = ZEVBB_MEDIA_PARAM{};
            media.channels = 1;
        }
        recording_ = record;
    }
    // Must be set before the encoders are opened below, because HostBitrate reads the configured
    // picture size from runMedia_.
    runMedia_ = media;
    const int count = media.channels > 0 ? media.channels : 1;
    channels_.clear();
    writers_.clear();
    int64_t maxPre = 0;
    for (int s = 0; s < ZEVBB_MAX_STORAGES; ++s) {
        const ZEVBB_STORAGE& st = param_.storage[s];
        if (!st.enable) continue;
        for (int64_t p : {st.prvevt, st.prvprk, st.prvusr}) maxPre = p > maxPre ? p : maxPre;
    }
    int64_t ringMs = static_cast<int64_t>(options_.ringSeconds) * 1000;
    // The ring must reach back over the longest pre-event time of the enabled storages, plus one
    // second. With ringSeconds 5 and a longest time of 10000 ms the window becomes 11000 ms, which
    // is 110 frames at 10 fps.
    if (maxPre + 1000 > ringMs) ringMs = maxPre + 1000;
    for (int c = 0; c < count; ++c) {
        auto ch = std::make_unique<Channel>();
        ch->index = c;
        ch->v = media.vparam[c];
        // A configured GOP of 30 at capFps 30 lasts one second; at a host rate of 10 fps it
        // becomes 30 * 10 / 30 = 10 frames, still one second. Without a configured GOP, one
        // second's worth of frames is used.
        const int capFps = ch->v.capFps > 0 ? ch->v.capFps : options_.fps;
        // The GOP keeps its length in seconds at the host's frame rate.
        int gop = ch->v.gop > 0 ? static_cast<int>(std::lround(1.0 * ch->v.gop * options_.fps / capFps)) : options_.fps;
        if (gop < 1) gop = 1;
        if (!ch->encoder.Open(options_.width, options_.height, options_.fps, gop, HostBitrate(c, ch->v.bitrate))) {
            QOR_Trace(kModule, -1, "Start: no H.264 encoder could be opened (%s)\n", FindH264Encoder().c_str());
            channels_.clear();
            return ZEVBB_ERR_CODEC;
        }
        ch->frame = AllocFrame(options_.width, options_.height);
        if (!ch->frame) {
            channels_.clear();
            return ZEVBB_ERR_CODEC;
        }
        ch->ring.SetWindow(Frames(ringMs));
        const ZEVBB_OSD_PARAM& osd = media.osd[c];
        if (ch->v.textoverlay && ch->v.overlayCallback && osd.font[0]) {
            const int capH = ch->v.capHeight > 0 ? ch->v.capHeight : options_.height;
            // Scales the font from the configured capture height to the host picture: size 48 at
            // height 1080 becomes 16 at height 360. Below 8 pixels the size is held at 8.
            int size = osd.size * options_.height / capH;
            if (size < 8) size = 8;
            if (ch->text.Load(BBPath(osd.font), size)) {
                ch->textSize = size;
                // The font library draws the debug text with the same face.
                if (c == 0) AppFontSetFace(osd.font, size);
                int top = osd.ypos > 0 ? static_cast<int>(1LL * osd.ypos * options_.height / capH)
                                       : options_.height - size - 4;
                // The baseline lies one font size below the top of the line. With no ypos, height
                // 360 and size 16, top is 340 and the baseline 356; the clamp keeps a configured
                // position from falling below the picture.
                ch->textBaseline = top + size;
                if (ch->textBaseline > options_.height - 2) ch->textBaseline = options_.height - 2;
            } else {
                QOR_Trace(kModule, 1, "ch%d: overlay font %s not available, no text\n", c, osd.font);
            }
        }
        channels_.push_back(std::move(ch));
    }
    baseKind_ = 0;
    adas_ = ZEVBB_ADAS_CONTROL{};
    sdErrorReported_ = false;
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        // Drops whatever was queued before this start, so that a request left from the last run or
        // made while stopped does not act on the new one.
        requests_ = Requests{};
    }
    mediaMs_ = 0;
    startWall_ = Clock_GetSystemTime();
    frames_ = 0;
    threadCpuNs_ = 0;
    status_ = ZEVBB_STATUS_READY;
    if (record) {
        // Recording begins by itself from the first storage's start type.
        for (int s = 0; s < ZEVBB_MAX_STORAGES; ++s) {
            const ZEVBB_STORAGE& st = param_.storage[s];
            if (!st.enable) continue;
            if (st.startrtype == ZEVBB_RTYPE_INF || st.startrtype == ZEVBB_RTYPE_PARK) {
                // Called directly instead of through the request queue, which is allowed because
                // the capture thread does not exist yet. It only creates the writers; their files
                // are opened when the first keyframe arrives.
                SetBase(st.startrtype, 0);
                break;
            }
        }
    }
    stopRequested_ = false;
    // Set before the thread is created, so that a callback made from the very first tick already
    // finds the pipeline running and can queue status changes or snapshots.
    running_ = true;
    runChannels_ = count;
    thread_ = std::thread(&Pipeline::Run, this);
    QOR_Trace(kModule, 0, "Start: %d channel(s) %dx%d@%d, %s\n", count, options_.width, options_.height, options_.fps,
              !record                         ? "preview"
              : baseKind_ == ZEVBB_RTYPE_INF  ? "drive"
              : baseKind_ == ZEVBB_RTYPE_PARK ? "park"
                                              : "ready");
    return 0;
}

// Ends the run and returns once the thread has finished its files. The order matters: the join
// comes before channels_ is cleared, because the thread uses the channels until its last callback.
// Calling it with no run active returns 0.
int Pipeline::Stop(int mode)
{
    // The thread cannot join itself, so a call from one of its own callbacks is refused. Between
    // runs captureId_ holds a default id, which matches no running thread.
    if (std::this_thread::get_id() == captureId_.load()) return ZEVBB_ERR_STATE;  // never from a callback
    std::lock_guard<std::mutex> control(controlMutex_);
    if (!running_) return 0;
    stopRequested_ = true;
    waitCv_.notify_all();
    if (thread_.joinable()) thread_.join();
    running_ = false;
    runChannels_ = 0;
    channels_.clear();
    {
        // A marker asked for now is never painted.
        std::lock_guard<std::mutex> lock(markerMutex_);
        // Releases a caller blocked in InjectMarker: its wait ends on a negative channel, and
        // since markerDone_ is still false it reports an error instead of waiting out its three
        // seconds.
        markerChannel_ = -1;
    }
    markerCv_.notify_all();
    stream_.CaptureStopped();
    QOR_Trace(kModule, 0, "Stop(%d): %lld ms recorded, %lld file(s) finished\n", mode,
              static_cast<long long>(mediaMs_.load()), static_cast<long long>(filesFinished_.load()));
    waitCv_.notify_all();
    return 0;
}

int Pipeline::SetSeamless(int on)
{
    seamless_ = on;
    return 0;
}

// Queues the bits instead of overwriting a pending value, so that two changes made within one tick
// are both applied, in the order they were asked for.
int Pipeline::SetStatus(int bits)
{
    if (!running_) return ZEVBB_ERR_STATE;
    std::lock_guard<std::mutex> lock(requestMutex_);
    requests_.status.push_back(bits);
    return 0;
}

int Pipeline::SetVBitRate(int channel, int bitrate)
{
    if (channel < 0 || channel >= ZEVBB_MAX_CHANNELS || bitrate <= 0) return ZEVBB_ERR_PARAM;
    std::lock_guard<std::mutex> lock(requestMutex_);
    requests_.bitrates.emplace_back(channel, bitrate);
    return 0;
}

int Pipeline::CaptureJpeg(int type)
{
    if (!running_) return ZEVBB_ERR_STATE;
    if (type != 2 && type != 4 && type != 8) return ZEVBB_ERR_PARAM;
    std::lock_guard<std::mutex> lock(requestMutex_);
    requests_.jpegTypes.push_back(type);
    return 0;
}

// Returns once the request is queued; the picture is delivered later through the done callback, on
// the capture thread. The request is copied because it outlives the caller's structure, and the
// path is terminated in the copy.
int Pipeline::CaptureJpegCustom(int channel, const ZEVBB_JPEG_REQUEST* request)
{
    if (!running_) return ZEVBB_ERR_STATE;
    if (!request || request->width <= 0 || request->height <= 0 || !request->done) return ZEVBB_ERR_PARAM;
    std::lock_guard<std::mutex> lock(requestMutex_);
    ZEVBB_JPEG_REQUEST copy = *request;
    copy.path[sizeof(copy.path) - 1] = 0;
    requests_.customJpegs.emplace_back(channel, copy);
    return 0;
}

int Pipeline::AdasControl(const ZEVBB_ADAS_CONTROL* control)
{
    if (!control) return ZEVBB_ERR_PARAM;
    std::lock_guard<std::mutex> lock(requestMutex_);
    requests_.adas = *control;
    requests_.adasChanged = true;
    return 0;
}

int Pipeline::PutData(int track, const void* data, int length)
{
    if (!data || length < 0 || length > ZEVBB_USERDATA_SIZE) return ZEVBB_ERR_PARAM;
    (void)track;
    return 0;  // the host files carry no user-data track
}

int Pipeline::PeekAudio(int on)
{
    peekAudio_ = on ? 1 : 0;
    return 0;
}

// Answers on the caller's thread. It passes runChannels_, an atomic count, because channels_
// belongs to the capture thread; a stopped pipeline reports 0 channels.
int Pipeline::StreamingControl(const ZEVBB_STREAM_CONTROL* control)
{
    if (!control) return ZEVBB_ERR_PARAM;
    if (MediaSimTakeFile("stream_fail", nullptr)) {
        QOR_Trace(kModule, -1, "stream: command %d refused (simulated fault)\n", control->command);
        return -1;
    }
    return stream_.Control(*control, running_ ? runChannels_.load() : 0);
}

int Pipeline::StreamingGetInfo(void* info)
{
    if (!info) return ZEVBB_ERR_PARAM;
    // The caller must provide 16 bytes: the first eight receive the protocol bit mask and the rest
    // stay zero. A negative protocols option means the default mask of 1, while 0 is passed on as
    // it is.
    std::memset(info, 0, 16);
    // The host's streaming server offers RTP/RTSP only.
    const uint64_t bits = options_.protocols >= 0 ? static_cast<uint64_t>(options_.protocols) : 1;
    std::memcpy(info, &bits, sizeof bits);
    return 0;
}

int Pipeline::Pause(bool paused)
{
    paused_ = paused;
    return 0;
}

void Pipeline::InjectCapError(int channel, int error)
{
    std::lock_guard<std::mutex> lock(requestMutex_);
    requests_.faults.push_back(Fault{0, channel, error, ""});
}

void Pipeline::InjectStopNotice(int error, const char* text)
{
    std::lock_guard<std::mutex> lock(requestMutex_);
    requests_.faults.push_back(Fault{1, error, 0, text ? text : ""});
}

void Pipeline::InjectMotion(int channel, int level)
{
    std::lock_guard<std::mutex> lock(requestMutex_);
    requests_.faults.push_back(Fault{2, channel, level, ""});
}

// Has one frame of the channel painted white and returns the monotonic time taken just before the
// painting. It waits up to three seconds for EncodeChannel to confirm that the painted frame was
// encoded.
int Pipeline::InjectMarker(int channel, struct timespec* captureTime)
{
    if (!running_ || channel < 0 || channel >= runChannels_) return ZEVBB_ERR_STATE;
    std::unique_lock<std::mutex> lock(markerMutex_);
    markerChannel_ = channel;
    markerDone_ = false;
    const bool painted =
        markerCv_.wait_for(lock, std::chrono::seconds(3), [&] { return markerDone_ || markerChannel_ < 0; });
    if (!painted || !markerDone_) {
        // Withdraws the marker after a timeout, so that a later frame is not painted for a caller
        // who has gone.
        markerChannel_ = -1;
        return ZEVBB_ERR_STATE;
    }
    if (captureTime) *captureTime = markerTime_;
    return 0;
}

void Pipeline::Stats(ZEVBB_HOST_STATS* out)
{
    out->frames = frames_;
    out->mediaMs = mediaMs_;
    out->packetsWritten = packetsWritten_;
    out->bytesWritten = bytesWritten_;
    out->filesFinished = filesFinished_;
    out->threadCpuNs = threadCpuNs_;
    out->status = status_;
    out->running = running_ ? 1 : 0;
}

// Returns 0 once the media clock has reached ms, and -1 on a timeout or when the run ends first.
// The clock is checked again after the wait, so a goal reached just before a stop still counts.
int Pipeline::WaitMedia(int64_t ms, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(waitMutex_);
    bool ok = waitCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return mediaMs_ >= ms || !running_ || stopRequested_; });
    return ok && mediaMs_ >= ms ? 0 : -1;
}

// Rounds up, so a length that is not zero never becomes zero frames: at 10 fps, 1 ms gives (10 +
// 999) / 1000 = 1 frame and 1001 ms gives 11.
int64_t Pipeline::Frames(int64_t ms) const
{
    return (ms * options_.fps + 999) / 1000;
}

int Pipeline::HostBitrate(int channel, int bitrate) const
{
    // The requested rate is for the configured picture; keep bits per pixel.
    const ZEVBB_VIDEO_PARAM& v = runMedia_.vparam[channel];
    const int64_t want = 1LL * (v.encWidth > 0 ? v.encWidth : 1920) * (v.encHeight > 0 ? v.encHeight : 1080);
    // For example, 8000000 bit/s meant for 1920x1080 becomes 888888 on a 640x360 host picture,
    // which has a ninth of the pixels. Without a requested rate 200000 is used, and the result is
    // held between 64000 and 8000000.
    int64_t r = bitrate > 0 ? 1LL * bitrate * options_.width * options_.height / want : 200000;
    if (r < 64000) r = 64000;
    if (r > 8000000) r = 8000000;
    return static_cast<int>(r);
}

// The lowest numbered enabled storage whose rtype mask contains the kind wins; -1 means that none
// records it.
int Pipeline::StorageFor(int kind) const
{
    for (int s = 0; s < ZEVBB_MAX_STORAGES; ++s)
        if (param_.storage[s].enable && (param_.storage[s].rtype & kind)) return s;
    return -1;
}

void Pipeline::NameTime(int64_t pts, struct tm* out) const
{
    // In real time at normal speed the name carries the moment of the call and pts is ignored.
    // Otherwise time follows the media clock: frame 125 at 10 fps is 12 seconds after the start of
    // the run, so an event file is then named after its first history frame.
    if (options_.realtime && options_.speed <= 1) {
        Clock_GetSystemTimeTM(out);
        return;
    }
    const time_t t = startWall_ + static_cast<time_t>(pts / options_.fps);
    localtime_r(&t, out);
}

// The clock read here is that of the calling thread, so this must run on the capture thread to
// measure it.
void Pipeline::UpdateCpu()
{
    struct timespec ts;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0)
        threadCpuNs_ = static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void Pipeline::Run()
{
    captureId_ = std::this_thread::get_id();
    const auto start = std::chrono::steady_clock::now();
    nextFaultPoll_ = start;
    int64_t n = 0;
    while (!stopRequested_) {
        if (options_.realtime) {
            const int64_t rate = int64_t(options_.fps) * (options_.speed > 1 ? options_.speed : 1);
            // Each due time is computed from the start and not from the previous frame, so
            // rounding and scheduling delays do not add up. At 10 fps and speed 4, frame 40 is due
            // after one second. Without realtime the loop runs as fast as it can.
            const auto due = start + std::chrono::microseconds(n * 1000000 / rate);
            std::unique_lock<std::mutex> lock(waitMutex_);
            if (waitCv_.wait_until(lock, due, [&] { return stopRequested_.load(); })) break;
            // A thread that fell behind skips frames rather than drifting from
            // the wall clock, which names the files. On a media clock of its
            // own (speed above 1) the clock falls behind instead, and every
            // file stays whole.
            if (options_.speed <= 1) {
                const auto now = std::chrono::steady_clock::now();
                const int64_t late =
                    std::chrono::duration_cast<std::chrono::microseconds>(now - start).count() * rate / 1000000;
                // One frame of lag is tolerated. At 10 fps, two seconds after the start, late is
                // 20: a thread at frame 15 jumps to 20, and the pts of the files then have a gap.
                if (late > n + 1) n = late;
            }
        }
        Tick(n);
        ++n;
        {
            std::lock_guard<std::mutex> lock(waitMutex_);
            // Changed under waitMutex_ so that WaitMedia cannot check the old value and then miss
            // the notification. As n was already advanced, the clock shows the end of the frame:
            // 100 ms after frame 0 at 10 fps.
            mediaMs_ = n * 1000 / options_.fps;
        }
        waitCv_.notify_all();
        if (n % options_.fps == 0) UpdateCpu();
    }
    // Finishing the files here keeps the done callbacks on the capture thread, and captureId_ is
    // cleared only afterwards, so that Stop is still refused from within them.
    FinishAll();
    UpdateCpu();
    captureId_ = std::thread::id();
}

void Pipeline::Tick(int64_t pts)
{
    if (std::chrono::steady_clock::now() >= nextFaultPoll_) {
        nextFaultPoll_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
        PollFaultFiles();
    }
    ApplyRequests(pts);
    // Snapshot requests are taken before encoding and served after it, so they show this tick's
    // frame with its overlay. Swapping the lists out lets the callbacks run without requestMutex_;
    // a request made meanwhile waits for the next tick.
    Requests taken;
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        taken.jpegTypes.swap(requests_.jpegTypes);
        taken.customJpegs.swap(requests_.customJpegs);
    }
    for (auto& ch : channels_) EncodeChannel(*ch, pts);
    frames_ += static_cast<int64_t>(channels_.size());
    if (!taken.jpegTypes.empty() || !taken.customJpegs.empty()) TakeJpegs(taken.jpegTypes, taken.customJpegs);
    if (peekAudio_) FeedAudio();
    if (pts % options_.fps == 0)
        for (auto& ch : channels_) ReportMotion(ch->index, 0);
}

void Pipeline::PollFaultFiles()
{
    std::string text;
    if (MediaSimTakeFile("cap_error", &text)) {
        // The values set here stand when the file holds fewer numbers: an empty cap_error file
        // means error 1 on channel 0. These faults skip the queue, since this already is the
        // capture thread.
        int ch = 0, err = 1;
        std::sscanf(text.c_str(), "%d %d", &ch, &err);
        HandleFault(Fault{0, ch, err, ""});
    }
    if (MediaSimTakeFile("stop_notice", &text)) {
        int err = 0;
        char msg[64] = "";
        std::sscanf(text.c_str(), "%d %63[^\n]", &err, msg);
        HandleFault(Fault{1, err, 0, msg});
    }
    if (MediaSimTakeFile("motion", &text)) {
        int ch = 0, level = 0;
        std::sscanf(text.c_str(), "%d %d", &ch, &level);
        HandleFault(Fault{2, ch, level, ""});
    }
}

void Pipeline::HandleFault(const Fault& f)
{
    // The meaning of a and b depends on kind: channel and error for 0, error and unused for 1,
    // channel and motion level for the rest.
    if (f.kind == 0) {
        if (f.a < 0 || f.a >= static_cast<int>(channels_.size())) return;
        const ZEVBB_VIDEO_PARAM& v = channels_[f.a]->v;
        // The channel's word of the recorder's capture block counts its errors.
        if (v.capErrContext) __atomic_fetch_add(v.capErrContext, 1, __ATOMIC_RELAXED);
        QOR_Trace(kModule, -1, "ch%d: capture error %d\n", f.a, f.b);
        if (v.capErrCallback) v.capErrCallback(f.a, f.b);
    } else if (f.kind == 1) {
        QOR_Trace(kModule, -1, "stop notice %d (%s)\n", f.a, f.text.c_str());
        if (param_.stopCallback) param_.stopCallback(nullptr, f.a, f.text.c_str());
    } else {
        ReportMotion(f.a, f.b);
    }
}

void Pipeline::ReportMotion(int channel, int level)
{
    if (channel < 0 || channel >= static_cast<int>(channels_.size())) return;
    // The first byte of the channel's entry switches its motion reports. StartCapture zeroes
    // adas_, so nothing is reported until AdasControl has been applied in this run.
    const uint8_t* e = adas_.bytes + ZEVBB_ADAS_MOTION_OFFSET + channel * ZEVBB_ADAS_MOTION_ENTRY;
    const ZEVBB_VIDEO_PARAM& v = channels_[channel]->v;
    if (e[0] && v.motionCallback) v.motionCallback(nullptr, channel, level);
}

void Pipeline::ApplyRequests(int64_t pts)
{
    Requests r;
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        r.status.swap(requests_.status);
        r.bitrates.swap(requests_.bitrates);
        r.faults.swap(requests_.faults);
        if (requests_.adasChanged) {
            r.adasChanged = true;
            r.adas = requests_.adas;
            requests_.adasChanged = false;
        }
    }
    // Applied before the faults below, so that a motion fault queued together with a new control
    // block already obeys its switches.
    if (r.adasChanged) adas_ = r.adas;
    for (auto& b : r.bitrates)
        if (b.first < static_cast<int>(channels_.size()))
            channels_[b.first]->encoder.SetBitrate(HostBitrate(b.first, b.second));
    for (int bits : r.status) ApplyStatus(bits, pts);
    for (const Fault& f : r.faults) HandleFault(f);
}

void Pipeline::ApplyStatus(int bits, int64_t pts)
{
    if (!recording_) return;
    // Base modes first: drive, ready, or park (which from ready is a motion
    // event and in park the start of the next park file).
    if (bits & ZEVBB_STATUS_DRIVE) SetBase(ZEVBB_RTYPE_INF, pts);
    if (bits & ZEVBB_STATUS_READY) SetBase(0, pts);
    if (bits & ZEVBB_STATUS_PARK) {
        // PARK alone while ready records one motion event; PARK together with READY enters park
        // mode instead. In park mode a further PARK makes the base writers rotate at the keyframe
        // requested below.
        if (baseKind_ == 0 && !(bits & ZEVBB_STATUS_READY)) {
            StartEvent(ZEVBB_RTYPE_PARK, pts);
        } else if (baseKind_ == ZEVBB_RTYPE_PARK) {
            for (auto& w : writers_)
                if (w->base) w->rotate = true;
            for (auto& ch : channels_) ch->wantKey = true;
        } else {
            SetBase(ZEVBB_RTYPE_PARK, pts);
        }
    }
    if (bits & ZEVBB_STATUS_GSENSOR) StartEvent(ZEVBB_RTYPE_EVENT, pts);
    if (bits & ZEVBB_STATUS_MANUAL) StartEvent(ZEVBB_RTYPE_USER, pts);
    status_ = bits;
}

// Changes the continuous recording: the base files of the old mode are closed at once, event files
// run on, and one new writer per channel waits for the keyframe requested here. Kind 0 is ready,
// with no base recording, which is also the result when no storage takes the kind.
void Pipeline::SetBase(int kind, int64_t pts)
{
    if (kind == baseKind_ && kind != 0) return;
    for (auto it = writers_.begin(); it != writers_.end();) {
        if ((*it)->base) {
            FinishWriter(**it);
            it = writers_.erase(it);
        } else {
            ++it;
        }
    }
    baseKind_ = kind;
    if (kind == 0) return;
    const int s = StorageFor(kind);
    if (s < 0) {
        QOR_Trace(kModule, -1, "no storage records type %d\n", kind);
        baseKind_ = 0;
        return;
    }
    const ZEVBB_STORAGE& st = param_.storage[s];
    int64_t durMs = kind == ZEVBB_RTYPE_INF ? st.infdur : st.prkdur;
    if (durMs <= 0) durMs = 60000;
    for (auto& ch : channels_) {
        writers_.push_back(std::make_unique<Writer>(kind, s, ch->index, true, pts, 0, Frames(durMs)));
        ch->wantKey = true;
    }
}

// Starts one event file per channel. It runs before this tick's frame is encoded, so the history
// ends with the last packet delivered and EncodeChannel appends the following ones without
// repeating any. A second trigger of the same kind neither restarts nor extends a running event.
void Pipeline::StartEvent(int kind, int64_t pts)
{
    for (auto& w : writers_)
        if (!w->base && w->kind == kind) return;  // already running: it ends on its own time
    const int s = StorageFor(kind);
    if (s < 0) {
        QOR_Trace(kModule, -1, "no storage records event type %d\n", kind);
        return;
    }
    const ZEVBB_STORAGE& st = param_.storage[s];
    int64_t pre = 0, dur = 0;
    if (kind == ZEVBB_RTYPE_EVENT) pre = st.prvevt, dur = st.evtdur;
    if (kind == ZEVBB_RTYPE_PARK) pre = st.prvprk, dur = st.prkdur;
    if (kind == ZEVBB_RTYPE_USER) pre = st.prvusr, dur = st.usrdur;
    if (dur <= 0) dur = 10000;
    for (auto& ch : channels_) {
        auto w = std::make_unique<Writer>(kind, s, ch->index, false, pts, Frames(pre), Frames(dur));
        // The history gives the file its pre-event seconds at once.
        std::vector<PacketPtr> history = ch->ring.From(pts - w->preFrames);
        // The current pts, not that of the history, is passed so that a refused open is tried
        // again a second from now. With no history or a failed open the writer stays in the list
        // and begins at the forced keyframe.
        if (!history.empty() && OpenWriter(*w, history.front().get(), pts)) {
            for (auto& p : history) {
                if (w->avi.Write(p.get(), w->basePts)) {
                    packetsWritten_++;
                    bytesWritten_ += p->size;
                }
                w->lastPts = p->pts;
            }
        } else {
            ch->wantKey = true;
        }
        writers_.push_back(std::move(w));
    }
}

void Pipeline::EncodeChannel(Channel& ch, int64_t pts)
{
    AVFrame* f = ch.frame.get();
    // The encoder may still hold a reference to the picture of the last call; this gives the frame
    // buffers of its own, so that drawing does not change what the encoder is reading.
    if (av_frame_make_writable(f) < 0) return;
    RenderScene(f, pts, ch.index);
    bool marker = false;
    {
        std::lock_guard<std::mutex> lock(markerMutex_);
        if (markerChannel_ == ch.index && !markerDone_) {
            marker = true;
            clock_gettime(CLOCK_MONOTONIC, &markerTime_);
        }
    }
    if (marker) {
        // Luma 235 with both chroma planes at 128 is white in limited-range YUV. Rows are filled
        // one by one because linesize may be larger than the visible width.
        for (int y = 0; y < f->height; ++y) std::memset(f->data[0] + y * f->linesize[0], 235, f->width);
        for (int y = 0; y < (f->height + 1) / 2; ++y) {
            std::memset(f->data[1] + y * f->linesize[1], 128, (f->width + 1) / 2);
            std::memset(f->data[2] + y * f->linesize[2], 128, (f->width + 1) / 2);
        }
    }
    if (ch.v.textoverlay && ch.v.overlayCallback) StampOverlay(ch, f);
    if (ch.v.ispDebugMode && (ch.v.debugTextCallback || ch.v.debugTextDoubleCallback)) StampDebugText(ch, f, pts);
    f->pts = pts;
    // Files end or start here: rotations due and events over.
    for (auto it = writers_.begin(); it != writers_.end();) {
        Writer& w = **it;
        if (w.channel == ch.index && w.basePts >= 0) {
            if (w.base && pts - w.basePts >= w.durFrames) w.rotate = true;
            // An event triggered at frame 100 with 100 frames to run closes here at pts 200,
            // before that frame is encoded, so its last picture is 199. A base file only gets
            // marked, as its successor must begin with a keyframe.
            if (!w.base && pts >= w.triggerPts + w.durFrames) {
                FinishWriter(w);
                it = writers_.erase(it);
                continue;
            }
        }
        if (w.channel == ch.index && (w.rotate || (w.basePts < 0 && (w.retryPts < 0 || pts >= w.retryPts))))
            ch.wantKey = true;
        ++it;
    }
    if (stream_.TakeKeyRequest(ch.index)) ch.wantKey = true;  // a stream client joins
    std::vector<PacketPtr> packets;
    const bool key = ch.wantKey;
    ch.wantKey = false;
    if (!ch.encoder.Encode(f, key, &packets)) {
        QOR_Trace(kModule, -1, "ch%d: encode failed\n", ch.index);
        return;
    }
    if (marker) {
        {
            std::lock_guard<std::mutex> lock(markerMutex_);
            // Confirmed only after the encoder took the painted frame. If encoding fails, the
            // marker stays pending and the next frame is painted with a new time.
            markerDone_ = true;
        }
        markerCv_.notify_all();
    }
    for (auto& p : packets) {
        stream_.PushLive(ch.index, p.get());
        ch.ring.Push(p.get());
        // Taken from the packet and not from key, because the encoder also makes keyframes of its
        // own at each GOP and a packet need not belong to the frame just sent.
        const bool isKey = p->flags & AV_PKT_FLAG_KEY;
        for (auto& wp : writers_) {
            Writer& w = *wp;
            if (w.channel != ch.index) continue;
            // The keyframe that ends the old file also opens the next one: basePts is -1 after
            // FinishWriter, so the same packet falls through to OpenWriter below. With 600 frames
            // per file, packets 0 to 599 go to the first file and 600 starts the second.
            if (w.rotate && isKey) {
                FinishWriter(w);
                w.rotate = false;
                w.triggerPts = p->pts;
                w.lastPts = -1;
                w.retryPts = -1;
            }
            if (w.basePts < 0) {
                if (!isKey || (w.retryPts >= 0 && p->pts < w.retryPts)) continue;
                if (!OpenWriter(w, p.get(), p->pts)) continue;
            }
            // Pausing holds back packets from the files only; live streaming and the ring were
            // already served above, and files still open and rotate.
            if (paused_) continue;
            if (w.avi.Write(p.get(), w.basePts)) {
                packetsWritten_++;
                bytesWritten_ += p->size;
            }
            w.lastPts = p->pts;
        }
    }
}

void Pipeline::StampOverlay(Channel& ch, AVFrame* f)
{
    char line[128] = "";
    ch.v.overlayCallback(line, sizeof(line), ch.index > 0 ? 1 : 0);
    line[sizeof(line) - 1] = 0;
    // The callback is asked for its line even when no font is loaded, because the text is also
    // published to the simulation file below. A change that comes within the second is published
    // later, as publishedLine still differs then.
    if (ch.text.Loaded()) ch.text.Draw(f, 4, ch.textBaseline, line);
    // Published when it changed, at most once a second.
    const auto now = std::chrono::steady_clock::now();
    if (now >= ch.nextPublish && ch.publishedLine != line) {
        ch.publishedLine = line;
        ch.nextPublish = now + std::chrono::seconds(1);
        MediaSimWriteFile("overlay." + std::to_string(ch.index + 1), ch.publishedLine + "\n");
    }
}

void Pipeline::StampDebugText(Channel& ch, AVFrame* f, int64_t pts)
{
    // The callbacks draw into one contiguous I420 picture of the encoded size.
    const int w = f->width, h = f->height, cw = (w + 1) / 2, chh = (h + 1) / 2;
    const size_t ySize = static_cast<size_t>(w) * h, cSize = static_cast<size_t>(cw) * chh;
    // Rows of an AVFrame can be padded, so the planes are packed row by row and copied back after
    // drawing. At 640x360 that is 230400 bytes of luma and twice 57600 of chroma, 345600 in all;
    // odd sizes round the chroma up.
    ch.debugPicture.resize(ySize + 2 * cSize);
    uint8_t* planes[3] = {ch.debugPicture.data(), ch.debugPicture.data() + ySize,
                          ch.debugPicture.data() + ySize + cSize};
    const int widths[3] = {w, cw, cw}, heights[3] = {h, chh, chh};
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < heights[p]; ++y)
            std::memcpy(planes[p] + static_cast<size_t>(y) * widths[p], f->data[p] + y * f->linesize[p], widths[p]);
    const AVCodecContext* enc = ch.encoder.Context();
    char text[96];
    std::snprintf(text, sizeof(text), "FRM:%lld BR:%lldk GOP:%d", static_cast<long long>(pts),
                  static_cast<long long>(enc ? enc->bit_rate / 1000 : 0), enc ? enc->gop_size : 0);
    if (ch.v.debugTextCallback) ch.v.debugTextCallback(text, ch.debugPicture.data(), 0, w, h);
    if (ch.v.debugTextDoubleCallback) ch.v.debugTextDoubleCallback(ch.debugPicture.data(), text, 10, h / 2, w, h);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < heights[p]; ++y)
            std::memcpy(f->data[p] + y * f->linesize[p], planes[p] + static_cast<size_t>(y) * widths[p], widths[p]);
}

// Tries to start the file of a writer with first as its opening packet, which should be a
// keyframe. Each refusal returns with basePts still below 0 and retryPts a second ahead, and
// EncodeChannel then asks for a new keyframe when that time has come.
bool Pipeline::OpenWriter(Writer& w, const AVPacket* first, int64_t pts)
{
    const ZEVBB_STORAGE& st = param_.storage[w.storage];
    const int idx = KindIndex(w.kind);
    w.retryPts = pts + options_.fps;                              // a refusal is tried again a second later
    if (st.storageCheck && st.storageCheck() != 0) return false;  // it has reported the card itself
    ZEVBB_NameCallback nameCb = idx >= 0 ? st.getVideoName[idx] : nullptr;
    if (!nameCb) return false;
    char name[ZEVBB_NAME_MAX] = "";
    struct tm now;
    NameTime(first->pts, &now);
    nameCb(st.fileman, w.channel + 1, w.kind, &now, name);
    name[ZEVBB_NAME_MAX - 1] = 0;
    if (!name[0]) {
        QOR_Trace(kModule, 1, "ch%d: no name for a type %d file\n", w.channel, w.kind);
        return false;
    }
    // The channel's open encoder context describes the video stream to the file, so the encoder
    // must be open before any writer is.
    if (!w.avi.Open(BBPath(name), channels_[w.channel]->encoder.Context())) {
        // Reported once per run of failures; the open is retried each second.
        if (!sdErrorReported_) {
            sdErrorReported_ = true;
            QOR_Trace(kModule, -1, "ch%d: cannot create %s\n", w.channel, name);
            if (param_.stopCallback) param_.stopCallback(nullptr, 99, "SD-ERR");
        }
        return false;
    }
    // The flag is shared by the writers of all channels: a single success ends the run of
    // failures, and the next failure is reported again.
    sdErrorReported_ = false;
    w.name = name;
    w.basePts = first->pts;
    w.retryPts = -1;
    QOR_Trace(kModule, 1, "ch%d: open %s\n", w.channel, name);
    if (st.thumbnailCapture) st.thumbnailCapture(st.fileman, w.channel + 1, name);
    return true;
}

// Closes the file and reports it to the recorder once. A writer without an open file is skipped,
// so callers may finish a writer in any state; setting basePts to -1 at the end lets a base writer
// be used again.
void Pipeline::FinishWriter(Writer& w)
{
    if (w.basePts < 0 || !w.avi.IsOpen()) return;
    const bool ok = w.avi.Close();
    // This is the span of pts including both ends, not a packet count: a file from 400 to 599 has
    // 200 frames even if some were skipped in between.
    const int64_t frames = w.lastPts - w.basePts + 1;
    int bad = 0;
    if (w.avi.Packets() == 0)
        bad = 1;  // nothing in it
    else if (!w.base && frames < w.preFrames)
        bad = 2;  // shorter than its pre-event time
    if (!ok) QOR_Trace(kModule, -1, "ch%d: %s was not finished cleanly\n", w.channel, w.name.c_str());
    QOR_Trace(kModule, 1, "ch%d: done %s (%lld frames, bad %d)\n", w.channel, w.name.c_str(),
              static_cast<long long>(frames), bad);
    filesFinished_++;
    const ZEVBB_STORAGE& st = param_.storage[w.storage];
    const int idx = KindIndex(w.kind);
    ZEVBB_RecDoneCallback done = idx >= 0 ? st.recDone[idx] : nullptr;
    if (done) done(st.fileman, w.kind, w.name.c_str(), w.channel + 1, bad);
    w.basePts = -1;
}

// Events still running are cut short here, and one that has fewer frames than its pre-event time
// is reported as bad 2.
void Pipeline::FinishAll()
{
    for (auto& w : writers_) FinishWriter(*w);
    writers_.clear();
    baseKind_ = 0;
}

void Pipeline::TakeJpegs(const std::vector<int>& types, const std::vector<std::pair<int, ZEVBB_JPEG_REQUEST>>& custom)
{
    for (int type : types) {
        const int s = [&] {
            for (int i = 0; i < ZEVBB_MAX_STORAGES; ++i)
                if (param_.storage[i].enable) return i;
            return -1;
        }();
        if (s < 0) continue;
        const ZEVBB_STORAGE& st = param_.storage[s];
        const int idx = type == 8 ? 1 : 0;
        for (auto& ch : channels_) {
            if (!st.getSnapName[idx]) break;
            std::vector<uint8_t> jpeg;
            if (!EncodeJpeg(ch->frame.get(), 0, 0, 80, &jpeg)) continue;
            char name[ZEVBB_NAME_MAX] = "";
            struct tm now;
            NameTime(ch->frame->pts, &now);
            st.getSnapName[idx](st.fileman, ch->index + 1, type, &now, name);
            name[ZEVBB_NAME_MAX - 1] = 0;
            if (!name[0]) continue;
            FILE* f = std::fopen(BBPath(name).c_str(), "wb");
            // Stays 1 unless every byte is written and the close succeeds; fclose counts too,
            // since buffered data may fail only when it is flushed. The done callback also hears
            // of a file that could not be created.
            int bad = 1;
            if (f) {
                bad = std::fwrite(jpeg.data(), 1, jpeg.size(), f) == jpeg.size() ? 0 : 1;
                if (std::fclose(f) != 0) bad = 1;
            }
            if (st.snapDone[idx]) st.snapDone[idx](st.fileman, type, name, ch->index + 1, bad);
        }
    }
    for (const auto& c : custom) {
        // A channel outside the running ones falls back to channel 0, so the caller still gets a
        // picture.
        const int chIndex = c.first >= 0 && c.first < static_cast<int>(channels_.size()) ? c.first : 0;
        if (channels_.empty()) break;
        const ZEVBB_JPEG_REQUEST& r = c.second;
        std::vector<uint8_t> jpeg;
        if (!EncodeJpeg(channels_[chIndex]->frame.get(), r.width, r.height, r.quality, &jpeg)) continue;
        // The callback receives a 16-byte header of four 32-bit values (JPEG size, width, height,
        // 0) followed by the JPEG itself. The buffer lives only during the call, so the callback
        // must copy what it wants to keep.
        std::vector<uint8_t> buf(16 + jpeg.size());
        const int32_t head[4] = {static_cast<int32_t>(jpeg.size()), r.width, r.height, 0};
        std::memcpy(buf.data(), head, sizeof(head));
        std::memcpy(buf.data() + 16, jpeg.data(), jpeg.size());
        r.done(r.path, r.width, r.height, buf.data());
    }
}

void Pipeline::FeedAudio()
{
    const ZEVBB_AUDIO_PARAM& a = runMedia_.audio;
    if (!a.dumpCallback) return;
    const int rate = a.samplerate > 0 ? a.samplerate : 16000;
    // One frame's share of audio: 16000 samples per second at 10 fps give 1600 samples, and the
    // callback is told their length in bytes, 3200.
    const int n = rate / options_.fps;
    std::vector<int16_t> pcm(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        pcm[i] = static_cast<int16_t>(3000 * std::sin(audioPhase_));
        audioPhase_ += 2 * kPi * 440 / rate;
    }
    // The phase is carried over to the next call so that the 440 Hz tone runs on without clicks
    // between blocks; taking it modulo a full turn keeps it small and the sine exact over long
    // runs.
    audioPhase_ = std::fmod(audioPhase_, 2 * kPi);
    a.dumpCallback(pcm.data(), n * 2);
}

}  // namespace media
