/*
 * Builds windows as lists of component records. A builder makes a CWindowBase through NewWindow,
 * fills it with the Add overloads, which choose the component kind from the record's type, and
 * returns it; nothing here deletes a window. Where a picture follows live state, the builder
 * attaches one of the window_callbacks draw functions to the record. The x and y passed to a
 * builder go to the window only, while component positions are fixed numbers in the code.
 */
#include "window_layouts.h"

#include "gui_window.h"
#include "settings_access.h"
#include "window_callbacks.h"
#include "window_records.h"

using namespace gui_records;

namespace {

CWindowBase* NewWindow(const char* name, int x, int y, int width, int height, SDL_Surface* surface, FontTable* fonts)
{
    return new CWindowBase(0, name, x, y, width, height, surface, fonts);
}

// The pointer passed on is good only for the call, as many of the records given to these overloads
// are temporaries that end with the statement.
void Add(CWindowBase* w, const ImageInfo& m)
{
    w->AddComponent(GUI_COMPONENT_IMAGE, &m);
}
void Add(CWindowBase* w, const StringInfo& s)
{
    w->AddComponent(GUI_COMPONENT_STRING, &s);
}
void Add(CWindowBase* w, const ButtonInfo& b)
{
    w->AddComponent(GUI_COMPONENT_BUTTON, &b);
}
void Add(CWindowBase* w, const RectInfo& r)
{
    w->AddComponent(GUI_COMPONENT_RECT, &r);
}

// A full-window background picture.
ImageInfo Background(int width, int height, int image)
{
    return Image(-1, 0, 0, width, height, image, image);
}

}  // namespace

void AddListPageFrame(CWindowBase* w, int width, int height, int titleId, int titleX, int title, int liveEvent,
                      int backEvent)
{
    Add(w, Background(width, height, 38));
    // titleX moves only the title's text; its background stays at x 6. The two images below stack
    // at the right edge, on rows 0 to 42 and 43 to 85, and use their event number as their id too.
    Add(w, Button(titleId, 6, 4, 408, 33, 172, 172, {titleX, 4, 380, 33, 16, 36, 36, title, 1, 0}, -1));
    Add(w, Image(liveEvent, 417, 0, 60, 43, 180, 181, liveEvent));
    Add(w, Image(backEvent, 417, 43, 60, 43, 182, 183, backEvent));
}

void AddListPageArrows(CWindowBase* w, int upEvent, int downEvent, ComponentDrawFunc draw)
{
    Add(w, Image(upEvent, 417, 118, 60, 48, 184, 185, upEvent, draw));
    Add(w, Image(downEvent, 417, 195, 60, 48, 187, 188, downEvent, draw));
}

CWindowBase* BuildLiveMainWindow(SDL_Surface* surface, FontTable* fonts)
{
    CWindowBase* w = NewWindow("Live Main", 25, 194, 430, 85, surface, fonts);
    const int textY = GetLanguageTypeValue() > 1 ? 250 : 255;
    // Positions count from the same origin as the window's own: the first button starts at the
    // window's x of 25, and the last ends at 370 + 85 = 455, its right edge. The microphone's
    // pictures are 34 and 36, not neighbours, because DrawLiveMicButton uses each id plus one for
    // its other state.
    static const struct {
        int id, x, image, focusImage, text;
        ComponentDrawFunc draw;
    } kButtons[] = {
        {101, 25, 28, 29, 2, DrawLiveMenuButton},
        {103, 140, 26, 27, 4, DrawLiveMenuButton},
        {104, 255, 30, 31, 5, DrawLiveMenuButton},
        {106, 370, 34, 36, 6, DrawLiveMicButton},
    };
    for (const auto& k : kButtons)
        Add(w, Button(k.id, k.x, 194, 85, 85, k.image, k.focusImage, {k.x, textY, 85, 14, 14, 19, 19, k.text, 1, 1},
                      k.id, GUI_COLOR_KEY, k.draw));
    return w;
}

CWindowBase* BuildMainMenuWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height)
{
    CWindowBase* w = NewWindow("Main Main", x, y, width, height, surface, fonts);
    Add(w, Background(width, height, 38));
    // Two rows of three tiles, each 140 square. Only the normal picture is listed; the focused one
    // has to be the next id, so 43 goes with 44. textY puts the label near the tile's foot, such
    // as 130 for a tile from 21 to 161.
    static const struct {
        int id, x, y, image, text, textY;
    } kButtons[] = {
        {200, 31, 21, 43, 8, 130},  {209, 172, 21, 53, 2, 130},   {204, 313, 21, 39, 11, 130},
        {205, 31, 161, 47, 9, 269}, {203, 172, 161, 41, 10, 269}, {206, 313, 161, 45, 12, 269},
    };
    for (const auto& k : kButtons)
        Add(w, Button(k.id, k.x, k.y, 140, 140, k.image, k.image + 1, {k.x, k.textY, 140, 14, 14, 21, 21, k.text, 1, 1},
                      k.id));
    return w;
}

