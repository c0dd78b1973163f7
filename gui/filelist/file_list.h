// The GUI's index of the recordings on the two cards.
//
// A scan reads the names in a card's recording folders (the recorder's name
// grammar, record_file_name.h) into 12-byte items, one list per item type,
// each kept in ascending order of (time, channel). A play list is made from
// one or more type lists, newest or oldest first, and the screens ask for its
// entries by position: name, full path, time, type and card. Deleting an
// entry removes the recording from the card and its items from both lists.
//
// Positions count from 1; a position from 1 to the list's count is valid.
// Results are 1 for success and 0 for failure unless stated. Names and paths
// are written to buffers of at least FILE_LIST_PATH_SIZE bytes. Times are
// seconds since 1970 of the name's date and time read as UTC, so a name
// rebuilt from an item is the scanned one whatever the process's time zone.
//
// All storage is allocated once, by FileListInit. Not locked: the lists
// belong to the thread that runs the screens (under the GUI lock).
// Lines start "[FileList] ", level from BB_DEBUG_FILESCAN (0 when unset).
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

#pragma pack(push, 1)
struct FileListItem {
    uint8_t sdNum;   // 0 the first card ("/mnt/mmc"), 1 the second ("/mnt/mmc1")
    uint8_t type;    // item type 0..10 (FILE_ITEM_TYPE_*)
    uint8_t myType;  // of a bookmark: the recording's type (0 INF, 1 EVT, 2 PRK, 3 USR); else 0
    uint8_t reserved[4];
    int32_t time;     // seconds since 1970 of the name's date and time
    uint8_t channel;  // 1 or 2; of a snapshot 'F' or 'R'
};
#pragma pack(pop)
static_assert(sizeof(FileListItem) == 12, "FileListItem is 12 bytes");
static_assert(offsetof(FileListItem, time) == 7, "FileListItem layout");
static_assert(offsetof(FileListItem, channel) == 11, "FileListItem layout");

// Item types, one type list each.
enum {
    FILE_ITEM_TYPE_INF = 0,
    FILE_ITEM_TYPE_EVT = 1,
    FILE_ITEM_TYPE_PRK = 2,
    FILE_ITEM_TYPE_USR = 3,
    FILE_ITEM_TYPE_JPG = 4,
    FILE_ITEM_TYPE_JPG2 = 5,
    FILE_ITEM_TYPE_EVT2 = 6,
    FILE_ITEM_TYPE_PVT = 7,
    FILE_ITEM_TYPE_MY = 8,
    FILE_ITEM_TYPE_MY2 = 9,
    FILE_ITEM_TYPE_MY3 = 10,
};

// List ids: the kinds of list the screens and the scan name. 0 (all), 5
// (snapshots), 8 and 9 exist only for the play list.
enum {
    PLAY_FILE_LIST_ALL = 0,
    PLAY_FILE_LIST_DRIVE = 1,
    PLAY_FILE_LIST_EVENT = 2,
    PLAY_FILE_LIST_PARK = 3,
    PLAY_FILE_LIST_MANUAL = 4,
    PLAY_FILE_LIST_SNAPSHOT = 5,
    PLAY_FILE_LIST_MY = 12,
    PLAY_FILE_LIST_MAX = 14,
};

constexpr int FILE_LIST_TYPE_COUNT = 11;
constexpr int FILE_LIST_TYPE_MAX = 4000;   // items per type list
constexpr int FILE_LIST_PLAY_MAX = 20000;  // items in the play list
constexpr int FILE_LIST_PATH_SIZE = 128;   // the name and path buffers
// Sort types of the play list.
constexpr int FILE_LIST_SORT_NEWEST = 0;  // descending time (any other value: ascending)
constexpr int FILE_LIST_SORT_OLDEST = 1;

