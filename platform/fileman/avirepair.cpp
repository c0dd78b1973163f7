// avirepair PATH: the recovery tool for a recording whose writing was cut off
// (power lost, recorder killed): such an AVI has its packets but neither its
// index nor its sizes. The tool copies every packet it can read, from the
// first key frame on, into a complete AVI and puts that in place of the file.
//
// Exit status: 0 the file at PATH plays now; 1 nothing in it can be played
// (the file is left as it was); 2 wrong call.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "bbroot.h"
#include "file_write.h"

namespace {

struct Input {
    AVFormatContext* ctx = nullptr;
    ~Input() { avformat_close_input(&ctx); }
};

struct Output {
    AVFormatContext* ctx = nullptr;
    ~Output()
    {
        if (!ctx) return;
        if (ctx->pb) avio_closep(&ctx->pb);
        avformat_free_context(ctx);
    }
};

struct Packet {
    AVPacket* pkt = av_packet_alloc();
    ~Packet() { av_packet_free(&pkt); }
};

// Video packets of a complete file, -1 when it does not open as AVI.
long CountVideoPackets(const std::string& path)
{
    Input in;
    if (avformat_open_input(&in.ctx, path.c_str(), av_find_input_format("avi"), nullptr) < 0) return -1;
    if (avformat_find_stream_info(in.ctx, nullptr) < 0) return -1;
    Packet p;
    long n = 0;
    while (p.pkt && av_read_frame(in.ctx, p.pkt) >= 0) {
        if (in.ctx->streams[p.pkt->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) ++n;
        av_packet_unref(p.pkt);
    }
    return n;
}

// Copies what plays of `path` into `out`; the number of video packets copied.
long Rewrite(const std::string& path, const std::string& out)
{
    Input in;
    if (avformat_open_input(&in.ctx, path.c_str(), av_find_input_format("avi"), nullptr) < 0) return 0;
    if (avformat_find_stream_info(in.ctx, nullptr) < 0) return 0;
    Output o;
    if (avformat_alloc_output_context2(&o.ctx, nullptr, "avi", out.c_str()) < 0 || !o.ctx) return 0;
    std::vector<int> map(in.ctx->nb_streams, -1);
    int video = -1;
    for (unsigned i = 0; i < in.ctx->nb_streams; ++i) {
        const AVCodecParameters* cp = in.ctx->streams[i]->codecpar;
        if (cp->codec_type != AVMEDIA_TYPE_VIDEO && cp->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        AVStream* s = avformat_new_stream(o.ctx, nullptr);
        if (!s || avcodec_parameters_copy(s->codecpar, cp) < 0) return 0;
        s->codecpar->codec_tag = 0;
        s->time_base = in.ctx->streams[i]->time_base;
        map[i] = s->index;
        if (cp->codec_type == AVMEDIA_TYPE_VIDEO && video < 0) video = int(i);
    }
    if (video < 0) return 0;
    if (avio_open(&o.ctx->pb, out.c_str(), AVIO_FLAG_WRITE) < 0) return 0;
    if (avformat_write_header(o.ctx, nullptr) < 0) return 0;
    Packet p;
    if (!p.pkt) return 0;
    long copied = 0;
    bool started = false;
    // A read error is the point where the writing was cut off.
    while (av_read_frame(in.ctx, p.pkt) >= 0) {
        const int si = p.pkt->stream_index;
        if (si < 0 || si >= int(map.size()) || map[si] < 0) {
            av_packet_unref(p.pkt);
            continue;
        }
        if (!started) {
            if (si != video || !(p.pkt->flags & AV_PKT_FLAG_KEY)) {
                av_packet_unref(p.pkt);
                continue;
            }
            started = true;
        }
        if (p.pkt->size <= 0) {
            av_packet_unref(p.pkt);
            continue;
        }
        AVStream* os = o.ctx->streams[map[si]];
        av_packet_rescale_ts(p.pkt, in.ctx->streams[si]->time_base, os->time_base);
        p.pkt->stream_index = map[si];
        p.pkt->pos = -1;
        const bool isVideo = si == video;
        if (av_interleaved_write_frame(o.ctx, p.pkt) < 0) break;
        if (isVideo) ++copied;
    }
    if (av_write_trailer(o.ctx) < 0) return 0;
    if (avio_closep(&o.ctx->pb) < 0) return 0;
    return copied;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || !argv[1][0]) {
        fprintf(stderr, "usage: avirepair PATH\n");
        return 2;
    }
    BBRequireSandbox("avirepair");
    av_log_set_level(AV_LOG_QUIET);
    const std::string path = BBPath(argv[1]);
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    // The new file is written beside the old one under a name no recording
    // list takes, and replaces it in one step.
    std::string tmp = dir + "/.avirepair.XXXXXX";
    std::vector<char> buf(tmp.begin(), tmp.end());
    buf.push_back(0);
    const int fd = mkstemp(buf.data());
    if (fd < 0) {
        fprintf(stderr, "avirepair: %s: %s\n", dir.c_str(), strerror(errno));
        return 1;
    }
    close(fd);
    tmp = buf.data();
    const long copied = Rewrite(path, tmp);
    if (copied <= 0 || CountVideoPackets(tmp) < copied) {
        unlink(tmp.c_str());
        fprintf(stderr, "avirepair: %s: nothing playable\n", argv[1]);
        return 1;
    }
    if (!BBReplaceWithFile(tmp, path)) {
        fprintf(stderr, "avirepair: %s: %s\n", argv[1], strerror(errno));
        unlink(tmp.c_str());
        return 1;
    }
    printf("avirepair: %s: %ld video packet(s)\n", argv[1], copied);
    return 0;
}
