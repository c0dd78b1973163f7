/*
 * Shows the recordings of one folder as rows or thumbnail cells, a page at a time, and leads on to
 * playback, the settings or the live view. One shared record, g_playList, holds the position, the
 * page's names and the thumbnail states, and the draw functions read it too. ReadFolder counts the
 * entries and settles the position, LoadPage fills the page and PlayListOn builds the window, in
 * that order. In the thumbnail view RequestThumb and ThumbStep take turns, one cell at a time.
 * Reload opens the screen for events, and Exit closes it to them.
 */
#include "play_list.h"

#include <cstdio>
#include <cstring>

#include "file_list.h"
#include "gui_api.h"
#include "gui_context.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_send.h"
#include "gui_window.h"
#include "ipc_ids.h"
#include "play_callbacks.h"
#include "popup_builders.h"
#include "screen_events.h"
#include "settings.h"
#include "settings_access.h"
#include "thumb_cache.h"
#include "timer_service.h"
#include "window_records.h"

namespace {

// currNum is the 1-based number of the page's first entry and listSelectIndex the 0-based row or
// cell on it, so their sum is the selected entry. The record outlives the screen's window, which
// lets the position survive a trip to playback.
PlayListInfo g_playList;

// OnWindowEvent tests these ids as ranges and turns them into indexes by subtraction, and the draw
// functions repeat the bases 2002, 2009 and 2026 as numbers. Keep the ranges unbroken and change
// both places together.
enum {
    PLAY_LIST_ID_TITLE = 2000,
    PLAY_LIST_ID_LIST_1 = 2002,
    PLAY_LIST_ID_LIST_LAST = 2008,
    PLAY_LIST_ID_THUMB_1 = 2009,
    PLAY_LIST_ID_THUMB_LAST = 2014,
    PLAY_LIST_ID_SCROLL = 2015,
    PLAY_LIST_ID_LIST_RETURN = 2016,
    PLAY_LIST_ID_LIST_RETURN2 = 2017,
    PLAY_LIST_ID_LIST_TOP = 2018,
    PLAY_LIST_ID_LIST_UP = 2019,
    PLAY_LIST_ID_LIST_UP3 = 2020,
    PLAY_LIST_ID_LIST_DOWN3 = 2021,
    PLAY_LIST_ID_LIST_DOWN = 2022,
    PLAY_LIST_ID_LIST_BOTTOM = 2023,
    PLAY_LIST_ID_LIST_LIST = 2024,
    PLAY_LIST_ID_LIST_THUMB = 2025,
    PLAY_LIST_ID_LIST_ALL = 2026,
    PLAY_LIST_ID_LIST_SNAPSHOT = 2031,
    PLAY_LIST_ID_LIST_MY = 2032,
    PLAY_LIST_ID_LIST_HOME = 2033,
    PLAY_LIST_ID_LIST_LIVE = 2034,
    PLAY_LIST_ID_LIST_SORT = 2035,
    PLAY_LIST_ID_LIST_SORT_DESCEND = 2036,
    PLAY_LIST_ID_LIST_SORT_ASCEND = 2037,
    PLAY_LIST_ID_LIST_GOTO_SETTING = 2050,
    PLAY_LIST_ID_LIST_GOTO_ROOT = 2051,
    PLAY_LIST_ID_LIST_GOTO_HOME = 2052,
    PLAY_LIST_ID_LIST_GOTO_DRIVE = 2053,
    PLAY_LIST_ID_LIST_GOTO_PARK = 2054,
    PLAY_LIST_ID_LIST_GOTO_PLAYFOLDER = 2055,
    PLAY_LIST_ID_LIST_GOTO_POS = 2058,
};

constexpr int kListRows = 4, kThumbCells = 6;
constexpr int kExitPeriod = 60000;
constexpr int kSnapshotList = 5;

// The folder tab that shows a play-list type; -1 for a type without one.
int FolderTabOf(int type)
{
    switch (type) {
        case 0:
        case 1:
        case 6:
        case 8:
            return type == 0 ? 2026 : 2027;
        case 2:
            return 2028;
        case 3:
        case 7:
        case 9:
            return 2029;
        case 4:
            return 2030;
        case 5:
            return 2031;
        default:
            return -1;
    }
}

// The other controls by the names their event lines give them.
const GuiNamedId kControls[] = {
    GUI_NAMED(PLAY_LIST_ID_LIST_RETURN),       {PLAY_LIST_ID_LIST_RETURN2, "PLAY_LIST_ID_LIST_RETURN"},
    GUI_NAMED(PLAY_LIST_ID_LIST_HOME),         GUI_NAMED(PLAY_LIST_ID_LIST_LIVE),
    GUI_NAMED(PLAY_LIST_ID_LIST_GOTO_ROOT),    GUI_NAMED(PLAY_LIST_ID_LIST_GOTO_HOME),
    GUI_NAMED(PLAY_LIST_ID_LIST_GOTO_DRIVE),   GUI_NAMED(PLAY_LIST_ID_LIST_GOTO_PARK),
    GUI_NAMED(PLAY_LIST_ID_LIST_LIST),         GUI_NAMED(PLAY_LIST_ID_LIST_THUMB),
    GUI_NAMED(PLAY_LIST_ID_LIST_MY),           GUI_NAMED(PLAY_LIST_ID_LIST_SORT),
    GUI_NAMED(PLAY_LIST_ID_LIST_SORT_DESCEND), GUI_NAMED(PLAY_LIST_ID_LIST_SORT_ASCEND),
    GUI_NAMED(PLAY_LIST_ID_LIST_GOTO_SETTING), GUI_NAMED(PLAY_LIST_ID_LIST_GOTO_PLAYFOLDER),
    GUI_NAMED(PLAY_LIST_ID_LIST_GOTO_POS),
};

const char* const kFolderNames[] = {"PLAY_LIST_ID_LIST_ALL",  "PLAY_LIST_ID_LIST_DRIVE",  "PLAY_LIST_ID_LIST_EVENT",
                                    "PLAY_LIST_ID_LIST_PARK", "PLAY_LIST_ID_LIST_MANUAL", "PLAY_LIST_ID_LIST_SNAPSHOT"};

}  // namespace

