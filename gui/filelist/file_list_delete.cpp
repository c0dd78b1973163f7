// Deleting entries, and recordings with their entries.
#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

#include "bbroot.h"
#include "file_list.h"
#include "file_list_state.h"
#include "thumbdb.h"

namespace {

void Dump(const char* what, const FileListItem* list, int count)
{
    // Leaves early so that a deletion does not walk and format whole lists for lines that would
    // not be printed.
    if (FileListLogLevel() < 4) return;
    for (int i = 0; i < count; ++i) {
        struct tm t {};
        // gmtime_r needs the address of a time_t, and the item holds a packed 32-bit value. UTC
        // makes the printed time match the one in the file name.
        const time_t s = list[i].time;
        gmtime_r(&s, &t);
        FileListLog(4, "%s:%d/%d, sdNum:%d, type:%d, %04d%02d%02d_%02d%02d%02d\n", what, i, count, list[i].sdNum,
                    list[i].type, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    }
}

// Takes entry `index` out of a list of `count`, the freed last slot zeroed.
void RemoveAt(FileListItem* list, int* count, int index)
{
    // The index must be within 0..count-1, or the size wraps round. With 5 entries and index 1,
    // three entries move down, the count becomes 4 and slot 4 is zeroed. For the last entry
    // nothing moves.
    std::memmove(list + index, list + index + 1, sizeof(FileListItem) * size_t(*count - index - 1));
    --*count;
    std::memset(&list[*count], 0, sizeof(FileListItem));
}

// Removes a recording (and the thumbnail kept of it). True when it is gone
// from the card: removed now, or not there any more.
bool RemoveRecording(const char* path)
{
    if (::unlink(BBPath(path).c_str()) == 0) {
        FileListLog(0, "%s file delete success.\n", path);
        thumb_db_delete(thumb_db_open(path), path);
        return true;
    }
    // Saved first, because the logging call may change errno.
    const int err = errno;
    FileListLog(-1, "%s file delete error:%d(%s)\n", path, err, std::strerror(err));
    // A file already missing counts as removed, so a stale entry can still be taken off the lists;
    // any other error keeps the entries.
    return err == ENOENT;
}

}  // namespace

int FileListDeleteItem(const FileListItem* item)
{
    if (!item) return 0;
    const int type = item->type;
    if (!FileItemTypeOf(type, "FileListDeleteItem")) return 0;
    FileListStorage& s = FileListStore();
    if (!s.block) return 0;
    FileListItem* list = s.list[type];
    FileListLog(4, "delete item type:%d, total:%d\n", type, s.count[type]);
    for (int i = 0; i < s.count[type]; ++i) {
        // All 12 bytes must match, the reserved ones included, so callers pass an unchanged copy
        // of a list entry. Just the first match is removed.
        if (std::memcmp(&list[i], item, sizeof(FileListItem)) != 0) continue;
        Dump("item before", list, s.count[type]);
        FileListLog(0, "FileListDeleteItem. %dth, sdNum:%d, type:%d, channel:0x%x\n", i, item->sdNum, type,
                    item->channel);
        RemoveAt(list, &s.count[type], i);
        Dump("item after", list, s.count[type]);
        return 1;
    }
    return 0;
}

int FileListDeletePlayList(int position)
{
    FileListStorage& s = FileListStore();
    if (position < 1 || position > s.playCount) {
        FileListLog(-1, "FileListDeletePlayList. index error:%d/%d\n", position, s.playCount);
        return 0;
    }
    // Copied by value, because RemoveAt shifts the next entry into this slot.
    const FileListItem entry = s.play[position - 1];
    FileListLog(4, "delete index:%d/%d, sdNum:%d, type:%d, channel:0x%x\n", position, s.playCount, entry.sdNum,
                entry.type, entry.channel);
    Dump("playlist before", s.play, s.playCount);
    // The result is ignored: the play-list entry goes even if the type list no longer holds the
    // item.
    FileListDeleteItem(&entry);
    RemoveAt(s.play, &s.playCount, position - 1);
    Dump("playlist after", s.play, s.playCount);
    return 1;
}

int DeletePlayListFile(int position)
{
    FileListLog(3, "DeletePlayListFile - %d\n", position);
    char path[FILE_LIST_PATH_SIZE];
    // A recording that stays on the card keeps its entries: the screen must
    // not say it is gone.
    if (GetPlayListFilePath(position, path) && !RemoveRecording(path)) return 0;
    return FileListDeletePlayList(position);
}

int DeleteListFile(int listId, int position)
{
    FileListLog(3, "DeleteListFile. type:%d, index:%d\n", listId, position);
    const FileListIdInfo* id = FileListId(listId);
    FileListItem item;
    // The item is copied before the file is removed, and that copy later finds the entry. List id
    // 10 leads to type 4; ids without a row, such as 0 or 5, are refused.
    if (!id || !GetFileListItem(id->type, position, &item)) return 0;
    char path[FILE_LIST_PATH_SIZE];
    if (GetListFilePath(id->type, position, path) && !RemoveRecording(path)) return 0;
    // Changes the type list alone; a play list made earlier keeps its copy.
    return FileListDeleteItem(&item);
}
