/*
 * Wraps FFmpeg for the media code: H.264 encoding, AVI writing, opening of media files and single
 * JPEG pictures. An encoder turns frames into packets, and a writer opened with that encoder's
 * context stores them without encoding again, after shifting their times to the start of the file.
 * The encoder and the writer each own one FFmpeg context, which Close or the destructor frees.
 * Failures come back as false or null, with what was half built released.
 */
#include "media_codec.h"

#include <mutex>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "bbroot.h"

namespace media {

FramePtr AllocFrame(int width, int height)
{
    FramePtr f(av_frame_alloc());
    if (!f) return nullptr;
    f->format = AV_PIX_FMT_YUV420P;
    f->width = width;
    f->height = height;
    // Alignment 0 lets FFmpeg choose the row padding, so linesize can exceed the width and rows
    // must be stepped by linesize.
    if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
    return f;
}

void QuietFfmpegLog()
{
    static std::once_flag once;
    // The log level belongs to the whole process, so setting it once serves every encoder and
    // writer.
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

std::string FindH264Encoder()
{
    // Same order of choice as H264Encoder::Open, so the name is that of the encoder Open would
    // try.
    if (avcodec_find_encoder_by_name("libx264")) return "libx264";
    const AVCodec* c = avcodec_find_encoder(AV_CODEC_ID_H264);
    return c ? c->name : "";
}

AVFormatContext* OpenMediaFile(const std::string& unitPath)
{
    AVFormatContext* fc = nullptr;
    if (avformat_open_input(&fc, BBPath(unitPath).c_str(), nullptr, nullptr) < 0) return nullptr;
    // From here the context is open and must be closed on failure; a failed avformat_open_input
    // has already freed its own. On success the caller closes it.
    if (avformat_find_stream_info(fc, nullptr) < 0) {
        avformat_close_input(&fc);
        return nullptr;
    }
    return fc;
}

H264Encoder::~H264Encoder()
{
    Close();
}

bool H264Encoder::Open(int width, int height, int fps, int gop, int bitrate)
{
    // Reopening replaces the running encoder, and frames still inside it are not drained.
    Close();
    QuietFfmpegLog();
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) return false;
    ctx_ = avcodec_alloc_context3(codec);
    if (!ctx_) return false;
    ctx_->width = width;
    ctx_->height = height;
    ctx_->pix_fmt = AV_PIX_FMT_YUV420P;
    // Timestamps count frames: at 25 fps, pts 50 is two seconds.
    ctx_->time_base = AVRational{1, fps};
    ctx_->framerate = AVRational{fps, 1};
    ctx_->gop_size = gop > 0 ? gop : fps;
    ctx_->max_b_frames = 0;  // every packet leaves at once: files can cut at any keyframe
    ctx_->bit_rate = bitrate;
    ctx_->thread_count = 1;  // the pipeline runs one encoder per channel on its own thread
    // These are libx264's private options; another H.264 encoder runs with its own defaults.
    if (std::string(codec->name) == "libx264") {
        av_opt_set(ctx_->priv_data, "preset", "ultrafast", 0);
        av_opt_set(ctx_->priv_data, "tune", "zerolatency", 0);
        av_opt_set(ctx_->priv_data, "forced-idr", "1", 0);
        // SPS/PPS before every IDR, so that any file cut from the stream decodes alone.
        av_opt_set(ctx_->priv_data, "x264-params", "repeat-headers=1", 0);
    }
    if (avcodec_open2(ctx_, codec, nullptr) < 0) {
        avcodec_free_context(&ctx_);
        return false;
    }
    return true;
}

void H264Encoder::Close()
{
    if (ctx_) avcodec_free_context(&ctx_);
}

bool H264Encoder::Encode(AVFrame* frame, bool forceKey, std::vector<PacketPtr>* out)
{
    if (!ctx_) return false;
    frame->pict_type = forceKey ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(ctx_, frame) < 0) return false;
    // Draining until EAGAIN leaves the encoder ready for the next frame. A frame may yield no
    // packet, and on an error the packets already appended stay in out.
    for (;;) {
        PacketPtr pkt(av_packet_alloc());
        if (!pkt) return false;
        int r = avcodec_receive_packet(ctx_, pkt.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r < 0) return false;
        out->push_back(std::move(pkt));
    }
    return true;
}

void H264Encoder::SetBitrate(int bitrate)
{
    // libx264 picks up a changed bit_rate at the next frame.
    if (ctx_ && bitrate > 0) ctx_->bit_rate = bitrate;
}

// A failure while closing here is lost; call Close to learn whether the file was finished
// properly.
AviWriter::~AviWriter()
{
    if (oc_) Close();
}

