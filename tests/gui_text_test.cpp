// Text drawing on off-screen surfaces with the unit's font: placement by the
// alignment codes, the bottom clamp, the three put modes, widths, and the
// lines for bad arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui_api.h"
#include "gui_display.h"
#include "gui_resource.h"
#include "log_capture.h"
#include "sandbox.h"

namespace {

using bbtest::MakeSurface;
using bbtest::PixelAt;

// Draws short texts on surfaces filled with one known colour and finds out from the pixels where
// the text went and how it was mixed in. SetUp() opens the font table and measures "Hg", and the
// tests work out expected positions from tw and th instead of fixed numbers. Surface::Changed()
// turns the altered pixels into a rectangle for the placement checks, while the mode checks read
// single pixels. Bad calls are judged by their return value and the exact lines in the log.
constexpr Uint32 kBackground = 0xFF204060;
constexpr Uint32 kWhiteText = 0x00FFFFFF;  // the text-colour word: red, green, blue in bytes 0-2

struct Surface {
    SDL_Surface* s;
    Surface(int w, int h, Uint32 fill = kBackground) : s(MakeSurface(w, h, fill)) {}
    ~Surface() { SDL_FreeSurface(s); }
    Uint32& at(int x, int y) { return PixelAt(s, x, y); }
    // The rectangle of pixels that are no longer the fill.
    SDL_Rect Changed(Uint32 fill = kBackground)
    {
        // The bounds start inside out, the minimum at the far edge and the maximum at -1, so the
        // first changed pixel sets all four. If x1 is still -1 at the end, nothing changed and the
        // rectangle is empty.
        int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x)
                if (at(x, y) != fill)
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        if (x1 < 0) return SDL_Rect{0, 0, 0, 0};
        // Both ends count, hence the + 1: columns 10 to 12 are 3 wide. A pixel drawn in exactly
        // the fill colour does not show here.
        return SDL_Rect{Sint16(x0), Sint16(y0), Uint16(x1 - x0 + 1), Uint16(y1 - y0 + 1)};
    }
};

class GuiText : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GuiFontTableOpen(&fonts), GUI_FONT_COUNT);
        GuiSetColorKey(MakeKeyed(), 0xFF010203);
        font = fonts[GetFontIndex(16)];
        tw = GuiGetStringWidth(font, "Hg");
        th = TTF_FontHeight(font);
        ASSERT_GT(tw, 0);
    }
    void TearDown() override { GuiFontTableClose(&fonts); }
    SDL_Surface* MakeKeyed()
    {
        keyed_.reset(new Surface(1, 1));
        return keyed_->s;
    }

    bbtest::Sandbox box;  // the unit's font
    FontTable fonts{};
    TTF_Font* font = nullptr;
    int tw = 0, th = 0;

private:
    std::unique_ptr<Surface> keyed_;
};

// The direct copy replaces the whole rendered rectangle, so the pixels that
// changed show exactly where the text was put.
TEST_F(GuiText, PlacementByTheAlignmentCodes)
{
    struct Case {
        SDL_Rect box;
        int v, h;
        int x, y;  // expected top left; -1: computed below
    };
    // The first code is vertical and the second horizontal: 0 is top or left, 2 is bottom or
    // right, 1 and 3 both centre. Were the text 21 wide, code 1 would put it at 10 + (200 - 21) /
    // 2 = 99, the half pixel dropped.
    const SDL_Rect big{10, 10, 200, 60};
    const std::vector<Case> cases = {
        {big, 0, 0, 10, 10},
        {big, 2, 2, 10 + 200 - tw, 10 + 60 - th},
        {big, 1, 1, 10 + (200 - tw) / 2, 10 + (60 - th) / 2},
        {big, 3, 3, 10 + (200 - tw) / 2, 10 + (60 - th) / 2},
        {big, 0, 2, 10 + 200 - tw, 10},
        {big, 2, 0, 10, 10 + 60 - th},
        {{20, 30, 5, 4}, 2, 2, 20, 30},  // taller and wider than its box: the box's top left
        {{20, 30, 5, 4}, 1, 1, 20, 30},
        {{20, 310, 40, 30}, 0, 0, 20, 320 - th},  // would end below the surface: ends on its last row
    };
    for (const Case& c : cases) {
        // A fresh surface for each case, because Changed() would join the rectangles of two texts.
        // Its 320 rows are what the last case is clamped to.
        Surface s(240, 320);
        EXPECT_EQ(GuiDirectDrawStringAlign(s.s, c.box, font, "Hg", kWhiteText, c.v, c.h), tw);
        const SDL_Rect r = s.Changed();
        EXPECT_EQ(r.x, c.x) << "codes " << c.v << "/" << c.h << " box " << c.box.x << "," << c.box.y;
        EXPECT_EQ(r.y, c.y) << "codes " << c.v << "/" << c.h << " box " << c.box.x << "," << c.box.y;
        EXPECT_EQ(r.w, tw);
        EXPECT_EQ(r.h, th);
    }
    // GuiDrawString: the centre flag centres both ways, else the top left.
    for (int centre : {0, 1}) {
        Surface s(240, 100);
        EXPECT_EQ(GuiDrawString(s.s, big, font, "Hg", kWhiteText, centre), tw);
        Surface d(240, 100);
        GuiDirectDrawStringAlign(d.s, big, font, "Hg", kWhiteText, centre, centre);
        // The direct copy also overwrites pixels without ink, leaving them with alpha 0, while
        // GuiDrawString leaves the background there. Setting them back to the fill lets both
        // rectangles enclose the ink alone.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 240; ++x)
                if (d.at(x, y) >> 24 == 0) d.at(x, y) = kBackground;  // the copy's uncovered pixels
        SDL_Rect got = s.Changed(), want = d.Changed();
        EXPECT_EQ(got.x, want.x) << centre;
        EXPECT_EQ(got.y, want.y) << centre;
    }
}

