// The drawing layer's blit kernels on small off-screen surfaces: the blend,
// the colour key and alpha tests of each mode, what becomes of the
// destination's alpha, the rotations, and clipping at the surfaces' edges.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui_api.h"
#include "gui_display.h"

namespace {

using bbtest::MakeSurface;
using bbtest::PixelAt;

// Its top byte is 0xFF, so a pixel skipped for being the key cannot have been skipped for alpha 0.
constexpr Uint32 kKey = 0xFF010203;

// Owns an SDL surface for the length of a scope; the drawing calls get the bare `s`, which must
// not be used after that.
struct Surface {
    SDL_Surface* s;
    Surface(int w, int h, Uint32 fill = 0) : s(MakeSurface(w, h, fill)) {}
    ~Surface() { SDL_FreeSurface(s); }
    Uint32& at(int x, int y) { return PixelAt(s, x, y); }
};

SDL_Rect Whole(SDL_Surface* s)
{
    return SDL_Rect{0, 0, Uint16(s->w), Uint16(s->h)};
}

// A destination given by its corner alone: the size of 0 does not limit the drawing, whose extent
// comes from the source.
SDL_Rect At(int x, int y)
{
    return SDL_Rect{Sint16(x), Sint16(y), 0, 0};
}

Uint32 Grey(int v, int alpha)
{
    return Uint32(alpha) << 24 | Uint32(v) << 16 | Uint32(v) << 8 | Uint32(v);
}

class GuiKernel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The surface serves only to make the call and is gone when the test body starts; the key
        // holds for the surfaces made later.
        Surface any(1, 1);
        GuiSetColorKey(any.s, kKey);  // the display's key, as at start-up
    }
};

TEST_F(GuiKernel, BlendsEachChannelExactly)
{
    struct Case {
        int dst, src, alpha, want;
    };
    // Both signs of the difference and the rounding: 100 under 200 at 128 adds (12800 + 255) >> 8
    // = 50, while 200 under 100 adds (-12800 + 255) >> 8 = -50, as the shift rounds down. So 50
    // under 49 at 255 stays 50, and 255 under 0 ends at 1, not 0.
    const Case cases[] = {
        {100, 200, 128, 150}, {200, 100, 128, 150}, {50, 49, 255, 50},
        {255, 0, 255, 1},     {20, 10, 1, 20},      {10, 20, 1, 11},
    };
    for (const Case& c : cases) {
        Surface dst(1, 1, Grey(c.dst, 255)), src(1, 1, Grey(c.src, c.alpha));
        GuiIndirectDrawImage(dst.s, At(0, 0), src.s);
        EXPECT_EQ(dst.at(0, 0), Grey(c.want, 255)) << c.dst << " under " << c.src << " at alpha " << c.alpha;
    }
}

// A long row goes through the kernels' wide paths: every pixel still gets
// exactly D + ((a * (S - D) + 255) >> 8), the key and byte 3 as before.
TEST_F(GuiKernel, BlendIsExactAcrossARow)
{
    // Not a multiple of 4, 8 or 16, so a path that takes such groups leaves pixels over at the
    // row's end that must come out the same.
    const int n = 61;
    Surface src(n, 2), dst(n, 2), text(n, 2);
    Uint32 seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < n; ++x) {
            src.at(x, y) = next();
            // Both destinations start alike, so one expected surface serves both kernels.
            dst.at(x, y) = text.at(x, y) = next();
        }
    src.at(5, 0) = kKey;
    for (int x = 16; x < 24; ++x) src.at(x, 1) &= 0x00FFFFFF;  // a transparent run
    // Worked out before the drawing, since the kernels overwrite the destination it reads.
    Surface want(n, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < n; ++x) {
            const Uint32 s = src.at(x, y), d = dst.at(x, y);
            const int a = int(s >> 24);
            Uint32 out = d & 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int sc = int((s >> shift) & 0xFF), dc = int((d >> shift) & 0xFF);
                // A negative product relies on >> rounding down, as the kernels' results do; the
                // mask keeps the channel out of its neighbours.
                out |= Uint32((dc + ((a * (sc - dc) + 255) >> 8)) & 0xFF) << shift;
            }
            want.at(x, y) = (s == kKey || a == 0) ? d : out;
        }
    GuiIndirectDrawImage(dst.s, At(0, 0), src.s);
    __GuiBlitText(src.s, Whole(src.s), text.s, At(0, 0), 0, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < n; ++x) {
            EXPECT_EQ(dst.at(x, y), want.at(x, y)) << x << "," << y;
            EXPECT_EQ(text.at(x, y), want.at(x, y)) << x << "," << y;
        }
}

