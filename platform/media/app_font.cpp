/*
 * Draws text into a caller's I420 buffer with one process-wide face, held at its normal and at
 * twice its size. AppFontSetFace loads both sizes; the two drawing calls share one helper that
 * picks a size, lays the planes over the buffer and converts the colour. One mutex covers loading
 * and drawing, so a draw never meets a half-changed face.
 */
#include "app_font.h"

#include <memory>
#include <mutex>
#include <string>

#include "bbroot.h"
#include "media_scene.h"

namespace {

// The largest picture a request may describe; keeps the plane arithmetic in range.
constexpr int kMaxSide = 8192;

// The path and size are those of the last load tried, even a failed one, so they count as current
// only while the renderer is loaded.
struct Face {
    std::mutex mutex;  // the renderers cache glyphs as they draw
    std::string path;
    int size = 0;
    media::TextRenderer single;
    media::TextRenderer twice;
} face;

struct Yuv {
    uint8_t y, u, v;
};

// RGB565 to studio-range BT.601.
Yuv FromRgb565(int32_t colour)
{
    const int r = ((colour >> 11) & 0x1f) * 255 / 31;
    const int g = ((colour >> 5) & 0x3f) * 255 / 63;
    const int b = (colour & 0x1f) * 255 / 31;
    auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    // White, 0xffff, gives r = g = b = 255, hence Y = 16 + 219 = 235 and U = V = 128.
    return Yuv{clamp(16 + (66 * r + 129 * g + 25 * b + 128) / 256),
               clamp(128 + (-38 * r - 74 * g + 112 * b + 128) / 256),
               clamp(128 + (112 * r - 94 * g - 18 * b + 128) / 256)};
}

int Draw(uint8_t* frame, const char* text, const APP_FONT_DRAW* request, bool twice)
{
    if (!frame || !text || !request) return -1;
    const int w = request->width, h = request->height;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return -1;
    std::lock_guard<std::mutex> lock(face.mutex);
    media::TextRenderer& r = twice ? face.twice : face.single;
    if (!r.Loaded()) return -1;
    media::Planes p;
    // Odd sides round up: a 5x3 picture has 3x2 chroma planes, so the frame must hold 15 + 6 + 6 =
    // 27 bytes.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    p.y = frame;
    p.yStride = w;
    p.u = frame + static_cast<size_t>(w) * h;
    p.v = p.u + static_cast<size_t>(cw) * ch;
    p.cStride = cw;
    p.width = w;
    p.height = h;
    const Yuv c = FromRgb565(request->colour);
    // The request names the top of the text but the renderer wants the baseline, hence the added
    // ascent.
    r.Draw(p, request->x, request->y + r.Ascent(), text, c.y, c.u, c.v);
    return 0;
}

}  // namespace

int AppFontDraw_YUV(uint8_t* frame, const char* text, const APP_FONT_DRAW* request)
{
    // The option is read before the helper's own null check runs, so the request is tested here
    // too.
    return Draw(frame, text, request, request && (request->option & APP_FONT_DOUBLE));
}

int AppFontDraw_YUV_Double(uint8_t* frame, const char* text, const APP_FONT_DRAW* request)
{
    return Draw(frame, text, request, true);
}

int AppFontSetFace(const char* unitPath, int pixelSize)
{
    if (!unitPath || !unitPath[0] || pixelSize <= 0) return -1;
    std::lock_guard<std::mutex> lock(face.mutex);
    if (face.path == unitPath && face.size == pixelSize && face.single.Loaded()) return 0;
    face.path = unitPath;
    face.size = pixelSize;
    const std::string host = BBPath(unitPath);
    const bool ok = face.single.Load(host, pixelSize);
    if (!ok || !face.twice.Load(host, pixelSize * 2)) {
        face.single.Load("", 0);  // leaves both unloaded
        face.twice.Load("", 0);
        return -1;
    }
    return 0;
}
