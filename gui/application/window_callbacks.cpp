/*
 * Draws window components whose picture depends on more than a fixed record: a setting, an
 * animation frame, the ADAS line positions or the integrity rows. The functions that take a record
 * cast the void pointer to the type they expect, so each must be attached only to a component of
 * that kind. Line positions and rows are file-level state, filled through the setters and
 * GetIntegrityRowBuffer before a draw. The animations keep their place in the record itself, by
 * moving its focusImage.
 */
#include "window_callbacks.h"

#include <cstdio>

#include "gui_api.h"
#include "gui_context.h"
#include "gui_registry.h"
#include "gui_window.h"
#include "settings.h"
#include "settings_access.h"
#include "window_draw.h"

namespace gui_draw {

int DrawImageAt(SDL_Surface* surface, int imageId, int x, int y)
{
    // The null start is what lets a failed load be told below; the caller then gets 0 and nothing
    // is drawn.
    SDL_Surface* image = nullptr;
    GuiLoadImage(&image, GetImagePath(imageId));
    if (!image) return 0;
    const int result = GuiDrawImage(surface, GuiMakeRect(x, y, 0, 0), image);
    GuiFreeSurface(image);
    return result;
}

TTF_Font* FontOf(FontTable* fonts, int fontSize)
{
    return fonts ? (*fonts)[GetFontIndex(fontSize)] : nullptr;
}

Uint32 TextColour(int colourId)
{
    Uint32 colour = 0;
    GetColorRGBA(&colour, colourId);
    return colour;
}

int UpdateIf(SDL_Surface* surface, int update, const SDL_Rect& box, int result)
{
    return update ? GuiUpdateRect(surface, box) : result;
}

bool FocusedLook(int look)
{
    return look > 9;
}

}  // namespace gui_draw

using namespace gui_draw;

namespace {

constexpr int kPopupLoadFirst = 332, kUpgradeLoadFirst = 348, kLoadFrames = 8;
constexpr int kPowerOnFirst = 330, kPowerOnFrames = 2;

// The code relies on these starting as zeros: a null first slot means an animation group is not
// loaded, and an empty name means no row.
PopupAnimationCache g_animation{};
AdasLineState g_adas{};
IntegrityRowEntry g_integrityRows[INTEGRITY_ROW_COUNT]{};

// One load animation: its group of the cache filled on the first draw, the
// frame from the record's focus image, which moves on to the next.
int DrawLoadAnimation(SDL_Surface* surface, ImageInfo* m, int update, int first, int slot0)
{
    // Only the group's first slot is tested. slot0 is 0 or 8, so the two styles fill separate
    // halves of the sixteen slots.
    if (!g_animation.frame[slot0]) {
        for (int k = 0; k < kLoadFrames; ++k) GuiLoadImage(&g_animation.frame[slot0 + k], GetImagePath(first + k));
    }
    // With first at 332, a focusImage of 335 gives frame 3. An id outside the group, such as 331
    // giving -1, starts the loop again at first.
    int frame = m->focusImage - first;
    if (frame < 0 || frame >= kLoadFrames) {
        frame = 0;
        m->focusImage = first;
    }
    int result = 0;
    if (SDL_Surface* picture = g_animation.frame[slot0 + frame])
        result = GuiDrawImage(surface, GuiMakeRect(m->x, m->y, 0, 0), picture);
    // The next id is stored in the record, so two components of one style share the pictures but
    // advance separately. It moves on even when this frame's picture was missing.
    m->focusImage = m->focusImage + 1 >= first + kLoadFrames ? first : m->focusImage + 1;
    return UpdateIf(surface, update, ComponentBox(m), result);
}

// A button's look drawn as the live menu does: image at its image point,
// text in its text box; no background.
int DrawMenuButton(SDL_Surface* surface, FontTable* fonts, ButtonInfo* b, int look, int update, int offset)
{
    const bool focused = FocusedLook(look);
    DrawImageAt(surface, (focused ? b->focusImage : b->image) + offset, b->imageX, b->imageY);
    const int text = (focused ? b->focusText : b->text) + offset;
    int result = 0;
    if (text >= 0)
        result = GuiDrawUnicodeStringAlign(
            surface, GuiMakeRect(b->textX, b->textY, b->textW, b->textH), FontOf(fonts, b->fontSize), GetString(text),
            TextColour(focused ? b->focusTextColor : b->textColor), b->valign, b->halign);
    return UpdateIf(surface, update, ComponentBox(b), result);
}

// A setting's value text by the list of its values, or -1 (with a line)
// when the stored value lies outside the list.
template <int N>
int ValueText(int setting, const int (&texts)[N])
{
    // N is taken from the array, so the range test follows the list's length: a list of three
    // accepts 0 to 2. Callers must handle the -1.
    const int v = GetSettingValue(setting);
    if (v < 0 || v >= N) {
        GuiLog(-1, "DrawSystemInfoText - setting %d value %d has no text\n", setting, v);
        return -1;
    }
    return texts[v];
}

}  // namespace

