/*
 * Builds the GUI's message and question windows by filling a CWindowBase with picture, text and
 * button records. Most builders only choose an icon, text ids and events, and leave the placing to
 * BuildPopupBaseWindow; those that ask something then add a button row whose events carry the
 * answer. The Build functions hand the new window back without showing it, while the camera popups
 * pass theirs straight to ShowStartWindow. The popup with a count leaves its number in
 * PopupCountValue, where its draw callback finds it later. DrawSDErrorPopup needs no window and
 * paints directly on the surface.
 */
#include "popup_builders.h"

#include <cstdio>

#include "gui_api.h"
#include "gui_window.h"
#include "screen_stubs.h"
#include "window_draw.h"
#include "window_records.h"

using namespace gui_records;
using namespace gui_draw;

// Read when the text is drawn, not when the window is built, so it must keep its value for as long
// as that window can be redrawn. There is one value for the whole program: building another
// counted popup replaces it.
int PopupCountValue = 0;

namespace {

constexpr int kBackground = 312;
constexpr int kCaution = 327, kNotice = 328, kError = 329;
constexpr int kTitleColour = 42, kLineColour = 43, kButtonTextColour = 44;

// Button pictures come in pairs: the second is the id after the one given, so 313 brings 314 with
// it. The event serves as the component's id too, so it should be unique within the window.
void AddButton(CWindowBase* w, int x, int y, int width, int height, int image, const ButtonText& text, int event)
{
    const ButtonInfo b = Button(event, x, y, width, height, image, image + 1, text, event);
    w->AddComponent(GUI_COMPONENT_BUTTON, &b);
}

// A popup without buttons; `lines` text ids from the first.
CWindowBase* Notice(SDL_Surface* s, FontTable* f, int x, int y, int w, int h, int icon, int title, int lines, int t1,
                    int t2 = 0, int t3 = 0, int t4 = 0)
{
    // The 0 after the icon says that no button row follows, which lets the icon and the text sit
    // lower.
    return BuildPopupBaseWindow(s, f, x, y, w, h, icon, 0, title, lines, t1, t2, t3, t4);
}

// The text ids not needed are passed as 0. With at most three lines the text ends above the
// buttons, which start at 224.
CWindowBase* Question(SDL_Surface* s, FontTable* f, int x, int y, int w, int h, int title, int lines, int t1, int t2,
                      int t3, int yes, int no)
{
    CWindowBase* window = BuildPopupBaseWindow(s, f, x, y, w, h, kCaution, 1, title, lines, t1, t2, t3, 0);
    AddPopupYesNoButtons(window, yes, no);
    return window;
}

}  // namespace

// The buttons flag only moves the icon and text up to leave room; the caller must add the row
// itself. A title or icon of 0 or less is left out. Only the background follows width and height:
// the other places are fixed and centre on x = 240, as 194 + 92 / 2 shows for the icon, so they
// suit a window 480 wide.
CWindowBase* BuildPopupBaseWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height, int icon,
                                  int buttons, int title, int lines, int text1, int text2, int text3, int text4)
{
    auto* w = new CWindowBase(0, "Popup Base", x, y, width, height, surface, fonts);
    const ImageInfo bg = Image(-1, 0, 0, width, height, kBackground, kBackground);
    w->AddComponent(GUI_COMPONENT_IMAGE, &bg);
    if (title > 0) {
        const StringInfo t = String(-1, 32, 20, 200, 20, 20, kTitleColour, title, 1, 0);
        w->AddComponent(GUI_COMPONENT_STRING, &t);
    }
    if (icon > 0) {
        // The icon is 83 high and has to end above the first text line. With buttons and two lines
        // it ends at 70 + 83 = 153, before 165; with three it moves up to end at 143, before 145.
        const int iconY = buttons == 0 ? 89 : lines < 3 ? 70 : 60;
        const ImageInfo m = Image(-1, 194, iconY, 92, 83, icon, icon);
        w->AddComponent(GUI_COMPONENT_IMAGE, &m);
    }
    if (lines <= 0) return w;
    int lineY;
    // The start depends on the line count so that the last line clears the button row at 224:
    // three lines start at 145, 169 and 193, and the last ends at 213. Without buttons four lines
    // start at 180 and end at 272.
    if (buttons)
        lineY = lines == 1 ? 170 : lines == 2 ? 165 : 145;
    else
        lineY = lines <= 3 ? 195 : 180;
    const int texts[4] = {text1, text2, text3, text4};
    // More than four lines are cut to four, the size of the array. The step of 24 is also taken
    // for an id that is skipped, so a 0 between two texts leaves an empty row instead of closing
    // the gap.
    for (int i = 0; i < lines && i < 4; ++i, lineY += 24) {
        if (texts[i] <= 0) continue;
        const StringInfo line = String(-1, 14, lineY, 452, 20, 20, kLineColour, texts[i], 1, 1);
        w->AddComponent(GUI_COMPONENT_STRING, &line);
    }
    return w;
}

