/*
 * Draws the pictures of the visible windows onto one BGRA canvas and can resize a finished canvas
 * for a panel of another size. Compose starts from black, sorts the windows by layer, maps a
 * window to canvas pixels, picks the zoomed part of its picture and lets libswscale convert and
 * scale it in one step. Scaler contexts and the scratch buffer stay in the Compositor between
 * calls, so two threads must not use one object at the same time.
 */
#include "player_compose.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace zevplayer {

// The clone refers to the same reference-counted buffers, so a caller may unref its own frame
// right afterwards. A null frame or a failed clone gives a null FrameRef.
FrameRef RefFrame(const AVFrame* frame)
{
    AVFrame* f = frame ? av_frame_clone(frame) : nullptr;
    if (!f) return nullptr;
    return FrameRef(f, [](AVFrame* p) { av_frame_free(&p); });
}

namespace {

struct Rect {
    int x, y, w, h;
};

void FillBlack(uint8_t* canvas, int width, int height)
{
    // On a little-endian machine the fill value lies in memory as B, G, R = 0 and A = 255. Rows
    // must follow each other without padding, because the canvas is filled as one run.
    auto* px = reinterpret_cast<uint32_t*>(canvas);
    std::fill(px, px + size_t(width) * size_t(height), 0xFF000000u);
}

// Pointers to (x, y) of every plane of the picture; x and y are first moved
// down to the chroma grid so that all planes start at the same spot.
void CropPointers(const AVFrame* f, int* x, int* y, const uint8_t* out[4])
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    int steps[4] = {0, 0, 0, 0};
    av_image_fill_max_pixsteps(steps, nullptr, d);
    const int cw = d ? d->log2_chroma_w : 0;
    const int chh = d ? d->log2_chroma_h : 0;
    *x &= ~((1 << cw) - 1);
    *y &= ~((1 << chh) - 1);
    // With 4:2:0 video, (101, 51) has become (100, 50) and the chroma planes start at (50, 25).
    // steps is the distance in bytes between pixels of a plane, for example 2 in the mixed chroma
    // plane of NV12.
    for (int p = 0; p < 4; ++p) {
        out[p] = nullptr;
        if (!f->data[p]) continue;
        const bool chroma = p == 1 || p == 2;
        const int px = chroma ? (*x >> cw) : *x;
        const int py = chroma ? (*y >> chh) : *y;
        out[p] = f->data[p] + ptrdiff_t(py) * f->linesize[p] + ptrdiff_t(px) * steps[p];
    }
}

// The part of the picture the zoom rectangle (display coordinates of a
// full-screen window) covers.
Rect Source(const AVFrame* pic, const ZEVPLAYER_ZOOM& zoom)
{
    Rect r{0, 0, pic->width, pic->height};
    if (zoom.x == 0 && zoom.y == 0 && zoom.lw == 0 && zoom.lh == 0) return r;
    const int64_t W = ZEVPLAYER_SCREEN_WIDTH, H = ZEVPLAYER_SCREEN_HEIGHT;
    // Screen units become picture pixels: on a picture 1280 wide, a zoom.x of half the screen
    // gives 640. A start at the far edge leaves a width of 0, which the size test below turns into
    // the whole picture.
    int x = int(int64_t(std::clamp(zoom.x, 0, int(W))) * pic->width / W);
    int y = int(int64_t(std::clamp(zoom.y, 0, int(H))) * pic->height / H);
    int w = int(int64_t(std::clamp(zoom.lw, 0, int(W))) * pic->width / W);
    int h = int(int64_t(std::clamp(zoom.lh, 0, int(H))) * pic->height / H);
    w = std::min(w, pic->width - x);
    h = std::min(h, pic->height - y);
    if (w < 2 || h < 2) return r;  // nothing sensible to enlarge: show the whole picture
    return Rect{x, y, w, h};
}

}  // namespace

Compositor::~Compositor()
{
    for (SwsContext*& s : windowSws_) sws_freeContext(s);
    sws_freeContext(panelSws_);
}

