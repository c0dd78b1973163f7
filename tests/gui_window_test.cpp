// The component container on the sandbox panel's display: adding up to the
// limit, the draw order that keeps texts on top, the looks' field sets, draw
// functions, updates by component id, and a window emptied by Exit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "gui_api.h"
#include "gui_display.h"
#include "gui_resource.h"
#include "gui_window.h"
#include "log_capture.h"
#include "text_order.h"

namespace {

using bbtest::Other;
using bbtest::PixelAt;

// These are ids for GetColor, not pixel values. White and the text below have id 0, so 0 is a
// usable id and it takes -1 to say that there is none.
constexpr int kRed = 2, kGreen = 3, kBlue = 4, kWhite = 0, kBlack = 1;
constexpr int kText = 0;  // "Front"

// The three field sets get the same colour, so the look makes no difference unless a test changes
// one of them. The draw function stays null, which leaves the drawing to the window.
RectInfo Rect(int id, int x, int y, int w, int h, int colour)
{
    RectInfo r{};
    r.id = id;
    r.x = x, r.y = y, r.w = w, r.h = h;
    r.color = r.selectColor = r.focusColor = colour;
    return r;
}

// Passing -1 for bg or text leaves that part out in every look, since the three sets are filled
// alike.
StringInfo String(int id, int x, int y, int w, int h, int bg, int text)
{
    StringInfo s{};
    s.id = id;
    s.x = x, s.y = y, s.w = w, s.h = h;
    s.bgColor = s.selectBgColor = s.focusBgColor = bg;
    s.valign = s.halign = 1;
    s.fontSize = 24;
    s.textColor = s.selectTextColor = s.focusTextColor = kWhite;
    s.text = s.selectText = s.focusText = text;
    return s;
}

class GuiWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // surfaces and fonts without checking them again.
        ASSERT_TRUE(unit.display.ok()) << unit.display.error();
        ASSERT_EQ(GuiFontTableOpen(&fonts), GUI_FONT_COUNT);
        // A known ground: a pixel that is still black afterwards was not drawn on.
        Fill(kBlack);
    }
    // Runs before the fixture's members are destroyed, so the fonts are closed while the display
    // unit still exists.
    void TearDown() override { GuiFontTableClose(&fonts); }

    // Components draw here, and the result reaches screen() only through an update. Comparing the
    // two surfaces is how the tests tell a draw from a draw with an update.
    SDL_Surface* drawing() { return unit.display.drawing(); }
    SDL_Surface* screen() { return unit.display.screen(); }
    Uint32 Colour(int id) { return GetColor(drawing(), id); }
    void Fill(int colour)
    {
        // The width and height of an SDL_Rect are 16-bit unsigned here, and braces do not allow an
        // implicit narrowing from int, hence the casts.
        GuiDrawFillRect(drawing(), SDL_Rect{0, 0, Uint16(drawing()->w), Uint16(drawing()->h)}, Colour(colour));
    }
    // The window borrows the surface and the font table. The tests hold it in a local variable, so
    // it is gone before TearDown closes the fonts.
    std::unique_ptr<CWindowBase> Window(int w = 480, int h = 320)
    {
        return std::make_unique<CWindowBase>(7, "Test Window", 0, 0, w, h, drawing(), &fonts);
    }

    bbtest::PanelUnit unit;
    FontTable fonts{};
};

