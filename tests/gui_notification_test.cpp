// The notification screen in the real velmo on a panel sandbox: the test
// plays the supervisor, sends notices (2006 {type, parameter}), touches
// (2007, 2008) and timer expiries (2019), reads the requests velmo sends
// on type 1000 and checks regions of what the panel shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "gui_resource.h"
#include "ipc_ids.h"
#include "ipc_msg.h"
#include "screen_check.h"
#include "text_order.h"
#include "velmo_unit.h"

namespace {

using bbtest::Png;
using bbtest::VelmoUnit;
using namespace std::chrono_literals;

constexpr uint32_t kLineGrey = 0x3A3A3A;    // popup lines (58, 58, 58)
constexpr uint32_t kNormalBlue = 0x2E5C8A;  // a stand-in "_nor" picture
const char* const kSuite = "GuiNotification";

uint32_t Rgb(int colourId)
{
    return uint32_t(ColorTable[colourId][0]) << 16 | uint32_t(ColorTable[colourId][1]) << 8 | ColorTable[colourId][2];
}

// Pixels of the colour, give or take the rounding of a text's blend.
int CountColour(const Png& png, int x, int y, int w, int h, uint32_t rgb)
{
    auto near = [](uint32_t a, uint32_t b, int shift) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        return d >= -2 && d <= 2;
    };
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            const uint32_t c = png.At(i, j) >> 8;
            n += near(c, rgb, 16) && near(c, rgb, 8) && near(c, rgb, 0);
        }
    return n;
}

class Notices {
public:
    explicit Notices(VelmoUnit& unit) : unit_(unit) {}

    void Show(int type, int param = 0) { unit_.SendInts(IPC_MSG_ID_VELMO_NOTIFICATION, {type, param}); }
    bool Settle() { return unit_.Settle(); }
    void Touch(int x, int y) { unit_.Touch(x, y); }
    Png Capture(const std::string& state) { return bbtest::CaptureScreen(unit_.box(), kSuite, state); }
    // The next request to the supervisor: its id and first word (or -1 when it has none).
    bool Request(int* id, int* word, std::chrono::milliseconds timeout = 10s)
    {
        IPC_MSG m;
        if (!unit_.Receive(IPC_MSG_TYPE_TARSK, &m, timeout)) return false;
        *id = m.id;
        *word = VelmoUnit::FirstWord(m);
        return true;
    }
    // Requests other than the ones the panel's touches send (1053).
    bool NextAnswer(int* id, int* word, std::chrono::milliseconds timeout)
    {
        IPC_MSG m;
        if (!unit_.NextRequest(&m, timeout)) return false;
        *id = m.id;
        *word = VelmoUnit::FirstWord(m);
        return true;
    }

private:
    VelmoUnit& unit_;
};

