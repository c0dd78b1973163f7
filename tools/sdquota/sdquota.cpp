// The tool's steps around the arithmetic: the settings store, the card and
// the report file.
#include <cstdio>
#include <pthread.h>

#include "card_fs.h"
#include "sdquota.h"
#include "settings.h"
#include "settings_access.h"
#include "settings_derived.h"

namespace sdquota {

void LoadSizeClasses(SizeClass out[kBitrateCount][kClassCount])
{
    for (int b = 0; b < kBitrateCount; ++b) {
        SaveSettingValue(SETTING_ID_REC_DEFINITION, b);
        QUONTA_FIXED_SIZE sizes;
        int32_t durations[QUONTA_FIXED_DURATIONS];
        // The report is about files holding the front camera alone.
        GetRecordFixedSize(BB_FIXED_SIZE_MODE, 1, &sizes, durations);
        SizeClassesFrom(sizes, durations, out[b]);
    }
}

void LoadRatioSets(TypeEntry out[kModeCount][kTypeCount])
{
    for (int m = 0; m < kModeCount; ++m) {
        SaveSettingValue(SETTING_ID_SD_ALLOCATION, m);
        QUONTA_SD_RATIO ratios[QUONTA_SD_CARDS];
        GetMemorySpaceAssignRatio(0, ratios);
        RatioSet sets[kSetCount] = {RatioSetFrom(ratios[0]), RatioSetFrom(ratios[1])};
        TypeEntriesFrom(sets, out[m]);
    }
}

int GetStorageSize(const char* path, uint64_t* size)
{
    uint64_t blocks = 0, frsize = 0;
    bool mounted = false;
    uint64_t bytes = 0;
    // Without a card the mount point is a directory of the root file system:
    // measuring it would report the wrong disk.
    if (BBCardStatfs(path, &blocks, &frsize, &mounted) != 0 || !mounted ||
        __builtin_mul_overflow(blocks, frsize, &bytes)) {
        std::fputs("Failed!\n", stderr);
        return 1;
    }
    *size = bytes;
    return 0;
}

bool WriteQuotaCsv(const std::string& text)
{
    bool ok = write_file(kReportPath, text.data(), text.size()) != 0;
    if (!ok) std::fputs("write_file is failed!\n", stderr);
    BBCardSync();
    return ok;
}

SettingsRestore::SettingsRestore()
    : bitrate_(GetSettingValue(SETTING_ID_REC_DEFINITION)), mode_(GetSettingValue(SETTING_ID_SD_ALLOCATION))
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGHUP);
    sigaddset(&stop, SIGQUIT);
    masked_ = pthread_sigmask(SIG_BLOCK, &stop, &oldMask_) == 0;
}

SettingsRestore::~SettingsRestore()
{
    SaveSettingValue(SETTING_ID_REC_DEFINITION, bitrate_);
    SaveSettingValue(SETTING_ID_SD_ALLOCATION, mode_);
    // A stop signal that came meanwhile is delivered here, with the settings back.
    if (masked_) pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
}

int SdQuotaRun()
{
    if (IsSystemSettingLoad() == 0) SettingLoad(0);

    uint64_t cardSize = 0;
    if (GetStorageSize(kCardMountPoint, &cardSize) != 0) {
        std::fputs("GetStorageSize is failed!\n", stderr);
        return SDQUOTA_NO_CARD;
    }

    bool written = false;
    try {
        SettingsRestore restore;
        QuotaInputs in;
        LoadSizeClasses(in.classes);
        LoadRatioSets(in.types);
        written = WriteQuotaCsv(FormatQuotaCsv(ComputeQuota(cardSize, in)));
    } catch (...) {
        // Catching makes the stack unwind, so the restorer has run; an
        // exception nobody catches may end the process before that. It then
        // ends the tool as before.
        throw;
    }
    return written ? SDQUOTA_OK : SDQUOTA_WRITE_FAILED;
}

}  // namespace sdquota
