// The window and popup builders and the draw functions of their windows on
// the sandbox panel's display: where each builder puts its components (read
// from the window's own add lines), what the count line, the animations and
// the empty windows draw.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gui_api.h"
#include "gui_context.h"
#include "gui_display.h"
#include "gui_in_process.h"
#include "gui_msg_ids.h"
#include "gui_resource.h"
#include "gui_window.h"
#include "log_capture.h"
#include "popup_builders.h"
#include "settings.h"
#include "settings_access.h"
#include "window_callbacks.h"
#include "window_layouts.h"

namespace {

using bbtest::PixelAt;
using bbtest::Pixels;

// One component as the window's level-3 add lines give it.
struct Added {
    int kind = -1;
    int id = 0, x = 0, y = 0, w = 0, h = 0;
    int image = 0;  // normal image
    int text = 0;   // normal text
    int textY = 0;  // a button's text box
};

std::vector<Added> Parse(const std::string& log)
{
    static const char* const kKinds[] = {"Rect", "String", "Image", "Button", "BGButton"};
    std::vector<Added> out;
    size_t pos = 0;
    auto next = [&]() -> std::string {
        const size_t start = log.find("[CWindowBase] ", pos);
        if (start == std::string::npos) return {};
        const size_t end = log.find('\n', start);
        pos = end == std::string::npos ? log.size() : end + 1;
        return log.substr(start + 14, end - start - 14);
    };
    for (std::string line = next(); !line.empty(); line = next()) {
        int kind = -1;
        for (int k = 0; k < 5; ++k)
            if (line.rfind(std::string(kKinds[k]) + " add - ", 0) == 0) kind = k;
        if (kind < 0) continue;
        Added a;
        a.kind = kind;
        const std::string l1 = next();
        std::sscanf(l1.c_str(), "id:%d, x:%d, y:%d, w:%d, h:%d", &a.id, &a.x, &a.y, &a.w, &a.h);
        int skip[8];
        if (kind == GUI_COMPONENT_STRING) {
            std::sscanf(next().c_str(), "font:%d, textColor:%d/%d/%d, text:%d", &skip[0], &skip[1], &skip[2], &skip[3],
                        &a.text);
        } else if (kind == GUI_COMPONENT_IMAGE) {
            std::sscanf(next().c_str(), "img:%d/%d, image:%d", &skip[0], &skip[1], &a.image);
        } else if (kind != GUI_COMPONENT_RECT) {
            std::sscanf(next().c_str(), "img:%d/%d, image:%d/%d/%d, text:%d/%d", &skip[0], &skip[1], &a.image, &skip[2],
                        &skip[3], &skip[4], &a.textY);
            std::sscanf(next().c_str(), "font:%d, textColor:%d/%d/%d, text:%d", &skip[0], &skip[1], &skip[2], &skip[3],
                        &a.text);
        }
        out.push_back(a);
    }
    return out;
}

std::vector<Added> Of(const std::vector<Added>& all, int kind)
{
    std::vector<Added> out;
    for (const Added& a : all)
        if (a.kind == kind) out.push_back(a);
    return out;
}

class GuiPopup : public bbtest::GuiInProcess {
protected:
    void SetUp() override
    {
        GuiInProcess::SetUp();
        if (HasFatalFailure()) return;
        Fill(0);
    }

    void Fill(Uint32 pixel) { GuiDrawFillRect(drawing(), SDL_Rect{0, 0, 480, 320}, pixel); }

