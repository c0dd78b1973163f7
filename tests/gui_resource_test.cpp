// The GUI's resource tables and lookups: colours, texts per language and
// per thread, image paths, font sizes and the font table.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "gui_display.h"
#include "gui_resource.h"
#include "log_capture.h"
#include "sandbox.h"
#include "settings.h"
#include "settings_access.h"

namespace {

// Copies up to the zero unit, so the result stays valid after the thread's English text is
// overwritten and EXPECT_EQ compares characters rather than addresses. The text has to be
// terminated.
std::u16string Ucs2(const Uint16* text)
{
    std::u16string s;
    while (*text) s += char16_t(*text++);
    return s;
}

// For ASCII only: each char becomes one unit unchanged, and where char is signed a byte above 0x7F
// would be sign-extended into a wrong unit.
std::u16string Widen(const char* ascii)
{
    std::u16string s;
    while (*ascii) s += char16_t(*ascii++);
    return s;
}

TEST(GuiResource, ImagePaths)
{
    EXPECT_STREQ(GetImagePath(0), "/mnt/blackbox/upgrade/touch_bg.png");
    EXPECT_STREQ(GetImagePath(4), "/mnt/blackbox/res/orbelin_wifi_no_lcd/img/live_status_bar01.png");
    EXPECT_STREQ(GetImagePath(346), "/mnt/blackbox/res/orbelin_wifi_no_lcd/img/pgl.png");
    EXPECT_STREQ(GetImagePath(355), "/mnt/blackbox/upgrade/popup_ico_load08.png");
    // Repeated names stay separate entries; the files are 13 and 326.
    EXPECT_STREQ(GetImagePath(38), GetImagePath(241));
    std::set<std::string> upgrade, img;
    // The sets drop repeated names, so the sizes checked below count distinct files and not table
    // entries. Anything outside the upgrade directory lands in the second set.
    for (int id = 0; id < GUI_IMAGE_COUNT; ++id) {
        const std::string p = GetImagePath(id);
        (p.rfind("/mnt/blackbox/upgrade/", 0) == 0 ? upgrade : img).insert(p);
    }
    EXPECT_EQ(upgrade.size(), 13u);
    EXPECT_EQ(img.size(), 326u);
}

TEST(GuiResource, Colours)
{
    EXPECT_EQ(ColorTable[14][0], 1);
    EXPECT_EQ(ColorTable[14][1], 2);
    EXPECT_EQ(ColorTable[14][2], 3);
    SDL_Surface* s = bbtest::MakeSurface(1, 1);
    EXPECT_EQ(GetColor(s, 1), 0xFF000000u);  // opaque black
    EXPECT_EQ(GetColor(s, 2), 0xFFFF0000u);
    EXPECT_EQ(GetColor(s, GUI_COLOR_KEY), 0xFF010203u);
    SDL_FreeSurface(s);
    // Starts with all bits set, so the zero expected in the fourth byte shows that GetColorRGBA
    // writes that byte too. Reading through a byte pointer checks the order in memory, whatever
    // the machine's byte order.
    Uint32 word = 0xFFFFFFFF;
    GetColorRGBA(&word, 14);
    const auto* b = reinterpret_cast<const Uint8*>(&word);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 2);
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(b[3], 0);
}

TEST(GuiResource, TextTables)
{
    EXPECT_EQ(std::string(UiTextTableEnglish[277]), " Tamper files are detected.");
    EXPECT_EQ(std::string(UiTextTableEnglish[279]), " deleted files are detected.");
    const std::pair<int, const char16_t*> korean[] = {
        {0, u"전방"},
        {21, u"정보보기"},
        {26, u"예"},
        {27, u"아니요"},
        {92, u"11.7/23.7볼트"},
        {153, u"한글사용"},
        {154, u"영어사용"},
        {222, u"SD 카드가 없습니다."},
        {263, u"전방카메라 오류입니다."},
        {277, u"개의 위·변조 파일이 탐지되었습니다."},
        {288, u"실내 환기가 필요합니다."},
        {289, u"졸음 운전에 주의하세요."},
    };
    for (const auto& k : korean) EXPECT_EQ(Ucs2(UiTextTableKorean[k.first].unit), k.second) << k.first;
    for (int id = 0; id < GUI_TEXT_COUNT; ++id) {
        EXPECT_NE(UiTextTableEnglish[id][0], 0) << id;
        EXPECT_NE(UiTextTableKorean[id].unit[0], 0) << id;
        // A zero in a cell's last unit means that reading any entry stops inside its own cell,
        // however long the text. A new Korean text may therefore fill at most GUI_TEXT_CELL - 1
        // units.
        EXPECT_EQ(UiTextTableKorean[id].unit[GUI_TEXT_CELL - 1], 0) << id;
    }
}

class GuiStrings : public ::testing::Test {
protected:
    // The language is kept in the settings store, so it is reset on both sides of a test to keep
    // one test's choice from reaching the next. The sandbox is a member, so it exists before this
    // runs and outlives TearDown.
    void SetUp() override { SettingResetForTest(); }
    void TearDown() override { SettingResetForTest(); }
    bbtest::Sandbox box{false};
};

TEST_F(GuiStrings, LanguageOneIsEnglishEveryOtherKorean)
{
    EXPECT_EQ(GetLanguageTypeValue(), 1);  // the default
    EXPECT_EQ(Ucs2(GetString(9)), u"Settings");
    EXPECT_EQ(Ucs2(GetString(277)), u" Tamper files are detected.");
    for (int language : {0, 2, 3}) {
        SetLanguageTypeValue(language);
        ASSERT_EQ(GetLanguageTypeValue(), language);
        // Compares addresses: Korean text is handed out straight from the table, while English
        // text goes through a buffer that the next call reuses.
        EXPECT_EQ(GetString(0), UiTextTableKorean[0].unit) << language;
    }
    // The store keeps the language within 0 to 3; any other value reads as Korean too.
    EXPECT_EQ(GetStringOfLanguage(0, 9), UiTextTableKorean[0].unit);
    // The language is a parameter here, so values the store would not hold can be tried without
    // changing the setting.
    EXPECT_EQ(GetStringOfLanguage(0, -1), UiTextTableKorean[0].unit);
    EXPECT_EQ(Ucs2(GetStringOfLanguage(0, 1)), u"Front");
}

