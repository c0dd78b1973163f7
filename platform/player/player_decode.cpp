/*
 * Opens media files and decoders for the player, and fetches or saves single pictures.
 * ExtractFrame runs the whole path: DecodeAt opens the file, seeks and decodes up to the wanted
 * time, then the picture is encoded as JPEG and written. These functions share no state with each
 * other, and what OpenInput and OpenDecoder return belongs to the caller, who has to free it.
 */
#include "player_decode.h"

#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include "bbroot.h"
#include "media_codec.h"

namespace zevplayer {

namespace {

constexpr int kExtractQuality = 70;

bool WriteFile(const std::string& unitPath, const std::vector<uint8_t>& data)
{
    FILE* f = std::fopen(BBPath(unitPath).c_str(), "wb");
    if (!f) return false;
    // fclose flushes buffered data and can fail even after a full fwrite, so both results count.
    // It stands first in the return expression so that the file is closed after a short write too.
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

bool OpenInput(const std::string& unitPath, AVFormatContext** out)
{
    media::QuietFfmpegLog();
    *out = nullptr;
    if (unitPath.empty()) return false;
    *out = media::OpenMediaFile(unitPath);
    return *out != nullptr;
}

AVCodecContext* OpenDecoder(const AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    if (!dec) return nullptr;
    dec->thread_count = 1;
    if (avcodec_parameters_to_context(dec, stream->codecpar) < 0 || avcodec_open2(dec, codec, nullptr) < 0) {
        avcodec_free_context(&dec);
        return nullptr;
    }
    return dec;
}

// Returns the first picture at or after ms. If the file ends earlier, best still holds the last
// picture decoded, and that one is returned; null means that no picture came out at all.
FrameRef DecodeAt(const std::string& unitPath, int64_t ms)
{
    AVFormatContext* ic = nullptr;
    if (!OpenInput(unitPath, &ic)) return nullptr;
    FrameRef best;
    AVCodecContext* dec = nullptr;
    const int index = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // The loop runs once; it lets a failing step break out to the shared cleanup below.
    do {
        if (index < 0) break;
        AVStream* st = ic->streams[index];
        dec = OpenDecoder(st);
        if (!dec) break;
        const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        // Stream times need not begin at 0. With a time base of 1/90000, a start of 9000 and ms =
        // 2000, target is 9000 + 180000 = 189000.
        const int64_t target = start + av_rescale_q(ms < 0 ? 0 : ms, AVRational{1, 1000}, st->time_base);
        // The backward flag lands on a key frame at or before target, from which the pictures in
        // between can be decoded.
        if (ms > 0) av_seek_frame(ic, index, target, AVSEEK_FLAG_BACKWARD);
        media::PacketPtr pkt(av_packet_alloc());
        media::FramePtr frame(av_frame_alloc());
        if (!pkt || !frame) break;
        bool done = false;
        bool ended = false;
        while (!done) {
            const int r = av_read_frame(ic, pkt.get());
            if (r < 0) {
                if (ended) break;
                ended = true;
                avcodec_send_packet(dec, nullptr);  // what the decoder still holds
            } else if (pkt->stream_index != index || avcodec_send_packet(dec, pkt.get()) < 0) {
                av_packet_unref(pkt.get());
                continue;
            }
            av_packet_unref(pkt.get());
            while (avcodec_receive_frame(dec, frame.get()) == 0) {
                // The time is read before av_frame_unref, which resets the fields of the frame. A
                // picture without a time ends the search, since it cannot be compared with target.
                int64_t ts = frame->best_effort_timestamp;
                best = RefFrame(frame.get());
                av_frame_unref(frame.get());
                if (ts == AV_NOPTS_VALUE || ts >= target) {
                    done = true;
                    break;
                }
            }
            if (ended) break;
        }
    } while (false);
    avcodec_free_context(&dec);
    avformat_close_input(&ic);
    return best;
}

bool WriteBgraJpeg(const uint8_t* bgra, int width, int height, int quality, const std::string& unitPath)
{
    if (unitPath.empty()) return false;
    media::FramePtr frame(av_frame_alloc());
    if (!frame) return false;
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = width;
    frame->height = height;
    // The frame only points into bgra, whose rows must be packed at width * 4 bytes. It owns no
    // buffer, so the caller's memory has to stay valid until the encoder returns.
    av_image_fill_arrays(frame->data, frame->linesize, bgra, AV_PIX_FMT_BGRA, width, height, 1);
    std::vector<uint8_t> jpeg;
    if (!media::EncodeJpeg(frame.get(), width, height, quality, &jpeg)) return false;
    return WriteFile(unitPath, jpeg);
}

int ExtractFrame(const ZEVPLAYER_FRAME_REQUEST& request)
{
    // The request holds fixed-size arrays; strnlen stops at their end if a path fills one without
    // a terminating zero.
    const std::string src(request.src, strnlen(request.src, sizeof request.src));
    const std::string dst(request.dst, strnlen(request.dst, sizeof request.dst));
    if (src.empty() || dst.empty() || request.width < 0 || request.height < 0 || request.width > 4096 ||
        request.height > 4096)
        return ZEVPLAYER_ERR_PARAM;
    FrameRef picture = DecodeAt(src, request.ms);
    if (!picture) return ZEVPLAYER_ERR_MEDIA;
    std::vector<uint8_t> jpeg;
    if (!media::EncodeJpeg(picture.get(), request.width, request.height, kExtractQuality, &jpeg))
        return ZEVPLAYER_ERR_MEDIA;
    return WriteFile(dst, jpeg) ? 0 : ZEVPLAYER_ERR_IO;
}

}  // namespace zevplayer