TEST_F(GuiWindow, EachKindTakesFiftyAndRefusesTheNext)
{
    auto w = Window();
    for (int kind = 0; kind < GUI_COMPONENT_KINDS; ++kind) {
        ButtonInfo record{};  // the largest record; each kind copies its own size
        // The return value is the slot index within the kind, so the first 49 calls give 0 to 48
        // and the fiftieth gives 49. Each kind counts on its own.
        for (int i = 0; i < 49; ++i) ASSERT_EQ(w->AddComponent(kind, &record), i);
        EXPECT_EQ(w->AddComponent(kind, &record), 49) << kind;
        bbtest::LogCapture log;
        // The fifty-first is refused with a log line and the count stays at 50. Its return value
        // is not checked.
        w->AddComponent(kind, &record);
        EXPECT_EQ(log.Text(), "[CWindowBase] Test Window : Component overflow " + std::to_string(kind) + "\n");
        EXPECT_EQ(w->GetCount(kind), 50);
    }
    bbtest::LogCapture log;
    RectInfo r{};
    // An unknown kind returns 0, which is also the index of a first component, so the log line is
    // what shows the refusal.
    EXPECT_EQ(w->AddComponent(5, &r), 0);
    EXPECT_EQ(w->AddComponent(-1, &r), 0);
    EXPECT_EQ(log.Text(),
              "[CWindowBase] Test Window : Component type error 5\n"
              "[CWindowBase] Test Window : Component type error -1\n");
}

TEST_F(GuiWindow, LifeCycleLinesAndTheCopiedRecord)
{
    // Must come before the window is built, because the constructor reads the level.
    setenv("BB_DEBUG_DRAW", "3", 1);
    std::string text;
    {
        bbtest::LogCapture log;
        auto w = Window(100, 50);
        RectInfo r = Rect(4, 10, 10, 20, 20, kRed);
        w->AddComponent(GUI_COMPONENT_RECT, &r);
        r.color = kGreen;  // the window keeps its own copy
        w->DrawAll(0);
        // The point (15,15) lies inside the rect, which covers 10 to 29 both ways. Red here means
        // the change to green after the add did not reach the window.
        EXPECT_EQ(PixelAt(drawing(), 15, 15), Colour(kRed));
        EXPECT_EQ(w->GetID(), 7);
        EXPECT_STREQ(w->GetName(), "Test Window");
        // Destroys the window while the capture is still running, so that the lines of the
        // destructor and of Exit are in the text.
        w.reset();
        text = log.Text();
    }
    unsetenv("BB_DEBUG_DRAW");
    EXPECT_TRUE(bbtest::InOrder(text, {"[CWindowBase] Test Window, ID:7, Dbg:3, x:0, y:0, width:100, height:50\n",
                                       "[CWindowBase] Test Window Init\n", "[CWindowBase] Rect add - 1\n",
                                       "[CWindowBase] ~Test Window\n", "[CWindowBase] Test Window Exit\n"}))
        << text;
    // Without the variable, level 0: only the life-cycle lines.
    bbtest::LogCapture quiet;
    auto w = Window();
    RectInfo r{};
    w->AddComponent(GUI_COMPONENT_RECT, &r);
    EXPECT_EQ(quiet.Text().find("add - "), std::string::npos);
    EXPECT_NE(quiet.Text().find("Test Window, ID:7, Dbg:0"), std::string::npos);
}

// Texts lie on top of the window's other kinds, whichever was added first.
TEST_F(GuiWindow, DrawAllPutsTheTextOverAFullWindowRect)
{
    const SDL_Rect textBox{140, 130, 200, 60};
    // Both orders must give the same picture, so the draw order has to come from the kinds and not
    // from the order of adding.
    for (bool rectFirst : {true, false}) {
        Fill(kBlack);
        auto w = Window();
        RectInfo r = Rect(1, 0, 0, 480, 320, kBlue);
        // With no background, the blue rect shows between the letters, and any other colour in the
        // box must come from the text.
        StringInfo s = String(2, textBox.x, textBox.y, textBox.w, textBox.h, -1, kText);
        if (rectFirst) w->AddComponent(GUI_COMPONENT_RECT, &r);
        w->AddComponent(GUI_COMPONENT_STRING, &s);
        if (!rectFirst) w->AddComponent(GUI_COMPONENT_RECT, &r);
        w->DrawAll(0);
        // Other counts the pixels that differ from the given colour. The threshold of 20 asks for
        // visible letters without depending on their exact shape.
        EXPECT_GT(Other(drawing(), textBox, Colour(kBlue)), 20) << "text drawn, rect first: " << rectFirst;
        // Rows 0 to 119 end above the text box at 130 and must be pure blue: the rect was drawn
        // and no letter strayed.
        EXPECT_EQ(Other(drawing(), SDL_Rect{0, 0, 480, 120}, Colour(kBlue)), 0) << rectFirst;
    }
}