// The name patterns (extended, case-insensitive).
#define FILE_LIST_PATTERN_RECORD "^[0-9]{8}_[0-9]{6}_[A-Z]{3}_[1-9]\\.[A-Z]{2}[A-Z0-9]$"
#define FILE_LIST_PATTERN_BOOKMARK "^[0-9]{8}_[0-9]{6}_[A-Z]{3}_[1-4]\\.[A-Z]{2}[A-Z0-9]$"
#define FILE_LIST_PATTERN_RESERVE "^.KRQ_REC_RESERVE[A-Z0-9][0-9]{4}\\.SYS$"
#define FILE_LIST_PATTERN_RESERVE_JPEG "^.KRQ_REC_RESERVED[0-9]{4}\\.SYS$"

// Storage and its life.
void FileListInit(void);  // allocates (once) and clears everything, reads the log level
void FileListClear(void);
void FileListDeinit(void);
void FileListClearList(int type);  // zeroes one type list (0..10), no line

// Scanning.
int PlaySDScanInit(int sdNum);  // card 0 (<= 0) clears first; lists 1, 3, 4, 2 of the card
int FolderScan(int sdNum, int listId);
int CountFolderFiles(int sdNum, int listId);                              // recordings and reserve files of one folder
void CountSDFolderFiles(int* drive, int* park, int* manual, int* event);  // card 0
int PatternMatch(const char* pattern, const char* name);
int MakeItem(int listId, const char* name, FileListItem* item);
int FileListInsert(const FileListItem* item);

// The play list.
int FileListCopy(int type);  // appends a type list; the number appended
int FileListPlayListSort(int sortType);
int FileListMakePlayList(int listId, int sortType);  // the play-list count
int MakePlayList(int listId, int sortType);
int GetFileListSortTotal(void);
int GetPlayListTotal(void);
int GetFileListSortItem(int position, FileListItem* item);

// Deleting.
int FileListDeleteItem(const FileListItem* item);  // from its type list
int FileListDeletePlayList(int position);          // from the play list and its type list
// Removes the entry's recording from the card, then its entries. 0 when the
// position is out of range or the recording could not be removed (the
// recording and both entries then stay).
int DeletePlayListFile(int position);
int DeleteListFile(int listId, int position);  // the same for a type-list entry

// Play-list entries by position (each pair does the same; the second logs).
int GetFileListSortItemFileName(int position, char* name);
int GetPlayListFileName(int position, char* name);
int GetFileListSortItemFileNamePath(int position, char* path);
int GetPlayListFilePath(int position, char* path);
int GetFileListSortItemTM(int position, struct tm* t);  // UTC breakdown of the time
int GetPlayListTM(int position, struct tm* t);
int GetFileListSortItemType(int position, int* listId);  // list id of the item's type
int GetPlayListType(int position, int* listId);
int GetFileListSortItemSDNum(int position, int* sdNum);
int GetPlayListSDNum(int position, int* sdNum);

// Type-list entries by item type and position.
int GetFileListItem(int type, int position, FileListItem* item);
int GetFileListItemFileName(int type, int position, char* name);
int GetListFileName(int type, int position, char* name);
int GetFileListItemFileNamePath(int type, int position, char* path);
int GetListFilePath(int type, int position, char* path);
int GetFileListItemTotal(int type);  // -1 for a type outside 0..10

// One item's name, full path and UTC breakdown.
int MakeFileName(const FileListItem* item, char* name);
int MakeFileNamePath(const FileListItem* item, char* path);
int MakeTM(const FileListItem* item, struct tm* t);
// A bookmark's name: the recording's name for myType's prefix (`prefix` is
// not used; an unknown myType gives INF).
int FileListGetMyAVIFilename(char* name, const struct tm* t, const char* prefix, int channel, const char* ext,
                             int myType);
// The list id of an item type (GetFileListSortItemType's mapping), -1 for
// another value.
int FileListTypeListId(int type);

// Readers of a name in the grammar's three forms (digit channel, letter
// channel, bookmark) and into a broken-down time. Every field must be there,
// in the grammar's 25 characters; outputs of at least 4 bytes.
int ParseFileName(const char* name, struct tm* t, char* prefix, int* channel, char* ext);
int ParseJpgFileName(const char* name, struct tm* t, char* prefix, char* channel, char* ext);
int ParseBookmarkName(const char* name, struct tm* t, char* prefix, int* channel, char* ext);
int ParseFileNameTM(const char* name, struct tm* t);
