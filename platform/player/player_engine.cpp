/*
 * Plays the video tracks of one or more files as channels on a shared canvas. A reader thread per
 * source decodes ahead into the channel queues, while one presenter thread moves due pictures to
 * the screen by a clock built from basePosMs_ and baseNs_. mu_ guards the state they share with
 * the callers, and cv_ wakes the threads when it changes. Play and seeks pass through Restart,
 * which raises generation_ to make the readers seek and discard older work. SetMedia has to come
 * before Play, and the threads are joined before media is closed.
 */
#include "player_engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include "bbroot.h"
#include "media_codec.h"
#include "player_decode.h"
#include "video_layer.h"

namespace zevplayer {

namespace {

constexpr size_t kQueueDepth = 6;                // decoded pictures kept ahead per channel
constexpr int64_t kStateIntervalNs = 100000000;  // the state file at most every 100 ms
constexpr int64_t kPrerollLimitNs = 1000000000;  // a channel that gives nothing in 1 s is left behind
// Longest sleep of the presenter when no picture is due.
constexpr int64_t kIdleWaitNs = 100000000;

// av_rescale_q rounds to the nearest value: 3003 ticks of 1/90000 s are 33.37 ms and give 33.
int64_t ToMs(int64_t ts, AVRational tb)
{
    return av_rescale_q(ts, tb, AVRational{1, 1000});
}

const char* StateName(int s)
{
    return s == 1 ? "playing" : s == 2 ? "paused" : "stopped";
}

}  // namespace

Engine::Engine(ZEVPLAYER_HANDLE handle, ZEVPLAYER_CALLBACK callback, void* context, bool realtime)
    : handle_(handle),
      callback_(callback),
      context_(context),
      realtime_(realtime),
      canvas_(size_t(ZEVPLAYER_SCREEN_WIDTH) * ZEVPLAYER_SCREEN_HEIGHT * 4, 0)
{
    media::QuietFfmpegLog();
}

Engine::~Engine()
{
    std::unique_lock<std::mutex> lock(mu_);
    // The threads must be gone before the media is closed, because readers use the format and
    // decoder contexts without holding mu_.
    StopLocked(lock);
    CloseMediaLocked();
}

int64_t Engine::NowNs() const
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int Engine::PrimaryLocked() const
{
    // SetDisplay accepts an index that has no channel, so primary_ can point past the end; channel
    // 0 stands in then. With no channels the result is still 0, so callers must know that
    // channels_ is not empty before they use it as an index.
    return primary_ >= 0 && primary_ < int(channels_.size()) ? primary_ : 0;
}

int64_t Engine::LengthLocked() const
{
    if (channels_.empty()) return 0;
    return channels_[size_t(PrimaryLocked())].durationMs;
}

int64_t Engine::ClockLocked(int64_t nowNs) const
{
    // basePosMs_ is the position at the moment baseNs_. With a base of 2000 ms and 500 ms gone
    // since, the clock says 2500. Time is added only while playing in real time, outside preroll
    // and before an error; otherwise the base itself is the position. Code that ends one of these
    // conditions has to store the current position in basePosMs_ first.
    int64_t pos = basePosMs_;
    if (state_ == State::Playing && !prerolling_ && realtime_ && !errSent_) pos += (nowNs - baseNs_) / 1000000;
    return std::clamp<int64_t>(pos, 0, LengthLocked());
}

// --- media -----------------------------------------------------------------

void Engine::CloseMediaLocked()
{
    // Callers hold mu_ and have stopped the threads. Channels refer to sources by index, so both
    // lists are cleared together.
    for (Channel& ch : channels_) avcodec_free_context(&ch.decoder);
    for (Source& s : sources_) avformat_close_input(&s.format);
    channels_.clear();
    sources_.clear();
    still_ = false;
}

bool Engine::OpenFile(const std::string& unitPath, bool allTracks, bool still)
{
    Source src;
    src.path = unitPath;
    if (!OpenInput(unitPath, &src.format)) return false;
    const int sourceIndex = int(sources_.size());
    for (unsigned i = 0; i < src.format->nb_streams; ++i) {
        AVStream* st = src.format->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        // Windows and channels share their index, so the number of channels may not go beyond the
        // size of the window table.
        if (channels_.size() >= ZEVPLAYER_MAX_TRACK) break;
        Channel ch;
        ch.source = sourceIndex;
        ch.stream = int(i);
        ch.decoder = OpenDecoder(st);
        // A track whose decoder does not open is left out, and later tracks move up; the file
        // fails only if no channel remains.
        if (!ch.decoder) continue;
        ch.width = st->codecpar->width;
        ch.height = st->codecpar->height;
        ch.startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        // Length of one picture: 25/1 gives 40 ms and 30000/1001 gives 33 ms. The lower limit of 1
        // keeps very high rates from rounding to 0, and 100 ms is used when the stream states no
        // rate.
        ch.frameMs = rate.num > 0 ? std::max<int64_t>(1, av_rescale(1000, rate.den, rate.num)) : 100;
        if (still)
            ch.durationMs = 0;
        else if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            ch.durationMs = ToMs(st->duration, st->time_base);
        else if (src.format->duration > 0)
            ch.durationMs = src.format->duration / 1000;
        // Stored as an index and not as a pointer, because channels_ may move its elements when it
        // grows.
        src.channels.push_back(int(channels_.size()));
        channels_.push_back(std::move(ch));
        if (!allTracks) break;
    }
    if (src.channels.empty()) {
        avformat_close_input(&src.format);
        return false;
    }
    // The container's duration is in microseconds, hence the division by 1000.
    src.durationMs =
        src.format->duration > 0 ? src.format->duration / 1000 : channels_[size_t(src.channels[0])].durationMs;
    sources_.push_back(std::move(src));
    return true;
}

int Engine::SetMedia(const ZEVPLAYER_MEDIA_PARAM& param)
{
    std::unique_lock<std::mutex> lock(mu_);
    StopLocked(lock);
    CloseMediaLocked();
    // With several files an empty path is skipped, so path[0] and path[2] become channels 0 and 1
    // if path[1] is empty.
    const int count = std::clamp(param.fileCount, 0, ZEVPLAYER_MAX_TRACK);
    auto pathOf = [&](int i) { return std::string(param.path[i], strnlen(param.path[i], ZEVPLAYER_PATH_SIZE)); };
    bool ok = true;
    if (param.still) {
        still_ = true;
        ok = !pathOf(0).empty() && OpenFile(pathOf(0), false, true);
    } else if (param.multiDecoder && count >= 2) {
        // Several files: one channel each.
        for (int i = 0; i < count && ok; ++i)
            if (!pathOf(i).empty()) ok = OpenFile(pathOf(i), false, false);
    } else {
        // One file: a channel per video track.
        ok = !pathOf(0).empty() && OpenFile(pathOf(0), true, false);
    }
    // One file that fails to open takes the others with it, so a failed call leaves no media
    // behind, and Play then returns ZEVPLAYER_ERR_STATE.
    if (!ok) CloseMediaLocked();
    for (Window& w : windows_) w = Window{};
    primary_ = 0;
    stateDirty_ = true;
    return ok ? 0 : ZEVPLAYER_ERR_MEDIA;
}

int Engine::MediaInfo(int index, ZEVPLAYER_MEDIA_INFO* info)
{
    std::lock_guard<std::mutex> lock(mu_);
    if (index < 0 || index >= int(sources_.size())) return ZEVPLAYER_ERR_PARAM;
    std::memset(info, 0, sizeof *info);
    const Source& src = sources_[size_t(index)];
    // Lengths are 64-bit inside the engine and 32-bit in the interface; longer ones are cut to
    // INT32_MAX instead of wrapping to a negative number.
    info->durationMs = int32_t(std::min<int64_t>(src.durationMs, INT32_MAX));
    info->trackCount = int32_t(src.channels.size());
    for (size_t t = 0; t < src.channels.size() && t < ZEVPLAYER_MAX_TRACK; ++t) {
        const Channel& ch = channels_[size_t(src.channels[t])];
        ZEVPLAYER_TRACK_INFO& ti = info->track[t];
        ti.durationMs = int32_t(std::min<int64_t>(ch.durationMs, INT32_MAX));
        ti.playableMs = ti.durationMs;
        ti.width = ch.width;
        ti.height = ch.height;
    }
    info->trackLengthKnown = info->track[0].durationMs > 0 ? 1 : 0;
    return 0;
}

int Engine::SetDisplay(int index, const ZEVPLAYER_DISPLAY& window, int primary)
{
    if (index < 0 || index >= ZEVPLAYER_MAX_TRACK) return ZEVPLAYER_ERR_PARAM;
    std::lock_guard<std::mutex> lock(mu_);
    Window& w = windows_[index];
    w.x = window.x;
    w.y = window.y;
    w.w = window.w;
    w.h = window.h;
    w.layer = window.layer;
    w.visible = window.visible ? 1 : 0;
    if (primary) primary_ = index;
    // A window change brings no new picture, so this flag makes the presenter draw the current
    // ones again, even while paused.
    redraw_ = true;
    stateDirty_ = true;
    cv_.notify_all();
    return 0;
}

int Engine::Zoom(const ZEVPLAYER_ZOOM& zoom)
{
    std::lock_guard<std::mutex> lock(mu_);
    zoom_ = zoom;
    redraw_ = true;
    stateDirty_ = true;
    cv_.notify_all();
    return 0;
}

// --- play state --------------------------------------------------------------

void Engine::Restart(int64_t targetMs, bool isSeek)
{
    // The common path of Play, Seek and Jump, called with mu_ held. It empties the queues and
    // returns the clock to the target, but leaves state_ alone, so a seek while paused shows the
    // new picture and stays paused. ch.current is kept as well, so a channel can go on showing its
    // old picture until a new one is due.
    targetMs_ = std::clamp<int64_t>(targetMs, 0, LengthLocked());
    // Readers compare this number with the one they last served. A difference makes them seek, and
    // a read that was under way during the change is thrown away.
    ++generation_;
    prerolling_ = true;
    prerollIsSeek_ = isSeek;
    prerollSinceNs_ = NowNs();
    basePosMs_ = targetMs_;
    eosSent_ = false;
    errSent_ = false;
    for (Source& s : sources_) {
        s.eof = false;
        s.failed = false;
        s.lastPtsMs = -1;
    }
    for (Channel& ch : channels_) {
        ch.queue.clear();
        ch.fallback.reset();
        ch.fallbackPts = -1;
        ch.dropBefore = targetMs_;
        ch.eof = false;
    }
    if (isSeek) {
        lastSeekNs_ = NowNs();
        seekPending_ = true;
    }
    stateDirty_ = true;
    cv_.notify_all();
}

int Engine::Play()
{
    std::unique_lock<std::mutex> lock(mu_);
    if (channels_.empty()) return ZEVPLAYER_ERR_STATE;
    // A second Play starts over from 0: the old threads are joined first, since assigning to a
    // std::thread that is still joinable ends the program.
    StopLocked(lock);
    quit_ = false;
    state_ = State::Playing;
    startSent_ = false;
    hasPanel_ = VideoLayerPanel(&panel_);
    for (Channel& ch : channels_) {
        ch.current.reset();
        ch.currentPts = -1;
    }
    // Runs before the threads exist, so they find the target and empty queues at their first look.
    // They also start while mu_ is held here and cannot enter their loops until Play returns.
    Restart(0, false);
    for (size_t i = 0; i < sources_.size(); ++i) sources_[i].reader = std::thread(&Engine::ReaderLoop, this, int(i));
    presenter_ = std::thread(&Engine::PresenterLoop, this);
    return 0;
}

void Engine::StopLocked(std::unique_lock<std::mutex>& lock)
{
    // A joinable presenter_ stands for a running session, because Play starts it last and together
    // with the readers.
    if (!presenter_.joinable()) return;
    quit_ = true;
    cv_.notify_all();
    std::vector<std::thread> threads;
    threads.push_back(std::move(presenter_));
    for (Source& s : sources_)
        if (s.reader.joinable()) threads.push_back(std::move(s.reader));
    // The threads need mu_ to see quit_ and leave, so joining with the lock held would hang. Their
    // handles were moved to a local list first, so other callers find presenter_ no longer
    // joinable.
    lock.unlock();
    for (std::thread& t : threads) t.join();
    lock.lock();
    quit_ = false;
    state_ = State::Stopped;
    prerolling_ = false;
    basePosMs_ = 0;
    for (Channel& ch : channels_) {
        ch.queue.clear();
        ch.current.reset();
        ch.fallback.reset();
    }
    shown_ = false;
    if (hasPanel_) {
        VideoLayerClear();
        // State and position were reset above, so this text says stopped at 0. It is written
        // directly, since the presenter that normally writes the state has ended.
        stateWritten_ = StateTextLocked();
        VideoLayerWriteState(stateWritten_);
    }
}

int Engine::Stop()
{
    std::unique_lock<std::mutex> lock(mu_);
    if (state_ == State::Stopped && !presenter_.joinable()) return 0;
    StopLocked(lock);
    return 0;
}

int Engine::Reset()
{
    std::unique_lock<std::mutex> lock(mu_);
    StopLocked(lock);
    CloseMediaLocked();
    for (Window& w : windows_) w = Window{};
    // SetMedia leaves the zoom as it is; here it is cleared along with the windows.
    zoom_ = ZEVPLAYER_ZOOM{};
    return 0;
}

int Engine::Pause()
{
    std::lock_guard<std::mutex> lock(mu_);
    if (state_ == State::Stopped) return ZEVPLAYER_ERR_STATE;
    if (state_ == State::Paused) return 0;
    // The position has to be taken before state_ changes, because ClockLocked stops adding time
    // once the state is not Playing. A base of 1000 ms with 400 ms played is stored as 1400.
    basePosMs_ = ClockLocked(NowNs());
    state_ = State::Paused;
    stateDirty_ = true;
    cv_.notify_all();
    return 0;
}

int Engine::Resume()
{
    std::lock_guard<std::mutex> lock(mu_);
    if (state_ == State::Stopped) return ZEVPLAYER_ERR_STATE;
    if (state_ == State::Playing) return 0;
    // Playback goes on from basePosMs_ as of now; with the old baseNs_ the length of the pause
    // would be added to the position.
    baseNs_ = NowNs();
    state_ = State::Playing;
    stateDirty_ = true;
    cv_.notify_all();
    return 0;
}

int Engine::Seek(int64_t ms)
{
    std::lock_guard<std::mutex> lock(mu_);
    if (state_ == State::Stopped || still_) return ZEVPLAYER_ERR_STATE;
    Restart(ms, true);
    return 0;
}

int Engine::Jump(int64_t deltaMs)
{
    std::lock_guard<std::mutex> lock(mu_);
    if (state_ == State::Stopped || still_) return ZEVPLAYER_ERR_STATE;
    // Restart clamps the sum, so a jump of -5000 from 3000 goes to 0. Calling Seek from here would
    // lock mu_ twice, which std::mutex does not allow.
    Restart(ClockLocked(NowNs()) + deltaMs, true);
    return 0;
}

int Engine::Duration(uint64_t* ms)
{
    std::lock_guard<std::mutex> lock(mu_);
    if (channels_.empty()) return ZEVPLAYER_ERR_STATE;
    *ms = uint64_t(LengthLocked());
    return 0;
}

int Engine::Position(uint64_t* ms)
{
    std::lock_guard<std::mutex> lock(mu_);
    if (state_ == State::Stopped || channels_.empty()) return ZEVPLAYER_ERR_STATE;
    *ms = uint64_t(ClockLocked(NowNs()));
    return 0;
}

int Engine::Capture(const std::string& unitPath, int quality)
{
    std::vector<uint8_t> picture;
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (!shown_) return ZEVPLAYER_ERR_STATE;
        // Copied under the lock so that encoding and writing, which take much longer, do not hold
        // up the presenter.
        picture = canvas_;
    }
    return WriteBgraJpeg(picture.data(), ZEVPLAYER_SCREEN_WIDTH, ZEVPLAYER_SCREEN_HEIGHT, quality, unitPath)
               ? 0
               : ZEVPLAYER_ERR_IO;
}

