// The file list's storage, its tables, the ordered insertion and the play list.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "file_list.h"
#include "file_list_state.h"
#include "module_log.h"
#include "record_file_name.h"
#include "system_msg.h"

namespace {

// The single store that the functions here share. Its block owns the memory, while list[] and play
// only point into it, so they are usable just as long as block is set.
FileListStorage g_store;
ModuleLog g_log("[FileList] ", "BB_DEBUG_FILESCAN");

// Indexed by item type, so the rows must stay in the order of FILE_ITEM_TYPE_*. The last number is
// the list id that FileListTypeListId returns; both snapshot types, 4 and 5, give 5.
const FileItemTypeInfo kItemTypes[FILE_LIST_TYPE_COUNT] = {
    {"INF", "avi", "INF", 1},       {"EVT", "avi", "EVENT", 2},     {"PRK", "avi", "PARK", 3},
    {"USR", "avi", "USER", 4},      {"JPG", "jpg", "JPEG", 5},      {"JPG", "jpg", "JPEG", 5},
    {"EVT", "avi", "EVENT", 6},     {"PVT", "avi", "PEVENT", 7},    {"INF", "avi", "BOOKMARK", 12},
    {"INF", "avi", "BOOKMARK", 13}, {"INF", "avi", "BOOKMARK", 14},
};

struct ListIdEntry {
    int id;
    FileListIdInfo info;
};
// Maps a list id to its item type (the first field of info), folder and name form. Ids 0, 5, 8 and
// 9 have no row because they name play lists only. This is not the reverse of FileListTypeListId:
// snapshots are 10 and 11 here but 5 there.
const ListIdEntry kListIds[] = {
    {1, {0, FILE_NAME_DIGIT, "INF", "INF", FILE_LIST_PATTERN_RECORD}},
    {2, {1, FILE_NAME_DIGIT, "EVENT", "EVT", FILE_LIST_PATTERN_RECORD}},
    {3, {2, FILE_NAME_DIGIT, "PARK", "PRK", FILE_LIST_PATTERN_RECORD}},
    {4, {3, FILE_NAME_DIGIT, "USER", "USR", FILE_LIST_PATTERN_RECORD}},
    {6, {6, FILE_NAME_DIGIT, "EVENT", "EVT", FILE_LIST_PATTERN_RECORD}},
    {7, {7, FILE_NAME_DIGIT, "PEVENT", "PVT", FILE_LIST_PATTERN_RECORD}},
    {10, {4, FILE_NAME_LETTER, "JPEG", "JPG", FILE_LIST_PATTERN_RECORD}},
    {11, {5, FILE_NAME_LETTER, "JPEG", "JPG", FILE_LIST_PATTERN_RECORD}},
    {12, {8, FILE_NAME_BOOKMARK, "BOOKMARK", "INF", FILE_LIST_PATTERN_BOOKMARK}},
    {13, {9, FILE_NAME_BOOKMARK, "BOOKMARK", "INF", FILE_LIST_PATTERN_BOOKMARK}},
    {14, {10, FILE_NAME_NONE, "BOOKMARK", "INF", FILE_LIST_PATTERN_BOOKMARK}},
};

bool Ready()
{
    return g_store.block != nullptr;
}

// The play list's order for a sort type: newest or oldest first, equal times
// by ascending channel in both.
struct PlayOrder {
    bool newest;
    // Entries equal in both time and channel compare as equal, so std::sort may leave them in
    // either order. The times are copied to locals because the packed item holds them unaligned,
    // at offset 7.
    bool operator()(const FileListItem& a, const FileListItem& b) const
    {
        const int32_t ta = a.time, tb = b.time;
        if (ta != tb) return newest ? ta > tb : ta < tb;
        return a.channel < b.channel;
    }
};

}  // namespace

FileListStorage& FileListStore(void)
{
    return g_store;
}

void FileListLog(int level, const char* fmt, ...)
{
    if (level > g_log.Level()) return;  // the scan asks for thousands of lines it does not print
    va_list ap;
    va_start(ap, fmt);
    g_log.Write(level, fmt, ap);
    va_end(ap);
}

int FileListLogLevel(void)
{
    // Before the log is ready this gives -1, which is below the levels callers test for, so they
    // skip costly output.
    return g_log.Ready() ? g_log.Level() : -1;
}

const char* FileListMountPoint(int sdNum)
{
    // There is no range error: zero and negative numbers mean the first card, and every positive
    // number the second.
    return sdNum <= 0 ? RECORD_CARD0_ROOT : RECORD_CARD1_ROOT;
}

