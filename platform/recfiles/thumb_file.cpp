/*
 * Turns a recording's path into pixels in the caller's slot. A fetch checks the slot, splits the
 * path into folder and file name, gets the JPEG from the thumbnail store, decodes it and scales
 * it. The handle keeps the decoder, the scaler and the frames between fetches, so a run of slots
 * of one size reuses them. That shared state is why a handle must not serve two threads at once.
 */
#include "thumb_file.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "media_codec.h"
#include "record_file_name.h"
#include "thumb_file_fault.h"
#include "thumbdb.h"

namespace {

constexpr int kMaxSide = 4096;  // a slot larger than this is not a thumbnail's
constexpr int kFirstChannel = 0;

// Counts over all handles, which may run on different threads, hence atomic.
std::atomic<long> g_fetches{0};

}  // namespace

// The decoder of the store's JPEGs and the scaler to the slots' size, kept
// from one fetch to the next.
struct THUMB_FILE {
    AVCodecContext* decoder = nullptr;
    SwsContext* scaler = nullptr;
    media::PacketPtr packet{av_packet_alloc()};
    media::FramePtr picture{av_frame_alloc()};
    media::FramePtr scaled{av_frame_alloc()};

    ~THUMB_FILE()
    {
        sws_freeContext(scaler);
        avcodec_free_context(&decoder);
    }

    // Must succeed before Decode is used. After a failure the destructor frees whatever was
    // allocated.
    bool Open()
    {
        media::QuietFfmpegLog();
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
        if (!codec || !packet || !picture || !scaled) return false;
        decoder = avcodec_alloc_context3(codec);
        if (!decoder) return false;
        decoder->thread_count = 1;  // one picture in, the same picture out
        return avcodec_open2(decoder, codec, nullptr) == 0;
    }

    bool Decode(const uint8_t* jpeg, int size)
    {
        // Drops the previous picture, so a failed decode cannot leave it to be taken for the new
        // one.
        av_frame_unref(picture.get());
        if (av_new_packet(packet.get(), size) < 0) return false;
        std::memcpy(packet->data, jpeg, static_cast<size_t>(size));
        int r = avcodec_send_packet(decoder, packet.get());
        // The decoder holds its own reference to the data, so the packet can be emptied for the
        // next fetch.
        av_packet_unref(packet.get());
        if (r >= 0) r = avcodec_receive_frame(decoder, picture.get());
        if (r == AVERROR(EAGAIN)) {
            avcodec_send_packet(decoder, nullptr);
            r = avcodec_receive_frame(decoder, picture.get());
        }
        if (r < 0) avcodec_flush_buffers(decoder);  // ready for the next picture after a broken one
        return r >= 0 && picture->width > 0 && picture->height > 0;
    }

    // The decoded picture at the slot's size in blue, green, red. Scaled into
    // a frame of FFmpeg's own (aligned, padded), then copied row by row into
    // the slot's tight buffer.
    bool ScaleInto(ThumbSlot* slot)
    {
        const int w = slot->width, h = slot->height;
        // The frame is allocated again only when the slot size changes. A failed allocation resets
        // its width and height to 0, so the next fetch tries again.
        if (scaled->width != w || scaled->height != h) {
            av_frame_unref(scaled.get());
            scaled->format = AV_PIX_FMT_BGR24;
            scaled->width = w;
            scaled->height = h;
            if (av_frame_get_buffer(scaled.get(), 0) < 0) {
                av_frame_unref(scaled.get());
                return false;
            }
        }
        // Returns the same context while sizes and format match; otherwise it frees the old one,
        // so the result must replace scaler even when null. Width and height are scaled
        // independently, so the picture is stretched to the slot's shape.
        scaler =
            sws_getCachedContext(scaler, picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
                                 w, h, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) return false;
        if (sws_scale(scaler, picture->data, picture->linesize, 0, picture->height, scaled->data, scaled->linesize) !=
            h)
            return false;
        // A slot row has no padding: 161 pixels take 483 bytes, while linesize may be larger
        // because FFmpeg aligns its rows. One copy of the whole picture would therefore shift the
        // rows.
        const size_t row = static_cast<size_t>(w) * 3;
        for (int y = 0; y < h; ++y)
            std::memcpy(slot->pixels + row * static_cast<size_t>(y), scaled->data[0] + scaled->linesize[0] * y, row);
        return true;
    }
};

THUMB_FILE* thumb_file_open(const char* store)
{
    if (store) return nullptr;
    auto* h = new THUMB_FILE;
    if (!h->Open()) {
        delete h;
        return nullptr;
    }
    return h;
}

int thumb_file_fetch(THUMB_FILE* handle, const char* path, ThumbSlot* slot)
{
    // Counted before the checks, so refused fetches are included.
    ++g_fetches;
    if (!handle || !path || !slot || !slot->pixels || slot->width < 1 || slot->height < 1 || slot->width > kMaxSide ||
        slot->height > kMaxSide)
        return 0;
    if (ThumbFileFaultListed(path)) return 0;
    const char* slash = std::strrchr(path, '/');
    if (!slash) return 0;
    std::string folder;
    // Splits at the last slash: "/a/b/c.avi" gives the folder "/a/b" and the name "c.avi". The
    // store is asked with the folder this check fills in, not with the caller's text.
    if (!RecordFolderPathValid(std::string(path, slash).c_str(), &folder)) return 0;
    int size = 0;
    uint8_t* jpeg = thumb_fetch_whatever(folder.c_str(), slash + 1, kFirstChannel, &size);
    if (!jpeg) return 0;
    const bool ok = size > 0 && handle->Decode(jpeg, size) && handle->ScaleInto(slot);
    // The JPEG buffer belongs to this function once fetched, and is freed whether or not decoding
    // worked.
    std::free(jpeg);
    return ok ? 1 : 0;
}

void thumb_file_close(THUMB_FILE* handle)
{
    // A null handle is accepted, since deleting null does nothing.
    delete handle;
}

long thumb_file_fetch_count(void)
{
    return g_fetches.load();
}