const PopupAnimationCache& GetPopupAnimationCache(void)
{
    return g_animation;
}

int DrawPopupLoadAnimation(SDL_Surface* surface, FontTable*, void* record, int, int update)
{
    return DrawLoadAnimation(surface, static_cast<ImageInfo*>(record), update, kPopupLoadFirst, 0);
}

int DrawUpgradeLoadAnimation(SDL_Surface* surface, FontTable*, void* record, int, int update)
{
    return DrawLoadAnimation(surface, static_cast<ImageInfo*>(record), update, kUpgradeLoadFirst, kLoadFrames);
}

int DrawPowerOnAnimation(SDL_Surface* surface, FontTable*, void* record, int, int update)
{
    auto* m = static_cast<ImageInfo*>(record);
    if (m->focusImage < kPowerOnFirst || m->focusImage >= kPowerOnFirst + kPowerOnFrames) m->focusImage = kPowerOnFirst;
    const int result = DrawImageAt(surface, m->focusImage, m->x, m->y);
    m->focusImage = m->focusImage + 1 >= kPowerOnFirst + kPowerOnFrames ? kPowerOnFirst : m->focusImage + 1;
    return UpdateIf(surface, update, ComponentBox(m), result);
}

int DrawLiveMenuButton(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update)
{
    return DrawMenuButton(surface, fonts, static_cast<ButtonInfo*>(record), look, update, 0);
}

int DrawLiveMicButton(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update)
{
    auto* b = static_cast<ButtonInfo*>(record);
    const int v = GetSettingValue(SETTING_ID_VOICE_RECORD);
    // The event is rewritten at each draw, so it follows a change of the setting only once the
    // button is drawn again. With the live view's record and v at 0, the offset of 1 turns
    // pictures 34 and 36 into 35 and 37, and text 6 into 7.
    b->event = v ? 106 : 107;
    return DrawMenuButton(surface, fonts, b, look, update, v == 0 ? 1 : 0);
}

int DrawSystemInfoText(SDL_Surface* surface, FontTable* fonts, void* record, int, int update)
{
    auto* s = static_cast<StringInfo*>(record);
    const SDL_Rect box = ComponentBox(s);
    int result = GuiDrawFillRect(surface, box, GetColor(surface, s->bgColor));
    TTF_Font* font = FontOf(fonts, s->fontSize);
    const Uint32 colour = TextColour(s->textColor);
    auto line = [&](int n) { return GuiMakeRect(s->x, s->y + 20 * n, s->w, 20); };

    char text[64];
    const TARSK_INFO* info = GetTarskInfo();
    // The precision stops the read at the array's end, so the model name needs no terminating
    // null.
    std::snprintf(text, sizeof text, "Model Name : %.*s", int(sizeof info->modelName), info->modelName);
    result = GuiDrawStringAlign(surface, line(0), font, text, colour, 1, 0);
    std::snprintf(text, sizeof text, "Version : %d.%d%d", 1, 1, 2);
    result = GuiDrawStringAlign(surface, line(1), font, text, colour, 1, 0);

    static const int kDefinition[] = {89, 90, 91};
    static const int kDriveSense[] = {107, 108, 109, 110};
    static const int kParkSense[] = {111, 112, 113, 114};
    static const int kMotion[] = {115, 116, 117, 118};
    // In the order the store keeps the allocation: drive, event, park first.
    static const int kAllocation[] = {172, 174, 173};
    const struct {
        int label;
        int value;
    } rows[] = {
        {38, ValueText(SETTING_ID_REC_DEFINITION, kDefinition)}, {42, ValueText(SETTING_ID_GSENSOR_DRIVE, kDriveSense)},
        {43, ValueText(SETTING_ID_GSENSOR_PARK, kParkSense)},    {68, ValueText(SETTING_ID_FRONT_MOTION, kMotion)},
        {67, ValueText(SETTING_ID_REAR_MOTION, kMotion)},        {72, ValueText(SETTING_ID_SD_ALLOCATION, kAllocation)},
    };
    for (int i = 0; i < 6; ++i) {
        SDL_Rect at = line(2 + i);
        int width = GuiDrawUnicodeStringAlign(surface, at, font, GetString(rows[i].label), colour, 1, 0);
        at.x = Sint16(at.x + width);
        width = GuiDrawStringAlign(surface, at, font, " : ", colour, 1, 0);
        at.x = Sint16(at.x + width);
        if (rows[i].value >= 0)
            width = GuiDrawUnicodeStringAlign(surface, at, font, GetString(rows[i].value), colour, 1, 0);
        result = width;
    }
    return UpdateIf(surface, update, box, result);
}

