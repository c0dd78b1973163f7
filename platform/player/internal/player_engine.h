// One playback engine: the media of the current play (files, their video
// tracks as channels), a reader/decoder thread per file, and a presenter
// thread that shows each channel's pictures at their timestamps on the
// monotonic clock, composed into the channels' windows on the video layer.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "player_compose.h"
#include "video_layer.h"
#include "zevplayer.h"
#include "zevplayer_host.h"

struct AVFormatContext;
struct AVCodecContext;

namespace zevplayer {

class Engine {
public:
    Engine(ZEVPLAYER_HANDLE handle, ZEVPLAYER_CALLBACK callback, void* context, bool realtime);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    int SetMedia(const ZEVPLAYER_MEDIA_PARAM& param);
    int SetDisplay(int index, const ZEVPLAYER_DISPLAY& window, int primary);
    int Play();
    int Stop();
    int Reset();
    int Pause();
    int Resume();
    int Seek(int64_t ms);
    int Jump(int64_t deltaMs);
    int Duration(uint64_t* ms);
    int Position(uint64_t* ms);
    int MediaInfo(int index, ZEVPLAYER_MEDIA_INFO* info);
    int Zoom(const ZEVPLAYER_ZOOM& zoom);
    int Capture(const std::string& unitPath, int quality);
    void Stats(ZEVPLAYER_HOST_STATS* out);

private:
    enum class State { Stopped, Playing, Paused };
    struct Queued {
        FrameRef frame;
        int64_t ptsMs;
    };
    struct Channel {
        int source = 0;
        int stream = 0;
        AVCodecContext* decoder = nullptr;
        int width = 0, height = 0;
        int64_t startPts = 0;  // stream time of the file's 0
        int64_t durationMs = 0;
        int64_t frameMs = 100;  // one picture's duration
        std::deque<Queued> queue;
        FrameRef current;
        int64_t currentPts = -1;
        FrameRef fallback;  // the last picture before a seek target, shown when none follows
        int64_t fallbackPts = -1;
        int64_t dropBefore = 0;
        bool eof = false;
    };
    struct Source {
        std::string path;  // unit path
        AVFormatContext* format = nullptr;
        std::vector<int> channels;
        int64_t durationMs = 0;
        int64_t lastPtsMs = -1;
        bool eof = false;
        bool failed = false;
        std::thread reader;
    };

    int64_t NowNs() const;
    int64_t ClockLocked(int64_t nowNs) const;
    int PrimaryLocked() const;
    int64_t LengthLocked() const;
    void StopLocked(std::unique_lock<std::mutex>& lock);
    void CloseMediaLocked();
    bool OpenFile(const std::string& unitPath, bool allTracks, bool still);
    void Restart(int64_t targetMs, bool isSeek);
    void ReaderLoop(int sourceIndex);
    void SeekSource(Source& src, int64_t targetMs);
    // Reads one packet and decodes it; frames go to out as (channel, frame).
    // Returns 0, 1 at the end of the file, -1 on a read or decode failure.
    int ReadOne(Source& src, std::vector<std::pair<int, FrameRef>>* out);
    void Deliver(Channel& ch, FrameRef frame);
    void PresenterLoop();
    bool PrerollDoneLocked(int64_t nowNs);
    void ComposeAndShow(int64_t nowNs);
    std::string StateTextLocked() const;
    void WriteStateLocked(int64_t nowNs);
    void Fire(int event, int64_t value);

    const ZEVPLAYER_HANDLE handle_;
    const ZEVPLAYER_CALLBACK callback_;
    void* const context_;
    const bool realtime_;

    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Source> sources_;
    std::vector<Channel> channels_;
    bool still_ = false;
    Window windows_[ZEVPLAYER_MAX_TRACK];
    int primary_ = 0;
    ZEVPLAYER_ZOOM zoom_{};
    State state_ = State::Stopped;
    bool quit_ = false;
    std::thread presenter_;

    // Clock: position = basePos + elapsed since baseNs while running.
    int64_t basePosMs_ = 0;
    int64_t baseNs_ = 0;
    int64_t generation_ = 0;  // each play, seek and jump starts a new one
    int64_t targetMs_ = 0;
    bool prerolling_ = false;
    int64_t prerollSinceNs_ = 0;
    bool prerollIsSeek_ = false;
    bool startSent_ = false;
    bool eosSent_ = false;
    bool errSent_ = false;
    bool redraw_ = false;

    // What is shown.
    PanelSize panel_;
    bool hasPanel_ = false;
    Compositor compositor_;
    std::vector<uint8_t> canvas_;  // 480 x 320 BGRA, the last picture shown
    bool shown_ = false;
    int64_t framesShown_ = 0;
    int64_t lastShownNs_ = 0;
    int64_t seeks_ = 0;
    int64_t lastSeekNs_ = 0;
    int64_t lastSeekShownNs_ = 0;
    bool seekPending_ = false;
    bool stateDirty_ = true;
    int64_t stateWrittenNs_ = 0;
    std::string stateWritten_;
};

}  // namespace zevplayer