void PlayListInfoInit(void)
{
    GuiLockGuard lock;
    std::memset(&g_playList, 0, sizeof g_playList);
}

PlayListInfo* GetPlayListInfo(void)
{
    return &g_playList;
}

CWindowBase* BuildPlayListWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                 int thumbnails, int, int)
{
    using namespace gui_records;
    // The window is made with new and handed to the caller, which has to see to its deletion. The
    // last two parameters are unnamed and unused; the title and the tabs read the shared record
    // when drawn.
    auto* w = new CWindowBase(0, "Play List", x, y, width, height, surface, fonts);
    auto image = [&](int id, int ix, int iy, int iw, int ih, int normal, int focus, int event, ComponentDrawFunc draw) {
        AddPlayImage(w, id, ix, iy, iw, ih, normal, focus, event, draw);
    };
    image(-1, 0, 0, 480, 320, 38, 38, -1, nullptr);
    const ButtonInfo title = Button(PLAY_LIST_ID_TITLE, 6, 4, 408, 33, 55, 55,
                                    ButtonText{15, 4, 390, 33, 16, 25, 25, -1, 1, 0}, -1, -1, DrawPlayListTitle);
    w->AddComponent(GUI_COMPONENT_BUTTON, &title);
    if (!thumbnails) {
        for (int i = 0; i < kListRows; ++i) {
            // Rows stand 52 pixels apart and are 49 high: row 3 starts at 197 and ends at 246,
            // just above the tabs at 247.
            const ButtonInfo row = Button(PLAY_LIST_ID_LIST_1 + i, 6, 41 + 52 * i, 397, 49, 56, 57,
                                          ButtonText{13, 56 + 52 * i, 340, 16, 16, 26, 27, -1, 1, 0},
                                          PLAY_LIST_ID_LIST_1 + i, -1, DrawPlayListRow);
            w->AddComponent(GUI_COMPONENT_BUTTON, &row);
        }
    } else {
        static const int kCellX[] = {6, 141, 276}, kCellY[] = {40, 145};
        for (int i = 0; i < kThumbCells; ++i)
            image(PLAY_LIST_ID_THUMB_1 + i, kCellX[i % 3], kCellY[i / 3], 128, 101, 59, 60, PLAY_LIST_ID_THUMB_1 + i,
                  DrawPlayListThumbCell);
    }
    image(PLAY_LIST_ID_SCROLL, 407, 40, 6, 206, 64, 64, PLAY_LIST_ID_SCROLL, DrawPlayListScrollBar);
    image(PLAY_LIST_ID_LIST_RETURN, 417, 0, 60, 43, 65, 66, PLAY_LIST_ID_LIST_RETURN, nullptr);
    image(PLAY_LIST_ID_LIST_TOP, 417, 46, 60, 48, 67, 68, PLAY_LIST_ID_LIST_TOP, DrawPlayListMoveButton);
    image(PLAY_LIST_ID_LIST_UP, 417, 98, 60, 48, 70, 71, PLAY_LIST_ID_LIST_UP, DrawPlayListMoveButton);
    image(PLAY_LIST_ID_LIST_DOWN, 417, 150, 60, 48, 73, 74, PLAY_LIST_ID_LIST_DOWN, DrawPlayListMoveButton);
    image(PLAY_LIST_ID_LIST_BOTTOM, 417, 202, 60, 48, 76, 77, PLAY_LIST_ID_LIST_BOTTOM, DrawPlayListMoveButton);
    if (!thumbnails)
        image(PLAY_LIST_ID_LIST_THUMB, 417, 253, 60, 61, 93, 94, PLAY_LIST_ID_LIST_THUMB, nullptr);
    else
        image(PLAY_LIST_ID_LIST_LIST, 417, 253, 60, 61, 91, 92, PLAY_LIST_ID_LIST_LIST, nullptr);
    static const int kTabX[] = {4, 74, 142, 210, 278, 346};
    // Tab i takes images 79 + 2i and 80 + 2i and string 201 + i, so those numbers must stay
    // consecutive. Tab 2 uses 83, 84 and 203.
    for (int i = 0; i < 6; ++i) {
        const ButtonInfo tab = Button(PLAY_LIST_ID_LIST_ALL + i, kTabX[i], 247, 70, 73, 79 + 2 * i, 80 + 2 * i,
                                      ButtonText{kTabX[i], 293, 70, 14, 14, 28, 29, 201 + i, 1, 1},
                                      PLAY_LIST_ID_LIST_ALL + i, -1, DrawPlayListFolderTab);
        w->AddComponent(GUI_COMPONENT_BUTTON, &tab);
    }
    return w;
}

