// The drawing layer's fills, outlines, lines and circles, its colour and
// surface operations, and the lines it prints for bad arguments. Surfaces
// are sized exactly, so AddressSanitizer reports any write outside them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui_api.h"
#include "gui_display.h"
#include "log_capture.h"
#include "sandbox.h"

namespace {

using bbtest::MakeSurface;
using bbtest::PixelAt;

// Owns one SDL surface for the length of a scope: the constructor makes it and the destructor
// frees it, also when a failed ASSERT leaves the test early. The drawing calls take the bare
// pointer s.
struct Surface {
    SDL_Surface* s;
    Surface(int w, int h, Uint32 fill = 0) : s(MakeSurface(w, h, fill)) {}
    ~Surface() { SDL_FreeSurface(s); }
    // Gives a reference to the raw 32-bit pixel. The tests compare whole words, alpha included, so
    // 0 and 0xFF000000 are different values here though both are black.
    Uint32& at(int x, int y) { return PixelAt(s, x, y); }
    // Counts the pixels equal to v over the full width and height. Comparing the count with the
    // area shows that nothing was drawn: 64 for an untouched 8 by 8 surface.
    int count(Uint32 v)
    {
        int n = 0;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) n += at(x, y) == v;
        return n;
    }
};

// All four bytes are set, so it differs from the zero a new Surface holds and from each fill
// colour used below.
constexpr Uint32 kWhite = 0xFFFFFFFF;

// The colour word has red in its lowest byte, the four-byte pixel has red in bits 16 to 23. So
// 0x030201 is red 1, green 2, blue 3 and becomes 0xFF010203, with the alpha byte set on top.
TEST(GuiDraw, GetColorIsOpaqueOnFourByteSurfaces)
{
    Surface s(1, 1);
    EXPECT_EQ(GuiGetColor(s.s, 0x000000), 0xFF000000u);
    EXPECT_EQ(GuiGetColor(s.s, 0x0000FF), 0xFFFF0000u);  // red in bits 0-7 of the colour word
    EXPECT_EQ(GuiGetColor(s.s, 0x030201), 0xFF010203u);  // the colour key
    EXPECT_EQ(GuiGetColor(s.s, 0xFFFFFF), 0xFFFFFFFFu);
    // Three bytes per pixel and an alpha mask of 0: there are no alpha bits to set, so red comes
    // out as 0xFF0000 without the leading FF.
    SDL_Surface* rgb = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    EXPECT_EQ(GuiGetColor(rgb, 0x0000FF), 0xFF0000u);
    EXPECT_EQ(GuiGetBpp(rgb), 3);
    EXPECT_EQ(GuiGetBpp(s.s), 4);
    SDL_FreeSurface(rgb);
}