// Yes is the left half and No the right: 14 + 225 = 239, where the second begins. The label's
// rectangle equals the button's, so the text is placed within the whole button.
void AddPopupYesNoButtons(CWindowBase* window, int yesEvent, int noEvent)
{
    AddButton(window, 14, 224, 225, 77, 313, {14, 224, 225, 77, 24, kButtonTextColour, kButtonTextColour, 26, 1, 1},
              yesEvent);
    AddButton(window, 239, 224, 225, 77, 315, {239, 224, 225, 77, 24, kButtonTextColour, kButtonTextColour, 27, 1, 1},
              noEvent);
}

// Events go to the buttons from left to right. The labels get a strip 16 high at y = 280 in the
// lower part of the button, not the whole area as on the other rows.
void AddPopupSdSelectButtons(CWindowBase* window, int event1, int event2, int event3, int event4)
{
    const int c = kButtonTextColour;
    AddButton(window, 14, 224, 112, 77, 319, {14, 280, 112, 16, 16, c, c, 202, 1, 1}, event1);
    AddButton(window, 126, 224, 114, 77, 321, {128, 280, 114, 16, 16, c, c, 204, 1, 1}, event2);
    AddButton(window, 240, 224, 112, 77, 323, {240, 280, 112, 16, 16, c, c, 201, 1, 1}, event3);
    AddButton(window, 352, 224, 112, 77, 325, {352, 280, 112, 16, 16, c, c, 30, 1, 1}, event4);
}

// One button as wide as the Yes and No pair together, 14 to 464.
void AddPopupOkButton(CWindowBase* window, int event)
{
    AddButton(window, 14, 224, 450, 77, 317, {14, 224, 450, 77, 24, kButtonTextColour, kButtonTextColour, 31, 1, 1},
              event);
}

// The arguments after the name are icon, title, line count and text ids. The count must match the
// ids given: an id beyond it is not shown, and one left out defaults to 0 and is skipped.
#define BB_NOTICE(NAME, ...)                                                                       \
    CWindowBase* NAME(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height) \
    {                                                                                              \
        return Notice(surface, fonts, x, y, width, height, __VA_ARGS__);                           \
    }
// For example, this one has the error icon, title 23 and two lines, 222 at y = 195 and 223 at y =
// 219.
BB_NOTICE(BuildNoSdPopup, kError, 23, 2, 222, 223)
BB_NOTICE(BuildSdErrorPopup, kError, 23, 2, 224, 270)
BB_NOTICE(BuildSdReinsertPopup, kError, 23, 3, 224, 272, 273)
BB_NOTICE(BuildSdNotCompatiblePopup, kError, 23, 2, 225, 270)
BB_NOTICE(BuildSdReversedPopup, kError, 23, 3, 268, 269, 270)
BB_NOTICE(BuildDeletedPopup, kCaution, 25, 2, 241, 266)
BB_NOTICE(BuildFolderInitWaitPopup, kCaution, 71, 2, 241, 266)
BB_NOTICE(BuildSystemInitWaitPopup, kCaution, 36, 2, 229, 266)
BB_NOTICE(BuildRebootingPopup, kNotice, 23, 2, 231, 266)
BB_NOTICE(BuildMemoryAllocChangedPopup, kNotice, 72, 3, 256, 257, 266)
BB_NOTICE(BuildRecDefinitionChangedPopup, kNotice, 38, 3, 261, 262, 266)
BB_NOTICE(BuildShutdownPopup, kNotice, 23, 2, 230, 266)
BB_NOTICE(BuildBatteryShutdownPopup, kNotice, 23, 3, 233, 230, 266)
BB_NOTICE(BuildTemperatureShutdownPopup, kNotice, 23, 4, 234, 235, 230, 266)
BB_NOTICE(BuildRecordingEndsPopup, kNotice, 23, 2, 226, 266)
BB_NOTICE(BuildRecordingBeginsPopup, kNotice, 23, 2, 227, 266)
BB_NOTICE(BuildPreparationPopup, kNotice, 23, 2, 232, 266)
#undef BB_NOTICE

CWindowBase* BuildDeleteConfirmPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height)
{
    // The answer arrives as event 402 for yes or 403 for no. These numbers are fixed here, so the
    // screen that shows the popup must handle exactly them.
    return Question(surface, fonts, x, y, width, height, 25, 1, 240, 0, 0, 402, 403);
}

CWindowBase* BuildSystemInitConfirmPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height)
{
    return Question(surface, fonts, x, y, width, height, 36, 2, 229, 267, 0, 1406, 1407);
}

CWindowBase* BuildFormatConfirmPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                     int yesEvent, int noEvent)
{
    return Question(surface, fonts, x, y, width, height, 24, 2, 228, 267, 0, yesEvent, noEvent);
}

// Has the first line of the format question, but 266 in place of 267 and no buttons, so the user
// cannot answer it.
CWindowBase* BuildFormatWaitPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height, int)
{
    return Notice(surface, fonts, x, y, width, height, kCaution, 24, 2, 228, 266);
}

CWindowBase* BuildSdSelectPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height, int event1,
                                int event2, int event3, int event4)
{
    // The buttons flag is 1 although the row is added separately below; it puts the icon at 70 and
    // the line at 170, clear of the buttons.
    CWindowBase* w = BuildPopupBaseWindow(surface, fonts, x, y, width, height, kNotice, 1, 79, 1, 271, 0, 0, 0);
    AddPopupSdSelectButtons(w, event1, event2, event3, event4);
    return w;
}

CWindowBase* BuildFolderInitConfirmPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                         int folder)
{
    static const int kQuestion[] = {242, 243, 244, 245, 246};
    // The range check keeps the index inside the table. Folders 1 to 4 give 243 to 246; 0,
    // negative or larger values give the general question 242.
    const int question = folder >= 1 && folder <= 4 ? kQuestion[folder] : 242;
    return Question(surface, fonts, x, y, width, height, 71, 2, question, 247, 0, 404, 405);
}

CWindowBase* BuildMemoryAllocConfirmPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                          int yesEvent, int noEvent)
{
    return Question(surface, fonts, x, y, width, height, 72, 3, 253, 254, 255, yesEvent, noEvent);
}

CWindowBase* BuildRecDefinitionConfirmPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                            int, int yesEvent, int noEvent)
{
    return Question(surface, fonts, x, y, width, height, 38, 3, 258, 259, 260, yesEvent, noEvent);
}

CWindowBase* BuildDetectionProgressPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                         int reportKind)
{
    return Notice(surface, fonts, x, y, width, height, kNotice, 23, 2, reportKind == 1 ? 282 : 281, 266);
}

void ShowFrontCameraErrorPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height)
{
    // The window goes straight to ShowStartWindow and the caller gets no pointer to it, unlike
    // with the Build functions.
    ShowStartWindow(Notice(surface, fonts, x, y, width, height, kError, 34, 1, 263));
}

void ShowRearCameraErrorPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height)
{
    ShowStartWindow(Notice(surface, fonts, x, y, width, height, kError, 34, 1, 264));
}

void ShowRearCameraCheckPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height)
{
    ShowStartWindow(Notice(surface, fonts, x, y, width, height, kNotice, 23, 1, 265));
}

