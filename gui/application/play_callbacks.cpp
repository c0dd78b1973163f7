/*
 * Paints the components of the file-list and playback windows from the shared play-list record,
 * which is read here and left unchanged. A draw call casts its untyped component record, picks
 * images, colours and text from the look and the list state, paints, and as a rule ends by handing
 * its box and the last result to UpdateIf. The play/pause control alone also writes to its
 * component record. Positions follow one convention: currNum is the 1-based number of the page's
 * first entry, and listSelectIndex is a 0-based offset from it.
 */
#include "play_callbacks.h"

#include <cstdint>
#include <cstdio>

#include "gui_api.h"
#include "gui_window.h"
#include "play_list.h"
#include "thumb_cache.h"
#include "window_callbacks.h"
#include "window_draw.h"
#include "window_records.h"

using namespace gui_draw;

namespace {

constexpr int kFocusLook = 9;  // looks above it are focused
constexpr int kEmptyRowImage = 58, kThumbLoadingImage = 61, kThumbErrorImage = 62;
constexpr int kScrollBarImage = 63;
constexpr int kThumbWidth = 120, kThumbHeight = 64;
constexpr int kSnapshotFileType = 5;
// The focused picture of a pair has the next number, so 102 is drawn as 103 under focus;
// DrawPlayPauseButton relies on this spacing.
constexpr int kPlayImage = 102, kPauseImage = 104, kZoomPlayImage = 134, kZoomPauseImage = 136;
constexpr int kPlayEvent = 2106, kPauseEvent = 2107;

bool Focused(int look)
{
    return look > kFocusLook;
}

template <typename R>
SDL_Rect Box(const R* r)
{
    return GuiMakeRect(r->x, r->y, r->w, r->h);
}

SDL_Rect TextBox(const ButtonInfo* b)
{
    return GuiMakeRect(b->textX, b->textY, b->textW, b->textH);
}

// Keeps a selection index within the fileName array: an index outside the page, such as -1, falls
// back to entry 0 instead of reading out of bounds.
int PageEntry(int i)
{
    return i >= 0 && i < PLAY_LIST_PAGE_ENTRIES ? i : 0;
}

// The label of the channel a video shows, by its picture-in-picture type.
const char* ChannelLabel(int pipType, int channels)
{
    // Types 1 and 3 depend on the channel count: 2 channels give R, 3 give R1. The other types
    // have a fixed label, and one without a case falls back to F.
    switch (pipType) {
        case 1:
        case 3:
            return channels > 2 ? "R1" : "R";
        case 5:
        case 8:
            return "R1";
        case 6:
        case 7:
            return "R2";
        case 10:
            return "R3";
        case 11:
            return "R4";
        case 13:
            return "R";
        default:
            return "F";
    }
}

int KindText(int fileType)
{
    switch (fileType) {
        case 2:
        case 6:
        case 7:
            return 203;
        case 3:
            return 204;
        case 4:
            return 205;
        case 5:
            return 206;
        default:
            return 202;
    }
}

}  // namespace

int DrawPlayListTitle(SDL_Surface* surface, FontTable* fonts, void* record, int, int update)
{
    auto* b = static_cast<ButtonInfo*>(record);
    const PlayListInfo* p = GetPlayListInfo();
    char text[PLAY_LIST_NAME_SIZE + 16];
    // The number is currNum plus the selection: first entry 7 and selection 2 give 9. The file
    // name is added in the thumbnail view, where the cells carry no names; the precision bounds
    // the read to the size of a name slot.
    if (p->listType != 0)
        std::snprintf(text, sizeof text, "[%04d/%04d] %.*s", p->currNum + p->listSelectIndex, p->totalNum,
                      PLAY_LIST_NAME_SIZE - 1, p->fileName[PageEntry(p->listSelectIndex)]);
    else
        std::snprintf(text, sizeof text, "[%04d/%04d]", p->currNum + p->listSelectIndex, p->totalNum);
    DrawImageAt(surface, b->focusImage, b->x, b->y);
    const int result = GuiDrawStringAlign(surface, TextBox(b), FontOf(fonts, b->fontSize), text,
                                          TextColour(b->focusTextColor), b->valign, b->halign);
    return UpdateIf(surface, update, Box(b), result);
}