CPlayList::CPlayList(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
    : CWindowScreen(id, name, "BB_DEBUG_PLAYLIST", surface, fonts)
{
}

CPlayList::~CPlayList()
{
    Close();
}

// Safe to repeat: the screens that switch away call it before the registry does.
void CPlayList::Exit()
{
    // The decoder is left running and m_decoderStarted stays set, because GotoPlayVideo also
    // passes here on the way to playback; GotoLive sends the stop.
    Log(0, "Exit\n");
    m_thumbPending = 0;
    m_exited = 1;
    KillTimer(GUI_TIMER_ID_PLAY_LIST_EXIT);
    KillTimer(GUI_TIMER_ID_PLAY_THUMB_LIST);
    KillTimer(GUI_TIMER_ID_PLAYLIST_POPUP_TIMEOUT);
    ThumbDeInit();
    DeleteWindow();
}

void CPlayList::ScanSD()
{
    Log(0, "ScanSD\n");
    m_tarskInfo = GetTarskInfo();
    PlaySDScanInit(0);
    if (m_tarskInfo->sdReady >= 2) PlaySDScanInit(1);
}

void CPlayList::Reload()
{
    m_thumbPending = 0;
    GuiCommand(GUI_MSG_ID_UI_ENTER_PLAY);
    // The start goes out once per stay in play mode: coming back from playback or the settings
    // finds the flag set, and GotoLive clears it.
    if (m_decoderStarted == 0) {
        m_decoderStarted = 1;
        GuiCommand(GUI_MSG_ID_UI_PLAY_DECODER_START);
    }
    // The count equals kThumbCells, and 120 by 64 equals the thumbnail size in play_callbacks.cpp,
    // which centres the picture in its cell. Change them together.
    ThumbInit(6, 120, 64);
    m_tarskInfo = GetTarskInfo();
    m_playList = GetPlayListInfo();
    PlayListInfo* p = m_playList;
    p->pageMax = kListRows;
    p->listType = 0;
    p->sortType = 1;
    Log(0,
        "CPlayList - Reload - listType:%d, fileListType:%d, totalNum:%d, currNum:%d, listSelectIndex:%d, pageMax:%d, "
        "sortType:%d\n",
        p->listType, p->fileListType, p->totalNum, p->currNum, p->listSelectIndex, p->pageMax, p->sortType);
    // The page that holds the entry the playback screen left at.
    const int n = p->currNum, P = p->pageMax, T = p->totalNum;
    if (n > 0) {
        if (n <= P) {
            p->currNum = 1;
            p->listSelectIndex = n - 1;
        } else {
            // Entry 6 with 4 rows falls on the page that starts at 5, as row 1.
            p->listSelectIndex = (n - 1) % P;
            int top = ((n - 1) / P) * P + 1;
            p->currNum = top;
            if (top + P > T || (top + P < T && T - (top + P) < P)) {
                top = T - P + 1;
                p->currNum = top;
                p->listSelectIndex = n > top ? n - top : 0;
            }
        }
    }
    ReadFolder(p->fileListType, 0);
    StartTimer(GUI_TIMER_ID_PLAY_LIST_EXIT, kExitPeriod);
    KillTimer(GUI_TIMER_ID_PLAY_THUMB_LIST);
    KillTimer(GUI_TIMER_ID_PLAYLIST_POPUP_TIMEOUT);
    // Cleared last, so the handlers take events only once the window and the timers are ready.
    m_exited = 0;
}

void CPlayList::ReadFolder(int type, int mode)
{
    PlayListInfo* p = GetPlayListInfo();
    // Mode 1 is a touch on a folder and skips one that is already open. Mode 0 keeps a position
    // that is still valid, and mode 2, used after a sort change, places it anew.
    if (mode == 1 && type == p->fileListType) {
        Log(0, "CPlayList - ReadFolder - same type. readfolder skip.\n");
        return;
    }
    const int previous = p->fileListType;
    p->fileListType = type;
    // The new type is stored before this redraw, because the tab compares itself with fileListType
    // and would otherwise stay lit.
    if (previous != type && m_window) {
        const int tab = FolderTabOf(previous);
        if (tab >= 0) m_window->Update(GUI_COMPONENT_BUTTON, tab, 1);
    }
    p->totalNum = MakePlayList(p->fileListType, p->sortType);
    const int T = p->totalNum, P = p->pageMax > 0 ? p->pageMax : kListRows;
    if (T <= 0) {
        p->currNum = 0;
        p->listSelectIndex = 0;
    } else if (mode == 0 && p->currNum >= 1 && p->currNum <= T) {
        // The page and selection stay.
    } else if (p->sortType == 0) {
        p->currNum = 1;
        p->listSelectIndex = 0;
    } else if (T > P) {
        // Sort type 1 opens at the end of the list with a full last page: 10 entries in pages of 4
        // start the page at 7, and row 3 selects entry 10.
        p->currNum = T - P + 1;
        p->listSelectIndex = P - 1;
    } else {
        p->currNum = 1;
        p->listSelectIndex = (T - 1) % P;
    }
    Log(0,
        "CPlayList - ReadFolder - fisrt:%d, sortType:%d, fileListType:%d, totalNum:%d, currNum:%d, "
        "listSelectIndex:%d\n",
        mode, p->sortType, p->fileListType, p->totalNum, p->currNum, p->listSelectIndex);
    // Must precede LoadPage, which in the thumbnail view stores the path of its first request
    // here.
    std::memset(p->path, 0, sizeof p->path);
    LoadPage();
    p->playStatus = 0;
    p->totalTime = 0;
    p->playTime = 0;
    p->playFileType = 1;
    PlayListOn();
}

void CPlayList::LoadPage()
{
    PlayListInfo* p = GetPlayListInfo();
    // Clearing matters on a short page, since DrawPlayListRow treats an empty name as an empty
    // row.
    std::memset(p->fileName, 0, sizeof p->fileName);
    std::memset(p->fileTime, 0, sizeof p->fileTime);
    std::memset(p->fileType, 0, sizeof p->fileType);
    p->thumbIndex = 0;
    // A page size that is not positive or exceeds the arrays falls back to 4, which bounds both
    // loops below.
    const int P = p->pageMax > 0 && p->pageMax <= PLAY_LIST_PAGE_ENTRIES ? p->pageMax : kListRows;
    for (int i = 0; i < P; ++i) p->thumbStatus[i] = 0;
    if (p->totalNum <= 0 || p->currNum <= 0) return;
    // Entry numbers stop at totalNum: a page starting at 9 of 10 loads two entries.
    for (int i = 0; i < P && p->currNum + i <= p->totalNum; ++i) {
        GetPlayListFileName(p->currNum + i, p->fileName[i]);
        GetPlayListTM(p->currNum + i, &p->fileTime[i]);
        GetPlayListType(p->currNum + i, &p->fileType[i]);
    }
    if (p->listType != 0) RequestThumb();
}

void CPlayList::RequestThumb()
{
    PlayListInfo* p = GetPlayListInfo();
    std::memset(p->path, 0, sizeof p->path);
    // The path stays in the shared record until ThumbStep loads from it, so nothing may overwrite
    // it in between. ThumbStep runs on GUI_MSG_ID_UI_PLAYER_THUMB_OK or on the thumbnail timer.
    const int entry = p->currNum + p->thumbIndex;
    GetPlayListFilePath(entry, p->path);
    GetPlayListType(entry, &p->playFileType);
    Log(0, "Thumb - %s, Type - %d\n", p->path, p->playFileType == kSnapshotList ? 1 : 0);
    m_thumbPending = 1;
    IpcVelmoCommand(IPC_MSG_ID_VELMO_PLAYER_THUMB_OK);
}

// One thumbnail: the cell's picture loaded (or failed) and drawn, then the
// next cell's request while the page has more entries.
void CPlayList::ThumbStep()
{
    PlayListInfo* p = GetPlayListInfo();
    if (p->listType == 0) return;
    const int i = p->thumbIndex;
    if (i < 0 || i >= PLAY_LIST_PAGE_ENTRIES) {
        m_thumbPending = 0;
        return;
    }
    // The state is set before the redraw below, as the cell picks its image by it. A result of 0
    // or less counts as failed, and the chain still goes on to the next cell.
    p->thumbStatus[i] = GetThumbList(i, p->path) > 0 ? 1 : 2;
    if (m_window) m_window->Update(GUI_COMPONENT_IMAGE, PLAY_LIST_ID_THUMB_1 + i, 1);
    // Stops at the end of the list or of the page: with 10 entries and a start at 7, cell 3 is the
    // last.
    if (p->currNum + i < p->totalNum && i < p->pageMax - 1) {
        p->thumbIndex = i + 1;
        RequestThumb();
    } else {
        m_thumbPending = 0;
    }
}

void CPlayList::ThumbStop()
{
    Log(0, "%s ------> Thumb Stop.\n", m_name);
    KillTimer(GUI_TIMER_ID_PLAY_THUMB_LIST);
}

// Moves page and selection for a page button and returns 1 if something changed, 0 if not. An
// unchanged position costs no reload and no redraw.
int CPlayList::ListMove(int id)
{
    PlayListInfo* p = GetPlayListInfo();
    const int T = p->totalNum, P = p->pageMax;
    int& C = p->currNum;
    int& S = p->listSelectIndex;
    if (T < 1) return 0;
    bool moved = false;
    // Goes to the last entry on a full last page: 20 entries in pages of 4 give C 17 and S 3. If
    // that page is already shown, just the selection drops to its end; if it is there too, the
    // result is false.
    auto toLast = [&] {
        if (T <= P) {
            if (S == T - 1) return false;
            S = T - 1;
        } else if (T - P >= C) {
            C = T - P + 1;
            S = P - 1;
        } else if (C == T - P + 1 && S < P - 1) {
            S = P - 1;
        } else {
            return false;
        }
        return true;
    };
    // Goes back by step but not before entry 1: from 7 a step of 4 gives 3, and from 3 it gives 1.
    // On the first page just the selection returns to the top.
    auto up = [&](int step) {
        if (C > 1) {
            C = C > step ? C - step : 1;
            S = 0;
        } else if (C == 1 && S > 0) {
            S = 0;
        } else {
            return false;
        }
        return true;
    };
    switch (id) {
        case PLAY_LIST_ID_LIST_TOP:
            moved = up(T);  // to the first entry
            break;
        case PLAY_LIST_ID_LIST_UP:
            moved = up(P);
            break;
        case PLAY_LIST_ID_LIST_UP3:
            moved = up(3 * P);
            break;
        case PLAY_LIST_ID_LIST_DOWN3:
            if (T <= P) {
                moved = S != T - 1;
                S = T - 1;
            } else if (T >= C + 3 * P) {
                C = C + 3 * P < T - P + 1 ? C + 3 * P : T - P + 1;
                S = 0;
                moved = true;
            } else {
                Log(0, "Recursive call ListMove\n");
                // The inner call loads and redraws the page itself, so its result is returned at
                // once and nothing is done twice.
                return ListMove(PLAY_LIST_ID_LIST_BOTTOM);
            }
            break;
        case PLAY_LIST_ID_LIST_DOWN:
            if (T <= P) {
                moved = S != T - 1;
                S = T - 1;
            } else if (T >= C + P) {
                // With 10 entries in pages of 4, a start at 5 goes to 7 rather than 9, so the last
                // page stays full. The next press finds no further page and moves the selection to
                // the end.
                C = C + P < T - P + 1 ? C + P : T - P + 1;
                S = 0;
                moved = true;
            } else {
                moved = toLast();
            }
            break;
        case PLAY_LIST_ID_LIST_BOTTOM:
            moved = toLast();
            break;
        default:
            return 0;
    }
    if (!moved) return 0;
    // Loading comes first, as the redraw shows the names and thumbnail states it sets. In the
    // thumbnail view this restarts the requests at cell 0.
    LoadPage();
    Log(0, "ListMove [%d/%d] - %d, %d\n", C, T, S, P);
    RedrawWindow();
    return 1;
}

void CPlayList::GotoPlayVideo(int kind, int id, int play)
{
    PlayListInfo* p = GetPlayListInfo();
    // Kind 0 is a row, another kind a cell; the id minus the first id of its kind is the place on
    // the page. With play 0 the call selects without playing.
    const int index = id - (kind == 0 ? PLAY_LIST_ID_LIST_1 : PLAY_LIST_ID_THUMB_1);
    Log(0, "GotoPlayVideo. type:%d, index:%d, updown:%d, select:%d\n", kind, index, play, p->listSelectIndex);
    if (index < 0 || index >= PLAY_LIST_PAGE_ENTRIES) return;
    if (kind == 0) {
        if (p->totalNum <= 0 || p->currNum + index > p->totalNum) return;
        const int previous = p->listSelectIndex;
        p->listSelectIndex = index;
        if (m_window) {
            m_window->Update(GUI_COMPONENT_BUTTON, PLAY_LIST_ID_TITLE, 1);
            m_window->Update(GUI_COMPONENT_BUTTON, PLAY_LIST_ID_LIST_1 + previous, 1);
        }
        if (!play) return;
    } else {
        if (p->thumbStatus[index] != 1) {
            Log(-1, "Thumb status is not OK(%d). Select skip.\n", p->thumbStatus[index]);
            return;
        }
        if (p->currNum + index > p->totalNum) return;
        // The first touch on a cell selects it and a second one plays it. A row needs no second
        // touch, as the press selects and the release plays.
        if (index != p->listSelectIndex) {
            const int previous = p->listSelectIndex;
            p->listSelectIndex = index;
            if (m_window) {
                m_window->Update(GUI_COMPONENT_IMAGE, PLAY_LIST_ID_THUMB_1 + previous, 1);
                m_window->Update(GUI_COMPONENT_BUTTON, PLAY_LIST_ID_TITLE, 1);
            }
            return;
        }
        if (!play) return;
    }
    Exit();
    Log(0, "Play. currNum:%d, listSelectIndex:%d, Num:%d\n", p->currNum, p->listSelectIndex,
        p->currNum + p->listSelectIndex);
    // Folds the selection into one entry number for the playback screen: start 7 and row 2 become
    // 9. Reload splits it again on the way back.
    p->currNum += p->listSelectIndex;
    p->listSelectIndex = 0;
    SwitchActiveApp(GUI_APP_ID_PLAY_VIDEO);
}

void CPlayList::ListTypeChange(int id)
{
    PlayListInfo* p = GetPlayListInfo();
    Log(0, "Prev listSelectIndex:%d,totalNum:%d,pageMax:%d,currNum:%d\n", p->listSelectIndex, p->totalNum, p->pageMax,
        p->currNum);
    // listType and pageMax must change together. The position is then worked out anew, as the old
    // page start belongs to the other page size.
    if (id == PLAY_LIST_ID_LIST_LIST) {
        p->listType = 0;
        p->pageMax = kListRows;
    } else {
        p->listType = 1;
        p->pageMax = kThumbCells;
    }
    if (p->totalNum <= 0) {
        p->currNum = 0;
        p->listSelectIndex = 0;
    } else if (p->sortType == 1) {
        p->listSelectIndex = 0;
        // With 10 entries and 6 cells the page starts at 5. The selection is its first entry,
        // unlike in ReadFolder, which takes the last.
        p->currNum = p->pageMax < p->totalNum ? p->totalNum - p->pageMax + 1 : 1;
    } else {
        p->currNum = 1;
        p->listSelectIndex = 0;
    }
    Log(0, "Next listSelectIndex:%d,totalNum:%d,pageMax:%d,currNum:%d\n", p->listSelectIndex, p->totalNum, p->pageMax,
        p->currNum);
    SetSettingUpdate();
    // The new type is stored before the message goes out, so that its handling can rely on the
    // setting.
    SetPlayListTypeValue(p->listType);
    LoadPage();
    PlayListOn();
    ThumbReset();
    Log(0, "%s ------> Play List Type Change Request. : %d\n", m_name, GetPlayListTypeValue());
    GuiCommand(GUI_MSG_ID_UI_PLAY_LIST_TYPE_CHANGE);
}

void CPlayList::GotoLive()
{
    // Exit deletes the current window, so it must come before the popup is shown.
    Exit();
    if (m_decoderStarted) {
        m_decoderStarted = 0;
        GuiCommand(GUI_MSG_ID_UI_PLAY_DECODER_STOP);
    }
    ShowWindow(BuildRecordingBeginsPopup(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h));
    Log(0, "%s ------> Record Start Request.\n", m_name);
    GuiParamCommand(GUI_MSG_ID_UI_EXIT_PLAY_REQUEST, 0);
}

void CPlayList::GotoSetting()
{
    Log(0, "%s ------> Setting Start Request.\n", m_name);
    SwitchActiveApp(GUI_APP_ID_LIST_SETTING);
}

void CPlayList::PlayListOn()
{
    PlayListInfo* p = GetPlayListInfo();
    // Rows and cells are different components, so the window is built anew rather than changed.
    // Its content comes from the shared record, which must be loaded by now.
    DeleteWindow();
    m_window = BuildPlayListWindow(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h, p->listType != 0,
                                   p->fileListType, p->sortType);
    Log(0, "CPlayList - PlayListOn - fileListType:%d, totalNum:%d, currNum:%d, listSelectIndex:%d\n", p->fileListType,
        p->totalNum, p->currNum, p->listSelectIndex);
    RedrawWindow();
}

void CPlayList::onMouseEvent(GuiMouseEvent event)
{
    if (SkipWhenExited("onMouseEvent")) return;
    if (!m_window) {
        Log(-1, "MOUSE event : UI NULL\n");
        return;
    }
    if (!LogMouseEvent(*this, event)) return;
    const int id = m_window->HitTest(event.event, event.x, event.y);
    // A press selects a row at once, with play 0. Other controls wait for the release, which also
    // restarts the time-out wherever it falls.
    if (event.event == GUI_MSG_ID_UI_MOUSE_DOWN) {
        if (id >= PLAY_LIST_ID_LIST_1 && id <= PLAY_LIST_ID_LIST_LAST) {
            Log(1, "Event : PLAY_LIST_ID_LIST_%d\n", id - PLAY_LIST_ID_LIST_1 + 1);
            GotoPlayVideo(0, id, 0);
        }
        return;
    }
    StartTimer(GUI_TIMER_ID_PLAY_LIST_EXIT, kExitPeriod);
    if (id > 0) OnWindowEvent(id);
}

void CPlayList::OnWindowEvent(int id)
{
    PlayListInfo* p = GetPlayListInfo();
    if (id >= PLAY_LIST_ID_LIST_1 && id <= PLAY_LIST_ID_LIST_LAST) {
        Log(1, "Event : PLAY_LIST_ID_LIST_%d\n", id - PLAY_LIST_ID_LIST_1 + 1);
        GotoPlayVideo(0, id, 1);
    } else if (id >= PLAY_LIST_ID_THUMB_1 && id <= PLAY_LIST_ID_THUMB_LAST) {
        Log(1, "Event : PLAY_LIST_ID_THUMB_%d. thumb status:%d\n", id - PLAY_LIST_ID_THUMB_1 + 1,
            p->thumbStatus[id - PLAY_LIST_ID_THUMB_1]);
        GotoPlayVideo(1, id, 1);
    } else if (id >= PLAY_LIST_ID_LIST_TOP && id <= PLAY_LIST_ID_LIST_BOTTOM) {
        Log(1, "Event : PLAY_LIST_ID_LIST_TOP - %d\n", id);
        ListMove(id);
    } else if (id >= PLAY_LIST_ID_LIST_ALL && id <= PLAY_LIST_ID_LIST_SNAPSHOT) {
        Log(1, "Event : %s\n", kFolderNames[id - PLAY_LIST_ID_LIST_ALL]);
        // Id 2028 reads type 2. Mode 1 makes a touch on the open tab do nothing.
        ReadFolder(id - PLAY_LIST_ID_LIST_ALL, 1);
    } else if (const char* name = GuiNameOf(kControls, id)) {
        if (id == PLAY_LIST_ID_LIST_GOTO_POS)
            Log(1, "Event : PLAY_LIST_ID_LIST_GOTO_POS(x:%d, y:%d)\n", 0, 0);
        else
            Log(1, "Event : %s\n", name);
        OnControl(id);
    } else {
        Log(-1, "Event ID Error - %d event\n", id);
    }
}

// The controls other than the rows, cells, page buttons and folder tabs.
void CPlayList::OnControl(int id)
{
    PlayListInfo* p = GetPlayListInfo();
    switch (id) {
        case PLAY_LIST_ID_LIST_LIST:
        case PLAY_LIST_ID_LIST_THUMB:
            ListTypeChange(id);
            break;
        case PLAY_LIST_ID_LIST_MY:
            ReadFolder(PLAY_FILE_LIST_MY, 1);
            break;
        case PLAY_LIST_ID_LIST_SORT:
            // Mode 2 forces a reread although the folder is the same; mode 1 would skip it.
            p->sortType = p->sortType == 0 ? 1 : 0;
            ReadFolder(p->fileListType, 2);
            break;
        case PLAY_LIST_ID_LIST_SORT_DESCEND:
            p->sortType = 0;
            ReadFolder(p->fileListType, 2);
            break;
        case PLAY_LIST_ID_LIST_SORT_ASCEND:
            p->sortType = 1;
            ReadFolder(p->fileListType, 2);
            break;
        case PLAY_LIST_ID_LIST_GOTO_SETTING:
            GotoSetting();
            break;
        case PLAY_LIST_ID_LIST_GOTO_PLAYFOLDER:
            // No window raises it; whether it opens the folder menu or
            // the settings is open, so only the switch is logged.
            LogSwitchToSetting();
            break;
        case PLAY_LIST_ID_LIST_RETURN:
        case PLAY_LIST_ID_LIST_RETURN2:
        case PLAY_LIST_ID_LIST_HOME:
        case PLAY_LIST_ID_LIST_LIVE:
        case PLAY_LIST_ID_LIST_GOTO_ROOT:
        case PLAY_LIST_ID_LIST_GOTO_HOME:
        case PLAY_LIST_ID_LIST_GOTO_DRIVE:
        case PLAY_LIST_ID_LIST_GOTO_PARK:
            GotoLive();
            break;
        default:  // the position control only logs
            break;
    }
}

void CPlayList::onTimerEvent(int timerId)
{
    if (SkipWhenExited("onTimerEvent")) return;
    PlayListInfo* p = GetPlayListInfo();
    switch (timerId) {
        case GUI_TIMER_ID_PLAY_LIST_EXIT:
            Log(0, "TIMER event : GUI_TIMER_ID_PLAY_LIST_EXIT\n");
            GotoLive();
            break;
        case GUI_TIMER_ID_PLAY_THUMB_LIST:
            // Stopping the timer first makes it fire once per start. ThumbStep then does the same
            // work as on the thumbnail message.
            ThumbStop();
            Log(0, "TIMER event : GUI_TIMER_ID_PLAY_THUMB_LIST %d+%d <= %d\n", p->currNum, p->thumbIndex, p->totalNum);
            ThumbStep();
            break;
        case GUI_TIMER_ID_PLAYLIST_POPUP_TIMEOUT:
            Log(0, "TIMER event : GUI_TIMER_ID_PLAYLIST_POPUP_TIMEOUT. type:%d\n", m_popupType);
            KillTimer(timerId);
            if (m_popupType >= 0) {
                // Type 1 rereads the folder and keeps a valid position; other types from 0 up just
                // rebuild the window. Setting -1 afterwards makes a further time-out do nothing.
                if (m_popupType == 1)
                    ReadFolder(p->fileListType, 0);
                else
                    PlayListOn();
                m_popupType = -1;
            }
            break;
        default:
            Log(-1, "TIMER event : Not used TIMER event - %ld\n", long(timerId));
            break;
    }
}

void CPlayList::onUserEvent(GuiUserEvent event)
{
    if (SkipWhenExited("onUserEvent")) return;
    if (!m_window) {
        Log(-1, "USER event : UI NULL\n");
        return;
    }
    PlayListInfo* p = GetPlayListInfo();
    switch (event.event) {
        case GUI_MSG_ID_UI_PLAYER_THUMB_OK:
            Log(0, "USER event : GUI_MSG_ID_UI_PLAYER_THUMB_OK %d %d+%d <= %d\n", event.event, p->currNum,
                p->thumbIndex, p->totalNum);
            ThumbStep();
            break;
        case GUI_MSG_ID_UI_PLAYER_THUMB_ERROR:
            break;
        case GUI_MSG_ID_UI_EXIT_PLAY:
            Log(0, "USER event : GUI_MSG_ID_UI_EXIT_PLAY\n");
            ThumbStop();
            break;
        default:
            LogScreenNotice(this, event.event);
            break;
    }
}