TEST_F(GuiWindow, AStringDrawsOnlyWhatItsIdsName)
{
    const SDL_Rect box{100, 100, 200, 60};
    // The four cases cover each combination of background and text being present or absent.
    struct Case {
        int bg, text;
        bool filled;  // the box's corner shows the background
        bool lettered;
    } cases[] = {{kRed, kText, true, true}, {-1, kText, false, true}, {kRed, -1, true, false}, {-1, -1, false, false}};
    for (const Case& c : cases) {
        Fill(kBlack);
        auto w = Window();
        StringInfo s = String(1, box.x, box.y, box.w, box.h, c.bg, c.text);
        w->AddComponent(GUI_COMPONENT_STRING, &s);
        w->DrawAll(0);
        const std::string what = "bg " + std::to_string(c.bg) + ", text " + std::to_string(c.text);
        // The corner is far enough from the centred-size text to show the background alone, or the
        // black ground when bg is -1.
        EXPECT_EQ(PixelAt(drawing(), box.x, box.y), Colour(c.filled ? kRed : kBlack)) << what;
        const Uint32 ground = Colour(c.filled ? kRed : kBlack);
        // The letters are counted against whichever ground the case leaves, red or black. With
        // both ids at -1 the count has to stay at or below 20.
        EXPECT_EQ(Other(drawing(), box, ground) > 20, c.lettered) << what;
        EXPECT_EQ(Other(drawing(), SDL_Rect{0, 0, 480, 100}, Colour(kBlack)), 0) << what;
    }
}

// Normal up to 9, focus at 10 and 11, selected from 12.
TEST_F(GuiWindow, TheLookPicksTheFieldSet)
{
    auto w = Window();
    RectInfo r = Rect(1, 0, 0, 10, 10, kRed);
    // Each field set gets its own colour, so the pixel tells which set was used. The looks below
    // sit on both sides of each change: 9 and 10, 11 and 12.
    r.focusColor = kGreen;
    r.selectColor = kBlue;
    w->AddComponent(GUI_COMPONENT_RECT, &r);
    const struct {
        int look, colour;
    } cases[] = {{1, kRed}, {2, kRed}, {3, kRed}, {9, kRed}, {10, kGreen}, {11, kGreen}, {12, kBlue}, {13, kBlue}};
    for (const auto& c : cases) {
        // The last argument is 0, so none of these draws is shown on the screen, which keeps the
        // check after Select meaningful.
        w->DrawComponent(GUI_COMPONENT_RECT, 0, c.look, 0);
        EXPECT_EQ(PixelAt(drawing(), 5, 5), Colour(c.colour)) << "look " << c.look;
    }
    // Select draws the selected set and updates.
    w->Select(GUI_COMPONENT_RECT, 1);
    // Select was given the component's id, 1, where DrawComponent took the slot index, 0. Reading
    // the screen rather than the drawing surface proves the update.
    EXPECT_EQ(PixelAt(screen(), 5, 5), Colour(kBlue));
}

// The record pointer leads into the window's own copy, so it may be read only while that window
// exists.
struct DrawCall {
    void* record;
    int look, update;
};
std::vector<DrawCall> g_calls;
int RecordingDraw(SDL_Surface*, FontTable*, void* record, int look, int update)
{
    g_calls.push_back({record, look, update});
    // A value the window would not produce by chance, so seeing it returned shows that the result
    // of the draw function is passed through.
    return 42;
}