// Lays out its parts itself because the title is 400 wide instead of the base window's 200 and the
// text line needs its own draw callback. Icon and line stand at 70 and 170, the base window's
// places for one line with buttons. Kind 1 reports deletions and any other kind tampering, each
// with its own OK event, 3010 or 3008.
CWindowBase* BuildPopupBaseTextWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                      int reportKind, int tamperCount, int deletedCount)
{
    auto* w = new CWindowBase(0, "Popup Base", x, y, width, height, surface, fonts);
    const bool deleted = reportKind == 1;
    const ImageInfo bg = Image(-1, 0, 0, width, height, kBackground, kBackground);
    w->AddComponent(GUI_COMPONENT_IMAGE, &bg);
    const StringInfo title = String(-1, 32, 20, 400, 20, 20, kTitleColour, deleted ? 218 : 217, 1, 0);
    w->AddComponent(GUI_COMPONENT_STRING, &title);
    const ImageInfo icon = Image(-1, 194, 70, 92, 83, kNotice, kNotice);
    w->AddComponent(GUI_COMPONENT_IMAGE, &icon);
    const int count = deleted ? deletedCount : tamperCount;
    // A count below 1 picks a text that stands alone, 280 or 278; otherwise 279 or 277 follows the
    // number, which the callback puts in front. The callback tests the count in the same way, so
    // both conditions must change together.
    const int text = deleted ? (count < 1 ? 280 : 279) : (count < 1 ? 278 : 277);
    const StringInfo line = String(-1, 32, 170, 416, 20, 20, kLineColour, text, 1, 1, -1, DrawPopupCountText);
    w->AddComponent(GUI_COMPONENT_STRING, &line);
    PopupCountValue = count;
    AddPopupOkButton(w, deleted ? 3010 : 3008);
    return w;
}

// The number and the text are drawn as two pieces, since one is a char string and the other a
// Uint16 string from the text table.
int DrawPopupCountText(SDL_Surface* surface, FontTable* fonts, void* record, int, int update)
{
    const auto* s = static_cast<const StringInfo*>(record);
    const Uint32 colour = TextColour(s->focusTextColor);
    TTF_Font* font = FontOf(fonts, s->fontSize);
    const Uint16* text = GetString(s->focusText);
    const SDL_Rect box = ComponentBox(s);
    int result;
    if (PopupCountValue < 1) {
        result = GuiDrawUnicodeStringAlign(surface, box, font, text, colour, s->valign, s->halign);
    } else {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%d ", PopupCountValue);
        const int pw = GuiGetStringWidth(font, prefix), tw = GuiGetUnicodeStringWidth(font, text);
        int left = s->x;
        // Centres number and text as one unit. In a box at 32 and 416 wide, widths of 20 and 180
        // give 32 + (416 - 200) / 2 = 140. If they do not fit, drawing starts at the left edge of
        // the box.
        if (pw + tw < s->w) left = s->x + ((s->w - pw - tw) >> 1);
        SDL_Rect at = GuiMakeRect(left, s->y, s->w, s->h);
        // Horizontal alignment is 0 here and for the text, because left already holds the
        // centring. The returned value is used as the width drawn and moves the text to just after
        // the number.
        result = GuiDrawStringAlign(surface, at, font, prefix, colour, s->valign, 0);
        at.x = Sint16(at.x + result);
        result = GuiDrawUnicodeStringAlign(surface, at, font, text, colour, s->valign, 0);
    }
    return UpdateIf(surface, update, box, result);
}

// Paints the full 480 x 320 screen at once and updates it in a single call at the end, after the
// background, both pictures and both lines are in place. The fill must come first, as it covers
// whatever was drawn before.
int DrawSDErrorPopup(SDL_Surface* surface, FontTable* fonts, int, int, int, int)
{
    GuiDrawFillRect(surface, GuiMakeRect(0, 0, 480, 320), 0);
    DrawImageAt(surface, 341, 26, 130);
    DrawImageAt(surface, 342, 34, 135);
    TTF_Font* font = FontOf(fonts, 16);
    const Uint32 white = TextColour(0);
    GuiDrawUnicodeStringAlign(surface, GuiMakeRect(98, 135, 328, 20), font, GetString(224), white, 0, 1);
    GuiDrawUnicodeStringAlign(surface, GuiMakeRect(98, 160, 328, 20), font, GetString(274), white, 0, 1);
    return GuiUpdateRect(surface, GuiMakeRect(0, 0, 480, 320));
}

void ShowEmptyPopup1(SDL_Surface*, FontTable*, int, int) {}

void ShowEmptyPopup2(SDL_Surface*, FontTable*, int, int) {}
