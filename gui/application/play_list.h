// The recorded-file list (id 4) and the play-list record it shares with the
// playback screen.
// Stub until the screen is built: see stub_screen.h.
#pragma once
#include <cstdint>
#include <ctime>

#include "fenwik_info.h"
#include "stub_screen.h"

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

// Clears the record (the UI request thread, at its start).
void PlayListInfoInit(void);
PlayListInfo* GetPlayListInfo(void);

class CPlayList : public CStubScreen {
public:
    CPlayList(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
        : CStubScreen(id, name, "BB_DEBUG_PLAYLIST", surface, fonts)
    {
    }
    // Scans the cards into the file list.
    void ScanSD();
};
