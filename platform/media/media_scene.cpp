/*
 * Draws a synthetic test picture straight into a planar 4:2:0 frame and can blend text over it.
 * The picture depends only on frame size, frame index and channel, so equal inputs give equal
 * pixels. Text comes from FreeType through a glyph cache that fills as characters are first drawn,
 * and drawing has no effect until a font has loaded. Built without FreeType, the same text
 * interface remains but draws nothing.
 */
#include "media_scene.h"

#include <cstring>
#include <vector>

#ifdef BB_MEDIA_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace media {

namespace {

// Position of the bouncing box at frame index: a triangle wave over the span.
int Bounce(int64_t index, int speed, int span)
{
    // A box as large as the frame has nowhere to go, and the modulo below must not divide by zero.
    if (span <= 0) return 0;
    int64_t p = (index * speed) % (2 * span);
    // With speed 3 and span 100, index 30 gives 90, while index 40 gives p = 120 and folds back to
    // 80.
    return static_cast<int>(p < span ? p : 2 * span - p);
}

}  // namespace

void RenderScene(AVFrame* frame, int64_t index, int channel)
{
    const int w = frame->width, h = frame->height;
    // 256 is a multiple of the 64-pixel ramp, so the wrap causes no jump in the scrolling.
    const int shift = static_cast<int>((index * 2) % 256);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = frame->data[0] + y * frame->linesize[0];
        // The base stays within 40 to 139 and the ramp adds at most 63, so luma peaks at 202,
        // below the box's 235.
        const int base = 40 + (y * 100) / (h > 0 ? h : 1);
        for (int x = 0; x < w; ++x) row[x] = static_cast<uint8_t>(base + ((x + shift) & 0x3f));
    }
    // Rounded up, so an odd last column or row still gets its chroma sample.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    const uint8_t u = static_cast<uint8_t>(96 + channel * 40), v = static_cast<uint8_t>(160 - channel * 30);
    for (int y = 0; y < ch; ++y) {
        std::memset(frame->data[1] + y * frame->linesize[1], u, cw);
        std::memset(frame->data[2] + y * frame->linesize[2], v, cw);
    }
    const int bw = w / 8 > 4 ? w / 8 : 4, bh = h / 6 > 4 ? h / 6 : 4;
    const int bx = Bounce(index, 3, w - bw), by = Bounce(index, 2, h - bh);
    for (int y = by; y < by + bh && y < h; ++y) std::memset(frame->data[0] + y * frame->linesize[0] + bx, 235, bw);
    // The box again at half resolution, with chroma 128 to make it colourless over the channel's
    // tint.
    for (int y = by / 2; y < (by + bh) / 2 && y < ch; ++y) {
        std::memset(frame->data[1] + y * frame->linesize[1] + bx / 2, 128, bw / 2);
        std::memset(frame->data[2] + y * frame->linesize[2] + bx / 2, 128, bw / 2);
    }
}

int SceneMotionLevel(int64_t index)
{
    // The box never stops; its share of the picture is the level.
    return 10 + static_cast<int>(index % 5);
}

#ifdef BB_MEDIA_FREETYPE

struct TextRenderer::Impl {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    struct Glyph {
        bool ready = false;
        int left = 0, top = 0, width = 0, rows = 0, advance = 0;
        std::vector<uint8_t> bitmap;
    };
    // Indexed by character code. Load builds a new Impl, so glyphs of different sizes never mix.
    Glyph glyphs[128];

    ~Impl()
    {
        // The face belongs to the library and goes first. Either may be null after a Load that
        // failed halfway.
        if (face) FT_Done_Face(face);
        if (lib) FT_Done_FreeType(lib);
    }

    const Glyph& Get(unsigned char c)
    {
        // Each byte of a multi-byte character becomes its own question mark.
        if (c >= 128) c = '?';
        Glyph& g = glyphs[c];
        if (g.ready) return g;
        // Set before loading, so a glyph that fails is not tried again and stays empty with no
        // advance.
        g.ready = true;
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) return g;
        const FT_GlyphSlot s = face->glyph;
        g.left = s->bitmap_left;
        g.top = s->bitmap_top;
        g.width = static_cast<int>(s->bitmap.width);
        g.rows = static_cast<int>(s->bitmap.rows);
        // The advance is in 1/64 pixel: 640 becomes 10.
        g.advance = static_cast<int>(s->advance.x >> 6);
        g.bitmap.resize(static_cast<size_t>(g.width) * g.rows);
        for (int r = 0; r < g.rows; ++r)
            std::memcpy(g.bitmap.data() + r * g.width, s->bitmap.buffer + r * s->bitmap.pitch, g.width);
        return g;
    }
};