    // The components a builder adds, in order.
    template <typename Build>
    std::vector<Added> Layout(Build build)
    {
        setenv("BB_DEBUG_DRAW", "3", 1);
        bbtest::LogCapture log;
        std::unique_ptr<CWindowBase> w(build());
        unsetenv("BB_DEBUG_DRAW");
        return Parse(log.Text());
    }
    // Columns of the box with a pixel other than `background`: first and last.
    std::pair<int, int> Inked(SDL_Surface* s, SDL_Rect box, Uint32 background)
    {
        int first = -1, last = -1;
        for (int x = box.x; x < box.x + box.w; ++x)
            for (int y = box.y; y < box.y + box.h; ++y)
                if (PixelAt(s, x, y) != background) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        return {first, last};
    }
};

std::vector<int> Ys(const std::vector<Added>& records)
{
    std::vector<int> ys;
    for (const Added& a : records) ys.push_back(a.y);
    return ys;
}

// Lines, icon and title of the generic popup by its lines and buttons.
TEST_F(GuiPopup, LinesAndIconMoveUpForButtons)
{
    const struct {
        int buttons, title, lines, t1, t2, t3, t4;
        std::vector<int> lineYs;  // the text lines (the title is the first string when present)
        int iconY;
    } cases[] = {
        {0, 23, 4, 222, 223, 224, 225, {180, 204, 228, 252}, 89},
        {0, 23, 3, 222, 223, 224, 0, {195, 219, 243}, 89},
        {0, 23, 1, 222, 0, 0, 0, {195}, 89},
        {1, 23, 3, 222, 223, 224, 0, {145, 169, 193}, 60},
        {1, 23, 2, 222, 223, 0, 0, {165, 189}, 70},
        {1, 23, 1, 222, 0, 0, 0, {170}, 70},
        {0, 23, 3, 222, 0, 224, 0, {195, 243}, 89},  // a 0 in the middle keeps its gap
        {1, 23, 4, 222, 0, 0, 225, {145, 217}, 60},
        {0, 0, 2, 222, 223, 0, 0, {195, 219}, 89},  // no title
    };
    for (const auto& c : cases) {
        const auto all = Layout([&] {
            return BuildPopupBaseWindow(drawing(), &fonts, 0, 0, 480, 320, 327, c.buttons, c.title, c.lines, c.t1, c.t2,
                                        c.t3, c.t4);
        });
        auto strings = Of(all, GUI_COMPONENT_STRING);
        const auto images = Of(all, GUI_COMPONENT_IMAGE);
        SCOPED_TRACE(testing::Message() << "buttons " << c.buttons << ", lines " << c.lines << ", title " << c.title);
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(images[0].image, 312);
        EXPECT_EQ(images[1].y, c.iconY);
        EXPECT_EQ(images[1].x, 194);
        if (c.title > 0) {
            ASSERT_FALSE(strings.empty());
            EXPECT_EQ(strings[0].y, 20);
            EXPECT_EQ(strings[0].text, c.title);
            strings.erase(strings.begin());
        }
        EXPECT_EQ(Ys(strings), c.lineYs);
    }
}

// Which texts and pictures the fixed windows pick by their argument.
TEST_F(GuiPopup, BuildersPickTheirTextsAndPictures)
{
    for (int folder : {0, 5, -1}) {
        const auto s =
            Of(Layout([&] { return BuildFolderInitConfirmPopup(drawing(), &fonts, 0, 0, 480, 320, folder); }),
               GUI_COMPONENT_STRING);
        ASSERT_GE(s.size(), 2u);
        EXPECT_EQ(s[1].text, 242) << folder;  // the driving folder
    }
    const auto parking = Of(Layout([&] { return BuildFolderInitConfirmPopup(drawing(), &fonts, 0, 0, 480, 320, 3); }),
                            GUI_COMPONENT_STRING);
    EXPECT_EQ(parking[1].text, 245);

    for (int kind : {0, 2, 1}) {
        const auto b = Of(Layout([&] { return BuildIntegrityListWindow(drawing(), &fonts, 0, 0, 480, 320, kind); }),
                          GUI_COMPONENT_BUTTON);
        ASSERT_EQ(b.size(), 6u);
        EXPECT_EQ(b[0].text, kind == 1 ? 218 : 217) << kind;  // "Tamper detection" unless 1
    }

    for (int language : {0, 1, 2, 3}) {
        ASSERT_EQ(SaveSettingValue(SETTING_ID_LANGUAGE, language), 1);
        const auto m = Of(Layout([&] { return BuildAdasCalibrationWindow(drawing(), &fonts, 0, 0, 480, 320); }),
                          GUI_COMPONENT_IMAGE);
        ASSERT_EQ(m.size(), 5u);
        EXPECT_EQ(m[4].image, language == 1 ? 240 : 239) << language;
        const auto live = Of(Layout([&] { return BuildLiveMainWindow(drawing(), &fonts); }), GUI_COMPONENT_BUTTON);
        ASSERT_EQ(live.size(), 4u);
        for (const Added& b : live) EXPECT_EQ(b.textY, language > 1 ? 250 : 255) << language;
    }
    ASSERT_EQ(SaveSettingValue(SETTING_ID_LANGUAGE, GUI_LANGUAGE_ENGLISH), 1);

    // The card selection: four buttons along the bottom with the caller's events as ids.
    const auto select =
        Of(Layout([&] { return BuildSdSelectPopup(drawing(), &fonts, 0, 0, 480, 320, 406, 407, 408, 409); }),
           GUI_COMPONENT_BUTTON);
    ASSERT_EQ(select.size(), 4u);
    const int xs[] = {14, 126, 240, 352}, texts[] = {202, 204, 201, 30};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(select[i].id, 406 + i);
        EXPECT_EQ(select[i].x, xs[i]);
        EXPECT_EQ(select[i].y, 224);
        EXPECT_EQ(select[i].text, texts[i]);
    }
}