int DrawPlayListRow(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update)
{
    auto* b = static_cast<ButtonInfo*>(record);
    const PlayListInfo* p = GetPlayListInfo();
    const int i = b->id - 2002;
    // A row has a name only while its entry is within the list: with 10 entries and a page
    // starting at 9, row 1 passes and row 2, entry 11, does not.
    const bool named = i >= 0 && i < PLAY_LIST_PAGE_ENTRIES && p->totalNum > 0 && p->totalNum >= i + p->currNum;
    const char* name = named ? p->fileName[i] : "";
    if (Focused(look) && name[0] == '\0') return 0;
    int image = b->image, colour = b->textColor;
    // The selected row takes the focus look without being touched, which is how the selection
    // stays visible.
    if (name[0] == '\0')
        image = kEmptyRowImage;
    else if (Focused(look) || i == p->listSelectIndex)
        image = b->focusImage, colour = b->focusTextColor;
    int result = DrawImageAt(surface, image, b->imageX, b->imageY);
    if (name[0] != '\0') {
        char text[PLAY_LIST_NAME_SIZE];
        std::snprintf(text, sizeof text, "%.*s", PLAY_LIST_NAME_SIZE - 1, name);
        result = GuiDrawStringAlign(surface, TextBox(b), FontOf(fonts, b->fontSize), text, TextColour(colour),
                                    b->valign, b->halign);
    }
    return UpdateIf(surface, update, Box(b), result);
}

int DrawPlayListThumbCell(SDL_Surface* surface, FontTable*, void* record, int look, int update)
{
    if (look == GUI_LOOK_RELEASED) return 0;
    auto* m = static_cast<ImageInfo*>(record);
    const PlayListInfo* p = GetPlayListInfo();
    const int i = m->id - 2009;
    if (i < 0 || i >= PLAY_LIST_PAGE_ENTRIES) return 0;
    // Status 0 is waiting, 1 loaded and 2 failed, as LoadPage and ThumbStep in play_list.cpp set
    // them.
    const int status = p->thumbStatus[i];
    std::printf("Thumb display. currNum:%d(%d), totalNum:%d, Status:%d, id:%d, focus:%d\n", p->currNum,
                p->listSelectIndex, p->totalNum, status, i, look);
    std::fflush(stdout);
    const bool inList = i + p->currNum <= p->totalNum;
    bool picture = false;
    int result = 0;
    // The selected cell and a cell with the focus or out-of-focus look come here. A waiting or
    // failed thumbnail returns early with its own image, so no picture is copied over it.
    if ((p->totalNum > 0 && i == p->listSelectIndex) || look == GUI_LOOK_OUT_FOCUS || Focused(look)) {
        if (status == 0 || status == 2) {
            result = DrawImageAt(surface, status == 0 ? kThumbLoadingImage : kThumbErrorImage, m->x, m->y);
            return UpdateIf(surface, update, Box(m), result);
        }
        result = DrawImageAt(surface, m->focusImage, m->x, m->y);
        picture = inList;
    } else {
        int image = m->image;
        if (p->totalNum > 0 && inList)
            image = status == 0 ? kThumbLoadingImage : status == 2 ? kThumbErrorImage : m->image;
        result = DrawImageAt(surface, image, m->x, m->y);
        picture = p->totalNum >= 1 && status == 1 && inList;
    }
    if (picture) {
        // CopyThumb2FB writes straight into the pixels, so the copy stands between lock and
        // unlock. The picture is centred: a cell of 128 by 101 leaves offsets of 4 and 18 for a
        // picture of 120 by 64.
        GuiLockSurface(surface, 1);
        CopyThumb2FB(GuiGetPixels(surface), surface->w, surface->h, GuiGetBpp(surface), m->x + (m->w - kThumbWidth) / 2,
                     m->y + (m->h - kThumbHeight) / 2, i);
        GuiLockSurface(surface, 0);
    }
    return UpdateIf(surface, update, Box(m), result);
}