const FileItemTypeInfo* FileItemType(int type)
{
    // The null for a type outside 0..10 doubles as the validity test that other functions make
    // before indexing the store.
    return type >= 0 && type < FILE_LIST_TYPE_COUNT ? &kItemTypes[type] : nullptr;
}

// Logs a bad type under the name given in `who`, so the line shows which function was called with
// it.
const FileItemTypeInfo* FileItemTypeOf(int type, const char* who)
{
    const FileItemTypeInfo* t = FileItemType(type);
    if (!t) FileListLog(-1, "%s. type error:%d\n", who, type);
    return t;
}

const FileListIdInfo* FileListId(int listId)
{
    for (const ListIdEntry& e : kListIds)
        if (e.id == listId) return &e.info;
    return nullptr;
}

int FileListTypeListId(int type)
{
    const FileItemTypeInfo* t = FileItemType(type);
    return t ? t->listId : -1;
}

void FileListInit(void)
{
    g_log.Init();
    // A repeated call keeps the block and its pointers and only clears the contents. If the
    // allocation fails, block stays null and Ready() makes the later calls refuse their work.
    if (!g_store.block) {
        g_store.block = static_cast<FileListItem*>(bbMemAlloc(FILE_LIST_STORAGE_BYTES));
        if (!g_store.block) {
            FileListLog(-1, "Init. %d bytes not allocated\n", FILE_LIST_STORAGE_BYTES);
            return;
        }
        // The type lists lie back to back with the play list behind them: type 2 starts at item
        // 8000, and the play list at 11 * 4000 = 44000.
        for (int t = 0; t < FILE_LIST_TYPE_COUNT; ++t) g_store.list[t] = g_store.block + t * FILE_LIST_TYPE_MAX;
        g_store.play = g_store.block + FILE_LIST_TYPE_COUNT * FILE_LIST_TYPE_MAX;
    }
    std::memset(g_store.block, 0, FILE_LIST_STORAGE_BYTES);
    std::fill(std::begin(g_store.count), std::end(g_store.count), 0);
    g_store.playCount = 0;
    FileListLog(0, "Init(item size:%d, total:%d)\n", int(sizeof(FileListItem)), FILE_LIST_STORAGE_BYTES);
}

void FileListClear(void)
{
    FileListLog(0, "Clear\n");
    if (!Ready()) return;
    // The allocation and the list pointers stay; entries and counts are cleared together so that
    // no count covers zeroed items.
    std::memset(g_store.block, 0, FILE_LIST_STORAGE_BYTES);
    std::fill(std::begin(g_store.count), std::end(g_store.count), 0);
    g_store.playCount = 0;
}

void FileListDeinit(void)
{
    FileListLog(0, "Deinit\n");
    if (g_store.block) bbMemFree(g_store.block);
    // Resetting the whole record drops the pointers into the freed block and lets a later
    // FileListInit allocate again.
    g_store = FileListStorage();
    FileListPatternsRelease();
    g_log.Deinit();
}

// The play list holds copies, so entries already taken from this type stay in it.
void FileListClearList(int type)
{
    if (!Ready() || !FileItemType(type)) return;
    std::memset(g_store.list[type], 0, sizeof(FileListItem) * FILE_LIST_TYPE_MAX);
    g_store.count[type] = 0;
}

int FileListInsert(const FileListItem* item)
{
    if (!item) return 0;
    const int type = item->type;
    if (!FileItemTypeOf(type, "FileListInsert")) return 0;
    if (!Ready()) {
        FileListLog(-1, "FileListInsert. not initialized\n");
        return 0;
    }
    int& count = g_store.count[type];
    // A full list refuses the new item and drops no old one. The check must come before the move
    // below, which writes one slot past the current count.
    if (count >= FILE_LIST_TYPE_MAX) {
        FileListLog(-1, "FileListInsert. item is overflow:%d\n", count);
        return 0;
    }
    // After every entry it is not earlier than: an item equal in both keys
    // goes after those already there.
    FileListItem* list = g_store.list[type];
    // The binary search relies on the list being sorted already. With times 10, 20, 20 on one
    // channel, a new 10 goes to index 1 and two items move up, while a new 20 goes to index 3 and
    // nothing moves. Duplicates are kept. The item passed in must not lie in the part being moved,
    // since it is copied only afterwards.
    FileListItem* at = std::upper_bound(list, list + count, *item, FileItemBefore);
    std::memmove(at + 1, at, sizeof(FileListItem) * size_t(list + count - at));
    *at = *item;
    ++count;
    FileListLog(4, "Insert. sdNum:%d, type:%d, total:%d[item type:%d, time:%lld, channel:0x%x]\n", item->sdNum, type,
                count, type, static_cast<long long>(item->time), item->channel);
    return 1;
}