// The count line: the number and its text centred together when they fit
// the box, else from the box's left edge; no number below 1.
TEST_F(GuiPopup, CountLineCentresTheNumberWithItsText)
{
    TTF_Font* font = fonts[GetFontIndex(20)];
    const struct {
        int count, boxWidth;
    } cases[] = {{0, 416}, {1000, 416}, {1000, 100}};
    for (const auto& c : cases) {
        std::unique_ptr<CWindowBase> w(BuildPopupBaseTextWindow(drawing(), &fonts, 0, 0, 480, 320, 1, 0, c.count));
        EXPECT_EQ(PopupCountValue, c.count);
        StringInfo line{};
        line.id = -1;
        line.x = 32, line.y = 170, line.w = c.boxWidth, line.h = 20;
        line.valign = line.halign = 1;
        line.fontSize = 20;
        line.textColor = line.focusTextColor = 0;
        line.text = line.focusText = c.count < 1 ? 280 : 279;
        Fill(0);
        DrawPopupCountText(drawing(), &fonts, &line, 3, 0);
        const auto ink = Inked(drawing(), SDL_Rect{0, 170, 480, 20}, 0);
        SCOPED_TRACE(testing::Message() << "count " << c.count << ", box " << c.boxWidth);
        ASSERT_GE(ink.first, 0);
        const int tw = GuiGetUnicodeStringWidth(font, GetString(line.text));
        const int pw = c.count < 1 ? 0 : GuiGetStringWidth(font, "1000 ");
        const int left = pw + tw < c.boxWidth ? 32 + ((c.boxWidth - pw - tw) >> 1) : 32;
        EXPECT_NEAR(ink.first, left, 3);
        EXPECT_NEAR(ink.second, left + pw + tw, 4);
    }
    // A later report replaces the count the earlier window's line reads.
    std::unique_ptr<CWindowBase> tamper(BuildPopupBaseTextWindow(drawing(), &fonts, 0, 0, 480, 320, 0, 7, 1000));
    EXPECT_EQ(PopupCountValue, 7);
}

// The load animations keep their frames after the first draw and step
// through the group, back to its first picture after the last; a frame id
// out of the group starts it again.
TEST_F(GuiPopup, LoadAnimationsStepThroughTheirCachedFrames)
{
    ImageInfo m{};
    m.id = 3004;
    m.x = 206, m.y = 100, m.w = 68, m.h = 68;
    m.image = m.focusImage = 348;
    std::vector<int> shown;
    for (int i = 0; i < 9; ++i) {
        shown.push_back(m.focusImage);
        DrawUpgradeLoadAnimation(drawing(), &fonts, &m, 3, 0);
    }
    EXPECT_EQ(shown, (std::vector<int>{348, 349, 350, 351, 352, 353, 354, 355, 348}));
    const PopupAnimationCache& cache = GetPopupAnimationCache();
    SDL_Surface* kept[8];
    for (int k = 0; k < 8; ++k) {
        ASSERT_NE(cache.frame[8 + k], nullptr) << k;
        kept[k] = cache.frame[8 + k];
    }
    // Frames differ on the screen (each stand-in picture carries its name).
    m.focusImage = 348;
    DrawUpgradeLoadAnimation(drawing(), &fonts, &m, 3, 0);
    const SDL_Rect frame{206, 100, 68, 68};
    const std::vector<Uint32> a = Pixels(drawing(), frame);
    DrawUpgradeLoadAnimation(drawing(), &fonts, &m, 3, 0);
    EXPECT_NE(a, Pixels(drawing(), frame));

    m.focusImage = 400;  // outside the group
    DrawUpgradeLoadAnimation(drawing(), &fonts, &m, 3, 0);
    EXPECT_EQ(m.focusImage, 349);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(cache.frame[8 + k], kept[k]) << "decoded once";

    // The popup style has its own group; the power-on picture alternates.
    m.focusImage = 339;
    DrawPopupLoadAnimation(drawing(), &fonts, &m, 3, 0);
    EXPECT_EQ(m.focusImage, 332);
    EXPECT_NE(cache.frame[0], nullptr);
    m.focusImage = 330;
    std::vector<int> power;
    for (int i = 0; i < 3; ++i) {
        DrawPowerOnAnimation(drawing(), &fonts, &m, 3, 0);
        power.push_back(m.focusImage);
    }
    EXPECT_EQ(power, (std::vector<int>{331, 330, 331}));
}