int DrawPlayListScrollBar(SDL_Surface* surface, FontTable*, void* record, int, int update)
{
    auto* m = static_cast<ImageInfo*>(record);
    const PlayListInfo* p = GetPlayListInfo();
    SDL_Surface* background = nullptr;
    SDL_Rect bgSize{0, 0, 0, 0};
    GuiLoadImageRect(&background, GetImagePath(m->image), &bgSize);
    int result = 0;
    if (background) result = GuiDrawImage(surface, GuiMakeRect(m->x, m->y, 0, 0), background);
    const int total = p->totalNum, pageMax = p->pageMax > 0 ? p->pageMax : 1, curr = p->currNum;
    if (total > 0 && total > pageMax) {
        // Rounds up: 10 entries in pages of 4 make 3 pages. A start above 6 counts as page 3,
        // while a start at 5 gives page 2.
        const int pages = (total + pageMax - 1) / pageMax;
        const int page = curr > total - pageMax ? pages : (curr + pageMax - 1) / pageMax;
        SDL_Surface* bar = nullptr;
        SDL_Rect barSize{0, 0, 0, 0};
        GuiLoadImageRect(&bar, GetImagePath(kScrollBarImage), &barSize);
        std::printf("thumb(w:%d,h:%d). curr:%d, total:%d\n", int(barSize.w), int(barSize.h), page, pages);
        std::fflush(stdout);
        const int bgHeight = bgSize.h, barHeight = barSize.h;
        // The bar keeps one pixel free at both ends. It begins at the bottom position; the middle
        // case scales the travel by whole percents, so page 2 of 3 is 66 and a travel of 150 puts
        // the bar 99 pixels below its top position.
        int y = m->y + bgHeight - 1 - barHeight;
        if (curr == 1)
            y = m->y + 1;
        else if (curr < total)
            y = m->y + 1 + ((100 * page / pages) * (bgHeight - 2 - barHeight)) / 100;
        if (bar) {
            result = GuiDrawImage(surface, GuiMakeRect(m->x + 1, y, 0, 0), bar);
            GuiFreeSurface(bar);
        }
    }
    // Both pictures are loaded afresh on each draw, so each is freed once drawn; leaving this out
    // would leak surfaces with every redraw.
    if (background) GuiFreeSurface(background);
    return UpdateIf(surface, update, Box(m), result);
}

// Forwards its arguments unchanged, so a change to DrawIntegrityPageButton also alters the play
// list's page buttons.
int DrawPlayListMoveButton(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update)
{
    return DrawIntegrityPageButton(surface, fonts, record, look, update);
}

int DrawPlayListFolderTab(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update)
{
    if (look == GUI_LOOK_RELEASED) return 0;
    auto* b = static_cast<ButtonInfo*>(record);
    const PlayListInfo* p = GetPlayListInfo();
    const bool lit = b->id - 2026 == p->fileListType || Focused(look);
    DrawImageAt(surface, lit ? b->focusImage : b->image, b->imageX, b->imageY);
    const int text = lit ? b->focusText : b->text;
    int result = 0;
    if (text >= 0)
        result = GuiDrawUnicodeStringAlign(surface, TextBox(b), FontOf(fonts, b->fontSize), GetString(text),
                                           TextColour(lit ? b->focusTextColor : b->textColor), b->valign, b->halign);
    return UpdateIf(surface, update, Box(b), result);
}

int DrawPlayBackgroundFill(SDL_Surface* surface, FontTable*, void* record, int, int)
{
    auto* m = static_cast<ImageInfo*>(record);
    const PlayListInfo* p = GetPlayListInfo();
    return GuiDrawFillRect(surface, Box(m), p->responded == 0 ? GetColor(surface, 1) : 0);
}