// Both positions are stored as given. The previous one must be where the line was last drawn,
// because that is where the draw functions erase.
void SetAdasVerticalLine(int previous, int current)
{
    g_adas.prevX = previous;
    g_adas.x = current;
}

void SetAdasBonnetLine(int previous, int current)
{
    g_adas.prevBonnetY = previous;
    g_adas.bonnetY = current;
}

void SetAdasHorizonLine(int previous, int current)
{
    g_adas.prevHorizonY = previous;
    g_adas.horizonY = current;
}

void GetAdasLineState(int* horizonY, int* bonnetY, int* x)
{
    if (horizonY) *horizonY = g_adas.horizonY;
    if (bonnetY) *bonnetY = g_adas.bonnetY;
    if (x) *x = g_adas.x;
}

namespace {

void DrawAdasGuides(SDL_Surface* surface)
{
    // The horizontal bar is fixed on rows 159 and 160. The vertical one covers columns x - 1 and
    // x, from row 40 to row 319.
    GuiDrawFillRect(surface, GuiMakeRect(0, 159, 480, 2), GetColor(surface, 4));
    GuiDrawFillRect(surface, GuiMakeRect(g_adas.x - 1, 40, 2, 280), GetColor(surface, 3));
}

}  // namespace

int DrawAdasGuideBackground(SDL_Surface* surface, FontTable*, void* record, int, int update)
{
    auto* r = static_cast<RectInfo*>(record);
    int result = GuiDrawFillRect(surface, ComponentBox(r), 0);
    DrawAdasGuides(surface);
    return UpdateIf(surface, update, ComponentBox(r), result);
}

int DrawAdasBonnetLine(SDL_Surface* surface, FontTable*, void* record, int, int update)
{
    auto* m = static_cast<ImageInfo*>(record);
    const int x = g_adas.x, px = g_adas.prevX, by = g_adas.bonnetY, pby = g_adas.prevBonnetY;
    std::printf("x:%d,y:%d,w:%d,h:%d\n", m->x, pby, m->w, m->h);
    // The old picture and the old vertical line are blacked out only if something moved. That can
    // cut through the guides, so they are redrawn before the picture goes on top.
    if (!(px == x && pby == by)) {
        GuiDrawFillRect(surface, GuiMakeRect(m->x, pby, m->w, m->h), 0);
        GuiDrawFillRect(surface, GuiMakeRect(px - 1, 40, 2, 280), 0);
        DrawAdasGuides(surface);
    }
    std::printf("x:%d,y:%d,w:%d,h:%d\n", m->x, by, m->w, m->h);
    std::fflush(stdout);
    DrawImageAt(surface, m->focusImage, m->x, by);
    // The vertical line is painted again over the new picture, from its third row down: a height
    // of 21 gives rows by + 2 to by + 20.
    int result = GuiDrawFillRect(surface, GuiMakeRect(x - 1, by + 2, 2, m->h - 2), GetColor(surface, 3));
    if (update) {
        // The old places go to the display as well as the new ones; without that the erased line
        // and picture would stay visible.
        GuiUpdateRect(surface, GuiMakeRect(px - 1, 40, 2, 280));
        GuiUpdateRect(surface, GuiMakeRect(x - 1, 40, 2, 280));
        GuiUpdateRect(surface, GuiMakeRect(m->x, pby, m->w, m->h));
        result = GuiUpdateRect(surface, GuiMakeRect(m->x, by, m->w, m->h));
    }
    return result;
}