// Empty windows draw nothing, even when shown.
TEST_F(GuiPopup, DummyWindowsLeaveTheScreenAsItWas)
{
    GuiDrawFillRect(drawing(), SDL_Rect{100, 100, 50, 50}, GetColor(drawing(), 2));
    GuiUpdateSurface(drawing());
    const SDL_Rect whole{0, 0, 480, 320};
    const std::vector<Uint32> before = Pixels(screen(), whole);
    CWindowBase* (*builders[])(SDL_Surface*, FontTable*, int, int, int, int) = {
        BuildDummyUiNotice1, BuildDummyUiNotice8, BuildDummyUiPopup1, BuildDummyUiPopup9, BuildDummyUiPopup10};
    for (auto build : builders) {
        std::unique_ptr<CWindowBase> w(build(drawing(), &fonts, 0, 0, 480, 320));
        EXPECT_STREQ(w->GetName(), "dummy ui");
        for (int kind = 0; kind < GUI_COMPONENT_KINDS; ++kind) EXPECT_EQ(w->GetCount(kind), 0);
        w->DrawAll(1);
        EXPECT_EQ(w->HitTest(GUI_MSG_ID_UI_MOUSE_DOWN, 120, 120), 0);
        EXPECT_EQ(w->HitTest(GUI_MSG_ID_UI_MOUSE_UP, 120, 120), 0);
    }
    const std::vector<Uint32> after = Pixels(screen(), whole);
    int changed = 0;
    for (size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
    EXPECT_EQ(changed, 0);
}

// The system information's values come from the store; a value outside its
// list draws no value and says so; the card allocation reads as the store
// keeps it (1 event first, 2 park first).
TEST_F(GuiPopup, SystemInformationShowsTheStoredValues)
{
    StringInfo s{};
    s.id = 1401;
    s.x = 80, s.y = 82, s.w = 260, s.h = 200;
    s.bgColor = s.focusBgColor = 41;
    s.valign = 1;
    s.fontSize = 16;
    s.textColor = s.focusTextColor = 43;
    const SDL_Rect allocationLine{80, 82 + 20 * 7, 260, 20};
    const Uint32 bg = GetColor(drawing(), 41);
    auto valueWidth = [&](int value) {
        EXPECT_EQ(SaveSettingValue(SETTING_ID_SD_ALLOCATION, value), 1);
        bbtest::LogCapture log;
        DrawSystemInfoText(drawing(), &fonts, &s, 3, 0);
        const auto ink = Inked(drawing(), allocationLine, bg);
        return std::make_pair(ink.second - ink.first, log.Text());
    };
    TTF_Font* font = fonts[GetFontIndex(16)];
    const int label = GuiGetUnicodeStringWidth(font, GetString(72)) + GuiGetStringWidth(font, " : ");
    const struct {
        int value, text;
    } cases[] = {{0, 172}, {1, 174}, {2, 173}};
    for (const auto& c : cases) {
        const auto drawn = valueWidth(c.value);
        EXPECT_NEAR(drawn.first, label + GuiGetUnicodeStringWidth(font, GetString(c.text)), 4) << c.value;
        EXPECT_EQ(drawn.second.find("has no text"), std::string::npos) << drawn.second;
    }
    const auto none = valueWidth(3);  // drive only: no text in the list
    EXPECT_LE(none.first, label + 2);
    EXPECT_NE(none.second.find("DrawSystemInfoText - setting 114 value 3 has no text\n"), std::string::npos)
        << none.second;
}

}  // namespace