int DrawPlayInfoLine(SDL_Surface* surface, FontTable* fonts, void* record, int, int update)
{
    auto* s = static_cast<StringInfo*>(record);
    const PlayListInfo* p = GetPlayListInfo();
    if (s->bgColor >= 0) GuiDrawFillRect(surface, Box(s), GetColor(surface, s->bgColor));
    TTF_Font* font = FontOf(fonts, s->fontSize);
    const Uint32 colour = TextColour(s->textColor);
    int x = s->x + 5;
    auto next = [&](int width) { x += width + 5; };
    // The rest of the line, never negative: on a line from 0 to 300, x at 100 leaves 200 and x
    // past 300 leaves 0.
    auto box = [&] { return GuiMakeRect(x, s->y, s->w - (x - s->x) > 0 ? s->w - (x - s->x) : 0, s->h); };
    char text[96];
    // No selection is added here, since GotoPlayVideo folds it into currNum before the playback
    // screen opens.
    std::snprintf(text, sizeof text, "[%04d/%04d]", p->currNum, p->totalNum);
    next(GuiDrawStringAlign(surface, box(), font, text, colour, s->valign, s->halign));
    next(GuiDrawUnicodeStringAlign(surface, box(), font, GetString(KindText(p->playFileType)), colour, s->valign,
                                   s->halign));
    // A struct tm counts years from 1900 and months from 0, hence the additions. playTime is in
    // milliseconds: 125000 prints as 02:05, and minutes run on past 59 without hours. Snapshots
    // leave out the channel and the play time.
    const struct tm& t = p->time;
    if (p->playFileType == kSnapshotFileType)
        std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec);
    else
        std::snprintf(text, sizeof text, "%s %04d/%02d/%02d %02d:%02d:%02d %02d:%02d",
                      ChannelLabel(p->pipType, p->playChNum), t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                      t.tm_min, t.tm_sec, p->playTime / 60000, (p->playTime / 1000) % 60);
    const int result = GuiDrawStringAlign(surface, box(), font, text, colour, s->valign, s->halign);
    return UpdateIf(surface, update, Box(s), result);
}

int DrawPlayPauseButton(SDL_Surface* surface, FontTable*, void* record, int look, int update)
{
    auto* m = static_cast<ImageInfo*>(record);
    const PlayListInfo* p = GetPlayListInfo();
    const bool focused = Focused(look);
    // The record's own normal image tells which of the two picture sets the control uses, so a new
    // image number in a window needs a change here too.
    const bool videoBar = m->image == kPlayImage;
    int image;
    if (p->playStatus == 2) {
        image = (videoBar ? kPlayImage : kZoomPlayImage) + (focused ? 1 : 0);
        // The event is switched in the component record as part of drawing, so after a change of
        // playStatus the control must be drawn again before it holds the matching event.
        m->event = kPlayEvent;
    } else {
        image = (videoBar ? kPauseImage : kZoomPauseImage) + (focused ? 1 : 0);
        m->event = kPauseEvent;
    }
    SDL_Surface* picture = nullptr;
    SDL_Rect size{0, 0, 0, 0};
    GuiLoadImageRect(&picture, GetImagePath(image), &size);
    int result = 0;
    if (picture) {
        if (size.w != m->w || size.h != m->h) {
            const int bg = focused ? m->focusBgColor : m->bgColor;
            if (bg >= 0) GuiDrawFillRect(surface, Box(m), GetColor(surface, bg));
        }
        result = GuiDrawImage(surface, GuiMakeRect(m->x, m->y, 0, 0), picture);
        GuiFreeSurface(picture);
    }
    return UpdateIf(surface, update, Box(m), result);
}

int DrawPlayProgressBar(SDL_Surface* surface, FontTable*, void* record, int, int update)
{
    auto* m = static_cast<ImageInfo*>(record);
    const PlayListInfo* p = GetPlayListInfo();
    // 64-bit values keep pos * w from overflowing: 5400000 ms times a width of 480 is above the
    // 32-bit limit.
    const int64_t total = p->totalTime, pos = p->playTime;
    int result;
    // Splits the bar at the played share: 30000 of 120000 ms on a width of 400 gives 100 pixels in
    // colour 35 and 300 in colour 34. Testing total first keeps a zero length out of the division;
    // the bar then draws as unplayed.
    if (total >= 1 && total > pos && pos > 0) {
        const int played = int(pos * m->w / total);
        GuiDrawFillRect(surface, GuiMakeRect(m->x, m->y, played, m->h), GetColor(surface, 35));
        result = GuiDrawFillRect(surface, GuiMakeRect(m->x + played, m->y, m->w - played, m->h), GetColor(surface, 34));
    } else if (total >= 1 && pos >= total) {
        result = GuiDrawFillRect(surface, Box(m), GetColor(surface, 35));
    } else {
        result = GuiDrawFillRect(surface, Box(m), GetColor(surface, 34));
    }
    return UpdateIf(surface, update, Box(m), result);
}

void AddPlayImage(CWindowBase* window, int id, int x, int y, int width, int height, int image, int focusImage,
                  int event, ComponentDrawFunc draw)
{
    ImageInfo m = gui_records::Image(id, x, y, width, height, image, focusImage, event, draw);
    m.imageX = x;
    m.imageY = y;
    window->AddComponent(GUI_COMPONENT_IMAGE, &m);
}