// Every mode of the three kernels, as a call that draws `src` at (0, 0).
struct Mode {
    const char* name;
    std::function<void(SDL_Surface* src, SDL_Surface* dst)> draw;
    bool drawsKey;        // a pixel equal to the colour key
    bool drawsAlphaZero;  // a pixel with alpha 0
    int alphaAfter;       // byte 3 of the destination afterwards: -1 kept, 1 the source's
};

// The table fixes differences one might not expect: a copy at 90 draws alpha 0 though the upright
// copy skips it, and overlap takes the source's alpha at 0 and 270 but keeps the destination's at
// 90 and 180. Code that evens these out fails the tests that loop over it.
std::vector<Mode> Modes()
{
    auto blit = [](int direct, int blend, int rotation) {
        return [=](SDL_Surface* src, SDL_Surface* dst) {
            __GuiBlit(src, Whole(src), dst, At(0, 0), direct, blend, rotation);
        };
    };
    auto text = [](int direct) {
        return [=](SDL_Surface* src, SDL_Surface* dst) { __GuiBlitText(src, Whole(src), dst, At(0, 0), direct, 0); };
    };
    return {
        {"copy", blit(1, 0, 0), false, false, 1},
        {"copy at 90", blit(1, 0, 90), false, true, 1},
        {"copy with alpha test", blit(0, 0, 0), false, false, 1},
        {"blend", blit(0, 1, 0), false, false, -1},
        {"overlap", blit(0, -1, 0), false, false, 1},
        {"overlap at 90", blit(0, -1, 90), false, false, -1},
        {"overlap at 180", blit(0, -1, 180), false, false, -1},
        {"overlap at 270", blit(0, -1, 270), false, false, 1},
        {"text copy", text(1), true, true, 1},
        {"text blend", text(0), false, false, -1},
        {"text only", [](SDL_Surface* src, SDL_Surface* dst) { __GuiBlitTextOnly(src, SDL_Rect{}, dst, At(0, 0), 0); },
         false, false, 1},
    };
}

TEST_F(GuiKernel, ColourKeyAndAlphaZeroPerMode)
{
    const Uint32 before = 0x40112233;
    for (const Mode& m : Modes()) {
        Surface keyed(1, 1, kKey), clear(1, 1, 0x00AABBCC);
        // A destination for each source, with a value that matches neither, so an untouched pixel
        // can be told from a drawn one.
        Surface a(1, 1, before), b(1, 1, before);
        m.draw(keyed.s, a.s);
        m.draw(clear.s, b.s);
        EXPECT_EQ(a.at(0, 0), m.drawsKey ? kKey : before) << m.name << ": key pixel";
        EXPECT_EQ(b.at(0, 0), m.drawsAlphaZero ? 0x00AABBCCu : before) << m.name << ": alpha 0";
    }
}

// The source pixel is neither the key nor alpha 0, so every mode draws it; 0x80 against 0x40 in
// byte 3 then tells whose alpha stayed. That includes text only, which draws in spite of its empty
// source rectangle.
TEST_F(GuiKernel, DestinationAlphaPerMode)
{
    const Uint32 src = 0x80FF0000, dst = 0x40000000;
    for (const Mode& m : Modes()) {
        Surface s(1, 1, src), d(1, 1, dst);
        m.draw(s.s, d.s);
        EXPECT_EQ(d.at(0, 0) >> 24, m.alphaAfter < 0 ? 0x40u : 0x80u) << m.name;
    }
}

