// FFmpeg wrappers of the host pipeline: the H.264 encoder of one channel, the
// AVI file writer and the JPEG encoder. Each wraps its FFmpeg context and
// frees it on destruction; none is shared between threads.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace media {

struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// A YUV 4:2:0 frame of the given size, its buffers allocated.
FramePtr AllocFrame(int width, int height);
// Silences FFmpeg's own chatter once per process.
void QuietFfmpegLog();
// Name of the H.264 encoder the host has ("libx264" preferred), or "".
std::string FindH264Encoder();
// The media file at unitPath (inside the sandbox), opened with its streams
// probed; null when it cannot be opened or read. avformat_close_input frees it.
AVFormatContext* OpenMediaFile(const std::string& unitPath);

class H264Encoder {
public:
    H264Encoder() = default;
    ~H264Encoder();
    H264Encoder(const H264Encoder&) = delete;
    H264Encoder& operator=(const H264Encoder&) = delete;

    // gop in frames; bitrate in bits per second. Returns false when no
    // encoder could be opened.
    bool Open(int width, int height, int fps, int gop, int bitrate);
    void Close();
    bool IsOpen() const { return ctx_ != nullptr; }
    // Encodes one frame (pts in frames); forceKey makes it an IDR frame.
    // The packets it yields are appended to out.
    bool Encode(AVFrame* frame, bool forceKey, std::vector<PacketPtr>* out);
    void SetBitrate(int bitrate);
    const AVCodecContext* Context() const { return ctx_; }

private:
    AVCodecContext* ctx_ = nullptr;
};

// One AVI file with one H.264 video stream, written packet by packet.
class AviWriter {
public:
    AviWriter() = default;
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // hostPath is the file to create (already mapped into the sandbox).
    bool Open(const std::string& hostPath, const AVCodecContext* encoder);
    // pts/dts of pkt are in encoder frames; basePts is subtracted so the
    // file starts at 0. The packet itself is not changed.
    bool Write(const AVPacket* pkt, int64_t basePts);
    // Writes the index and closes; false when anything failed on the way.
    bool Close();
    bool IsOpen() const { return oc_ != nullptr; }
    int64_t Packets() const { return packets_; }
    int64_t Bytes() const { return bytes_; }

private:
    AVFormatContext* oc_ = nullptr;
    AVRational encTb_{1, 10};
    int64_t packets_ = 0;
    int64_t bytes_ = 0;
    bool failed_ = false;
};

// Encodes a frame as JPEG, scaled to width x height (0 keeps the size).
// quality 1-100. Returns false on failure.
bool EncodeJpeg(const AVFrame* src, int width, int height, int quality, std::vector<uint8_t>* out);

}  // namespace media