// The refused calls do not share one result: the pixel size answers 3, the updates -1 and the
// drawing calls 0. The table therefore keeps the result beside the line.
TEST(GuiDraw, NullArgumentsReportAndReturnZero)
{
    Surface s(4, 4);
    const SDL_Rect r{0, 0, 1, 1};
    struct Case {
        // The call is stored, not made, so that it runs inside the loop with that case's log
        // capture already in place.
        std::function<int()> call;
        int result;
        // Compared with the whole captured text, so it must match letter for letter, and a second
        // line from the same call fails the case.
        const char* line;
    };
    const Case cases[] = {
        {[] { return GuiGetBpp(nullptr); }, 3, "[GuiApi] GuiGetBpp - Null surface\n"},
        {[] { return int(GuiGetColor(nullptr, 1)); }, 0, "[GuiApi] GuiGetColor - Null surface\n"},
        {[&] { return int(GuiDrawImage(s.s, r, nullptr)); }, 0, "[GuiApi] GuiDirectDrawImage - Null image surfae\n"},
        {[&] { return int(GuiDrawImage(nullptr, r, s.s)); }, 0, "[GuiApi] GuiDirectDrawImage - Null surface\n"},
        {[&] { return int(GuiDrawRegionImage(s.s, r, nullptr, r)); }, 0,
         "[GuiApi] GuiDirectDrawRegionImage - Null image surfae\n"},
        {[&] { return int(GuiIndirectDrawImage(s.s, r, nullptr)); }, 0,
         "[GuiApi] GuiIndirectDrawImage - Null image surfae\n"},
        {[&] { return int(GuiIndirectRotateDrawRegionImage(nullptr, r, s.s, r)); }, 0,
         "[GuiApi] GuiIndirectRotateDrawRegionImage - Null surface\n"},
        {[&] { return int(GuiDirectRotateDrawDump(s.s, r, nullptr, 1)); }, 0,
         "[GuiApi] GuiDirectRotateDrawDump - Null image surfae\n"},
        {[&] { return GuiDrawFillRect(nullptr, r, 0); }, 0, "[GuiApi] GuiDrawFillRect - Null surface\n"},
        {[&] { return GuiDirectDrawClear(nullptr, r, 1); }, 0, "[GuiApi] GuiDirectDrawClear - Null surface\n"},
        {[] {
             return GuiUpdateRect(nullptr, SDL_Rect{0, 0, 1, 1});
         },
         -1, "[GuiApi] GuiUpdateRect - Null surface\n"},
        {[] { return GuiUpdateArea(nullptr, 0, 0, 1, 1); }, -1, "[GuiApi] GuiUpdateArea - Null surface\n"},
        {[] { return GuiUpdateSurfaceNoCopy(nullptr); }, -1, "[GuiApi] GuiUpdateSurface - Null surface\n"},
        {[] {
             // GuiDrawLine has no result to compare; the wrapper supplies 0 to fit the table, and
             // the log line alone decides the case.
             GuiDrawLine(nullptr, 0, 0, 1, 1, 0);
             return 0;
         },
         0, "[GuiApi] GuiDrawLine - Null surface\n"},
        {[] {
             GuiFreeSurface(nullptr);
             return 0;
         },
         0, "[GuiApi] GuiFreeSurface - Null surface\n"},
        {[] {
             // Starts as null, so a return of 0 means that the failed load left no surface behind.
             SDL_Surface* out = nullptr;
             GuiLoadImage(&out, nullptr);
             return out ? 1 : 0;
         },
         0, "IMG_Load path NULL\n"},
    };
    for (const Case& c : cases) {
        bbtest::LogCapture log;
        EXPECT_EQ(c.call(), c.result) << c.line;
        EXPECT_EQ(log.Text(), c.line);
    }
}

// Rectangles that end past the surface are refused whole; those that begin
// before it, and empty outlines, are refused by the operations that write
// pixels themselves.
TEST(GuiDraw, RectanglesOutsideAreRefusedWhole)
{
    struct Case {
        const char* name;
        // One signature for four operations with different arguments: the lambdas below fix the
        // colour and the last flag, and only the rectangle varies.
        std::function<int(SDL_Surface*, SDL_Rect)> draw;
        SDL_Rect rect;
        const char* line;  // null: accepted
    };
    auto fill = [](SDL_Surface* s, SDL_Rect r) { return GuiDrawFillRect(s, r, kWhite); };
    auto outline = [](SDL_Surface* s, SDL_Rect r) { return GuiDrawRect(s, r, kWhite, kWhite, 1); };
    auto direct = [](SDL_Surface* s, SDL_Rect r) { return GuiDirectDrawFillRect(s, r, kWhite, 1); };
    auto clear = [](SDL_Surface* s, SDL_Rect r) { return GuiDirectDrawClear(s, r, 1); };
    // The surface is 8 by 8 and the end is exclusive: x 6 plus width 2 is 8 and fits, x 7 plus 2
    // is 9 and is refused. Row 8 with height 0 also ends at 8, so the direct fill accepts it
    // although it covers no pixel, while an outline with an empty side is refused.
    const Case cases[] = {
        {"fill to the edge", fill, {6, 0, 2, 8}, nullptr},
        {"fill past the edge", fill, {7, 0, 2, 1}, "[GuiApi] GuiDrawFillRect - Rect error. x:7,y:0,w:2,h:1\n"},
        {"outline past the bottom", outline, {0, 7, 2, 2}, "[GuiApi] GuiDrawRect - Rect error. x:0,y:7,w:2,h:2\n"},
        {"outline before the left", outline, {-1, 0, 3, 3}, "[GuiApi] GuiDrawRect - Rect error. x:-1,y:0,w:3,h:3\n"},
        {"outline of width 0", outline, {0, 0, 0, 3}, "[GuiApi] GuiDrawRect - Rect error. x:0,y:0,w:0,h:3\n"},
        {"outline of height 0", outline, {0, 0, 3, 0}, "[GuiApi] GuiDrawRect - Rect error. x:0,y:0,w:3,h:0\n"},
        {"direct fill above", direct, {0, -2, 3, 3}, "[GuiApi] GuiDirectDrawFillRect - Rect error. x:0,y:-2,w:3,h:3\n"},
        {"direct fill past", direct, {0, 0, 9, 1}, "[GuiApi] GuiDirectDrawFillRect - Rect error. x:0,y:0,w:9,h:1\n"},
        {"clear before the left", clear, {-4, 0, 2, 2}, "[GuiApi] GuiDirectDrawClear - Rect error. x:-4,y:0,w:2,h:2\n"},
        {"direct fill of height 0 on the last row", direct, {0, 8, 8, 0}, nullptr},
    };
    for (const Case& c : cases) {
        // A fresh surface for each case, filled with a value unlike kWhite, so that even one drawn
        // pixel lowers the count of 64.
        Surface s(8, 8, 0x12345678);
        bbtest::LogCapture log;
        const int drawn = c.draw(s.s, c.rect);
        EXPECT_EQ(log.Text(), c.line ? c.line : "") << c.name;
        EXPECT_EQ(drawn, c.line ? 0 : 1) << c.name;
        if (c.line) {
            // The part of the rectangle that does lie on the surface must stay untouched too: a
            // refusal is not a clipped draw.
            EXPECT_EQ(s.count(0x12345678), 64) << c.name << ": drew something";
        }
    }
}

