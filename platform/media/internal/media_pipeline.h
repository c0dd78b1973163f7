// The host media pipeline behind one ZEVBB handle. The caller's thread only
// stores settings and queues requests; one capture thread per running
// pipeline generates the frames of every channel, encodes them, keeps the
// recent history, writes the AVI files and calls the recorder's callbacks.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media_codec.h"
#include "media_ring.h"
#include "media_scene.h"
#include "media_stream.h"
#include "zevbb.h"
#include "zevbb_host.h"

namespace media {

class Pipeline {
public:
    Pipeline(const ZEVBB_CONFIG& config, const ZEVBB_HOST_OPTIONS& options);
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    int SetIsp(const ZEVBB_ISP_PARAM* isp);
    int SetMedia(const ZEVBB_MEDIA_PARAM* media);
    int SetDisplay(const ZEVBB_DISPLAY_PARAM* display, int channels);
    int SetDisplayReverse(int channel, int value);
    int Start(const ZEVBB_RECORD_PARAM* param, int wifi, const char* fourcc);
    int PreviewStart();
    int Stop(int mode);
    int SetSeamless(int on);
    int SetStatus(int bits);
    int SetVBitRate(int channel, int bitrate);
    int CaptureJpeg(int type);
    int CaptureJpegCustom(int channel, const ZEVBB_JPEG_REQUEST* request);
    int AdasControl(const ZEVBB_ADAS_CONTROL* control);
    int PutData(int track, const void* data, int length);
    int PeekAudio(int on);
    int StreamingControl(const ZEVBB_STREAM_CONTROL* control);
    int StreamingGetInfo(void* info);
    int Pause(bool paused);

    void InjectCapError(int channel, int error);
    void InjectStopNotice(int error, const char* text);
    void InjectMotion(int channel, int level);
    // Paints the channel's next frame white; waits for it and gives the
    // monotonic time it was captured.
    int InjectMarker(int channel, struct timespec* captureTime);
    void Stats(ZEVBB_HOST_STATS* out);
    int WaitMedia(int64_t ms, int timeoutMs);
    const ZEVBB_HOST_OPTIONS& Options() const { return options_; }

private:
    struct Writer;
    struct Channel;
    struct Fault {
        int kind;  // 0 capture error, 1 stop notice, 2 motion
        int a, b;
        std::string text;
    };
    // Requests queued by callers for the capture thread.
    struct Requests {
        std::vector<int> status;
        std::vector<std::pair<int, int>> bitrates;
        std::vector<int> jpegTypes;
        std::vector<std::pair<int, ZEVBB_JPEG_REQUEST>> customJpegs;
        std::vector<Fault> faults;
        bool adasChanged = false;
        ZEVBB_ADAS_CONTROL adas{};
    };

    int StartCapture(bool record);
    void Run();
    void Tick(int64_t frameIndex);
    void PollFaultFiles();
    void ApplyRequests(int64_t pts);
    void ApplyStatus(int bits, int64_t pts);
    void SetBase(int kind, int64_t pts);
    void StartEvent(int kind, int64_t pts);
    void EncodeChannel(Channel& ch, int64_t pts);
    void StampOverlay(Channel& ch, AVFrame* f);
    void StampDebugText(Channel& ch, AVFrame* f, int64_t pts);
    bool OpenWriter(Writer& w, const AVPacket* first, int64_t pts);
    void FinishWriter(Writer& w);
    void FinishAll();
    void TakeJpegs(const std::vector<int>& types, const std::vector<std::pair<int, ZEVBB_JPEG_REQUEST>>& custom);
    void HandleFault(const Fault& f);
    void FeedAudio();
    void ReportMotion(int channel, int level);
    int StorageFor(int kind) const;
    int HostBitrate(int channel, int bitrate) const;
    int64_t Frames(int64_t ms) const;
    void UpdateCpu();
    // The time a file starting at pts is named for: the wall clock, or the
    // media clock when it runs apart from the wall clock.
    void NameTime(int64_t pts, struct tm* out) const;

    const ZEVBB_CONFIG config_;
    const ZEVBB_HOST_OPTIONS options_;

    // Settings, written by callers while stopped, read by the capture thread while running.
    std::mutex settingsMutex_;
    ZEVBB_MEDIA_PARAM media_{};
    bool mediaSet_ = false;
    ZEVBB_RECORD_PARAM param_{};  // written only while stopped
    bool recording_ = false;
    std::string ispData_;

    std::mutex requestMutex_;
    Requests requests_;
    std::atomic<int> peekAudio_{0};
    std::atomic<int> seamless_{1};
    std::atomic<bool> paused_{false};

    // Capture thread.
    std::mutex controlMutex_;  // start and stop, one at a time
    std::thread thread_;
    std::atomic<std::thread::id> captureId_{};
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::mutex waitMutex_;
    std::condition_variable waitCv_;

    // Owned by the capture thread while it runs.
    ZEVBB_MEDIA_PARAM runMedia_{};
    std::vector<std::unique_ptr<Channel>> channels_;
    std::vector<std::unique_ptr<Writer>> writers_;
    int baseKind_ = 0;  // ZEVBB_RTYPE_INF, ZEVBB_RTYPE_PARK or 0 (ready)
    ZEVBB_ADAS_CONTROL adas_{};
    bool sdErrorReported_ = false;
    std::chrono::steady_clock::time_point nextFaultPoll_{};
    double audioPhase_ = 0;

    time_t startWall_ = 0;  // wall clock at the capture's start
    std::atomic<int64_t> mediaMs_{0};
    std::atomic<int64_t> frames_{0};
    std::atomic<int64_t> packetsWritten_{0};
    std::atomic<int64_t> bytesWritten_{0};
    std::atomic<int64_t> filesFinished_{0};
    std::atomic<int64_t> threadCpuNs_{0};
    std::atomic<int> status_{0};
    std::atomic<int> runChannels_{0};  // channels of the running capture, for the stream

    // A marker frame asked for and its capture time, once painted.
    std::mutex markerMutex_;
    std::condition_variable markerCv_;
    int markerChannel_ = -1;
    bool markerDone_ = false;
    struct timespec markerTime_ {};

    // Last, so that it goes first: the stream ends before the pipeline.
    StreamServer stream_;
};

}  // namespace media