TEST_F(GuiKernel, Rotations)
{
    // Source A B / C D onto a 4 x 3 destination at (0, 0); where each lands.
    struct Case {
        int rotation;
        int at[4][2];
    };
    // With W = 4 and H = 3, source (x, y) lands at (W - 1 - y, x) for 90, (W - 1 - x, H - 1 - y)
    // for 180 and (y, H - 1 - x) for 270: B at (1, 0) goes to (3, 1), (2, 2) and (0, 1).
    const Case cases[] = {
        {0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},   {90, {{3, 0}, {3, 1}, {2, 0}, {2, 1}}},
        {180, {{3, 2}, {2, 2}, {3, 1}, {2, 1}}}, {270, {{0, 2}, {0, 1}, {1, 2}, {1, 1}}},
        {45, {{0, 2}, {0, 1}, {1, 2}, {1, 1}}},  // any other value turns as 270
    };
    // None is 0, the fill of the destination, so counting the non-zero pixels also shows any drawn
    // in the wrong place.
    const Uint32 ids[4] = {0xFF0000A0, 0xFF0000B0, 0xFF0000C0, 0xFF0000D0};
    for (const Case& c : cases) {
        Surface src(2, 2), dst(4, 3);
        src.at(0, 0) = ids[0], src.at(1, 0) = ids[1], src.at(0, 1) = ids[2], src.at(1, 1) = ids[3];
        __GuiBlit(src.s, Whole(src.s), dst.s, At(0, 0), 0, 0, c.rotation);
        int drawn = 0;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) drawn += dst.at(x, y) != 0;
        EXPECT_EQ(drawn, 4) << "rotation " << c.rotation;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(dst.at(c.at[i][0], c.at[i][1]), ids[i]) << "rotation " << c.rotation << " pixel " << i;
    }
}

TEST_F(GuiKernel, RotatedFill)
{
    // A 2 x 1 rectangle at (1, 0) on a 6 x 4 surface, and where it lands.
    struct Case {
        int rotation;
        SDL_Rect want;
    };
    // At 90 and 270 width and height change places: for 90 the pixels (1, 0) and (2, 0) go to (5,
    // 1) and (5, 2), a column 1 wide and 2 high.
    const Case cases[] = {
        {0, {1, 0, 2, 1}},
        {90, {5, 1, 1, 2}},
        {180, {3, 3, 2, 1}},
        {270, {0, 1, 1, 2}},
    };
    for (const Case& c : cases) {
        Surface s(6, 4);
        ASSERT_EQ(GuiDrawRotateFillRect(s.s, SDL_Rect{1, 0, 2, 1}, 0xFFFFFFFF, c.rotation), 1);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool inside =
                    x >= c.want.x && x < c.want.x + c.want.w && y >= c.want.y && y < c.want.y + c.want.h;
                EXPECT_EQ(s.at(x, y), inside ? 0xFFFFFFFFu : 0u)
                    << "rotation " << c.rotation << " at " << x << "," << y;
            }
    }
}

// Images larger than their slot or placed across an edge draw the part on
// the destination and nothing past either surface (AddressSanitizer would
// report a write or read outside the exactly sized buffers).
TEST_F(GuiKernel, ClipsToBothSurfaces)
{
    struct Place {
        int x, y;
        SDL_Rect src;
        int drawn;  // pixels that land on the 10 x 10 destination
    };
    // The overlap in numbers: at (-3, -3) 8 - 3 = 5 each way, 25 pixels; at (6, 7) 4 by 3, 12; a
    // source from (4, 4) has 4 by 4 left, 16; a source from (-2, -2) keeps 2 by 2, 4; 200 wide is
    // cut to the image's 8, times 3 rows, 24. The destination is square, so the counts hold at
    // each rotation.
    const Place places[] = {
        {-3, -3, {0, 0, 8, 8}, 25}, {6, 7, {0, 0, 8, 8}, 12},  {0, 0, {4, 4, 8, 8}, 16},
        {-20, 0, {0, 0, 8, 8}, 0},  {0, 0, {-2, -2, 4, 4}, 4}, {2, 2, {0, 0, 200, 3}, 24},
    };
    for (int rotation : {0, 90, 180, 270}) {
        for (const Place& p : places) {
            Surface src(8, 8, 0xFF00FF00), dst(10, 10);
            for (int direct : {1, 0}) {
                for (int blend : {0, 1, -1}) {
                    if (direct == 1 && blend != 0) continue;
                    Surface d(10, 10);
                    __GuiBlit(src.s, p.src, d.s, At(p.x, p.y), direct, blend, rotation);
                    int n = 0;
                    for (int y = 0; y < 10; ++y)
                        for (int x = 0; x < 10; ++x) n += d.at(x, y) != 0;
                    EXPECT_EQ(n, p.drawn)
                        << "rotation " << rotation << " at " << p.x << "," << p.y << " mode " << direct << "/" << blend;
                }
            }
            // The text kernels run here for their memory accesses alone; nothing counts their
            // pixels.
            Surface t(10, 10);
            __GuiBlitText(src.s, p.src, t.s, At(p.x, p.y), 1, rotation);
            __GuiBlitTextOnly(src.s, p.src, dst.s, At(p.x, p.y), rotation);
        }
    }
}

