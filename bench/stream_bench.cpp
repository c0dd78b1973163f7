// Live latency of the stream: from a frame's capture in the host pipeline to
// its decoded picture in an RTSP client over TCP on the loopback. The
// pipeline paints a marker frame white and keeps its capture time; each
// client (libavformat and the H.264 decoder in this process) notes when it
// decodes a white picture. Median and p99 of 30 markers, with one and with
// two clients, at 10 frames a second; each with the frame taken as its last
// packet arrives and as libavformat's parser hands it on.
//   stream_bench [MARKERS]
// Target: median <= 50 ms, p99 <= 100 ms (under one frame period).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "bench_timing.h"
#include "rtsp_tools.h"
#include "zevbb.h"
#include "zevbb_host.h"

namespace {

using bbbench::Percentile;

constexpr int kFps = 10;

int64_t Ns(const timespec& t)
{
    return int64_t(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

int64_t NowNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return Ns(t);
}

// One player: reads and decodes the stream, notes the time of each white
// picture. `assembled`: the demuxer hands the packets on as they arrive (no
// parser) and the client puts each frame together from the packets of one
// time stamp, so a frame counts as there when its last packet arrived;
// otherwise libavformat's parser joins them, which hands a frame on only
// once the next one begins (one frame period later).
class Client {
public:
    Client(const std::string& url, bool assembled) : url_(url), assembled_(assembled), thread_([this] { Run(); }) {}
    ~Client()
    {
        stop_ = true;
        thread_.join();
    }
    bool Ready() const { return ready_; }
    bool Failed() const { return failed_; }
    // Time of the last white picture (0 when none since Reset).
    int64_t Seen() const { return seen_; }
    void Reset() { seen_ = 0; }

private:
    void Run()
    {
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "rtsp_transport", "tcp", 0);
        av_dict_set(&opts, "fflags", assembled_ ? "nobuffer+noparse+nofillin" : "nobuffer", 0);
        av_dict_set(&opts, "max_delay", "0", 0);
        av_dict_set(&opts, "reorder_queue_size", "0", 0);
        av_dict_set(&opts, "timeout", "20000000", 0);
        AVFormatContext* fc = avformat_alloc_context();
        fc->interrupt_callback.callback = [](void* p) { return static_cast<Client*>(p)->stop_.load() ? 1 : 0; };
        fc->interrupt_callback.opaque = this;
        const int open = avformat_open_input(&fc, url_.c_str(), nullptr, &opts);
        av_dict_free(&opts);
        if (open < 0) {
            failed_ = true;
            return;
        }
        int video = -1;
        for (unsigned i = 0; i < fc->nb_streams; ++i)
            if (fc->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) video = static_cast<int>(i);
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext* dec = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (video < 0 || !dec) {
            failed_ = true;
            avformat_close_input(&fc);
            return;
        }
        avcodec_parameters_to_context(dec, fc->streams[video]->codecpar);
        dec->flags |= AV_CODEC_FLAG_LOW_DELAY;
        dec->thread_count = 1;
        if (avcodec_open2(dec, codec, nullptr) < 0) {
            failed_ = true;
            avcodec_free_context(&dec);
            avformat_close_input(&fc);
            return;
        }
        AVPacket* pkt = av_packet_alloc();
        AVPacket* au = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        std::vector<uint8_t> data;
        int64_t pts = AV_NOPTS_VALUE, arrived = 0;
        auto decode = [&](AVPacket* p, int64_t at) {
            if (avcodec_send_packet(dec, p) != 0) return;
            while (avcodec_receive_frame(dec, frame) == 0) {
                ready_ = true;
                if (White(frame)) seen_ = at;
            }
        };
        while (!stop_ && av_read_frame(fc, pkt) >= 0) {
            const int64_t now = NowNs();
            if (pkt->stream_index == video) {
                if (!assembled_) {
                    decode(pkt, now);
                } else {
                    if (pkt->pts != pts && !data.empty()) {
                        // The frame before is whole: decode it as of its last packet.
                        av_new_packet(au, static_cast<int>(data.size()));
                        std::memcpy(au->data, data.data(), data.size());
                        decode(au, arrived);
                        av_packet_unref(au);
                        data.clear();
                    }
                    pts = pkt->pts;
                    data.insert(data.end(), pkt->data, pkt->data + pkt->size);
                    arrived = now;
                }
            }
            av_packet_unref(pkt);
        }
        av_frame_free(&frame);
        av_packet_free(&au);
        av_packet_free(&pkt);
        avcodec_free_context(&dec);
        avformat_close_input(&fc);
    }
    static bool White(const AVFrame* f)
    {
        int64_t sum = 0, n = 0;
        for (int y = 0; y < f->height; y += 4)
            for (int x = 0; x < f->width; x += 4, ++n) sum += f->data[0][y * f->linesize[0] + x];
        return n > 0 && sum / n > 200;
    }

    std::string url_;
    bool assembled_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ready_{false};
    std::atomic<bool> failed_{false};
    std::atomic<int64_t> seen_{0};
    std::thread thread_;
};

bool Measure(ZEVBB_HANDLE h, const std::string& url, int clients, bool assembled, int markers)
{
    std::vector<std::unique_ptr<Client>> players;
    for (int i = 0; i < clients; ++i) players.push_back(std::make_unique<Client>(url, assembled));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (auto& p : players)
        while (!p->Ready() && !p->Failed() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (auto& p : players)
        if (!p->Ready()) {
            std::fprintf(stderr, "a client did not start playing %s\n", url.c_str());
            return false;
        }
    std::vector<double> ms;
    int lost = 0;
    for (int m = 0; m < markers; ++m) {
        // Marker frames apart, so that each white picture is its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        for (auto& p : players) p->Reset();
        timespec captured;
        if (ZEVBB_HostInjectMarker(h, 0, &captured) != 0) {
            std::fprintf(stderr, "the marker was not painted\n");
            return false;
        }
        for (auto& p : players) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (!p->Seen() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!p->Seen()) {
                ++lost;
                continue;
            }
            ms.push_back((p->Seen() - Ns(captured)) / 1e6);
        }
    }
    if (ms.empty()) {
        std::fprintf(stderr, "no marker reached a client\n");
        return false;
    }
    const double median = Percentile(ms, 0.5), p99 = Percentile(ms, 0.99);
    std::printf("%d client(s), %s: %zu markers seen, %d lost; median %.1f ms, p99 %.1f ms, max %.1f ms  [%s]\n",
                clients, assembled ? "frame as its last packet arrives" : "frame as libavformat's parser gives it",
                ms.size(), lost, median, p99, *std::max_element(ms.begin(), ms.end()),
                median <= 50 && p99 <= 100 && lost == 0 ? "within target" : "over target");
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const int markers = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    // A sandbox of its own: GStreamer's registry cache goes there.
    char root[] = "/tmp/stream_bench.XXXXXX";
    if (!mkdtemp(root)) return 1;
    setenv("BB_ROOT", root, 1);
    std::string mk = std::string("mkdir -p ") + root + "/sim/media";
    if (std::system(mk.c_str()) != 0) return 1;
    av_log_set_level(AV_LOG_ERROR);
    avformat_network_init();

    ZEVBB_HOST_OPTIONS o;
    ZEVBB_HostDefaultOptions(&o);
    o.fps = kFps;
    ZEVBB_HostSetOptions(&o);
    ZEVBB_CONFIG config{};
    ZEVBB_HANDLE h = ZEVBB_Init(&config);
    if (!h || ZEVBB_PreviewStart(h) != 0) {
        std::fprintf(stderr, "the pipeline does not start\n");
        return 1;
    }
    ZEVBB_STREAM_CONTROL c{};
    c.command = ZEVBB_STREAM_LIVE;
    std::snprintf(c.mount, sizeof c.mount, "live");
    c.port = bbtest::FreeLoopbackPort();
    std::snprintf(c.interface, sizeof c.interface, "wlan0");
    c.liveChannel = 1;
    c.protocol = 1;
    std::snprintf(c.client, sizeof c.client, "127.0.0.1");
    if (ZEVBB_StreamingControl(h, &c) != 0) {
        std::fprintf(stderr, "the stream does not start\n");
        return 1;
    }
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(c.port) + "/live";
    std::printf("stream_bench: %dx%d at %d fps, %d markers, RTSP over TCP on the loopback\n", o.width, o.height, kFps,
                markers);
    bool ok = true;
    for (bool assembled : {true, false})
        for (int clients : {1, 2}) ok = Measure(h, url, clients, assembled, markers) && ok;
    ZEVBB_Deinit(h);
    ZEVBB_HostSetOptions(nullptr);
    mk = std::string("rm -rf ") + root;
    if (std::system(mk.c_str()) != 0) ok = false;
    return ok ? 0 : 1;
}