// Appends copies without sorting; FileListMakePlayList restores the order when several lists are
// joined. With 18000 entries in the play list and 4000 in the type list, only the first 2000 are
// copied, and 2000 is returned.
int FileListCopy(int type)
{
    if (!FileItemTypeOf(type, "FileListCopy")) return 0;
    if (!Ready()) return 0;
    // Four full type lists fit; the play list is never overrun all the same.
    const int n = std::min(g_store.count[type], FILE_LIST_PLAY_MAX - g_store.playCount);
    std::memcpy(g_store.play + g_store.playCount, g_store.list[type], sizeof(FileListItem) * size_t(n));
    g_store.playCount += n;
    FileListLog(4, "Copy. type:%d, total:%d, sort total:%d\n", type, g_store.count[type], g_store.playCount);
    return n;
}

int FileListPlayListSort(int sortType)
{
    // Nothing to order with fewer than two entries; this also covers a store without a block,
    // whose count is 0.
    if (g_store.playCount < 2) {
        FileListLog(4, "FileListPlayListSort. sortToalNum:%d\n", g_store.playCount);
        return g_store.playCount;
    }
    FileListLog(4, "FileListPlayListSort. sortType:%d, sortToalNum:%d\n", sortType, g_store.playCount);
    std::sort(g_store.play, g_store.play + g_store.playCount, PlayOrder{sortType == FILE_LIST_SORT_NEWEST});
    return g_store.playCount;
}

int FileListMakePlayList(int listId, int sortType)
{
    // Keeps the id inside kCopies, which has a row for each id from 0 to 14.
    if (listId < 0 || listId > PLAY_FILE_LIST_MAX) {
        FileListLog(-1, "FileListMakePlayList. type error:%d\n", listId);
        return 0;
    }
    if (!Ready()) return 0;
    // Clearing just the used entries is enough, since FileListInit zeroes the block and a deletion
    // zeroes the slot it frees.
    std::memset(g_store.play, 0, sizeof(FileListItem) * size_t(g_store.playCount));
    g_store.playCount = 0;
    static const int kAll[] = {0, 2, 1, 3};
    static const int kDrive[] = {0};
    static const int kEvent[] = {1};
    static const int kPark[] = {2};
    static const int kManual[] = {3};
    static const int kSnapshot[] = {4, 5};
    static const int kEvent2[] = {6};
    static const int kPevent[] = {7};
    static const int kMy[] = {8};
    static const int kMy2[] = {9};
    static const int kMy3[] = {10};
    struct Copies {
        const int* types;
        int n;
    };
    // Indexed by list id. Id 0 joins the four types of kAll, without snapshots or bookmarks; 8 and
    // 9 repeat the drive and park lists; 10 and 11 copy nothing and so give an empty play list.
    static const Copies kCopies[PLAY_FILE_LIST_MAX + 1] = {
        {kAll, 4},   {kDrive, 1}, {kEvent, 1},  {kPark, 1},   {kManual, 1}, {kSnapshot, 2}, {kEvent2, 1}, {kPevent, 1},
        {kDrive, 1}, {kPark, 1},  {nullptr, 0}, {nullptr, 0}, {kMy, 1},     {kMy2, 1},      {kMy3, 1},
    };
    // Decides whether a sort can be skipped. For list 5, if only type 4 has items, filled is 1 and
    // oldest first is already right; if type 5 has some too, two sorted runs lie end to end and
    // must be sorted.
    int filled = 0;  // copied lists that held items
    for (int i = 0; i < kCopies[listId].n; ++i)
        if (FileListCopy(kCopies[listId].types[i]) > 0) ++filled;
    // The type lists are oldest first already: one of them needs no sort for that order.
    if (g_store.playCount >= 2 && !(filled <= 1 && sortType == FILE_LIST_SORT_OLDEST)) FileListPlayListSort(sortType);
    FileListLog(4, "Play List. type:%d, sortType:%d, sort total:%d\n", listId, sortType, g_store.playCount);
    return g_store.playCount;
}

int MakePlayList(int listId, int sortType)
{
    FileListLog(3, "MakePlayList - type:%d, sortType:%d\n", listId, sortType);
    return FileListMakePlayList(listId, sortType);
}

int GetFileListSortTotal(void)
{
    return g_store.playCount;
}

int GetPlayListTotal(void)
{
    return GetFileListSortTotal();
}

int GetFileListItemTotal(int type)
{
    // An invalid type gives -1, which callers can tell from the 0 of an empty list.
    return FileItemType(type) ? g_store.count[type] : -1;
}