TEST_F(GuiKernel, ImageOperationsReturnTheDrawnWidth)
{
    Surface dst(20, 20), image(7, 5, 0xFF123456);
    EXPECT_EQ(GuiDrawImage(dst.s, At(1, 1), image.s), 7);
    EXPECT_EQ(GuiIndirectDrawImage(dst.s, At(1, 1), image.s), 7);
    EXPECT_EQ(GuiIndirectOverrapDrawImage(dst.s, At(1, 1), image.s), 7);
    EXPECT_EQ(GuiDrawRegionImage(dst.s, At(1, 1), image.s, SDL_Rect{1, 1, 3, 2}), 3);
    EXPECT_EQ(GuiIndirectDrawRegionImage(dst.s, SDL_Rect{1, 1, 3, 2}, image.s, SDL_Rect{1, 1, 3, 2}), 3);
    EXPECT_EQ(GuiIndirectOverrapDrawRegionImage(dst.s, At(1, 1), image.s, SDL_Rect{1, 1, 3, 2}), 3);
    // 13 + 7 and 15 + 5 both make 20, so this copy ends exactly in the far corner, the pixel
    // checked at the end.
    EXPECT_EQ(GuiDirectRotateDrawImage(dst.s, At(13, 15), image.s, 1), 7);
    EXPECT_EQ(GuiIndirectRotateDrawImage(dst.s, At(0, 0), image.s), 7);
    EXPECT_EQ(GuiDirectRotateDrawRegionImage(dst.s, SDL_Rect{0, 0, 3, 2}, image.s, SDL_Rect{1, 1, 3, 2}), 3);
    EXPECT_EQ(GuiIndirectRotateDrawRegionImage(dst.s, SDL_Rect{0, 0, 3, 2}, image.s, SDL_Rect{1, 1, 3, 2}), 3);
    // These two return 1 for a drawing done, not the width.
    EXPECT_EQ(GuiBlit(image.s, Whole(image.s), dst.s, At(0, 0)), 1);
    EXPECT_EQ(GuiBlitText(image.s, Whole(image.s), dst.s, At(0, 0)), 1);
    EXPECT_EQ(dst.at(19, 19), 0xFF123456u);  // the raw copy reached the last pixel
}

TEST_F(GuiKernel, RawCopiesTakeEveryByte)
{
    // No key, no alpha test: the raw copies move pixels as they are.
    Surface dst(6, 4), image(3, 2, kKey);
    image.at(1, 0) = 0x00ABCDEF;
    ASSERT_EQ(GuiDirectRotateDrawImage(dst.s, At(3, 2), image.s, 0), 3);
    EXPECT_EQ(dst.at(3, 2), kKey);
    EXPECT_EQ(dst.at(4, 2), 0x00ABCDEFu);
    EXPECT_EQ(dst.at(5, 3), kKey);
    const Uint32 dump[2] = {0x11111111, 0x22222222};
    ASSERT_EQ(GuiDirectRotateDrawDump(dst.s, SDL_Rect{0, 3, 2, 1}, dump, 1), 2);
    EXPECT_EQ(dst.at(0, 3), 0x11111111u);
    EXPECT_EQ(dst.at(1, 3), 0x22222222u);
    // A full-width region is one block.
    Surface wide(6, 2, 0xFF000001);
    // Six wide on both sides. The pixel at (5, 1) is the block's last and (0, 2) the first after
    // it, so a copy too short or a row too long shows.
    ASSERT_EQ(GuiDirectRotateDrawRegionImage(dst.s, SDL_Rect{0, 0, 6, 2}, wide.s, SDL_Rect{0, 0, 6, 2}), 6);
    EXPECT_EQ(dst.at(5, 1), 0xFF000001u);
    EXPECT_EQ(dst.at(0, 2), 0u);
}

}  // namespace
