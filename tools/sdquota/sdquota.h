// sdquota: how the first card's space divides between the recording types,
// for every recording bitrate and allocation mode, written as a CSV report to
// "/mnt/mmc/sd_file_count_info.csv".
//
// The arithmetic (ComputeQuota) and the text (FormatQuotaCsv) are pure: the
// store's values and the card size go in, the report comes out. Loading the
// values from the settings store, measuring the card and writing the file
// are the separate steps SdQuotaRun puts together.
#pragma once
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "quonta_info.h"

namespace sdquota {

constexpr int kBitrateCount = 3;
constexpr int kModeCount = 4;
constexpr int kClassCount = 6;  // drive, event, park, user, JPEG, park event
constexpr int kTypeCount = 7;
constexpr int kSetCount = 2;  // ratio sets: first and second card
constexpr int kRatioValues = 10;

extern const char* const kBitrateNames[kBitrateCount];  // "BITRATE_LOW", ...
extern const char* const kModeNames[kModeCount];        // "DriveFirst", ...
extern const char* const kTypeNames[kTypeCount];        // "INF", ...

// Space kept free on every card, and the margin of each snapshot type.
constexpr uint64_t kReserveBytes = 200ull << 20;
constexpr uint64_t kJpegMarginBytes = 5ull << 20;

constexpr const char* kCardMountPoint = "/mnt/mmc";
constexpr const char* kReportPath = "/mnt/mmc/sd_file_count_info.csv";

enum SizeClassIndex { CLASS_DRIVE, CLASS_EVENT, CLASS_PARK, CLASS_USER, CLASS_JPEG, CLASS_PARK_EVENT };

struct SizeClass {
    int32_t duration = 0;        // ms
    int32_t secondDuration = 0;  // ms; kept, not used by the report
    int32_t timelapse = 0;       // ms
    int32_t size[4] = {};        // bytes; [0] is the file size
};

// One set of ten values from the store: [0] drive, [1] park, [2] event,
// [3] manual ratio (percent), [4] manual count, [5] event-snapshot count,
// [6] user-snapshot count, [7] park-event ratio; [8], [9] not used.
struct RatioSet {
    int32_t v[kRatioValues] = {};
};

struct TypeEntry {
    const char* name = "";
    int sizeClass = 0;
    bool count = false;  // value is a number of files, not a percentage
    int32_t value[kSetCount] = {};
};

// Everything the report needs from the store.
struct QuotaInputs {
    SizeClass classes[kBitrateCount][kClassCount];
    TypeEntry types[kModeCount][kTypeCount];
};

struct QuotaRow {
    std::string RecName;
    int32_t ratio = 0;
    uint64_t fileSize = 0;                   // bytes
    int64_t fileCount = 0;                   // never below 0
    uint32_t fileDuration = 0;               // s
    uint64_t totalFileDuration = 0;          // s
    uint32_t timelapsfileDuration = 0;       // s
    uint64_t totalTimelapsFileDuration = 0;  // s
};

struct ModeQuota {
    std::string name;
    std::vector<QuotaRow> rows;  // set 0's rows, then set 1's
};

struct BitrateQuota {
    std::string name;
    ModeQuota modes[kModeCount];
};

struct QuotaResult {
    uint64_t sdSize = 0;
    BitrateQuota bitrates[kBitrateCount];
};

// The store's records in the report's terms.
void SizeClassesFrom(const QUONTA_FIXED_SIZE& sizes, const int32_t durations[QUONTA_FIXED_DURATIONS],
                     SizeClass out[kClassCount]);
RatioSet RatioSetFrom(const QUONTA_SD_RATIO& ratio);
void TypeEntriesFrom(const RatioSet sets[kSetCount], TypeEntry out[kTypeCount]);

// Settings store steps. They set settings 0 and 114 while they read (the
// derived values follow them); the caller puts them back (SettingsRestore).
void LoadSizeClasses(SizeClass out[kBitrateCount][kClassCount]);
void LoadRatioSets(TypeEntry out[kModeCount][kTypeCount]);

// The arithmetic, for a card of `cardSize` bytes.
QuotaResult ComputeQuota(uint64_t cardSize, const QuotaInputs& in);

// The report text. Throws std::runtime_error("Error during formatting.")
// when a line cannot be formatted.
std::string FormatQuotaCsv(const QuotaResult& result);
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatText1(const char* format, const char* text);
std::string FormatText0(const char* format);

// 0 with the card's capacity in bytes (f_frsize x f_blocks), or 1 ("Failed!"
// on standard error) when no card file system is mounted at `path` or it
// cannot be measured.
int GetStorageSize(const char* path, uint64_t* size);

// Writes the report to the card and flushes it; false when it was not written.
bool WriteQuotaCsv(const std::string& text);

// Remembers settings 0 and 114 and puts them back when it goes out of scope,
// also when an exception passes. While it lives, SIGINT, SIGTERM, SIGHUP and
// SIGQUIT wait, so that they end the tool only after the settings are back.
class SettingsRestore {
public:
    SettingsRestore();
    ~SettingsRestore();
    SettingsRestore(const SettingsRestore&) = delete;
    SettingsRestore& operator=(const SettingsRestore&) = delete;

private:
    int bitrate_;
    int mode_;
    bool masked_ = false;
    sigset_t oldMask_;
};

// Exit statuses of the tool.
enum {
    SDQUOTA_OK = 0,
    SDQUOTA_NO_CARD = 1,
    SDQUOTA_WRITE_FAILED = 2,
};

// The whole tool: returns its exit status. A formatting error leaves as the
// runtime error, after the settings are back.
int SdQuotaRun();

}  // namespace sdquota
