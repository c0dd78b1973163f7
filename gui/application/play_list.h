// The recorded-file list (id 4, "PlaylistApp") and the play-list record it
// shares with the playback screen. The screen shows the play list of one
// recording type as four rows or six thumbnails with a title, page buttons,
// a view switch and folder tabs; a tap on an entry plays it (app 5), back
// returns to the live view. Thumbnails load one per message the screen
// sends itself (2104, back as 402), so events are handled between them.
// Runs on the IPC receive thread under the GUI lock.
#pragma once
#include <SDL.h>
#include <cstdint>
#include <ctime>

#include "fenwik_info.h"
#include "gui_resource.h"
#include "screen_base.h"
#include "tarsk_info.h"

class CWindowBase;

constexpr int PLAY_LIST_PAGE_ENTRIES = 6;
constexpr int PLAY_LIST_NAME_SIZE = 256;

// The play list of the file-list screen: the shown list and page, and the
// entry being played (the playback block, owned by the playback screen).
// One record for the process; the screens use it under the GUI lock.
struct PlayListInfo {
    int32_t listType;      // 0 list view, 1 thumbnail view
    int32_t fileListType;  // 0 ALL, 1 DRIVE, 2 EVENT, 3 PARK, 4 MANUAL, 5 SNAPSHOT, 12 MY
    int32_t sortType;      // 1 ascending by time, 0 descending
    int32_t totalNum;
    int32_t currNum;  // 1-based; 0 for an empty list
    int32_t listSelectIndex;
    int32_t pageMax;  // 4 in list view, 6 in thumbnail view
    char fileName[PLAY_LIST_PAGE_ENTRIES][PLAY_LIST_NAME_SIZE];
    struct tm fileTime[PLAY_LIST_PAGE_ENTRIES];
    int32_t fileType[PLAY_LIST_PAGE_ENTRIES];
    int32_t thumbStatus[PLAY_LIST_PAGE_ENTRIES];  // 0 not loaded, 1 loaded, 2 failed
    int32_t thumbIndex;
    char path[PLAY_LIST_NAME_SIZE];
    struct tm time;
    // The playback block.
    int32_t playStatus;
    int32_t totalTime;
    int32_t playTime;
    int32_t playFileType;
    PLAYER_ZOOM_INFO zoom;
    int32_t playSpeed;
    int32_t pipPos;
    int32_t pipType;
    int32_t responded;
    int32_t playChNum;
    int32_t chWidth[FENWIK_CHANNELS];
    int32_t chHeight[FENWIK_CHANNELS];
};

// Clears the record (the GUI's start, before its message threads run).
void PlayListInfoInit(void);
PlayListInfo* GetPlayListInfo(void);

// "Play List" over the rectangle: the list view, or the thumbnail view when
// thumbnails is non-zero. The play-list type and sort order are not used.
CWindowBase* BuildPlayListWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                 int thumbnails, int fileListType, int sortType);

class CPlayList : public CWindowScreen {
public:
    CPlayList(int id, const char* name, SDL_Surface* surface, FontTable* fonts);
    ~CPlayList() override;

    void Exit() override;
    void Reload() override;
    void onTimerEvent(int timerId) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    // Scans the cards into the file list: the first, and the second when the
    // supervisor reports two cards.
    void ScanSD();
    // mode 1 from a folder tab, 2 from a sort control, 0 otherwise.
    void ReadFolder(int type, int mode);
    // 1 when the move applied.
    int ListMove(int id);
    void ListTypeChange(int id);
    // kind 0 a list row, 1 a thumbnail cell; id its component id.
    void GotoPlayVideo(int kind, int id, int play);
    void GotoLive();
    void GotoSetting();

    const CWindowBase* CurrentWindow() const { return m_window; }

private:
    void LoadPage();
    void RequestThumb();
    void ThumbStep();
    void ThumbStop();
    void PlayListOn();
    void OnWindowEvent(int eventId);
    void OnControl(int id);

    PlayListInfo* m_playList = nullptr;
    int32_t m_popupType = -1;
    TARSK_INFO* m_tarskInfo = nullptr;
    int32_t m_decoderStarted = 0;
    int32_t m_thumbPending = 0;
};