int DrawAdasHorizonLine(SDL_Surface* surface, FontTable*, void* record, int, int)
{
    auto* m = static_cast<ImageInfo*>(record);
    // The picture's bottom row lies on horizonY: a horizon of 100 and a height of 21 give a top of
    // 80, so rows 80 to 100 are covered.
    const int top = g_adas.horizonY + 1 - m->h, oldTop = g_adas.prevHorizonY + 1 - m->h;
    std::printf("x:%d,y:%d,w:%d,h:%d\n", m->x, oldTop, m->w, m->h);
    if (g_adas.prevHorizonY != g_adas.horizonY) {
        GuiDrawFillRect(surface, GuiMakeRect(m->x, oldTop, m->w, m->h), 0);
        GuiDrawFillRect(surface, GuiMakeRect(0, 159, 480, 2), GetColor(surface, 4));
        // Here the vertical guide is at the fixed columns 239 and 240, not at g_adas.x as in
        // DrawAdasGuides.
        GuiDrawFillRect(surface, GuiMakeRect(239, 40, 2, 280), GetColor(surface, 4));
        GuiUpdateRect(surface, GuiMakeRect(m->x, oldTop, m->w, m->h));
    }
    std::printf("x:%d,y:%d,w:%d,h:%d\n", m->x, top, m->w, m->h);
    std::fflush(stdout);
    DrawImageAt(surface, m->focusImage, m->x, top);
    GuiDrawFillRect(surface, GuiMakeRect(239, top + 2, 2, m->h - 2), GetColor(surface, 4));
    return GuiUpdateRect(surface, GuiMakeRect(m->x, top, m->w, m->h));
}

// The caller gets the array itself and writes rows straight into it; a change shows at that row's
// next draw.
IntegrityRowEntry* GetIntegrityRowBuffer(void)
{
    return g_integrityRows;
}

int DrawIntegrityRow(SDL_Surface* surface, FontTable* fonts, void* record, int, int update)
{
    auto* b = static_cast<ButtonInfo*>(record);
    // Ids 3015 to 3019 become rows 0 to 4. Any other id gives a null entry and is drawn like an
    // empty row, so the array is not read out of range.
    const int row = b->id - 3015;
    const IntegrityRowEntry* entry = row >= 0 && row < INTEGRITY_ROW_COUNT ? &g_integrityRows[row] : nullptr;
    if (!entry || entry->name[0] == '\0') {
        const int result = DrawImageAt(surface, 175, b->x, b->y);
        return UpdateIf(surface, update, ComponentBox(b), result);
    }
    DrawImageAt(surface, b->image, b->x, b->y);
    TTF_Font* font = FontOf(fonts, b->fontSize);
    char name[INTEGRITY_ROW_NAME];
    // At most 127 characters are read, which leaves room for the null and copes with a name field
    // that is full to its last byte.
    std::snprintf(name, sizeof name, "%.*s", INTEGRITY_ROW_NAME - 1, entry->name);
    GuiDrawStringAlign(surface, GuiMakeRect(b->textX, b->textY, b->textW, b->textH), font, name,
                       TextColour(b->textColor), b->valign, b->halign);
    // Text 219 in the record's focus text colour serves every status but 1 and 2, which replace
    // both the text and the colour.
    int text = 219, colour = b->focusTextColor;
    if (entry->status == 1) text = 221, colour = 2;
    if (entry->status == 2) text = 220, colour = 2;
    // The status column starts 318 to the right of the row's edge. For the integrity window's rows
    // at x 6 that is 324, past the name box, which starts at 17 and is 300 wide.
    const int result = GuiDrawUnicodeStringAlign(surface, GuiMakeRect(b->x + 318, b->textY, 80, b->textH), font,
                                                 GetString(text), TextColour(colour), 1, 1);
    return UpdateIf(surface, update, ComponentBox(b), result);
}

int DrawIntegrityPageButton(SDL_Surface* surface, FontTable*, void* record, int look, int update)
{
    auto* m = static_cast<ImageInfo*>(record);
    const int result = DrawImageAt(surface, FocusedLook(look) ? m->focusImage : m->image, m->x, m->y);
    return UpdateIf(surface, update, ComponentBox(m), result);
}

int DrawPglScreen(SDL_Surface* surface, int, int, int, int flag)
{
    GuiDrawFillRect(surface, GuiMakeRect(0, 0, 480, 320), 0);
    if (flag > 0) DrawImageAt(surface, 346, 170, 180);
    return GuiUpdateRect(surface, GuiMakeRect(0, 0, 480, 320));
}