TEST(GuiDraw, RawCopiesRefuseDestinationsBeforeTheSurface)
{
    Surface dst(8, 8), image(4, 4, kWhite);
    // Four values, just enough for the 2 by 2 rectangle the dump is given.
    const Uint32 dump[4] = {1, 2, 3, 4};
    bbtest::LogCapture log;
    // The rectangle's own size is 0 by 0, yet the line reports 4 by 4: this call takes its size
    // from the image. That is why x 5 is refused next, as 5 plus 4 is 9 on a surface 8 wide.
    EXPECT_EQ(GuiDirectRotateDrawImage(dst.s, SDL_Rect{-1, 0, 0, 0}, image.s, 1), 0);
    EXPECT_EQ(GuiDirectRotateDrawImage(dst.s, SDL_Rect{5, 0, 0, 0}, image.s, 1), 0);
    EXPECT_EQ(GuiDirectRotateDrawDump(dst.s, SDL_Rect{0, -1, 2, 2}, dump, 1), 0);
    EXPECT_EQ(GuiDirectRotateDrawRegionImage(dst.s, SDL_Rect{-2, 0, 2, 2}, image.s, SDL_Rect{0, 0, 2, 2}), 0);
    // A source that begins before the image is refused as well, but silently: five calls are made
    // and four lines are expected.
    EXPECT_EQ(GuiDirectRotateDrawRegionImage(dst.s, SDL_Rect{0, 0, 2, 2}, image.s, SDL_Rect{-1, 0, 2, 2}), 0);
    EXPECT_EQ(log.Text(),
              "[GuiApi] GuiDirectRotateDrawImage - Rect error. x:-1,y:0,w:4,h:4\n"
              "[GuiApi] GuiDirectRotateDrawImage - Rect error. x:5,y:0,w:4,h:4\n"
              "[GuiApi] GuiDirectRotateDrawDump - Rect error. x:0,y:-1,w:2,h:2\n"
              "[GuiApi] GuiDirectRotateDrawRegionImage - Dest Rect error. x:-2,y:0,w:2,h:2\n");
    EXPECT_EQ(dst.count(0), 64);
}