// Every drawing notice: the popups' title, icon, lines and buttons; the
// power-on and upgrade windows; the black screen; the encoder band.
TEST(GuiNotification, EachTypeDrawsItsWindow)
{
    VelmoUnit unit;
    unit.Start("");
    ASSERT_TRUE(unit.WaitReady()) << unit.Log();
    Notices n(unit);
    enum Buttons { kNone, kYesNo, kSelect };
    const struct {
        int type;
        int lines;
        Buttons buttons;
    } popups[] = {
        {2, 2, kNone},  {3, 2, kNone},   {4, 2, kNone},  {5, 2, kNone},  {6, 3, kNone},  {7, 2, kNone},
        {8, 2, kYesNo}, {9, 1, kSelect}, {10, 2, kNone}, {12, 3, kNone}, {13, 2, kNone}, {14, 2, kNone},
        {16, 3, kNone}, {17, 4, kNone},  {18, 1, kNone}, {19, 1, kNone}, {20, 1, kNone},
    };
    for (const auto& p : popups) {
        n.Show(p.type);
        ASSERT_TRUE(n.Settle()) << unit.Log();
        const Png shot = n.Capture("type-" + std::to_string(p.type));
        ASSERT_TRUE(shot.ok());
        SCOPED_TRACE(testing::Message() << "type " << p.type);
        EXPECT_TRUE(bbtest::Drawn(shot, 32, 20, 200, 20));
        const int iconY = p.buttons == kNone ? 89 : p.lines < 3 ? 70 : 60;
        EXPECT_TRUE(bbtest::Drawn(shot, 194, iconY, 92, 83));
        int y = p.buttons == kNone ? (p.lines <= 3 ? 195 : 180) : (p.lines == 1 ? 170 : p.lines == 2 ? 165 : 145);
        for (int i = 0; i < p.lines; ++i, y += 24) EXPECT_GT(CountColour(shot, 14, y, 452, 20, kLineGrey), 5) << y;
        if (p.buttons == kNone) {
            EXPECT_EQ(CountColour(shot, 14, y, 452, 20, kLineGrey), 0) << "no line at " << y;
        }
        const std::vector<SDL_Rect> yesNo{{14, 224, 225, 77}, {239, 224, 225, 77}};
        const std::vector<SDL_Rect> select{
            {14, 224, 112, 77}, {126, 224, 114, 77}, {240, 224, 112, 77}, {352, 224, 112, 77}};
        for (const SDL_Rect& b : p.buttons == kYesNo ? yesNo : p.buttons == kSelect ? select : std::vector<SDL_Rect>{})
            EXPECT_GT(CountColour(shot, b.x, b.y, b.w, b.h, kNormalBlue), b.w * b.h / 4) << b.x;
        if (p.buttons == kNone) {
            EXPECT_EQ(CountColour(shot, 14, 224, 450, 77, kNormalBlue), 0);
        }
    }

    n.Show(1);
    ASSERT_TRUE(n.Settle());
    Png shot = n.Capture("type-1");
    EXPECT_TRUE(bbtest::Drawn(shot, 167, 65, 145, 139));
    EXPECT_TRUE(bbtest::Drawn(shot, 0, 228, 480, 24));
    EXPECT_TRUE(bbtest::Drawn(shot, 0, 260, 480, 24));
    for (int type : {21, 23}) {
        n.Show(type);
        ASSERT_TRUE(n.Settle());
        shot = n.Capture("type-" + std::to_string(type));
        SCOPED_TRACE(testing::Message() << "type " << type);
        EXPECT_TRUE(bbtest::Drawn(shot, 206, 100, 68, 68));
        EXPECT_TRUE(bbtest::Drawn(shot, 32, 20, 400, 20));
        EXPECT_GT(CountColour(shot, 32, 206, 416, 20, kLineGrey), 5);
        EXPECT_GT(CountColour(shot, 32, 230, 416, 20, kLineGrey), 5);
    }

    n.Show(25);
    ASSERT_TRUE(n.Settle());
    EXPECT_TRUE(bbtest::AllBlack(n.Capture("type-25"), 0, 0, 480, 320));

    // The band: red with the code's text in it, pixel value 0 above and below
    // (the video layer shows there); the screen's later redraws leave it.
    n.Show(34, -5);
    ASSERT_TRUE(n.Settle());
    shot = n.Capture("type-34");
    EXPECT_TRUE(bbtest::Transparent(shot, 0, 0, 480, 135));
    EXPECT_TRUE(bbtest::Transparent(shot, 0, 185, 480, 135));
    EXPECT_GT(CountColour(shot, 0, 135, 480, 50, Rgb(2)), 480 * 50 / 2);
    EXPECT_GT(CountColour(shot, 0, 135, 480, 50, 0), 50) << "the text";
    EXPECT_TRUE(bbtest::AllColour(shot, 0, 135, 40, 50, Rgb(2))) << "centred text";
    unit.SendInts(IPC_MSG_ID_VELMO_TIMER, {39});  // the popup redraw
    unit.SendInts(IPC_MSG_ID_VELMO_TIMER, {1});   // the power-on frame
    ASSERT_TRUE(n.Settle());
    EXPECT_TRUE(bbtest::Same(shot, n.Capture("type-34-redrawn"), 0, 0, 480, 320));

    // Empty windows leave the picture before them.
    n.Show(4);
    ASSERT_TRUE(n.Settle());
    const Png before = n.Capture("type-4-again");
    for (int type : {11, 22, 26, 40, 45, 48, 50, 53, 54}) {
        n.Show(type);
        ASSERT_TRUE(n.Settle());
        EXPECT_TRUE(bbtest::Same(before, n.Capture("type-" + std::to_string(type)), 0, 0, 480, 320)) << type;
    }
    EXPECT_EQ(unit.Stop(), 1);
}