TEST_F(GuiText, PutModes)
{
    const SDL_Rect box{0, 0, 100, 40};
    // All three texts start at (0, 0) with the same font, so one (x, y) names the same glyph pixel
    // on each surface and the direct copy can tell whether it has ink.
    Surface blend(100, 40), copy(100, 40), only(100, 40);
    GuiDrawStringAlign(blend.s, box, font, "Hg", kWhiteText, 0, 0);
    GuiDirectDrawStringAlign(copy.s, box, font, "Hg", kWhiteText, 0, 0);
    GuiDrawTextOnlyAlign(only.s, box, font, "Hg", kWhiteText, 0, 0);
    int covered = 0, uncovered = 0;
    for (int y = 0; y < th; ++y) {
        for (int x = 0; x < tw; ++x) {
            // The top byte of the directly copied pixel is the glyph's coverage, and 0 means no
            // ink. The other two modes must leave such a pixel alone.
            const Uint32 c = copy.at(x, y);
            EXPECT_EQ(blend.at(x, y) >> 24, 0xFFu);  // the background's alpha stays
            if (c >> 24 == 0) {
                ++uncovered;
                EXPECT_EQ(blend.at(x, y), kBackground);
                EXPECT_EQ(only.at(x, y), kBackground);
            } else {
                ++covered;
                EXPECT_EQ(only.at(x, y), c);  // copied with its coverage as alpha
                EXPECT_NE(blend.at(x, y), kBackground);
            }
        }
    }
    // Without enough pixels of both kinds, one branch above would hardly have been tested.
    EXPECT_GT(covered, 20);
    EXPECT_GT(uncovered, 20);
    // Full coverage blends to the text's colour.
    bool white = false;
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) white |= blend.at(x, y) == 0xFFFFFFFF;
    EXPECT_TRUE(white);
}

TEST_F(GuiText, UnicodeTextsMeasureAndDrawAsLatinOnes)
{
    const Uint16 hg[] = {'H', 'g', 0};
    EXPECT_EQ(GuiGetUnicodeStringWidth(font, hg), tw);
    Surface a(100, 40), b(100, 40);
    EXPECT_EQ(GuiDrawUnicodeStringAlign(a.s, SDL_Rect{0, 0, 100, 40}, font, hg, kWhiteText, 1, 1), tw);
    GuiDrawStringAlign(b.s, SDL_Rect{0, 0, 100, 40}, font, "Hg", kWhiteText, 1, 1);
    // Compares the full 100 x 40 pixels of 4 bytes, 16000 bytes in all, so the Unicode text must
    // match the Latin one down to the background.
    EXPECT_EQ(std::memcmp(a.s->pixels, b.s->pixels, 100 * 40 * 4), 0);
    EXPECT_EQ(GuiGetStringWidth(fonts[3], "Hg") > tw, true);
    // Bold and outline stay on the font until they are switched off. Each is undone before the
    // next step, and the last line checks that the width is back at tw.
    GuiSetFontBold(font, 1);
    EXPECT_GT(GuiGetStringWidth(font, "Hg"), tw);
    GuiSetFontBold(font, 0);
    GuiSetFontOutline(font, 2);
    EXPECT_GT(GuiGetStringWidth(font, "Hg"), tw);
    GuiSetFontOutline(font, 0);
    EXPECT_EQ(GuiGetStringWidth(font, "Hg"), tw);
}