TEST(GuiDraw, RegionChecksInOrder)
{
    Surface dst(8, 8), image(4, 4, kWhite);
    struct Case {
        SDL_Rect dst, src;
        const char* error;
    };
    // Each case breaks one check and passes the other two. The first has unequal sizes but both
    // fit; the second has equal sizes, but 3 plus 2 is 5 in an image 4 wide; in the third only the
    // destination runs over, 7 plus 2 being 9 of 8.
    const Case cases[] = {
        {{0, 0, 2, 2}, {0, 0, 3, 2}, "Source/Dest Rect error. sw:3,sh:2,dw:2,dh:2\n"},
        {{0, 0, 2, 3}, {3, 2, 2, 3}, "Source Rect error. x:3,y:2,w:2,h:3\n"},
        {{7, 6, 2, 2}, {0, 0, 2, 2}, "Dest Rect error. x:7,y:6,w:2,h:2\n"},
    };
    using Op = Uint16 (*)(SDL_Surface*, SDL_Rect, SDL_Surface*, SDL_Rect);
    // The name travels with the function because each operation prints its own name ahead of an
    // otherwise identical message.
    const std::pair<const char*, Op> ops[] = {
        {"GuiIndirectDrawRegionImage", GuiIndirectDrawRegionImage},
        {"GuiDirectRotateDrawRegionImage", GuiDirectRotateDrawRegionImage},
        {"GuiIndirectRotateDrawRegionImage", GuiIndirectRotateDrawRegionImage},
    };
    for (const auto& op : ops) {
        for (const Case& c : cases) {
            bbtest::LogCapture log;
            EXPECT_EQ(op.second(dst.s, c.dst, image.s, c.src), 0);
            EXPECT_EQ(log.Text(), std::string("[GuiApi] ") + op.first + " - " + c.error);
        }
    }
    // One destination serves all nine refused calls, so a pixel written by any of them shows here.
    EXPECT_EQ(dst.count(0), 64);
}

TEST(GuiDraw, OutlineOnTheRectanglesOwnEdge)
{
    Surface s(5, 4);
    // The rectangle covers x 1 to 4 and y 1 to 3, and the outline lies on those outermost pixels,
    // not around them. That leaves x 2 and 3 of row 2 for the fill, which the last argument turns
    // on.
    ASSERT_EQ(GuiDrawRect(s.s, SDL_Rect{1, 1, 4, 3}, kWhite, 0xFF000001, 1), 1);
    const char* want[] = {
        ".....",
        ".OOOO",
        ".OffO",
        ".OOOO",
    };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const char c = want[y][x];
            // O is the outline, f the fill, and a dot a pixel that must still be 0.
            EXPECT_EQ(s.at(x, y), c == 'O' ? kWhite : c == 'f' ? 0xFF000001u : 0u) << x << "," << y;
        }
}

TEST(GuiDraw, DirectFillAndClear)
{
    Surface s(6, 4, 0xFFABCDEF);
    // 4 by 3 pixels make the 12 counted next. The last one is at x 2+4-1 and y 1+3-1, the
    // surface's own corner (5, 3).
    ASSERT_EQ(GuiDirectDrawFillRect(s.s, SDL_Rect{2, 1, 4, 3}, 0xFF000010, 1), 1);
    EXPECT_EQ(s.count(0xFF000010), 12);
    EXPECT_EQ(s.at(5, 3), 0xFF000010u);
    // Two full rows of 6 are 12 pixels. They overlap the fill in row 1, so the clear has to
    // overwrite what is there, while row 2 keeps its old value.
    ASSERT_EQ(GuiDirectDrawClear(s.s, SDL_Rect{0, 0, 6, 2}, 0), 1);
    EXPECT_EQ(s.count(0), 12);  // pixel value 0: black with alpha 0
    EXPECT_EQ(s.at(0, 2), 0xFFABCDEFu);
}

TEST(GuiDraw, LinesRunBetweenTheirPoints)
{
    struct Case {
        int x0, y0, x1, y1, pixels;
    };
    // Both end points belong to the line, so its length is the larger of the two distances plus 1:
    // from (9, 0) to (0, 3) that is 9 + 1 = 10. The cases cover both directions, a diagonal, and a
    // single point.
    const Case cases[] = {
        {1, 1, 8, 1, 8}, {2, 6, 2, 0, 7}, {0, 0, 9, 9, 10}, {9, 0, 0, 3, 10}, {3, 4, 3, 4, 1},
    };
    for (const Case& c : cases) {
        Surface s(10, 10);
        GuiDrawLine(s.s, c.x0, c.y0, c.x1, c.y1, kWhite);
        EXPECT_EQ(s.at(c.x0, c.y0), kWhite);
        EXPECT_EQ(s.at(c.x1, c.y1), kWhite);
        EXPECT_EQ(s.count(kWhite), c.pixels) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    }
    // A line along x steps y at the middle of the run.
    Surface s(5, 2);
    // The exact height is x / 4. At x 2 it is one half and the pixel stays on row 0, at x 3 it is
    // three quarters and moves to row 1. Five pixels in all means one per column.
    __GuiDrawLine(s.s, 0, 0, 4, 1, kWhite);
    EXPECT_EQ(s.at(2, 0), kWhite);
    EXPECT_EQ(s.at(3, 0), 0u);
    EXPECT_EQ(s.at(3, 1), kWhite);
    EXPECT_EQ(s.count(kWhite), 5);
}