TEST_F(GuiStrings, EnglishTextLastsUntilTheThreadsNextOne)
{
    const Uint16* first = GetString(8);
    EXPECT_EQ(Ucs2(first), u"Play");
    const Uint16* second = GetString(242);
    // The same address comes back, so the pointer fetched first now reads as the newer text. A
    // caller that needs two English texts at once has to copy the first.
    EXPECT_EQ(first, second);
    EXPECT_EQ(Ucs2(first), u"Delete files in Driving recording folder?");
    GetString(26);
    EXPECT_EQ(Ucs2(first), u"Yes");  // the longer text before left nothing behind
}

TEST_F(GuiStrings, EachThreadKeepsItsOwnText)
{
    std::atomic<int> ready{0};
    std::atomic<int> wrong{0};
    auto fetch = [&](int id) {
        const std::u16string want = Widen(UiTextTableEnglish[id]);
        ++ready;
        // Each thread spins until both have counted themselves in, so the two loops overlap.
        // Without this the first could finish before the second starts and a shared buffer would
        // go unnoticed.
        while (ready < 2) {}
        for (int i = 0; i < 20000; ++i) {
            const Uint16* text = GetStringOfLanguage(id, 1);
            // Counted in an atomic and checked after both joins, which keeps the assertions on the
            // main thread. The joins also have to come before the captured locals go out of scope.
            if (Ucs2(text) != want) ++wrong;
        }
    };
    std::thread a(fetch, 36), b(fetch, 2);
    a.join();
    b.join();
    EXPECT_EQ(wrong, 0);
}

TEST(GuiResource, FontSizesAndIndexes)
{
    // Only 14, 16, 20 and 24 have an index of their own. Other sizes, smaller, between or larger,
    // fall back to index 1, which is size 16: 18, 21, 30 and 8 all give 1.
    const std::pair<int, int> indexes[] = {{14, 0}, {16, 1}, {18, 1}, {20, 2}, {21, 1}, {24, 3}, {30, 1}, {8, 1}};
    for (const auto& i : indexes) EXPECT_EQ(GetFontIndex(i.first), i.second) << i.first;
    for (int i = 0; i < GUI_FONT_COUNT; ++i) EXPECT_EQ(GetFontIndex(GetFontSize(i)), i);
    // Capturing starts after the valid lookups, and the exact comparison below allows one line for
    // each bad index and nothing else.
    bbtest::LogCapture log;
    EXPECT_EQ(GetFontSize(4), 16);
    EXPECT_EQ(GetFontSize(-1), 16);
    EXPECT_EQ(log.Text(), "[Resource Error] Invalid font index:4\n[Resource Error] Invalid font index:-1\n");
}

TEST(GuiResourceDeathTest, IdOutsideItsTable)
{
    EXPECT_DEATH(GetImagePath(GUI_IMAGE_COUNT), "GetImagePath: id 356 outside 0..355");
    EXPECT_DEATH(GetString(-1), "GetString: id -1 outside 0..289");
    // The surface may be null because the id check ends the process before a surface is needed.
    EXPECT_DEATH(GetColor(nullptr, 45), "GetColor: id 45 outside 0..44");
}

TEST(GuiFonts, TheFourSizesOfTheUnitsFont)
{
    bbtest::Sandbox box;
    FontTable fonts;
    bbtest::LogCapture log;
    ASSERT_EQ(GuiFontTableOpen(&fonts), 4) << log.Text();
    // Each height has to exceed the one before, which shows that the sizes are stored in ascending
    // order and that no two entries hold the same font.
    int last = 0;
    for (int i = 0; i < GUI_FONT_COUNT; ++i) {
        ASSERT_NE(fonts[i], nullptr);
        EXPECT_GT(TTF_FontHeight(fonts[i]), last) << i;
        last = TTF_FontHeight(fonts[i]);
    }
    EXPECT_EQ(fonts[GetFontIndex(16)], fonts.font[1]);
    GuiFontTableClose(&fonts);
    for (TTF_Font* f : fonts.font) EXPECT_EQ(f, nullptr);
    // Closing also undoes the TTF_Init made for the table; a count left above zero would mean an
    // unbalanced init.
    EXPECT_EQ(TTF_WasInit(), 0);
    EXPECT_EQ(log.Text(), "");
}

TEST(GuiFonts, WithoutTheFontFileEverySizeStaysNull)
{
    bbtest::Sandbox box(false);
    FontTable fonts;
    bbtest::LogCapture log;
    EXPECT_EQ(GuiFontTableOpen(&fonts), 0);
    for (TTF_Font* f : fonts.font) EXPECT_EQ(f, nullptr);
    const std::string text = log.Text();
    for (int size : {14, 16, 20, 24}) {
        const std::string line = "[GUI] Font /mnt/blackbox/res/orbelin_wifi_no_lcd/font/font.ttf size " +
                                 std::to_string(size) + " open failed";
        EXPECT_NE(text.find(line), std::string::npos) << text;
    }
    // Closing is still required when no size opened: the library count has to return to zero here
    // as well.
    GuiFontTableClose(&fonts);
    EXPECT_EQ(TTF_WasInit(), 0);
}

}  // namespace