TextRenderer::TextRenderer() = default;
TextRenderer::~TextRenderer() = default;

bool TextRenderer::Load(const std::string& fontPath, int pixelSize)
{
    // The old font goes first and the new one is kept only when complete, so a failed Load leaves
    // nothing loaded.
    impl_.reset();
    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->lib) != 0) return false;
    if (FT_New_Face(impl->lib, fontPath.c_str(), 0, &impl->face) != 0) return false;
    if (FT_Set_Pixel_Sizes(impl->face, 0, pixelSize > 4 ? pixelSize : 4) != 0) return false;
    impl_ = std::move(impl);
    return true;
}

bool TextRenderer::Loaded() const
{
    return impl_ != nullptr;
}

void TextRenderer::Draw(AVFrame* frame, int x, int y, const char* text)
{
    Planes p;
    p.y = frame->data[0];
    p.yStride = frame->linesize[0];
    p.width = frame->width;
    p.height = frame->height;
    Draw(p, x, y, text, 235, 128, 128);
}

void TextRenderer::Draw(const Planes& p, int x, int y, const char* text, uint8_t luma, uint8_t cb, uint8_t cr)
{
    if (!impl_ || !text || !p.y) return;
    const int w = p.width, h = p.height;
    int penX = x;
    for (const char* s = text; *s && penX < w; ++s) {
        const Impl::Glyph& g = impl_->Get(static_cast<unsigned char>(*s));
        // Shadow one pixel down-right first, then the glyph itself.
        for (int pass = 0; pass < 2; ++pass) {
            const int off = pass == 0 ? 1 : 0;
            for (int r = 0; r < g.rows; ++r) {
                // y is the baseline: with y = 20 and top = 10 the glyph starts at row 10 and its
                // shadow at row 11.
                const int py = y - g.top + r + off;
                if (py < 0 || py >= h) continue;
                uint8_t* row = p.y + py * p.yStride;
                for (int c = 0; c < g.width; ++c) {
                    const int px = penX + g.left + c + off;
                    if (px < 0 || px >= w) continue;
                    const int a = g.bitmap[static_cast<size_t>(r) * g.width + c];
                    if (!a) continue;
                    const int target = pass == 0 ? 16 : luma;
                    // Blends by coverage: luma 235 with a = 128 over a pixel of 100 gives 167.
                    row[px] = static_cast<uint8_t>((row[px] * (255 - a) + target * a) / 255);
                    // Colour: one chroma sample per 2 x 2 pixels, set from the glyph's top-left pixel of each.
                    if (pass == 1 && p.u && p.v && !(px & 1) && !(py & 1)) {
                        uint8_t* u = p.u + (py / 2) * p.cStride + px / 2;
                        uint8_t* v = p.v + (py / 2) * p.cStride + px / 2;
                        *u = static_cast<uint8_t>((*u * (255 - a) + cb * a) / 255);
                        *v = static_cast<uint8_t>((*v * (255 - a) + cr * a) / 255);
                    }
                }
            }
        }
        penX += g.advance;
    }
}

int TextRenderer::Ascent() const
{
    if (!impl_) return 0;
    return static_cast<int>(impl_->face->size->metrics.ascender >> 6);
}

#else  // no font library: the scene goes without text

struct TextRenderer::Impl {};
TextRenderer::TextRenderer() = default;
TextRenderer::~TextRenderer() = default;
bool TextRenderer::Load(const std::string&, int)
{
    // The same answer as for a font that cannot be opened.
    return false;
}
bool TextRenderer::Loaded() const
{
    return false;
}
void TextRenderer::Draw(AVFrame*, int, int, const char*) {}
void TextRenderer::Draw(const Planes&, int, int, const char*, uint8_t, uint8_t, uint8_t) {}
int TextRenderer::Ascent() const
{
    return 0;
}

#endif

}  // namespace media
