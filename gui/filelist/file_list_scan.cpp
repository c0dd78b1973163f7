// Scanning the cards' recording folders into the type lists: the name
// patterns, the readers of a name and the making of an item.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <regex.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "bb_time.h"
#include "bbroot.h"
#include "file_list.h"
#include "file_list_state.h"
#include "record_file_name.h"

namespace {

// Compiled patterns, kept: a scan matches thousands of names against the
// same few. A caller's pattern beyond the first few is compiled per call.
struct CompiledPattern {
    // The lookup key, compared by content, so equal patterns at different addresses share one
    // compiled form.
    std::string text;
    // Has memory of its own that destroying the struct does not release; regfree must be called
    // for it.
    regex_t re;
};
constexpr size_t kKeptPatterns = 8;
// Guards g_patterns for lookup, adding and release, but not the matching itself.
std::mutex g_patternLock;
// Held by pointer so that a compiled pattern keeps its address when the vector grows: PatternMatch
// goes on using it after the lock is gone.
std::vector<std::unique_ptr<CompiledPattern>> g_patterns;

// Stops at the first character that is no digit, the terminator included, so a short string is not
// read past its end.
bool IsDigits(const char* s, int n)
{
    for (int i = 0; i < n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// "YYYYMMDD_hhmmss_PPP_C.EEE": exactly 25 characters, digits where the date
// and time belong and the separators in their places.
bool NameShape(const char* name)
{
    // The length is tested first, which makes the fixed positions after it valid. strnlen stops
    // one past the wanted length, enough to tell a longer name.
    return name && strnlen(name, RECORD_FILE_NAME_LENGTH + 1) == RECORD_FILE_NAME_LENGTH && IsDigits(name, 8) &&
           name[8] == '_' && IsDigits(name + 9, 6) && name[15] == '_' && name[19] == '_' && name[21] == '.';
}

// Expects digits already checked by IsDigits: "0305" runs through 0, 3, 30 and 305.
int Number(const char* s, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (s[i] - '0');
    return v;
}

bool Space(char c)
{
    // The range from tab to carriage return also takes in newline, vertical tab and form feed, the
    // blanks at which scanf's %s stops.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// What a field of the name may hold: a prefix read as "%3[^_]" or "%3s", a
// channel as "%1d" or "%c", an extension as "%3s".
enum class Field { NotUnderscore, Word, Digit, Any };

bool FieldHolds(const char* s, int n, Field f)
{
    for (int i = 0; i < n; ++i) {
        const char c = s[i];
        // The terminator is refused for every kind of field, even Any, so a field cannot run past
        // the end of the name.
        if (c == 0) return false;
        if (f == Field::NotUnderscore && c == '_') return false;
        if (f == Field::Word && Space(c)) return false;
        if (f == Field::Digit && (c < '0' || c > '9')) return false;
    }
    return true;
}

// Reads the grammar's fields by their places: every field there, whole, and
// nothing beyond the 25 characters.
bool ReadFields(const char* name, Field prefixField, Field channelField, struct tm* t, char* prefix, char* channel,
                char* ext)
{
    // In "20240305_081500_EVT_1.avi" the prefix is at 16, the channel at 20 and the extension at
    // 22. All checks come before the first write, so a refused name leaves the outputs untouched;
    // prefix and ext need room for 4 characters.
    if (!NameShape(name) || !FieldHolds(name + 16, 3, prefixField) || !FieldHolds(name + 20, 1, channelField) ||
        !FieldHolds(name + 22, 3, Field::Word))
        return false;
    // So far only digits are certain: a month 13 gets this far, and MakeItem refuses it by
    // comparing the date after a round trip.
    if (t)
        *t = BBCalendarTime(Number(name, 4), Number(name + 4, 2), Number(name + 6, 2), Number(name + 9, 2),
                            Number(name + 11, 2), Number(name + 13, 2));
    if (prefix) {
        std::memcpy(prefix, name + 16, 3);
        prefix[3] = 0;
    }
    if (channel) *channel = name[20];
    if (ext) {
        std::memcpy(ext, name + 22, 3);
        ext[3] = 0;
    }
    return true;
}

// A recording folder's entries, with the scan's lines; null (and *missing
// when it is not there) when it cannot be read.
DIR* OpenScanFolder(const std::string& folder, bool* missing)
{
    // Asked before opendir only to tell a folder that is not there from one that will not open;
    // FolderScan answers 0 for the first and 1 for the second.
    struct stat st;
    if (stat(BBPath(folder).c_str(), &st) != 0) {
        FileListLog(-1, "folder  - %s is not exist.\n", folder.c_str());
        *missing = true;
        return nullptr;
    }
    FileListLog(1, "folder  - %s\n", folder.c_str());
    DIR* d = opendir(BBPath(folder).c_str());
    if (!d) FileListLog(-1, "folder open error - %s\n", folder.c_str());
    return d;
}

// A regular file: subfolders, links and anything else on the card are passed over.
bool RegularEntry(DIR* d, const struct dirent* e)
{
    // Some file systems do not fill in d_type and report DT_UNKNOWN; only then is the entry looked
    // up. Links are not followed, so a link to a file is refused either way.
    if (e->d_type != DT_UNKNOWN) return e->d_type == DT_REG;
    struct stat st;
    return fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(DIR* d, const struct dirent* e)
{
    if (e->d_type != DT_UNKNOWN) return e->d_type == DT_DIR;
    struct stat st;
    return fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Must not run while a PatternMatch is under way, since matching uses a kept pattern without
// holding the lock.
void FileListPatternsRelease(void)
{
    std::lock_guard<std::mutex> lock(g_patternLock);
    for (auto& p : g_patterns) regfree(&p->re);
    g_patterns.clear();
}

int PatternMatch(const char* pattern, const char* name)
{
    if (!pattern || !name) return 0;
    regex_t own;
    const regex_t* re = nullptr;
    {
        // Held across both lookup and compile, so two threads asking for a new pattern cannot both
        // add it.
        std::lock_guard<std::mutex> lock(g_patternLock);
        for (auto& p : g_patterns)
            if (p->text == pattern) re = &p->re;
        if (!re) {
            auto p = std::make_unique<CompiledPattern>();
            p->text = pattern;
            // Case is ignored here, but MakeItem compares prefix and extension exactly, so a name
            // can match and still be refused. A pattern that fails to compile is not kept and is
            // tried again on the next call.
            if (regcomp(&p->re, pattern, REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) {
                FileListLog(-1, "PatternMatch regular expresstion fail  - %s\n", name);
                return 0;
            }
            if (g_patterns.size() < kKeptPatterns) {
                re = &p->re;
                g_patterns.push_back(std::move(p));
            } else {
                // Hands the compiled memory over to own; p goes away without regfree, so it is
                // freed once, after the match.
                own = p->re;
                re = &own;
            }
        }
    }
    // Runs outside the lock, so threads can match at the same time.
    const bool match = regexec(re, name, 0, nullptr, 0) == 0;
    if (re == &own) regfree(&own);
    FileListLog(4, match ? "PatternMatch success  - %s\n" : "PatternMatch not match  - %s\n", name);
    return match ? 1 : 0;
}

// Any digit passes as channel and comes out as a number, '2' as 2; the limit to 1 and 2 is
// MakeItem's. Null outputs are skipped.
int ParseFileName(const char* name, struct tm* t, char* prefix, int* channel, char* ext)
{
    char c = 0;
    if (!ReadFields(name, Field::NotUnderscore, Field::Digit, t, prefix, &c, ext)) return 0;
    if (channel) *channel = c - '0';
    return 1;
}

// The channel stays a character and may be anything; MakeItem narrows it to R or F.
int ParseJpgFileName(const char* name, struct tm* t, char* prefix, char* channel, char* ext)
{
    return ReadFields(name, Field::NotUnderscore, Field::Any, t, prefix, channel, ext) ? 1 : 0;
}

// Differs from ParseFileName in the prefix alone: an underscore may stand in it, a blank may not.
int ParseBookmarkName(const char* name, struct tm* t, char* prefix, int* channel, char* ext)
{
    char c = 0;
    if (!ReadFields(name, Field::Word, Field::Digit, t, prefix, &c, ext)) return 0;
    if (channel) *channel = c - '0';
    return 1;
}

int ParseFileNameTM(const char* name, struct tm* t)
{
    // With Any for prefix and channel, this reads the time of digit and letter names alike. A null
    // t is refused before the name is looked at.
    return t && ReadFields(name, Field::Any, Field::Any, t, nullptr, nullptr, nullptr) ? 1 : 0;
}

// Builds the item in a local and copies it out only after every check, so on 0 the caller's item
// is unchanged. The type comes from the list id, while the name supplies time, channel and, for
// bookmarks, myType.
int MakeItem(int listId, const char* name, FileListItem* item)
{
    const FileListIdInfo* id = FileListId(listId);
    if (!id || !name || !item) {
        FileListLog(-1, "MakeItem. type error:%d\n", listId);
        return 0;
    }
    FileListItem it{};
    it.type = static_cast<uint8_t>(id->type);
    struct tm t {};
    char prefix[4] = {0}, ext[4] = {0};
    bool read = false;
    switch (id->form) {
        case FILE_NAME_DIGIT: {
            int channel = 0;
            read = ParseFileName(name, &t, prefix, &channel, ext);
            if (read && channel != 1 && channel != 2) {
                FileListLog(-1, "channel error:%s, channel:%d\n", name, channel);
                return 0;
            }
            it.channel = static_cast<uint8_t>(channel);
            break;
        }
        case FILE_NAME_LETTER: {
            char channel = 0;
            read = ParseJpgFileName(name, &t, prefix, &channel, ext);
            // Stored as its character code, which LETTER_NAME_FORMAT later prints back with %c.
            if (read && channel != 'R' && channel != 'F') {
                FileListLog(-1, "channel error:%s, channel:0x%x\n", name, static_cast<unsigned char>(channel));
                return 0;
            }
            it.channel = static_cast<uint8_t>(channel);
            break;
        }
        case FILE_NAME_BOOKMARK: {
            int channel = 0;
            read = ParseBookmarkName(name, &t, prefix, &channel, ext);
            // Leaves the switch so that the shared name error line below reports it.
            if (!read) break;
            static const char* const kMyTypes[] = {"INF", "EVT", "PRK", "USR"};
            int myType = -1;
            for (int i = 0; i < 4; ++i)
                if (std::strcmp(prefix, kMyTypes[i]) == 0) myType = i;
            if (myType < 0) {
                FileListLog(-1, "myfolder error\n");
                return 0;
            }
            it.myType = static_cast<uint8_t>(myType);
            it.channel = static_cast<uint8_t>(channel);
            break;
        }
        case FILE_NAME_NONE:
            read = true;  // nothing is read: the prefix check refuses it
            break;
    }
    if (!read) {
        FileListLog(-1, "MakeItem. name error:%s\n", name);
        return 0;
    }
    // Bookmarks are exempt because their prefix was already matched against kMyTypes. Only the
    // length of the wanted prefix is compared.
    if (id->form != FILE_NAME_BOOKMARK && std::strncmp(prefix, id->prefix, std::strlen(id->prefix)) != 0) {
        FileListLog(-1, "prefix error:%s, prefix:%s\n", name, prefix);
        return 0;
    }
    const char* wantExt = FileItemType(id->type)->ext;
    if (std::strncmp(ext, wantExt, 3) != 0) {
        FileListLog(-1, "extension error:%s, extension:%s\n", name, ext);
        return 0;
    }
    // The name's date and time as UTC. A date the calendar does not have, or
    // one outside the item's 32 bits, would be rebuilt as another name.
    struct tm asRead = t;
    // timegm normalises its argument, hence the copy taken first: 20230230 turns into 2 March
    // 2023, no longer equals asRead and is refused.
    const time_t seconds = timegm(&t);
    struct tm back {};
    // Below zero covers both timegm's failure value and dates before 1970; the upper limit is
    // 20380119_031407.
    if (seconds < 0 || seconds > INT32_MAX || !gmtime_r(&seconds, &back) || back.tm_year != asRead.tm_year ||
        back.tm_mon != asRead.tm_mon || back.tm_mday != asRead.tm_mday || back.tm_hour != asRead.tm_hour ||
        back.tm_min != asRead.tm_min || back.tm_sec != asRead.tm_sec) {
        FileListLog(-1, "MakeItem. time error:%s\n", name);
        return 0;
    }
    it.time = static_cast<int32_t>(seconds);
    // The name is rebuilt only to be logged, so the work is skipped at lower levels.
    if (FileListLogLevel() >= 4) {
        char made[FILE_LIST_PATH_SIZE] = {0};
        MakeFileName(&it, made);
        FileListLog(4, "MakeItem. input name:%s\n", name);
        FileListLog(4, "MakeItem. make name:%s\n", made);
        FileListLog(4, "MakeItem. item.type:%d, item.myType:%d, item.time:%lld, item.channel:0x%x\n", it.type,
                    it.myType, static_cast<long long>(it.time), it.channel);
    }
    *item = it;
    return 1;
}

// Returns 0 for an unknown list id or a folder that is not there, else 1, even if the folder would
// not open or gave no items.
int FolderScan(int sdNum, int listId)
{
    static const char* const kScanLines[] = {
        nullptr, "FolderScan - PLAY_FILE_LIST_DRIVE\n", "FolderScan - PLAY_FILE_LIST_EVENT\n",
        "FolderScan - PLAY_FILE_LIST_PARK\n", "FolderScan - PLAY_FILE_LIST_MANUAL\n"};
    const FileListIdInfo* id = FileListId(listId);
    if (!id) {
        FileListLog(-1, "type error - %d\n", listId);
        return 0;
    }
    if (listId >= 1 && listId <= 4) FileListLog(3, "%s", kScanLines[listId]);
    // Any number above 0 is stored as 1, matching FileListMountPoint, which knows two mount
    // points.
    const int card = sdNum <= 0 ? 0 : 1;
    const std::string folder = std::string(FileListMountPoint(sdNum)) + "/" + id->folder;
    bool missing = false;
    DIR* d = OpenScanFolder(folder, &missing);
    if (!d) return missing ? 0 : 1;
    FileListStorage& s = FileListStore();
    // The folder's items are appended in the order the listing gives them,
    // then merged into the list in one pass: the same list as inserting each
    // in turn (an item equal in both keys after those before it), without
    // moving the list once per item.
    const int type = id->type;
    // Marks where this folder's items begin. Everything before it is already in order from earlier
    // scans, which the merge at the end relies on.
    const int start = s.block ? s.count[type] : 0;
    while (struct dirent* e = readdir(d)) {
        const char* name = e->d_name;
        // Names starting with a dot are skipped even when they are regular files; only "." and
        // ".." go without a line.
        if (name[0] == '.' || !RegularEntry(d, e)) {
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
                FileListLog(3, "%s/%s subfolder skip\n", folder.c_str(), name);
            continue;
        }
        FileListItem item;
        // MakeItem runs only on names that fit the pattern, and leaves sdNum at 0 for the card to
        // be filled in next.
        if (!PatternMatch(id->pattern, name) || !MakeItem(listId, name, &item)) continue;
        item.sdNum = static_cast<uint8_t>(card);
        if (!s.block) {
            FileListLog(-1, "FileListInsert. not initialized\n");
            continue;
        }
        int& count = s.count[type];
        // The lists share one allocation, so writing past this limit would leave the list's own
        // part. Files beyond it are logged and dropped while the listing goes on.
        if (count >= FILE_LIST_TYPE_MAX) {
            FileListLog(-1, "FileListInsert. item is overflow:%d\n", count);
            continue;
        }
        s.list[type][count++] = item;
        FileListLog(4, "Insert. sdNum:%d, type:%d, total:%d[item type:%d, time:%lld, channel:0x%x]\n", item.sdNum, type,
                    count, type, static_cast<long long>(item.time), item.channel);
        FileListLog(3, "insert - %s\n", name);
    }
    closedir(d);
    if (s.block && s.count[type] > start) {
        FileListItem* list = s.list[type];
        // With times 10, 30 in the list and 40, 20 just added, the sort gives 20, 40 and the merge
        // 10, 20, 30, 40. Both steps keep equal items in their order and must use the same
        // comparison.
        std::stable_sort(list + start, list + s.count[type], FileItemBefore);
        std::inplace_merge(list, list + start, list + s.count[type], FileItemBefore);
    }
    return 1;
}

int PlaySDScanInit(int sdNum)
{
    FileListLog(0, "PlaySDScanInit - %d\n", sdNum);
    if (!FileListStore().block) {
        FileListLog(-1, "PlaySDScanInit. not initialized\n");
        return 0;
    }
    // The first card starts the lists afresh and another card adds to them, so scan card 0 first;
    // card 1 scanned twice in a row would be listed twice.
    if (sdNum <= 0) FileListClear();
    // A folder that is missing does not fail the scan: FolderScan's answer is not used.
    for (int listId : {PLAY_FILE_LIST_DRIVE, PLAY_FILE_LIST_PARK, PLAY_FILE_LIST_MANUAL, PLAY_FILE_LIST_EVENT})
        FolderScan(sdNum, listId);
    return 1;
}

// Counts by name pattern alone, without MakeItem's checks or the list limit, so the result can
// differ from the number of items listed.
int CountFolderFiles(int sdNum, int listId)
{
    const char* name = nullptr;
    switch (listId) {
        case 1:
            name = "INF";
            break;
        case 2:
        case 6:
            name = "EVENT";
            break;
        case 3:
            name = "PARK";
            break;
        case 4:
            name = "USER";
            break;
        case 7:
            name = "PEVENT";
            break;
        case 10:
        case 11:
            name = "JPEG";
            break;
        default:
            FileListLog(-1, "type error - %d\n", listId);
            return 0;
    }
    const char* reserve = (listId == 10 || listId == 11) ? FILE_LIST_PATTERN_RESERVE_JPEG : FILE_LIST_PATTERN_RESERVE;
    const std::string folder = std::string(FileListMountPoint(sdNum)) + "/" + name;
    bool missing = false;
    DIR* d = OpenScanFolder(folder, &missing);
    // A missing folder and an unreadable one both count as 0.
    if (!d) return 0;
    int count = 0;
    while (struct dirent* e = readdir(d)) {
        if (IsDirectory(d, e)) continue;
        FileListLog(3, "insert - %s\n", e->d_name);
        // A name that fits both patterns is counted once.
        if (PatternMatch(FILE_LIST_PATTERN_RECORD, e->d_name) || PatternMatch(reserve, e->d_name)) ++count;
    }
    closedir(d);
    return count;
}

// Looks at card 0 only. All four folders are counted even when a pointer is null; that result is
// just not written.
void CountSDFolderFiles(int* drive, int* park, int* manual, int* event)
{
    const int d = CountFolderFiles(0, PLAY_FILE_LIST_DRIVE);
    const int p = CountFolderFiles(0, PLAY_FILE_LIST_PARK);
    const int m = CountFolderFiles(0, PLAY_FILE_LIST_MANUAL);
    const int e = CountFolderFiles(0, PLAY_FILE_LIST_EVENT);
    if (drive) *drive = d;
    if (park) *park = p;
    if (manual) *manual = m;
    if (event) *event = e;
}