bool AviWriter::Open(const std::string& hostPath, const AVCodecContext* encoder)
{
    if (oc_) return false;
    QuietFfmpegLog();
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, "avi", hostPath.c_str()) < 0 || !oc) return false;
    AVStream* st = avformat_new_stream(oc, nullptr);
    if (!st || avcodec_parameters_from_context(st->codecpar, encoder) < 0) {
        avformat_free_context(oc);
        return false;
    }
    st->time_base = encoder->time_base;
    st->avg_frame_rate = encoder->framerate;
    st->r_frame_rate = encoder->framerate;
    if (avio_open(&oc->pb, hostPath.c_str(), AVIO_FLAG_WRITE) < 0) {
        avformat_free_context(oc);
        return false;
    }
    if (avformat_write_header(oc, nullptr) < 0) {
        avio_closep(&oc->pb);
        avformat_free_context(oc);
        return false;
    }
    // Stored only once the header is written, so Close never writes a trailer to a file that has
    // no header.
    oc_ = oc;
    encTb_ = encoder->time_base;
    packets_ = 0;
    bytes_ = 0;
    failed_ = false;
    return true;
}

bool AviWriter::Write(const AVPacket* pkt, int64_t basePts)
{
    if (!oc_ || failed_) return false;
    // The clone shares the data but has its own timestamps, so the caller's packet stays unchanged
    // and can also go to another file with another base.
    AVPacket* p = av_packet_clone(pkt);
    if (!p) return false;
    // Times become relative to the file's start: with basePts 250, a packet at 275 gets 25, one
    // second in at 25 fps.
    p->pts -= basePts;
    p->dts -= basePts;
    p->stream_index = 0;
    // The muxer may have changed the stream's time base while writing the header, so the target is
    // read from the stream and not assumed to equal the encoder's.
    av_packet_rescale_ts(p, encTb_, oc_->streams[0]->time_base);
    int size = p->size;
    // av_write_frame: one stream, packets already in order; no interleaving queue.
    int r = av_write_frame(oc_, p);
    av_packet_free(&p);
    if (r < 0) {
        // One failed write ends the file's use: later writes are refused and Close returns false,
        // though it still tries the trailer.
        failed_ = true;
        return false;
    }
    packets_++;
    bytes_ += size;
    return true;
}

bool AviWriter::Close()
{
    if (!oc_) return false;
    bool ok = !failed_;
    // Each step runs even after an earlier failure, so that everything is released. Output is
    // buffered, so a write error may show only in pb->error or on closing.
    if (av_write_trailer(oc_) < 0) ok = false;
    if (oc_->pb && oc_->pb->error < 0) ok = false;
    if (avio_closep(&oc_->pb) < 0) ok = false;
    avformat_free_context(oc_);
    oc_ = nullptr;
    return ok;
}

bool EncodeJpeg(const AVFrame* src, int width, int height, int quality, std::vector<uint8_t>* out)
{
    QuietFfmpegLog();
    // One side that is not positive discards both: 640x0 gives the source's full size, not a
    // scaled height.
    if (width <= 0 || height <= 0) {
        width = src->width;
        height = src->height;
    }
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec) return false;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return false;
    bool ok = false;
    FramePtr dst(av_frame_alloc());
    SwsContext* sws = nullptr;
    PacketPtr pkt(av_packet_alloc());
    // The loop runs once; a break from any step leads to the shared cleanup below, where a null
    // sws is allowed.
    do {
        if (!dst || !pkt) break;
        ctx->width = width;
        ctx->height = height;
        ctx->pix_fmt = AV_PIX_FMT_YUVJ420P;
        ctx->time_base = AVRational{1, 25};
        ctx->flags |= AV_CODEC_FLAG_QSCALE;
        // quality 100 -> q 2 (best), 1 -> q 31.
        int q = 31 - (quality < 1 ? 1 : quality > 100 ? 100 : quality) * 29 / 100;
        // Quality 50 gives q = 31 - 14 = 17, which FFmpeg expects in lambda units.
        ctx->global_quality = FF_QP2LAMBDA * q;
        if (avcodec_open2(ctx, codec, nullptr) < 0) break;
        dst->format = AV_PIX_FMT_YUVJ420P;
        dst->width = width;
        dst->height = height;
        if (av_frame_get_buffer(dst.get(), 0) < 0) break;
        sws = sws_getContext(src->width, src->height, static_cast<AVPixelFormat>(src->format), width, height,
                             AV_PIX_FMT_YUVJ420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws) break;
        sws_scale(sws, src->data, src->linesize, 0, src->height, dst->data, dst->linesize);
        // With the fixed-quality flag set, the quality is taken per frame, so the frame must carry
        // it as well as the context.
        dst->quality = ctx->global_quality;
        dst->pts = 0;
        if (avcodec_send_frame(ctx, dst.get()) < 0) break;
        // A null frame marks the end of input, so the encoder gives out the picture even if it was
        // holding it back.
        if (avcodec_send_frame(ctx, nullptr) < 0) break;
        if (avcodec_receive_packet(ctx, pkt.get()) < 0) break;
        // The output is replaced only here, so a failed call leaves the caller's old bytes in
        // place.
        out->assign(pkt->data, pkt->data + pkt->size);
        ok = true;
    } while (false);
    sws_freeContext(sws);
    avcodec_free_context(&ctx);
    return ok;
}

}  // namespace media
