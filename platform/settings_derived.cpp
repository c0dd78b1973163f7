#include "settings_derived.h"

#include <cstring>

#include "settings_access.h"

namespace {

// Bytes a second per Mbit/s of video bitrate, the container's share included
// (140 KiB rather than 125000 bytes): a fixed-size file must hold its whole
// duration even at the encoder's peaks.
constexpr int64_t kBytesPerMbitSecond = 143360;

// Video bitrate in Mbit/s of the front and of each rear camera, by setting 0.
struct ChannelRates {
    int front;
    int rear;
};
constexpr ChannelRates kRates[] = {
    {3, 2},  // 0 low definition
    {5, 3},  // 1 normal definition
    {7, 5},  // 2 high definition
};
constexpr int kBitrateCount = int(sizeof kRates / sizeof kRates[0]);

// File lengths in ms. Time-lapse files keep one frame a second and play it
// back at 30, so a file of the same size covers 30 times its length.
constexpr int32_t kDriveMs = 60000;
constexpr int32_t kEventMs = 30000;
constexpr int32_t kParkMs = 30000;
constexpr int32_t kManualMs = 30000;
constexpr int32_t kParkEventMs = 30000;
constexpr int32_t kPreTimeMs = 10000;
constexpr int32_t kTimelapseFactor = 30;

constexpr int32_t kJpegBytes = 512 * 1024;

// Split of the first card by setting 114; shares in percent, counts in files.
struct Split {
    int32_t drive, park, event, manual;
    int32_t numManual, numEventJpeg, numUserJpeg;
};
constexpr Split kSplits[] = {
    {60, 20, 20, 0, 10, 0, 100},  // 0 drive first
    {40, 20, 40, 0, 10, 0, 100},  // 1 event first
    {40, 40, 20, 0, 10, 0, 100},  // 2 park first
    {100, 0, 0, 0, 10, 0, 100},   // 3 drive only: no event or park recording
};
constexpr int kSplitCount = int(sizeof kSplits / sizeof kSplits[0]);

constexpr bool SplitsValid()
{
    for (const Split& s : kSplits)
        if (s.drive + s.park + s.event + s.manual > 100) return false;
    return true;
}
static_assert(SplitsValid(), "the shares of one card add up to at most 100 percent");
// Largest file: drive, every channel, high definition; it must fit an int32.
static_assert(int64_t(kDriveMs) / 1000 * kBytesPerMbitSecond * (7 + 5 * (BB_MAX_RECORD_CHANNELS - 1)) <= INT32_MAX,
              "fixed file sizes fit the int32 fields of QUONTA_INFO");

// A value the store could not give (never: the table bounds it) falls back
// to the default rather than indexing outside the tables.
int CurrentIndex(int id, int count)
{
    int v = GetSettingValue(id);
    if (v < 0 || v >= count) v = GetSettingDefaultValue(id);
    if (v < 0 || v >= count) v = 0;
    return v;
}

int32_t FileBytes(int32_t ms, const ChannelRates& r, int channels)
{
    int64_t mbit = r.front + int64_t(r.rear) * (channels - 1);
    return int32_t(int64_t(ms) / 1000 * kBytesPerMbitSecond * mbit);
}

}  // namespace

int GetRecordFixedSize(int sizeMode, int channels, QUONTA_FIXED_SIZE* sizes, int32_t durations[QUONTA_FIXED_DURATIONS])
{
    if (sizes) std::memset(sizes, 0, sizeof *sizes);
    if (durations) std::memset(durations, 0, sizeof(int32_t) * QUONTA_FIXED_DURATIONS);
    if (!sizes || !durations || sizeMode != BB_FIXED_SIZE_MODE || channels < 1 || channels > BB_MAX_RECORD_CHANNELS)
        return -1;

    const ChannelRates& r = kRates[CurrentIndex(SETTING_ID_REC_DEFINITION, kBitrateCount)];
    sizes->fixedDrv[0] = FileBytes(kDriveMs, r, channels);
    sizes->fixedEvt[0] = FileBytes(kEventMs, r, channels);
    sizes->fixedPark[0] = FileBytes(kParkMs, r, channels);
    sizes->fixedUser[0] = FileBytes(kManualMs, r, channels);
    sizes->fixedJpeg[0] = kJpegBytes;
    sizes->fixedParkEvt[0] = FileBytes(kParkEventMs, r, channels);

    durations[0] = kDriveMs;
    durations[1] = kDriveMs * kTimelapseFactor;
    durations[2] = kPreTimeMs;
    durations[3] = kEventMs;
    durations[4] = kParkMs * kTimelapseFactor;
    durations[5] = kPreTimeMs;
    durations[6] = kParkMs;
    durations[7] = kPreTimeMs;
    durations[8] = kManualMs;
    durations[9] = kPreTimeMs;
    durations[10] = kParkEventMs;
    return 0;
}

int GetMemorySpaceAssignRatio(int cardState, QUONTA_SD_RATIO ratios[QUONTA_SD_CARDS])
{
    if (!ratios) return -1;
    std::memset(ratios, 0, sizeof(QUONTA_SD_RATIO) * QUONTA_SD_CARDS);

    const Split& s = kSplits[CurrentIndex(SETTING_ID_SD_ALLOCATION, kSplitCount)];
    QUONTA_SD_RATIO& r = ratios[0];
    r.ratioDrive = s.drive;
    r.ratioPark = s.park;
    r.ratioEvent = s.event;
    r.ratioManual = s.manual;
    r.numManual = s.numManual;
    r.numEventJpeg = s.numEventJpeg;
    r.numUserJpeg = s.numUserJpeg;
    r.infEnable = s.drive > 0;
    r.evtEnable = s.event > 0;
    r.parkEnable = s.park > 0;
    r.userEnable = s.numManual > 0 || s.manual > 0;
    r.ejpegEnable = s.numEventJpeg > 0;
    r.ujpegEnable = s.numUserJpeg > 0;
    return 0;
}