void Engine::Stats(ZEVPLAYER_HOST_STATS* out)
{
    std::lock_guard<std::mutex> lock(mu_);
    std::memset(out, 0, sizeof *out);
    out->framesShown = framesShown_;
    // -1 tells a stopped engine from one that stands at position 0.
    out->positionMs = state_ == State::Stopped ? -1 : ClockLocked(NowNs());
    out->lastShownNs = lastShownNs_;
    out->seeks = seeks_;
    out->lastSeekNs = lastSeekNs_;
    out->lastSeekShownNs = lastSeekShownNs_;
    out->state = state_ == State::Playing ? 1 : state_ == State::Paused ? 2 : 0;
    out->channels = int32_t(channels_.size());
}

void Engine::Fire(int event, int64_t value)
{
    if (callback_) callback_(handle_, context_, value, event);
}

// --- readers -----------------------------------------------------------------

void Engine::SeekSource(Source& src, int64_t targetMs)
{
    // Runs without mu_, on data that stays put while the readers live. One seek serves all
    // channels of the file, with the first channel's stream as the reference.
    const Channel& first = channels_[size_t(src.channels[0])];
    AVStream* st = src.format->streams[first.stream];
    const int64_t ts = first.startPts + av_rescale_q(targetMs, AVRational{1, 1000}, st->time_base);
    // Lands at or before the target: for 5000 ms with a key frame at 4000, decoding starts at 4000
    // and Deliver holds back what comes before 5000. If the seek fails, the start of the stream is
    // tried.
    if (av_seek_frame(src.format, first.stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(src.format, first.stream, first.startPts, AVSEEK_FLAG_BACKWARD);
    // Drops pictures from the old place, and lets a decoder that was drained at the end of the
    // file accept packets again.
    for (int c : src.channels) avcodec_flush_buffers(channels_[size_t(c)].decoder);
}

// Reads one packet and collects the pictures that come out. Returns 0 to go on, 1 at the end of
// the file and -1 on failure; pictures gathered before a decoder failure stay in out and are still
// delivered.
int Engine::ReadOne(Source& src, std::vector<std::pair<int, FrameRef>>* out)
{
    media::PacketPtr pkt(av_packet_alloc());
    media::FramePtr frame(av_frame_alloc());
    if (!pkt || !frame) return -1;
    const int r = av_read_frame(src.format, pkt.get());
    bool atEnd = false;
    // Some read errors at the end of a file are not AVERROR_EOF, so the state of the input is
    // asked too.
    if (r == AVERROR_EOF || (r < 0 && avio_feof(src.format->pb))) {
        atEnd = true;
    } else if (r < 0) {
        return -1;
    }
    int failed = 0;
    for (int c : src.channels) {
        Channel& ch = channels_[size_t(c)];
        if (!atEnd && pkt->stream_index != ch.stream) continue;
        // At the end a null packet goes to the decoders of all channels in the source, which makes
        // them give out the pictures they still hold for reordering.
        const int s = avcodec_send_packet(ch.decoder, atEnd ? nullptr : pkt.get());
        if (s < 0 && s != AVERROR(EAGAIN) && s != AVERROR_EOF) failed = 1;
        for (;;) {
            const int g = avcodec_receive_frame(ch.decoder, frame.get());
            if (g == AVERROR(EAGAIN) || g == AVERROR_EOF) break;
            if (g < 0) {
                failed = 1;
                break;
            }
            out->emplace_back(c, RefFrame(frame.get()));
            av_frame_unref(frame.get());
        }
    }
    if (failed) return -1;
    return atEnd ? 1 : 0;
}

void Engine::Deliver(Channel& ch, FrameRef frame)
{
    AVStream* st = sources_[size_t(ch.source)].format->streams[ch.stream];
    int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = frame->pts;
    const int64_t ptsMs = ts == AV_NOPTS_VALUE ? ch.currentPts + ch.frameMs : ToMs(ts - ch.startPts, st->time_base);
    Source& src = sources_[size_t(ch.source)];
    // Raised before the drop test, so pictures ahead of the seek target also count when ReaderLoop
    // judges how far the file reached.
    src.lastPtsMs = std::max(src.lastPtsMs, ptsMs);
    if (ptsMs < ch.dropBefore) {
        // Replaced by each later picture that is still too early, so it ends up as the last one
        // before the target.
        ch.fallback = std::move(frame);
        ch.fallbackPts = ptsMs;
        return;
    }
    ch.queue.push_back(Queued{std::move(frame), ptsMs});
}

void Engine::ReaderLoop(int sourceIndex)
{
    std::unique_lock<std::mutex> lock(mu_);
    Source& src = sources_[size_t(sourceIndex)];
    // As long as generation_ is not negative, -1 matches none of its values, and the thread begins
    // with a seek to targetMs_.
    int64_t served = -1;
    std::vector<std::pair<int, FrameRef>> frames;
    while (!quit_) {
        if (served != generation_) {
            served = generation_;
            const int64_t target = targetMs_;
            // Seeking and decoding run unlocked, so the presenter and the callers can go on. The
            // continue afterwards compares the generation again, in case another seek arrived
            // meanwhile.
            lock.unlock();
            SeekSource(src, target);
            lock.lock();
            continue;
        }
        bool full = true;
        // Reading stops only when all queues of the source are full, because its tracks come from
        // the same packets. If one channel holds 6 pictures and another 2, reading goes on and the
        // first queue grows past kQueueDepth.
        for (int c : src.channels) full = full && channels_[size_t(c)].queue.size() >= kQueueDepth;
        if (src.eof || src.failed || full) {
            // No condition is passed: after any wake-up the loop tests quit_, the generation and
            // the queues again.
            cv_.wait(lock);
            continue;
        }
        lock.unlock();
        frames.clear();
        const int r = ReadOne(src, &frames);
        lock.lock();
        if (served != generation_) continue;  // a seek came in meanwhile: these are stale
        for (auto& [c, f] : frames) Deliver(channels_[size_t(c)], std::move(f));
        if (r > 0) {
            // Ending well before the length the file gives means it was cut short.
            const Channel& first = channels_[size_t(src.channels[0])];
            // With a length of 10000 ms and pictures of 40 ms, the tolerance is max(1000, 80) =
            // 1000. A last picture at 5000 counts as cut short since 5040 < 9000, while one at
            // 8960 gives 9000 and is a normal end. A target inside the last second is exempt.
            const int64_t tolerance = std::max<int64_t>(1000, 2 * first.frameMs);
            if (first.durationMs > 0 && src.lastPtsMs >= 0 &&
                src.lastPtsMs + first.frameMs < std::min(first.durationMs, src.durationMs) - tolerance &&
                targetMs_ < first.durationMs - tolerance) {
                src.failed = true;
            } else {
                src.eof = true;
            }
            for (int c : src.channels) {
                Channel& ch = channels_[size_t(c)];
                // A seek past the last picture shows the last one.
                if (ch.queue.empty() && ch.fallback) {
                    ch.queue.push_back(Queued{std::move(ch.fallback), std::max(ch.fallbackPts, ch.dropBefore)});
                    ch.fallback.reset();
                }
                // Set in both cases, so preroll does not wait for a channel that will deliver
                // nothing more.
                ch.eof = true;
            }
        } else if (r < 0) {
            src.failed = true;
        }
        cv_.notify_all();
    }
}

// --- presenter ---------------------------------------------------------------

bool Engine::PrerollDoneLocked(int64_t nowNs)
{
    // Waits until every channel has a picture or has ended. A failed source ends the wait at once,
    // so that its error can be reported, and the time limit covers a channel that stays silent.
    bool ready = true;
    for (const Channel& ch : channels_) ready = ready && (!ch.queue.empty() || ch.eof);
    for (const Source& s : sources_) ready = ready || s.failed;
    if (!ready && nowNs - prerollSinceNs_ < kPrerollLimitNs) return false;
    // The first picture at or after the target of every channel is shown at
    // once; the clock starts from the primary channel's.
    const int primary = PrimaryLocked();
    int64_t start = targetMs_;
    for (size_t i = 0; i < channels_.size(); ++i) {
        Channel& ch = channels_[i];
        if (ch.queue.empty()) continue;
        if (int(i) == primary) start = std::max(targetMs_, ch.queue.front().ptsMs);
    }
    for (Channel& ch : channels_) {
        if (ch.queue.empty()) continue;
        // With a target of 1000, a primary picture at 1020 and another channel's at 1040, start is
        // 1020. The primary picture is shown now, and the other stays queued until the clock
        // reaches 1040.
        if (ch.queue.front().ptsMs <= start || &ch == &channels_[size_t(primary)]) {
            ch.current = std::move(ch.queue.front().frame);
            ch.currentPts = ch.queue.front().ptsMs;
            ch.queue.pop_front();
        }
    }
    basePosMs_ = std::min(start, LengthLocked());
    // The presenter later asks the clock with this same time, so the first pass starts exactly at
    // basePosMs_.
    baseNs_ = nowNs;
    prerolling_ = false;
    redraw_ = true;
    cv_.notify_all();
    return true;
}

void Engine::PresenterLoop()
{
    std::unique_lock<std::mutex> lock(mu_);
    while (!quit_) {
        const int64_t now = NowNs();
        std::vector<int> events;
        if (prerolling_) {
            if (!PrerollDoneLocked(now)) {
                // The short timeout lets the preroll limit take effect even if no reader sends a
                // wake-up.
                cv_.wait_for(lock, std::chrono::milliseconds(5));
                continue;
            }
            if (!startSent_) {
                startSent_ = true;
                events.push_back(ZEV_EVT_START);
            } else if (prerollIsSeek_) {
                events.push_back(ZEV_EVT_POS);
            }
        }
        bool changed = redraw_;
        redraw_ = false;
        int64_t wakeNs = now + kIdleWaitNs;
        if (state_ == State::Playing && !still_ && !errSent_) {
            if (!realtime_) {
                // As fast as the pictures come: the clock moves to the next
                // picture once every channel that goes on has one.
                bool all = true;
                int64_t next = INT64_MAX;
                for (const Channel& ch : channels_) {
                    if (ch.queue.empty()) {
                        all = all && ch.eof;
                    } else {
                        next = std::min(next, ch.queue.front().ptsMs);
                    }
                }
                // With next pictures at 40 and 33 the clock goes to 33. The maximum keeps it from
                // moving back when a picture has an earlier time than the clock.
                if (all && next != INT64_MAX) basePosMs_ = std::max(basePosMs_, next);
            }
            const int64_t pos = ClockLocked(now);
            for (Channel& ch : channels_) {
                // Late pictures are passed over: with 40, 80 and 120 queued and pos at 100, the
                // one at 80 becomes current and the one at 40 is not drawn.
                while (!ch.queue.empty() && ch.queue.front().ptsMs <= pos) {
                    ch.current = std::move(ch.queue.front().frame);
                    ch.currentPts = ch.queue.front().ptsMs;
                    ch.queue.pop_front();
                    changed = true;
                }
                if (!ch.queue.empty()) {
                    // Milliseconds become nanoseconds: a picture at 1040 with pos at 1000 is due
                    // 40 ms from now.
                    const int64_t due = now + (ch.queue.front().ptsMs - pos) * 1000000;
                    wakeNs = std::min(wakeNs, due);
                }
            }
            if (changed) cv_.notify_all();  // readers may fill the queues again
            // The end: the primary channel has shown its last picture for its time.
            const Channel& p = channels_[size_t(PrimaryLocked())];
            if (!eosSent_ && p.eof && p.queue.empty()) {
                // A last picture at 9960 with 40 ms of its own ends at 10000. If the length is
                // 9980, the end has to be 9980 as well, because the clock is clamped there and
                // would never reach 10000.
                const int64_t end = std::min(std::max(p.currentPts + p.frameMs, int64_t(0)), LengthLocked());
                if (!realtime_ || pos >= end) {
                    // The state stays Playing with the clock held at the full length. Restart
                    // clears this flag, so a seek can continue from here and the end is reported
                    // again.
                    eosSent_ = true;
                    basePosMs_ = LengthLocked();
                    baseNs_ = now;
                    events.push_back(ZEV_EVT_EOS);
                } else {
                    wakeNs = std::min(wakeNs, now + (end - pos) * 1000000);
                }
            }
        }
        if (!errSent_) {
            for (const Source& s : sources_) {
                if (!s.failed) continue;
                // Has to come before errSent_ is set, since ClockLocked adds no time after that
                // and the position would fall back to the old base.
                basePosMs_ = ClockLocked(now);
                errSent_ = true;
                events.push_back(ZEV_EVT_ERR);
                break;
            }
        }
        if (changed) {
            lock.unlock();
            // Takes mu_ itself, so the lock must be released around the call. It also runs before
            // the events are sent, so the picture is out before the callback hears of the start or
            // the new position.
            ComposeAndShow(now);
            lock.lock();
            // Seeks that follow each other before a picture is shown count as one.
            if (seekPending_) {
                seekPending_ = false;
                ++seeks_;
                lastSeekShownNs_ = lastShownNs_;
            }
        }
        WriteStateLocked(NowNs());
        if (!events.empty()) {
            // The callback runs on this thread without mu_, so it can call methods such as Seek or
            // Position. Since it may have changed the state, the loop starts over instead of
            // sleeping on times worked out before.
            lock.unlock();
            for (int e : events) Fire(e, 0);
            lock.lock();
            continue;
        }
        if (quit_) break;
        if (stateDirty_) wakeNs = std::min(wakeNs, stateWrittenNs_ + kStateIntervalNs);
        if (!realtime_ && state_ == State::Playing) wakeNs = std::min(wakeNs, now + 2000000);
        const int64_t waitNs = std::max<int64_t>(wakeNs - NowNs(), 0);
        cv_.wait_for(lock, std::chrono::nanoseconds(waitNs));
    }
}

void Engine::ComposeAndShow(int64_t nowNs)
{
    // The pictures and windows are taken under the lock; scaling and writing
    // run without it, so the readers and the callers are not held up.
    std::vector<FrameRef> pictures;
    std::vector<Window> windows;
    ZEVPLAYER_ZOOM zoom{};
    {
        std::lock_guard<std::mutex> lock(mu_);
        for (size_t i = 0; i < ZEVPLAYER_MAX_TRACK; ++i) {
            windows.push_back(windows_[i]);
            // Copying the FrameRef keeps the picture alive while it is scaled, even if the channel
            // moves on to another one meanwhile. Slots without a channel get null, which Compose
            // skips.
            pictures.push_back(i < channels_.size() ? channels_[i].current : nullptr);
        }
        zoom = zoom_;
    }
    std::vector<ComposeInput> inputs;
    for (size_t i = 0; i < windows.size(); ++i) inputs.push_back(ComposeInput{&windows[i], pictures[i].get(), int(i)});
    // A fresh buffer is drawn and swapped in at the end, so Capture copies a finished canvas and
    // not one that is half drawn.
    std::vector<uint8_t> canvas(size_t(ZEVPLAYER_SCREEN_WIDTH) * ZEVPLAYER_SCREEN_HEIGHT * 4);
    compositor_.Compose(inputs, zoom, canvas.data(), ZEVPLAYER_SCREEN_WIDTH, ZEVPLAYER_SCREEN_HEIGHT);
    PanelSize panel;
    bool hasPanel;
    {
        std::lock_guard<std::mutex> lock(mu_);
        panel = panel_;
        hasPanel = hasPanel_;
    }
    if (hasPanel) {
        if (panel.width == ZEVPLAYER_SCREEN_WIDTH && panel.height == ZEVPLAYER_SCREEN_HEIGHT) {
            VideoLayerWrite(canvas.data(), panel.width, panel.height);
        } else {
            std::vector<uint8_t> scaled(size_t(panel.width) * size_t(panel.height) * 4);
            compositor_.Scale(canvas.data(), ZEVPLAYER_SCREEN_WIDTH, ZEVPLAYER_SCREEN_HEIGHT, scaled.data(),
                              panel.width, panel.height);
            VideoLayerWrite(scaled.data(), panel.width, panel.height);
        }
    }
    std::lock_guard<std::mutex> lock(mu_);
    canvas_.swap(canvas);
    shown_ = true;
    // Counts composed canvases, so a redraw after Zoom or SetDisplay adds one without a new
    // picture.
    ++framesShown_;
    lastShownNs_ = NowNs();
    stateDirty_ = true;
    (void)nowNs;
}

// One line per value, then one per channel with its window as x, y, w, h, layer and visible, and
// the zoom at the end. The caller holds mu_.
std::string Engine::StateTextLocked() const
{
    const int state = state_ == State::Playing ? 1 : state_ == State::Paused ? 2 : 0;
    char line[160];
    std::string text;
    std::snprintf(line, sizeof line, "frames=%lld\nstate=%s\npos_ms=%lld\n", static_cast<long long>(framesShown_),
                  StateName(state), static_cast<long long>(state_ == State::Stopped ? 0 : ClockLocked(NowNs())));
    text += line;
    for (size_t i = 0; i < channels_.size(); ++i) {
        const Window& w = windows_[i];
        std::snprintf(line, sizeof line, "window=%zu %d %d %d %d %d %d\n", i, w.x, w.y, w.w, w.h, w.layer, w.visible);
        text += line;
    }
    std::snprintf(line, sizeof line, "zoom=%d %d %d %d\n", zoom_.x, zoom_.y, zoom_.lw, zoom_.lh);
    text += line;
    return text;
}

void Engine::WriteStateLocked(int64_t nowNs)
{
    // While playing, the position moves without anyone setting stateDirty_, so the text is looked
    // at anyway.
    if (!stateDirty_ && !(state_ == State::Playing && !prerolling_)) return;
    // Returning here leaves stateDirty_ set, so a change that comes too soon after the last write
    // stays pending for a later pass.
    if (nowNs - stateWrittenNs_ < kStateIntervalNs) return;
    if (!hasPanel_) return;
    std::string text = StateTextLocked();
    stateDirty_ = false;
    stateWrittenNs_ = nowNs;
    // The interval starts again even when the text is unchanged, but the file is not rewritten
    // then.
    if (text == stateWritten_) return;
    VideoLayerWriteState(text);
    stateWritten_ = std::move(text);
}

}  // namespace zevplayer