// The card selection at start: each answer's request, and the format
// question it opens.
TEST(GuiNotification, CardSelectionAndFormatQuestionAnswer)
{
    VelmoUnit unit;
    unit.Start("SDSELECT", {"BB_DEBUG_NOTIFICATION=2"});
    ASSERT_TRUE(unit.WaitLog("[Notification App] Show(9, 0)\n", 20s)) << unit.Log();
    Notices n(unit);
    ASSERT_TRUE(n.Settle());
    int id = 0, word = 0;
    auto question = [&](const std::string& state) {
        const Png shot = n.Capture(state);
        // Two lines over Yes and No: the card selection has one.
        return CountColour(shot, 14, 189, 452, 20, kLineGrey) > 5 &&
               CountColour(shot, 14, 224, 225, 77, kNormalBlue) > 0;
    };

    n.Touch(70, 262);  // Drive
    ASSERT_TRUE(n.Request(&id, &word));
    EXPECT_EQ(id, IPC_MSG_ID_TARSK_ENTER_MENU_UPDATE);
    EXPECT_EQ(word, -1);
    ASSERT_TRUE(n.Settle());
    EXPECT_TRUE(question("select-drive"));
    n.Touch(126, 262);  // Yes
    ASSERT_TRUE(n.Request(&id, &word));
    EXPECT_EQ(id, IPC_MSG_ID_TARSK_ENTER_MENU_UPDATE);
    ASSERT_TRUE(n.Request(&id, &word));
    EXPECT_EQ(id, IPC_MSG_ID_TARSK_SD_FORMAT);
    EXPECT_EQ(word, 0);
    ASSERT_TRUE(n.Settle());
    const Png wait = n.Capture("formatting");
    EXPECT_GT(CountColour(wait, 14, 195, 452, 20, kLineGrey), 5);
    EXPECT_GT(CountColour(wait, 14, 219, 452, 20, kLineGrey), 5);
    EXPECT_EQ(CountColour(wait, 14, 224, 450, 77, kNormalBlue), 0) << "no buttons";
    EXPECT_TRUE(unit.WaitLog("[Notification App] Notification App ------> SD0 Format Request.\n")) << unit.Log();

    n.Show(9);
    n.Touch(408, 262);  // Cancel
    ASSERT_TRUE(n.NextAnswer(&id, &word, 10s));
    EXPECT_EQ(id, IPC_MSG_ID_TARSK_SD_FORMAT_CANCEL);

    // Park asks about card 1, as the settings menu's selection does.
    n.Show(9);
    n.Touch(183, 262);
    n.Touch(126, 262);
    ASSERT_TRUE(n.NextAnswer(&id, &word, 10s));
    EXPECT_EQ(id, IPC_MSG_ID_TARSK_SD_FORMAT);
    EXPECT_EQ(word, 1);

    n.Show(8, 1);
    ASSERT_TRUE(n.Settle());
    n.Touch(351, 262);  // No
    ASSERT_TRUE(n.NextAnswer(&id, &word, 10s));
    EXPECT_EQ(id, IPC_MSG_ID_TARSK_SD_FORMAT_CANCEL);
    ASSERT_TRUE(n.Settle());
    EXPECT_TRUE(question("no-keeps-the-question"));
    n.Touch(126, 262);  // Yes
    ASSERT_TRUE(n.NextAnswer(&id, &word, 10s));
    EXPECT_EQ(id, IPC_MSG_ID_TARSK_SD_FORMAT);
    EXPECT_EQ(word, 1);

    // A touch on the background fires nothing; keys reach the window, which
    // has no key navigation, and fire nothing either.
    n.Show(8, 0);
    n.Touch(240, 40);
    unit.SendInts(IPC_MSG_ID_VELMO_KEY_DOWN, {2});
    unit.SendInts(IPC_MSG_ID_VELMO_KEY_UP, {2});
    ASSERT_TRUE(n.Settle());
    EXPECT_FALSE(n.NextAnswer(&id, &word, 2s)) << id;
    EXPECT_TRUE(bbtest::InOrder(unit.Log(), {"[Notification App] KEY event : GUI_MSG_ID_UI_KEY_DOWN(2)\n",
                                             "[CWindowBase] onKeyEvent array error. type:0, hsize:0, vsize:0\n",
                                             "[Notification App] KEY event : GUI_MSG_ID_UI_KEY_UP(2)\n"}))
        << unit.Log();
    EXPECT_EQ(unit.Stop(), 1);
}

