// Names, paths and times of items, and the entries of the lists by position.
#include <cstdio>
#include <cstring>

#include "file_list.h"
#include "file_list_state.h"

namespace {

// Turns list items back into file names, paths and broken-down UTC times, and finds entries by a
// position counted from 1. Names are rebuilt on demand from an item's type, time, channel and
// myType. A getter first asks PlayAt or TypeAt, which check the position against the shared
// storage and log a refusal, and then hands the item to MakeFileName, MakeFileNamePath or MakeTM,
// or copies a field out. The int functions return 1 on success and 0 on refusal, and leave the
// lists unchanged.
#define DIGIT_NAME_FORMAT "%04d%02d%02d_%02d%02d%02d_%s_%01d.%s"
// The picture types keep their channel as a character code: 'F' (70) prints as F here, where the
// digit format would print 70.
#define LETTER_NAME_FORMAT "%04d%02d%02d_%02d%02d%02d_%s_%c.%s"

// UTC on purpose: MakeItem turns a name into seconds with timegm, so a local time here would
// rebuild a different name.
bool Utc(int32_t seconds, struct tm* t)
{
    const time_t s = seconds;
    return gmtime_r(&s, t) != nullptr;
}

// The item's name; `who` names the caller in the lines.
bool BuildName(const FileListItem* item, char* name, const char* who)
{
    if (!item || !name) return false;
    // Emptied before the type and time checks, so a refusal by either leaves an empty string, not
    // old text.
    name[0] = 0;
    const FileItemTypeInfo* type = FileItemTypeOf(item->type, who);
    if (!type) return false;
    FileListLog(4, "%s. item.type:%d, item.myType:%d, item.time:%lld, channel:0x%x\n", who, item->type, item->myType,
                static_cast<long long>(item->time), item->channel);
    struct tm t;
    if (!Utc(item->time, &t)) return false;
    int n = -1;
    switch (item->type) {
        case FILE_ITEM_TYPE_JPG:
        case FILE_ITEM_TYPE_JPG2:
            // tm_year counts from 1900 and tm_mon from 0: 1 March 2024 is held as 124 and 2, and
            // prints as 20240301.
            n = std::snprintf(name, FILE_LIST_PATH_SIZE, LETTER_NAME_FORMAT, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                              t.tm_hour, t.tm_min, t.tm_sec, type->prefix, item->channel, type->ext);
            break;
        case FILE_ITEM_TYPE_MY:
        case FILE_ITEM_TYPE_MY2:
            // This call answers 1 or 0, not a length, so it is mapped to 1 or -1 to fit the test
            // at the end.
            n = FileListGetMyAVIFilename(name, &t, type->prefix, item->channel, type->ext, item->myType) ? 1 : -1;
            break;
        case FILE_ITEM_TYPE_MY3:
            return false;  // no name of this type is ever listed
        default:
            n = std::snprintf(name, FILE_LIST_PATH_SIZE, DIGIT_NAME_FORMAT, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                              t.tm_hour, t.tm_min, t.tm_sec, type->prefix, item->channel, type->ext);
            break;
    }
    // snprintf returns the length it wanted to write, so a value at or above the buffer size means
    // the name was cut.
    return n > 0 && n < FILE_LIST_PATH_SIZE;
}

// Position 1 is play[0] and position playCount is the last entry; an empty list refuses every
// position. The pointer leads into the shared storage, so it is only good until the list changes.
const FileListItem* PlayAt(int position, const char* who)
{
    const FileListStorage& s = FileListStore();
    if (position < 1 || position > s.playCount) {
        FileListLog(-1, "%s. index error:%d/%d\n", who, position, s.playCount);
        return nullptr;
    }
    return &s.play[position - 1];
}

const FileListItem* TypeAt(int type, int position, const char* who)
{
    const FileListStorage& s = FileListStore();
    // The type is checked before it indexes count; an unknown type gets a count of 0, so every
    // position is refused below.
    const int count = FileItemType(type) ? s.count[type] : 0;
    if (position < 1 || position > count) {
        FileListLog(-1, "%s. type:%d, index error:%d/%d\n", who, type, position, count);
        return nullptr;
    }
    return &s.list[type][position - 1];
}

}  // namespace

int FileListGetMyAVIFilename(char* name, const struct tm* t, const char* prefix, int channel, const char* ext,
                             int myType)
{
    (void)prefix;  // the bookmark is named for the recording it marks
    if (!name || !t) return 0;
    // The first four must stay in the order of kMyTypes in MakeItem, which stores the index;
    // otherwise a scanned bookmark would get another name back.
    static const char* const kPrefixes[] = {"INF", "EVT", "PRK", "USR", "JPG", "JPG", "EVT", "PVT"};
    const char* p = "INF";
    if (myType >= 0 && myType < 8)
        p = kPrefixes[myType];
    else
        FileListLog(-1, "FileListGetMyAVIFilename. myType error:%d\n", myType);
    const int n = std::snprintf(name, FILE_LIST_PATH_SIZE, DIGIT_NAME_FORMAT, t->tm_year + 1900, t->tm_mon + 1,
                                t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec, p, channel, ext ? ext : "avi");
    return n > 0 && n < FILE_LIST_PATH_SIZE ? 1 : 0;
}

