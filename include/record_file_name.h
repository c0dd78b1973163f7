// The recorded-file name grammar shared by the recorder's naming, its HTTP
// API and the GUI's lists:
//
//   "%04d%02d%02d_%02d%02d%02d_%s_%c.%s"   e.g. 20230523_110256_INF_1.avi
//
// date and time of the recording's start, the prefix of its kind (INF, EVT,
// PRK, USR; JPG for the snapshot rows of the pipeline table), the channel
// character ('0' + the pipeline's channel, 1 for the front camera) and the
// extension ("tmp" while written, "avi" or "jpg" when complete).
//
// The recording folders of a card, by recording-type bit: 1 INF, 2 EVENT,
// 4 PARK, 8 USER, 16 and 32 JPEG, 64 PEVENT; BOOKMARK is the GUI's.
//
// Parsing is strict (exact length, digits where digits belong, calendar
// ranges, known prefixes and extensions): anything that parses is a plain
// file name that cannot name a directory or climb out of one, which is what
// the phone's API relies on before it touches a file.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "bb_time.h"

#define RECORD_FILE_NAME_FORMAT "%04d%02d%02d_%02d%02d%02d_%s_%c.%s"
#define RECORD_FILE_NAME_LENGTH 25  // every name of the grammar has this length
#define RECORD_FILE_NAME_SIZE 32    // buffer size that holds one with room to spare

// Recording-type bits, the same numbers throughout the recorder.
enum RecordFileType {
    RECORD_FILE_TYPE_INF = 1,
    RECORD_FILE_TYPE_EVENT = 2,
    RECORD_FILE_TYPE_PARK = 4,
    RECORD_FILE_TYPE_USER = 8,
    RECORD_FILE_TYPE_EVENT_JPG = 16,
    RECORD_FILE_TYPE_USER_JPG = 32,
    RECORD_FILE_TYPE_PARK_EVENT = 64,
};

// Mount points of the two card slots.
#define RECORD_CARD0_ROOT "/mnt/mmc"
#define RECORD_CARD1_ROOT "/mnt/mmc1"

struct RecordFileName {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char prefix[4] = {0};  // "INF", "EVT", "PRK", "USR", "JPG"
    char channel = 0;      // '1'..'9'
    char ext[4] = {0};     // "tmp", "avi", "jpg"
};

inline bool RecordFilePrefixValid(const char* p)
{
    static const char* const kPrefixes[] = {"INF", "EVT", "PRK", "USR", "JPG"};
    if (!p) return false;
    for (const char* k : kPrefixes)
        if (std::strcmp(p, k) == 0) return true;
    return false;
}

inline bool RecordFileExtValid(const char* e)
{
    return e && (std::strcmp(e, "tmp") == 0 || std::strcmp(e, "avi") == 0 || std::strcmp(e, "jpg") == 0);
}

inline bool RecordFileChannelValid(char c)
{
    return c >= '1' && c <= '9';
}

// The channel character of a pipeline channel number (1 front camera).
inline char RecordFileChannelChar(int channel)
{
    return static_cast<char>('0' + channel);
}

namespace record_file_name_detail {
// A recording type's file prefix and its folder under a card's mount point.
struct Kind {
    int type;
    const char* prefix;
    const char* folder;
};
inline const Kind* KindOf(int recType)
{
    static const Kind kKinds[] = {
        {RECORD_FILE_TYPE_INF, "INF", "INF"},           {RECORD_FILE_TYPE_EVENT, "EVT", "EVENT"},
        {RECORD_FILE_TYPE_PARK, "PRK", "PARK"},         {RECORD_FILE_TYPE_USER, "USR", "USER"},
        {RECORD_FILE_TYPE_EVENT_JPG, "EVT", "JPEG"},    {RECORD_FILE_TYPE_USER_JPG, "USR", "JPEG"},
        {RECORD_FILE_TYPE_PARK_EVENT, "EVT", "PEVENT"},
    };
    for (const Kind& k : kKinds)
        if (k.type == recType) return &k;
    return nullptr;
}
}  // namespace record_file_name_detail

// Prefix of a recording type: 1 INF, 2 EVT, 4 PRK, 8 USR, 16 EVT (event
// snapshot), 32 USR (user snapshot), 64 EVT (park event); nullptr otherwise.
inline const char* RecordFilePrefix(int recType)
{
    const record_file_name_detail::Kind* k = record_file_name_detail::KindOf(recType);
    return k ? k->prefix : nullptr;
}

// Folder of a recording type under a card's mount point; nullptr otherwise.
inline const char* RecordFolderName(int recType)
{
    const record_file_name_detail::Kind* k = record_file_name_detail::KindOf(recType);
    return k ? k->folder : nullptr;
}