// Points past an edge are skipped, so circles and lines there draw what lies
// on the surface only.
TEST(GuiDraw, CirclesAndLinesAtTheEdges)
{
    Surface s(10, 10);
    // With the centre in the corner, most of the circle lies off the surface; the next one, radius
    // 20, is larger than the whole surface.
    GuiDrawCircle(s.s, 0, 0, 6, kWhite, 0xFF000001, 1);
    GuiDrawCircle(s.s, 9, 9, 20, kWhite, 0xFF000001, 1);
    // Runs through both corners and is drawn last, so they end up white over the circles' fill.
    GuiDrawLine(s.s, -5, -5, 15, 15, kWhite);
    // x 10 is one past the last column and x -1 one before the first, the nearest points that must
    // be skipped.
    GuiDrawPixel(s.s, 10, 0, kWhite);
    GuiDrawPixel(s.s, -1, 3, kWhite);
    EXPECT_EQ(s.at(0, 0), kWhite);
    EXPECT_EQ(s.at(9, 9), kWhite);

    Surface c(11, 11);
    // With a last argument of 0 only the outline is drawn. The four points checked lie 3 pixels
    // from the centre along the axes, and the centre keeps its 0 until the filled circle follows.
    GuiDrawCircle(c.s, 5, 5, 3, kWhite, 0, 0);
    for (auto p : {std::pair<int, int>{8, 5}, {2, 5}, {5, 8}, {5, 2}}) EXPECT_EQ(c.at(p.first, p.second), kWhite);
    EXPECT_EQ(c.at(5, 5), 0u);
    GuiDrawCircle(c.s, 5, 5, 3, kWhite, 0xFF000001, 1);
    EXPECT_EQ(c.at(5, 5), 0xFF000001u);
    Surface z(3, 3);
    // A negative radius draws nothing, fill included, while radius 0 is a valid circle of one
    // pixel.
    GuiDrawCircle(z.s, 1, 1, -1, kWhite, kWhite, 1);
    EXPECT_EQ(z.count(0), 9);
    GuiDrawCircle(z.s, 1, 1, 0, kWhite, 0, 0);
    EXPECT_EQ(z.count(kWhite), 1);
}

// The update's bounds: x + w up to the width reaches the pan (which fails in
// a unit without a panel), one more is refused before it.
TEST(GuiDraw, UpdateBounds)
{
    bbtest::Sandbox box(false);
    Surface s(480, 320);
    bbtest::LogCapture log;
    // An accepted and a refused update both return -1 here, so the log line tells them apart: the
    // failed open shows that the bounds check was passed.
    EXPECT_EQ(GuiUpdateRect(s.s, SDL_Rect{0, 0, 480, 320}), -1);
    // Take also empties the capture, so each comparison sees the output of one call.
    EXPECT_EQ(log.Take(), "/dev/fb0 open failed\n");
    EXPECT_EQ(GuiUpdateRect(s.s, SDL_Rect{1, 0, 480, 10}), -1);
    EXPECT_EQ(log.Take(), "[GuiApi] __GuiUpdateRect - Rect error. x:1,y:0,w:480,h:10\n");
    // 300 plus 21 is 321, one row beyond 320. The last call below ends at exactly 480 and 320 and
    // gets through to the panel.
    EXPECT_EQ(GuiUpdateArea(s.s, 0, 300, 10, 21), -1);
    EXPECT_EQ(log.Take(), "[GuiApi] __GuiUpdateArea - Rect error. x:0,y:300,w:10,h:21\n");
    EXPECT_EQ(GuiUpdateAreaNoCopy(s.s, 470, 310, 10, 10), -1);
    EXPECT_EQ(log.Take(), "/dev/fb0 open failed\n");
}

}  // namespace