// Each notice that answers for the user does so once after its period and
// never again.
struct SelfAnswer {
    int type;
    int request;
    int word;  // -1: none
    std::chrono::seconds period;
};

void ExpectAnswersOnce(const std::vector<SelfAnswer>& cases)
{
    VelmoUnit unit;
    unit.Start("");
    ASSERT_TRUE(unit.WaitReady()) << unit.Log();
    Notices n(unit);
    for (const SelfAnswer& c : cases) {
        n.Show(c.type);
        int id = 0, word = 0;
        ASSERT_TRUE(n.NextAnswer(&id, &word, c.period + 30s)) << c.type;
        EXPECT_EQ(id, c.request) << c.type;
        EXPECT_EQ(word, c.word) << c.type;
        EXPECT_FALSE(n.NextAnswer(&id, &word, c.period + 2s)) << c.type << " answered again: " << id;
    }
    EXPECT_EQ(unit.Stop(), 1);
}

TEST(GuiNotification, RecordAndFormatChecksAnswerOnce)
{
    ExpectAnswersOnce({{42, IPC_MSG_ID_TARSK_ID_UI_1CH_RECORD_CHECK_POPUP, 1, 10s},
                       {46, IPC_MSG_ID_TARSK_FORMAT_SUCCESS_CHECK_POPUP, -1, 10s}});
}

TEST(GuiNotification, UpgradeAndFailChecksAnswerOnce)
{
    ExpectAnswersOnce({{43, IPC_MSG_ID_TARSK_FIRMWAREUPGRADE_CHECK_POPUP, -1, 3s},
                       {44, IPC_MSG_ID_TARSK_FIRMWAREUPGRADE_CHECK_POPUP, -1, 3s},
                       {47, IPC_MSG_ID_TARSK_FORMAT_FAIL_CHECK_POPUP, -1, 10s}});
}

// A check replaced before its period never answers: the next notice takes
// its timer along.
TEST(GuiNotification, AReplacedCheckNeverAnswers)
{
    VelmoUnit unit;
    unit.Start("");
    ASSERT_TRUE(unit.WaitReady()) << unit.Log();
    Notices n(unit);
    n.Show(42);
    ASSERT_TRUE(n.Settle());
    n.Show(4);
    int id = 0, word = 0;
    EXPECT_FALSE(n.NextAnswer(&id, &word, 30s)) << id;
    EXPECT_EQ(unit.Stop(), 1);
}

// The power-on picture alternates between its two frames; the upgrade
// animation steps through more than two.
TEST(GuiNotification, AnimationsMoveOnWithTheirTimers)
{
    VelmoUnit unit;
    unit.Start("", {"BB_DEBUG_NOTIFICATION=4"});
    ASSERT_TRUE(unit.WaitReady()) << unit.Log();
    Notices n(unit);
    auto frames = [&](const char* timerLine, int x, int y, int w, int h, int shots) {
        std::set<std::vector<uint32_t>> seen;
        const int start = VelmoUnit::Count(unit.Log(), timerLine);
        for (int i = 1; i <= shots; ++i) {
            EXPECT_TRUE(unit.WaitLog(timerLine, 20s, start + i));
            const Png shot = n.Capture("frame");
            std::vector<uint32_t> region;
            for (int j = y; j < y + h; ++j)
                for (int k = x; k < x + w; ++k) region.push_back(shot.At(k, j));
            seen.insert(region);
        }
        return seen.size();
    };
    // Started with the power-on notice.
    EXPECT_EQ(frames("TIMER event : GUI_TIMER_ID_POWERONUPDATE\n", 167, 65, 145, 139, 6), 2u);
    n.Show(23);
    const size_t upgrade = frames("TIMER event : GUI_TIMER_ID_UPGRADEUPDATE\n", 206, 100, 68, 68, 9);
    EXPECT_GT(upgrade, 2u);
    EXPECT_LE(upgrade, 8u);
    EXPECT_EQ(unit.Stop(), 1);
}

}  // namespace