void Compositor::Compose(std::vector<ComposeInput> inputs, const ZEVPLAYER_ZOOM& zoom, uint8_t* canvas, int width,
                         int height)
{
    FillBlack(canvas, width, height);
    // Lower layers are drawn first and get covered by higher ones. The sort is stable, so windows
    // on the same layer keep the order in which the caller passed them.
    std::stable_sort(inputs.begin(), inputs.end(),
                     [](const ComposeInput& a, const ComposeInput& b) { return a.window->layer < b.window->layer; });
    const int stride = width * 4;
    for (const ComposeInput& in : inputs) {
        const Window& win = *in.window;
        if (!win.visible || win.w <= 0 || win.h <= 0 || !in.picture) continue;
        if (in.index < 0 || in.index >= ZEVPLAYER_MAX_TRACK) continue;
        const AVFrame* pic = in.picture;
        if (pic->width < 2 || pic->height < 2) continue;
        // The window in canvas pixels.
        const Rect t{int(int64_t(win.x) * width / ZEVPLAYER_SCREEN_WIDTH),
                     int(int64_t(win.y) * height / ZEVPLAYER_SCREEN_HEIGHT),
                     int(int64_t(win.w) * width / ZEVPLAYER_SCREEN_WIDTH),
                     int(int64_t(win.h) * height / ZEVPLAYER_SCREEN_HEIGHT)};
        // The upper bound also limits scratch_, which at 8192 x 8192 pixels takes 256 MiB.
        if (t.w <= 0 || t.h <= 0 || t.w > 8192 || t.h > 8192) continue;
        const int x0 = std::max(t.x, 0), y0 = std::max(t.y, 0);
        const int x1 = std::min(t.x + t.w, width), y1 = std::min(t.y + t.h, height);
        if (x0 >= x1 || y0 >= y1) continue;

        Rect s = Source(pic, zoom);
        const uint8_t* src[4];
        CropPointers(pic, &s.x, &s.y, src);
        s.w = std::min(s.w, pic->width - s.x);
        s.h = std::min(s.h, pic->height - s.y);
        // One context per index: windows of different sizes sharing one would rebuild it at every
        // draw. The call returns the old context while sizes and format stay the same, otherwise
        // it frees it and makes a new one.
        SwsContext*& sws = windowSws_[in.index];
        sws = sws_getCachedContext(sws, s.w, s.h, static_cast<AVPixelFormat>(pic->format), t.w, t.h, AV_PIX_FMT_BGRA,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws) continue;
        const bool inside = x0 == t.x && y0 == t.y && x1 == t.x + t.w && y1 == t.y + t.h;
        if (inside) {
            uint8_t* dst[4] = {canvas + ptrdiff_t(t.y) * stride + ptrdiff_t(t.x) * 4, nullptr, nullptr, nullptr};
            int dstStride[4] = {stride, 0, 0, 0};
            // src already points at the corner of the cropped part, so the slice starts at row 0
            // and has s.h rows.
            sws_scale(sws, src, pic->linesize, 0, s.h, dst, dstStride);
            continue;
        }
        // Partly off the display: scale aside, copy what lies on it.
        scratch_.resize(size_t(t.w) * size_t(t.h) * 4);
        uint8_t* dst[4] = {scratch_.data(), nullptr, nullptr, nullptr};
        int dstStride[4] = {t.w * 4, 0, 0, 0};
        sws_scale(sws, src, pic->linesize, 0, s.h, dst, dstStride);
        // Example: a window with t.x = -100 and t.w = 400 on a wide enough canvas has x0 = 0 and
        // x1 = 300, so 300 pixels are copied from column 100 of the scratch rows.
        for (int y = y0; y < y1; ++y)
            std::memcpy(canvas + ptrdiff_t(y) * stride + ptrdiff_t(x0) * 4,
                        scratch_.data() + (ptrdiff_t(y - t.y) * t.w + (x0 - t.x)) * 4, size_t(x1 - x0) * 4);
    }
}

void Compositor::Scale(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh)
{
    panelSws_ = sws_getCachedContext(panelSws_, sw, sh, AV_PIX_FMT_BGRA, dw, dh, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                     nullptr, nullptr);
    // Without a scaler the target is still filled, so the caller never shows an unwritten buffer.
    // The member is null now, and the next call tries again.
    if (!panelSws_) {
        FillBlack(dst, dw, dh);
        return;
    }
    const uint8_t* s[4] = {src, nullptr, nullptr, nullptr};
    int ss[4] = {sw * 4, 0, 0, 0};
    uint8_t* d[4] = {dst, nullptr, nullptr, nullptr};
    int ds[4] = {dw * 4, 0, 0, 0};
    sws_scale(panelSws_, s, ss, 0, sh, d, ds);
}

}  // namespace zevplayer