// The buffer must hold FILE_LIST_PATH_SIZE bytes, the size given to snprintf whatever the caller
// passes.
int MakeFileName(const FileListItem* item, char* name)
{
    if (!BuildName(item, name, "MakeFileName")) return 0;
    FileListLog(4, "MakeFileName. output name:%s\n", name);
    return 1;
}

int MakeFileNamePath(const FileListItem* item, char* path)
{
    char name[FILE_LIST_PATH_SIZE];
    // BuildName refuses a null item and an unknown type, which is why both are used below without
    // another check.
    if (!path || !BuildName(item, name, "MakeFileNamePath")) return 0;
    const FileItemTypeInfo* type = FileItemType(item->type);
    const int n =
        std::snprintf(path, FILE_LIST_PATH_SIZE, "%s/%s/%s", FileListMountPoint(item->sdNum), type->folder, name);
    // A path that does not fit is refused, but its cut text stays in the buffer; go by the return
    // value.
    if (n <= 0 || n >= FILE_LIST_PATH_SIZE) return 0;
    FileListLog(4, "MakeFileNamePath. output name:%s\n", path);
    return 1;
}

// Looks at the time alone, so it also answers for FILE_ITEM_TYPE_MY3, which has no name.
int MakeTM(const FileListItem* item, struct tm* t)
{
    if (!item || !t) return 0;
    FileListLog(4, "MakeTM. item.type:%d, item.time:%lld\n", item->type, static_cast<long long>(item->time));
    if (!Utc(item->time, t)) return 0;
    FileListLog(4, "MakeTM. name:%04d%02d%02d_%02d%02d%02d\n", t->tm_year + 1900, t->tm_mon + 1, t->tm_mday, t->tm_hour,
                t->tm_min, t->tm_sec);
    return 1;
}

int GetFileListSortItemFileName(int position, char* name)
{
    const FileListItem* item = PlayAt(position, "GetFileListSortItemFileName");
    return item ? MakeFileName(item, name) : 0;
}

int GetPlayListFileName(int position, char* name)
{
    FileListLog(3, "GetPlayListFileName - %d\n", position);
    return GetFileListSortItemFileName(position, name);
}

int GetFileListSortItemFileNamePath(int position, char* path)
{
    const FileListItem* item = PlayAt(position, "GetFileListSortItemFileNamePath");
    return item ? MakeFileNamePath(item, path) : 0;
}

int GetPlayListFilePath(int position, char* path)
{
    FileListLog(3, "GetPlayListFilePath - %d\n", position);
    return GetFileListSortItemFileNamePath(position, path);
}

int GetFileListSortItemTM(int position, struct tm* t)
{
    const FileListItem* item = PlayAt(position, "GetFileListSortItemTM");
    return item ? MakeTM(item, t) : 0;
}

int GetPlayListTM(int position, struct tm* t)
{
    FileListLog(3, "GetPlayListTM - %d\n", position);
    return GetFileListSortItemTM(position, t);
}

// Gives the list id that belongs to the item's type, not the type itself.
int GetFileListSortItemType(int position, int* listId)
{
    const FileListItem* item = PlayAt(position, "GetFileListSortItemType");
    if (!item || !listId) return 0;
    *listId = FileListTypeListId(item->type);
    return 1;
}

int GetPlayListType(int position, int* listId)
{
    FileListLog(3, "GetPlayListType - %d\n", position);
    return GetFileListSortItemType(position, listId);
}

// The number is the one FolderScan stored: 0 for the first card, 1 for any other.
int GetFileListSortItemSDNum(int position, int* sdNum)
{
    const FileListItem* item = PlayAt(position, "GetFileListSortItemSDNum");
    if (!item || !sdNum) return 0;
    *sdNum = item->sdNum;
    return 1;
}

int GetPlayListSDNum(int position, int* sdNum)
{
    FileListLog(3, "GetPlayListSDNum - %d\n", position);
    return GetFileListSortItemSDNum(position, sdNum);
}

// Here type is an item type, the index of the type lists, not a list id.
int GetFileListItemFileName(int type, int position, char* name)
{
    const FileListItem* item = TypeAt(type, position, "GetFileListItemFileName");
    return item ? MakeFileName(item, name) : 0;
}

int GetListFileName(int type, int position, char* name)
{
    FileListLog(3, "GetListFileName - %d\n", position);
    return GetFileListItemFileName(type, position, name);
}

int GetFileListItemFileNamePath(int type, int position, char* path)
{
    const FileListItem* item = TypeAt(type, position, "GetFileListItemFileNamePath");
    return item ? MakeFileNamePath(item, path) : 0;
}

int GetListFilePath(int type, int position, char* path)
{
    FileListLog(3, "GetListFilePath - %d\n", position);
    return GetFileListItemFileNamePath(type, position, path);
}

// Copies the whole item out, so the caller's copy stays as it was when the list is later cleared
// or scanned again.
int GetFileListSortItem(int position, FileListItem* item)
{
    const FileListItem* at = PlayAt(position, "GetFileListSortItem");
    if (!at || !item) return 0;
    *item = *at;
    return 1;
}

int GetFileListItem(int type, int position, FileListItem* item)
{
    const FileListItem* at = TypeAt(type, position, "GetFileListItem");
    if (!at || !item) return 0;
    *item = *at;
    return 1;
}
