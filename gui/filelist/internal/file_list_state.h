// What the file list's sources share: the storage, the log and the tables of
// item types and list ids.
#pragma once
#include "file_list.h"

struct FileListStorage {
    FileListItem* block = nullptr;  // the one allocation: the type lists, then the play list
    FileListItem* list[FILE_LIST_TYPE_COUNT] = {};
    int count[FILE_LIST_TYPE_COUNT] = {};
    FileListItem* play = nullptr;
    int playCount = 0;
};
FileListStorage& FileListStore(void);
constexpr int FILE_LIST_STORAGE_BYTES =
    int(sizeof(FileListItem)) * (FILE_LIST_TYPE_COUNT * FILE_LIST_TYPE_MAX + FILE_LIST_PLAY_MAX);
static_assert(FILE_LIST_STORAGE_BYTES == 768000, "the file list's storage");

void FileListLog(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int FileListLogLevel(void);  // -1 before FileListInit

// Frees the compiled name patterns (FileListDeinit).
void FileListPatternsRelease(void);

// The mount point of a card number: "/mnt/mmc" for 0 or less, else "/mnt/mmc1".
const char* FileListMountPoint(int sdNum);

// Of an item type (0..10).
struct FileItemTypeInfo {
    const char* prefix;  // of the name
    const char* ext;
    const char* folder;
    int listId;
};
const FileItemTypeInfo* FileItemType(int type);  // null outside 0..10
// The same; outside 0..10 also the line "WHO. type error:TYPE".
const FileItemTypeInfo* FileItemTypeOf(int type, const char* who);

// Of a list id a folder is scanned for.
enum FileNameForm { FILE_NAME_DIGIT, FILE_NAME_LETTER, FILE_NAME_BOOKMARK, FILE_NAME_NONE };
struct FileListIdInfo {
    int type;  // item type
    FileNameForm form;
    const char* folder;
    const char* prefix;   // what the name's prefix must be
    const char* pattern;  // of a scan
};
const FileListIdInfo* FileListId(int listId);  // null for an id no folder is scanned for

// Ascending (time, channel): the order of the type lists.
inline bool FileItemBefore(const FileListItem& a, const FileListItem& b)
{
    const int32_t ta = a.time, tb = b.time;
    return ta < tb || (ta == tb && a.channel < b.channel);
}