TEST_F(GuiWindow, ADrawFunctionReplacesTheDrawingAndTheUpdate)
{
    g_calls.clear();
    auto w = Window();
    RectInfo r = Rect(5, 0, 0, 50, 50, kRed);
    r.draw = RecordingDraw;
    w->AddComponent(GUI_COMPONENT_RECT, &r);
    StringInfo s = String(6, 100, 0, 50, 50, kRed, kText);
    s.draw = RecordingDraw;
    w->AddComponent(GUI_COMPONENT_STRING, &s);
    // Taken before the calls, to show later that the screen did not change even though both calls
    // ask for an update.
    const Uint32 shown = PixelAt(screen(), 10, 10);
    // DrawRect takes the slot index and a look, while Update below takes the component id and
    // chooses the look itself, which the recorded 3 shows.
    EXPECT_EQ(w->DrawRect(0, 11, 1), 42);
    EXPECT_EQ(w->Update(GUI_COMPONENT_STRING, 6, 1), 42);
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(static_cast<RectInfo*>(g_calls[0].record)->id, 5);
    EXPECT_EQ(g_calls[0].look, 11);
    EXPECT_EQ(g_calls[0].update, 1);
    EXPECT_EQ(static_cast<StringInfo*>(g_calls[1].record)->id, 6);
    EXPECT_EQ(g_calls[1].look, 3);
    // The strip covers both components, at x 0 to 49 and 100 to 149. It must still be black
    // although both have a red colour set.
    EXPECT_EQ(Other(drawing(), SDL_Rect{0, 0, 150, 50}, Colour(kBlack)), 0) << "no drawing of its own";
    EXPECT_EQ(PixelAt(screen(), 10, 10), shown) << "no update of its own";
}

TEST_F(GuiWindow, UpdateDrawsTheComponentOfTheIdOnly)
{
    auto w = Window();
    RectInfo a = Rect(30, 0, 0, 10, 10, kRed), b = Rect(31, 20, 0, 10, 10, kGreen);
    w->AddComponent(GUI_COMPONENT_RECT, &a);
    w->AddComponent(GUI_COMPONENT_RECT, &b);
    // An id no component has returns 0 and leaves the surface as it was.
    EXPECT_EQ(w->Update(GUI_COMPONENT_RECT, 99, 1), 0);
    EXPECT_EQ(Other(drawing(), SDL_Rect{0, 0, 480, 320}, Colour(kBlack)), 0);
    // Finds the second rect by its id. The first must stay undrawn, so Update is not a redraw of
    // the whole kind.
    w->Update(GUI_COMPONENT_RECT, 31, 1);
    EXPECT_EQ(PixelAt(drawing(), 0, 0), Colour(kBlack));
    EXPECT_EQ(PixelAt(drawing(), 25, 5), Colour(kGreen));
    EXPECT_EQ(PixelAt(screen(), 25, 5), Colour(kGreen)) << "updated";
    bbtest::LogCapture log;
    w->Update(7, 31, 1);
    // The message gives index and count, so 2/2 is one past the last of two rects. The next call
    // asks for index 0 of a kind with no components, which is an overflow as well.
    w->DrawComponent(GUI_COMPONENT_RECT, 2, 3, 0);
    w->DrawComponent(GUI_COMPONENT_BGBUTTON, 0, 3, 0);
    w->DrawType(-2, 0);
    EXPECT_EQ(log.Text(),
              "[CWindowBase] Test Window : Update type error 7\n"
              "[CWindowBase] Test Window : rect DrawComponent id overflow - 2/2\n"
              "[CWindowBase] Test Window : btn DrawComponent id overflow - 0/0\n"
              "[CWindowBase] Test Window : DrawComponent type error -2\n");
}

TEST_F(GuiWindow, TheWindowAreaReachesTheDisplayOnlyWhenItHasOne)
{
    RectInfo r = Rect(1, 0, 0, 40, 40, kRed);
    // The width is 0, so this window has no area, but its components can still draw outside it.
    auto flat = std::make_unique<CWindowBase>(8, "Flat", 0, 0, 0, 40, drawing(), &fonts);
    flat->AddComponent(GUI_COMPONENT_RECT, &r);
    bbtest::LogCapture log;
    // The draw itself happens, and only the update is refused: the rect is red on the drawing
    // surface and absent from the screen.
    flat->DrawAll(1);
    EXPECT_EQ(log.Text(), "[CWindowBase] Flat : There is no update area\n");
    EXPECT_EQ(PixelAt(drawing(), 5, 5), Colour(kRed));
    EXPECT_NE(PixelAt(screen(), 5, 5), Colour(kRed));
    // Has no components of its own. Its update copies what the flat window left on the shared
    // drawing surface, limited to 20 by 20: (5,5) appears, while (30,30), red on the drawing
    // surface too, does not.
    auto w = std::make_unique<CWindowBase>(9, "Corner", 0, 0, 20, 20, drawing(), &fonts);
    w->UpdateArea();
    EXPECT_EQ(PixelAt(screen(), 5, 5), Colour(kRed));
    EXPECT_NE(PixelAt(screen(), 30, 30), Colour(kRed)) << "only the window's area";
}