inline bool RecordFolderNameValid(const char* folder)
{
    static const char* const kFolders[] = {"INF", "EVENT", "PARK", "USER", "JPEG", "PEVENT", "BOOKMARK"};
    if (!folder) return false;
    for (const char* k : kFolders)
        if (std::strcmp(folder, k) == 0) return true;
    return false;
}

// Writes the name of a recording started at *t. Returns its length, or -1
// (out emptied when it has room) when a part lies outside the grammar or the
// buffer is too small.
inline int RecordFileNameFormat(char* out, size_t size, const struct tm* t, const char* prefix, char channel,
                                const char* ext)
{
    if (out && size) out[0] = 0;
    if (!out || !t || size < RECORD_FILE_NAME_LENGTH + 1) return -1;
    const int year = t->tm_year + 1900;
    if (year < 0 || year > 9999 || t->tm_mon < 0 || t->tm_mon > 11 || t->tm_mday < 1 || t->tm_mday > 31 ||
        t->tm_hour < 0 || t->tm_hour > 23 || t->tm_min < 0 || t->tm_min > 59 || t->tm_sec < 0 || t->tm_sec > 60)
        return -1;
    if (!RecordFilePrefixValid(prefix) || !RecordFileChannelValid(channel) || !RecordFileExtValid(ext)) return -1;
    const int n = std::snprintf(out, size, RECORD_FILE_NAME_FORMAT, year, t->tm_mon + 1, t->tm_mday, t->tm_hour,
                                t->tm_min, t->tm_sec, prefix, channel, ext);
    if (n != RECORD_FILE_NAME_LENGTH) {
        out[0] = 0;
        return -1;
    }
    return n;
}

namespace record_file_name_detail {
inline bool Digits(const char* s, int n, int* value)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *value = v;
    return true;
}
}  // namespace record_file_name_detail

// Strict parse of a bare file name (no folder). Returns true and fills *out
// (when given) only for a name of the grammar.
inline bool RecordFileNameParse(const char* name, RecordFileName* out = nullptr)
{
    using record_file_name_detail::Digits;
    if (!name || std::strlen(name) != RECORD_FILE_NAME_LENGTH) return false;
    //            0       8 9    15 16 19 20 21 22
    //            YYYYMMDD_hhmmss_PPP_C.EEE
    if (name[8] != '_' || name[15] != '_' || name[19] != '_' || name[21] != '.') return false;
    RecordFileName f;
    if (!Digits(name, 4, &f.year) || !Digits(name + 4, 2, &f.month) || !Digits(name + 6, 2, &f.day) ||
        !Digits(name + 9, 2, &f.hour) || !Digits(name + 11, 2, &f.minute) || !Digits(name + 13, 2, &f.second))
        return false;
    if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > 31 || f.hour > 23 || f.minute > 59 || f.second > 60)
        return false;
    std::memcpy(f.prefix, name + 16, 3);
    f.prefix[3] = 0;
    f.channel = name[20];
    std::memcpy(f.ext, name + 22, 3);
    f.ext[3] = 0;
    if (!RecordFilePrefixValid(f.prefix) || !RecordFileChannelValid(f.channel) || !RecordFileExtValid(f.ext))
        return false;
    if (out) *out = f;
    return true;
}

// The time of a parsed name, `laterSeconds` after it, as a local broken-down
// time the zone decides daylight saving for (mktime makes it whole; timegm
// reads it as UTC).
inline struct tm RecordFileNameTime(const RecordFileName& f, int laterSeconds = 0)
{
    return BBCalendarTime(f.year, f.month, f.day, f.hour, f.minute, f.second + laterSeconds, -1);
}

// A complete recording or snapshot: the grammar with the extension "avi" or
// "jpg" (a ".tmp" is still being written).
inline bool RecordFileNameIsFinal(const char* name)
{
    RecordFileName f;
    return RecordFileNameParse(name, &f) && std::strcmp(f.ext, "tmp") != 0;
}

// A "path" naming one recording folder of a card: "/mnt/mmc/INF",
// "/mnt/mmc1/EVENT", ... (one trailing "/" allowed). On success writes the
// form without the trailing slash into *canonical (when given).
inline bool RecordFolderPathValid(const char* path, std::string* canonical = nullptr)
{
    if (!path) return false;
    std::string p(path);
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    for (const char* root : {RECORD_CARD0_ROOT, RECORD_CARD1_ROOT}) {
        const size_t n = std::strlen(root);
        if (p.size() > n + 1 && p.compare(0, n, root) == 0 && p[n] == '/' && RecordFolderNameValid(p.c_str() + n + 1)) {
            if (canonical) *canonical = p;
            return true;
        }
    }
    return false;
}