// A text running past the right or bottom edge writes only what lies on the
// surface (sized exactly, so AddressSanitizer reports anything else).
TEST_F(GuiText, EdgesOfTheSurface)
{
    const char* longText = "A label far wider than the little surface it is drawn on";
    Surface s(40, 12);
    for (auto draw : {GuiDrawStringAlign, GuiDirectDrawStringAlign, GuiDrawTextOnlyAlign}) {
        // The return value stays the width of the whole text, more than the surface's 40 columns,
        // however little of it is visible. The next call starts left of and above the surface
        // instead.
        EXPECT_GT(draw(s.s, SDL_Rect{30, 5, 10, 7}, fonts[3], longText, kWhiteText, 2, 2), 40);
        EXPECT_GT(draw(s.s, SDL_Rect{-200, -50, 10, 7}, fonts[3], longText, kWhiteText, 0, 0), 40);
    }
}

TEST_F(GuiText, EmptyTextsAndBadArguments)
{
    const Uint16 empty16[] = {0};
    const Uint16 text16[] = {'O', 'K', 0};
    Surface s(50, 30);
    using Latin = int (*)(SDL_Surface*, SDL_Rect, TTF_Font*, const char*, Uint32, int, int);
    using Unicode = int (*)(SDL_Surface*, SDL_Rect, TTF_Font*, const Uint16*, Uint32, int, int);
    const std::pair<const char*, Latin> latin[] = {
        {"GuiDrawStringAlign", GuiDrawStringAlign},
        {"GuiDirectDrawStringAlign", GuiDirectDrawStringAlign},
        {"GuiDrawTextOnlyAlign", GuiDrawTextOnlyAlign},
    };
    const std::pair<const char*, Unicode> unicode[] = {
        {"GuiDrawUnicodeStringAlign", GuiDrawUnicodeStringAlign},
        {"GuiDirectDrawUnicodeStringAlign", GuiDirectDrawUnicodeStringAlign},
        {"GuiDrawUnicodeTextOnlyAlign", GuiDrawUnicodeTextOnlyAlign},
    };
    const SDL_Rect r{0, 0, 50, 30};
    {
        // An empty or null text takes precedence over the other arguments: the null surface and
        // null font passed along bring no log line, only a return of 0.
        bbtest::LogCapture log;
        for (const auto& op : latin) {
            EXPECT_EQ(op.second(nullptr, r, nullptr, "", 0, 0, 0), 0);
            EXPECT_EQ(op.second(nullptr, r, nullptr, nullptr, 0, 0, 0), 0);
        }
        for (const auto& op : unicode) EXPECT_EQ(op.second(nullptr, r, nullptr, empty16, 0, 0, 0), 0);
        EXPECT_EQ(GuiDrawString(nullptr, r, nullptr, "", 0, 1), 0);
        EXPECT_EQ(GuiDrawUnicodeString(nullptr, r, nullptr, nullptr, 0, 1), 0);
        EXPECT_EQ(GuiGetStringWidth(nullptr, ""), 0);
        EXPECT_EQ(GuiGetUnicodeStringWidth(nullptr, empty16), 0);
        EXPECT_EQ(log.Text(), "");  // silently
    }
    std::string want;
    bbtest::LogCapture log;
    for (const auto& op : latin) {
        // One argument is bad at a time, so each log line belongs to one cause. The string want
        // grows in the order of the calls, since the log is compared as a whole.
        EXPECT_EQ(op.second(s.s, r, nullptr, "OK", 0, 0, 0), 0);
        EXPECT_EQ(op.second(nullptr, r, font, "OK", 0, 0, 0), 0);
        want += std::string("[GuiApi] ") + op.first + " - Null font\n[GuiApi] " + op.first + " - Null surface\n";
    }
    for (const auto& op : unicode) {
        EXPECT_EQ(op.second(s.s, r, nullptr, text16, 0, 0, 0), 0);
        EXPECT_EQ(op.second(nullptr, r, font, text16, 0, 0, 0), 0);
        want += std::string("[GuiApi] ") + op.first + " - Null font\n[GuiApi] " + op.first + " - Null surface\n";
    }
    // These two report a null font under their own names, not under that of an aligned drawing
    // function.
    EXPECT_EQ(GuiDrawString(s.s, r, nullptr, "OK", 0, 0), 0);
    EXPECT_EQ(GuiDrawUnicodeString(s.s, r, nullptr, text16, 0, 0), 0);
    EXPECT_EQ(GuiGetStringWidth(nullptr, "OK"), 0);
    EXPECT_EQ(GuiGetUnicodeStringWidth(nullptr, text16), 0);
    want +=
        "[GuiApi] GuiDrawString - Null font\n[GuiApi] GuiDrawUnicodeString - Null font\n"
        "[GuiApi] GuiGetStringWidth - Null font\n[GuiApi] GuiGetUnicodeStringWidth - Null font\n";
    EXPECT_EQ(log.Text(), want);
    EXPECT_EQ(s.Changed().w, 0);  // nothing drawn
}

}  // namespace