// Exit empties the slots but keeps the counts: a later draw finds nothing.
TEST_F(GuiWindow, AWindowAfterExitDrawsNothing)
{
    auto w = Window();
    RectInfo r = Rect(1, 0, 0, 480, 320, kRed);
    w->AddComponent(GUI_COMPONENT_RECT, &r);
    w->Exit();
    EXPECT_EQ(w->GetCount(GUI_COMPONENT_RECT), 1);
    // Three ways to reach the emptied slot: by kind, by id and by index. The count is still 1, so
    // index 0 passes the range check and it is the empty slot that has to stop the draw.
    w->DrawAll(1);
    w->Update(GUI_COMPONENT_RECT, 1, 1);
    w->DrawComponent(GUI_COMPONENT_RECT, 0, 3, 1);
    EXPECT_EQ(Other(drawing(), SDL_Rect{0, 0, 480, 320}, Colour(kBlack)), 0);
}

// Images come from their files at each draw: the background, then the image
// at its own point; a missing file leaves only the image out.
TEST_F(GuiWindow, ButtonsDrawTheirBackgroundImageAndText)
{
    SDL_Surface* image = nullptr;
    // Loaded only to learn the image's size for the checks below, then freed. The button is given
    // the image id, not this surface.
    GuiLoadImage(&image, GetImagePath(1));
    ASSERT_NE(image, nullptr);
    const int iw = image->w, ih = image->h;
    GuiFreeSurface(image);
    auto w = Window();
    ButtonInfo b{};
    b.id = 3;
    b.x = 0, b.y = 0, b.w = 300, b.h = 200;
    b.bgColor = b.selectBgColor = b.focusBgColor = kBlue;
    // The button lies at (0,0), so this test does not tell whether the image and text positions
    // count from the button or from the window.
    b.imageX = 10, b.imageY = 20;
    b.image = b.selectImage = b.focusImage = 1;
    b.textX = 0, b.textY = 150, b.textW = 300, b.textH = 50;
    b.valign = b.halign = 1;
    b.fontSize = 20;
    b.textColor = b.selectTextColor = b.focusTextColor = kWhite;
    b.text = b.selectText = b.focusText = kText;
    w->AddComponent(GUI_COMPONENT_BUTTON, &b);
    w->DrawButton(0, 3, 1);
    // The point is left of and above the image at (10,20), so it shows the background alone.
    EXPECT_EQ(PixelAt(drawing(), 5, 5), Colour(kBlue));
    EXPECT_GT(Other(drawing(), SDL_Rect{10, 20, Uint16(iw), Uint16(ih)}, Colour(kBlue)), 0) << "image";
    EXPECT_GT(Other(drawing(), SDL_Rect{0, 150, 300, 50}, Colour(kBlue)), 20) << "text";
    EXPECT_EQ(PixelAt(screen(), 5, 5), Colour(kBlue)) << "updated";

    // Removes the file from the test's own directory. The window and its button stay as they are,
    // so the next draw can miss the image only if it goes back to the file.
    unlink(unit.box.path(GetImagePath(1)).c_str());
    // Wipes the first draw, so the blue checked next must come from the second one.
    Fill(kBlack);
    w->DrawButton(0, 3, 0);
    // The image's area is entirely blue: the background was drawn and the failed load did not stop
    // the button.
    EXPECT_EQ(Other(drawing(), SDL_Rect{10, 20, Uint16(iw), Uint16(ih)}, Colour(kBlue)), 0) << "no image";
}

}  // namespace