CWindowBase* BuildSettingMainWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height)
{
    CWindowBase* w = NewWindow("Setting Main", x, y, width, height, surface, fonts);
    Add(w, Background(width, height, 38));
    // The tiles differ in size, so each entry carries its own label box in tx, ty and tw. Tile 309
    // runs from row 12 for 197 rows, and its label at 183 lies near its foot.
    static const struct {
        int id, x, y, w, h, image, text, tx, ty, tw;
    } kButtons[] = {
        {302, 14, 12, 113, 98, 142, 17, 14, 85, 113},      {305, 127, 12, 113, 98, 144, 20, 127, 85, 113},
        {309, 241, 12, 114, 197, 146, 22, 241, 183, 114},  {304, 14, 111, 113, 98, 152, 19, 14, 183, 113},
        {303, 127, 111, 113, 98, 154, 18, 127, 183, 113},  {300, 14, 210, 226, 100, 156, 15, 31, 284, 30},
        {306, 241, 210, 114, 100, 158, 21, 241, 284, 114}, {307, 355, 12, 113, 298, 150, 12, 355, 284, 113},
    };
    for (const auto& k : kButtons)
        Add(w, Button(k.id, k.x, k.y, k.w, k.h, k.image, k.image + 1, {k.tx, k.ty, k.tw, 14, 14, 23, 23, k.text, 1, 1},
                      k.id));
    return w;
}

CWindowBase* BuildSystemInfoWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height)
{
    CWindowBase* w = NewWindow("System Info", x, y, width, height, surface, fonts);
    Add(w, Background(width, height, 211));
    ImageInfo icon = Image(-1, 34, 34, 37, 37, 212, 212);
    icon.imageX = 34, icon.imageY = 34;
    Add(w, icon);
    Add(w, String(-1, 80, 40, 260, 24, 24, 43, 35, 1, 0, 41));
    // DrawSystemInfoText fills this box with eight lines of 20 pixels, from y 82 to 242. The box
    // is 200 high, which leaves room for two more.
    Add(w, String(1401, 80, 82, 260, 200, 16, 43, 35, 1, 0, 41, DrawSystemInfoText));
    Add(w, Button(1400, 343, 16, 121, 142, 221, 222, {343, 16, 121, 142, 20, 44, 44, 37, 1, 1}, 1400));
    Add(w, Button(1403, 343, 158, 121, 143, 223, 224, {343, 158, 121, 143, 20, 44, 44, 28, 1, 1}, 1403));
    return w;
}

CWindowBase* BuildPowerOnWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height)
{
    CWindowBase* w = NewWindow("Power on", x, y, width, height, surface, fonts);
    // The record is changed before it is added, so this window's background carries id 3002 in
    // place of the -1 that Background gives.
    ImageInfo bg = Background(width, height, 38);
    bg.id = 3002;
    Add(w, bg);
    ImageInfo frame = Image(3003, 167, 65, 145, 139, 330, 330, -1, DrawPowerOnAnimation);
    frame.imageX = 167, frame.imageY = 65;
    Add(w, frame);
    Add(w, String(-1, 0, 228, 480, 24, 24, 0, 275, 1, 1));
    Add(w, String(-1, 0, 260, 480, 24, 24, 0, 276, 1, 1));
    return w;
}

CWindowBase* BuildFirmwareUpgradeWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                        int style)
{
    CWindowBase* w = NewWindow("Firmware Upgrade", x, y, width, height, surface, fonts);
    const bool upgrade = style == 1;
    Add(w, Background(width, height, upgrade ? 347 : 312));
    // The first frame has to belong to the draw function chosen below. If 348 went to
    // DrawPopupLoadAnimation, the frame would come out as 16, past its eight, and the record would
    // be reset to 332.
    const int frame = upgrade ? 348 : 332;
    Add(w,
        Image(3004, 206, 100, 68, 68, frame, frame, -1, upgrade ? DrawUpgradeLoadAnimation : DrawPopupLoadAnimation));
    Add(w, String(-1, 32, 20, 400, 20, 20, 42, 32, 1, 0));
    Add(w, String(-1, 32, 206, 416, 20, 20, 43, 236, 1, 1));
    Add(w, String(-1, 32, 230, 416, 20, 20, 43, 266, 1, 1));
    return w;
}

CWindowBase* BuildAdasCalibrationWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height)
{
    CWindowBase* w = NewWindow("warning live", x, y, width, height, surface, fonts);
    // No picture lies behind this window: the draw function fills it with 0 and adds the guides.
    // DrawAdasBonnetLine erases with the same 0, so the two must stay alike.
    Add(w, Rect(-1, 0, 0, width, height, -1, DrawAdasGuideBackground));
    Add(w, Image(1243, 22, 8, 60, 30, 227, 228, 1243));
    Add(w, Image(1244, 97, 8, 60, 30, 225, 226, 1244));
    Add(w, Image(1241, 172, 8, 60, 30, 229, 230, 1241));
    Add(w, Image(1242, 247, 8, 60, 30, 231, 232, 1242));
    const int line = GetLanguageTypeValue() == GUI_LANGUAGE_ENGLISH ? 240 : 239;
    // DrawAdasBonnetLine takes its y from the stored bonnet position, so the 219 does not place
    // the line. It reads the picture from focusImage, so the language's choice must be given
    // there.
    Add(w, Image(1240, 0, 219, 480, 21, line, line, -1, DrawAdasBonnetLine));
    Add(w, Button(1233, 322, 8, 60, 30, 233, 234, {322, 8, 60, 30, 12, 44, 44, 29, 1, 1}, 1233));
    Add(w, Button(1236, 397, 8, 60, 30, 235, 236, {397, 8, 60, 30, 12, 44, 44, 30, 1, 1}, 1236));
    return w;
}

CWindowBase* BuildIntegrityListWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                      int listKind)
{
    CWindowBase* w = NewWindow("KS Integrity", x, y, width, height, surface, fonts);
    AddListPageFrame(w, width, height, -1, 21, listKind == 1 ? 218 : 217, 3011, 3012);
    AddListPageArrows(w, 3013, 3014, DrawIntegrityPageButton);
    for (int k = 0; k < 5; ++k) {
        // Rows are 52 high at a pitch of 55: 42, 97, 152, 207 and 262, the last ending at 314. The
        // ids must run from 3015, since DrawIntegrityRow works out the row number from them. The
        // text id is -1 because the name comes from the row buffer.
        const int rowY = 42 + 55 * k;
        Add(w, Button(3015 + k, 6, rowY, 408, 52, 179, 179, {17, rowY, 300, 52, 16, 37, 38, -1, 1, 0}, -1, -1,
                      DrawIntegrityRow));
    }
    return w;
}

CWindowBase* BuildDummyUiWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height)
{
    return NewWindow("dummy ui", x, y, width, height, surface, fonts);
}

CWindowBase* BuildDummyUiWindow2(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height)
{
    return NewWindow("dummy ui", x, y, width, height, surface, fonts);
}

CWindowBase* BuildDummyUiFullWindow(SDL_Surface* surface, FontTable* fonts)
{
    return NewWindow("dummy ui", 0, 0, 480, 274, surface, fonts);
}

// Each use defines a function that only forwards its arguments to WINDOW. The notices go to
// BuildDummyUiWindow2 and the popups to BuildDummyUiWindow, so a change to either one reaches its
// whole group.
#define BB_DUMMY_UI_AS(NAME, WINDOW)                                                               \
    CWindowBase* NAME(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height) \
    {                                                                                              \
        return WINDOW(surface, fonts, x, y, width, height);                                        \
    }
BB_DUMMY_UI_AS(BuildDummyUiNotice1, BuildDummyUiWindow2)
BB_DUMMY_UI_AS(BuildDummyUiNotice2, BuildDummyUiWindow2)
BB_DUMMY_UI_AS(BuildDummyUiNotice3, BuildDummyUiWindow2)
BB_DUMMY_UI_AS(BuildDummyUiNotice4, BuildDummyUiWindow2)
BB_DUMMY_UI_AS(BuildDummyUiNotice5, BuildDummyUiWindow2)
BB_DUMMY_UI_AS(BuildDummyUiNotice6, BuildDummyUiWindow2)
BB_DUMMY_UI_AS(BuildDummyUiNotice7, BuildDummyUiWindow2)
BB_DUMMY_UI_AS(BuildDummyUiNotice8, BuildDummyUiWindow2)
BB_DUMMY_UI_AS(BuildDummyUiPopup1, BuildDummyUiWindow)
BB_DUMMY_UI_AS(BuildDummyUiPopup2, BuildDummyUiWindow)
BB_DUMMY_UI_AS(BuildDummyUiPopup3, BuildDummyUiWindow)
BB_DUMMY_UI_AS(BuildDummyUiPopup4, BuildDummyUiWindow)
BB_DUMMY_UI_AS(BuildDummyUiPopup5, BuildDummyUiWindow)
BB_DUMMY_UI_AS(BuildDummyUiPopup6, BuildDummyUiWindow)
BB_DUMMY_UI_AS(BuildDummyUiPopup7, BuildDummyUiWindow)
BB_DUMMY_UI_AS(BuildDummyUiPopup8, BuildDummyUiWindow)
BB_DUMMY_UI_AS(BuildDummyUiPopup9, BuildDummyUiWindow)
BB_DUMMY_UI_AS(BuildDummyUiPopup10, BuildDummyUiWindow)
#undef BB_DUMMY_UI_AS
