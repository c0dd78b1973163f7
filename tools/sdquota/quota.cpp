// The quota arithmetic and the report text: plain functions over plain data.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "sdquota.h"
#include "storage_quota.h"

// ComputeSet mixes these constants with the BBQuota helpers of storage_quota.h, so a change to one
// header alone stops the build instead of skewing the counts.
static_assert(sdquota::kReserveBytes == BB_QUOTA_RESERVE_BYTES &&
                  sdquota::kJpegMarginBytes == BB_QUOTA_JPEG_MARGIN_BYTES,
              "the report and the file manager keep the same reserve");

namespace sdquota {

// The order follows the setting's values: LoadSizeClasses stores index b as the recording
// definition, and ComputeQuota names that bitrate with the same b.
const char* const kBitrateNames[kBitrateCount] = {"BITRATE_LOW", "BITRATE_MIDDLE", "BITRATE_HIGH"};
// Indexed by the value that LoadRatioSets stores as the SD allocation.
const char* const kModeNames[kModeCount] = {"DriveFirst", "EventFirst", "ParkFirst", "DriveOnly"};
// Same order as the rules table in TypeEntriesFrom, which pairs name t with rule t; reorder both
// together.
const char* const kTypeNames[kTypeCount] = {"INF", "EVENT", "PARK", "MANUAL", "EVENT_JPG", "USER_JPG", "PARK_EVENT"};

namespace {

enum TypeIndex { TYPE_INF, TYPE_EVENT, TYPE_PARK, TYPE_MANUAL, TYPE_EVENT_JPG, TYPE_USER_JPG, TYPE_PARK_EVENT };

// A product too large for 64 bits becomes the largest value instead of wrapping to a small,
// believable total.
uint64_t SatMul(uint64_t a, uint64_t b)
{
    uint64_t r;
    return __builtin_mul_overflow(a, b, &r) ? std::numeric_limits<uint64_t>::max() : r;
}

// A negative size or duration from the store counts as none.
uint64_t NonNegative(int32_t v)
{
    return v > 0 ? uint64_t(v) : 0;
}

// Appends one set's rows in two passes. Counted types take their space first, because the
// percentage types share only what is left, and that is known only once every counted type has
// been added.
void ComputeSet(uint64_t cardSize, const SizeClass classes[kClassCount], const TypeEntry types[kTypeCount], int set,
                std::vector<QuotaRow>* rows)
{
    uint64_t reserve = kReserveBytes;
    for (int t = 0; t < kTypeCount; ++t) {
        const TypeEntry& e = types[t];
        int32_t v = e.value[set];
        // Percentage types wait for the second pass; a counted type set to 0 or less takes no
        // space.
        if (!e.count || v <= 0) continue;
        uint64_t size = NonNegative(classes[e.sizeClass].size[0]);
        // Snapshot types pass the fixed 5 MB margin, while a counted video type passes the size of
        // one file as its margin.
        reserve = BBQuotaAddCounted(reserve, v, size, e.sizeClass == CLASS_JPEG ? kJpegMarginBytes : size);
    }
    // A card smaller than its reserve has no room for shares: their counts are 0.
    uint64_t freeBytes = BBQuotaFreeBytes(cardSize, reserve);

    for (int t = 0; t < kTypeCount; ++t) {
        const TypeEntry& e = types[t];
        int32_t v = e.value[set];
        // A type with no value in this set gets no row, so a set may give fewer than seven rows,
        // or none.
        if (v <= 0) continue;
        const SizeClass& c = classes[e.sizeClass];
        QuotaRow row;
        row.RecName = e.name;
        row.ratio = v;
        row.fileSize = NonNegative(c.size[0]);
        // Milliseconds to whole seconds, rounded down: 59999 gives 59.
        row.fileDuration = uint32_t(NonNegative(c.duration) / 1000);
        row.timelapsfileDuration = uint32_t(NonNegative(c.timelapse) / 1000);
        // A counted type reports its configured number as it stands, whatever the card's size;
        // only a share depends on freeBytes.
        row.fileCount = e.count ? int64_t(v) : BBQuotaRatioCount(v, freeBytes, row.fileSize);
        // The cast needs a count of 0 or more, since a negative one would turn into a huge number.
        // Ten files of 60 s give 600.
        row.totalFileDuration = SatMul(uint64_t(row.fileCount), row.fileDuration);
        row.totalTimelapsFileDuration = SatMul(uint64_t(row.fileCount), row.timelapsfileDuration);
        rows->push_back(std::move(row));
    }
}

}  // namespace

// Reads the durations up to d[10], so the array must hold at least 11 values. Both tables below
// must keep the order of SizeClassIndex.
void SizeClassesFrom(const QUONTA_FIXED_SIZE& sizes, const int32_t d[QUONTA_FIXED_DURATIONS],
                     SizeClass out[kClassCount])
{
    const int32_t* rows[kClassCount] = {sizes.fixedDrv,  sizes.fixedEvt,  sizes.fixedPark,
                                        sizes.fixedUser, sizes.fixedJpeg, sizes.fixedParkEvt};
    // (duration, second duration, time-lapse) of each class in the durations array.
    const int32_t timing[kClassCount][3] = {
        {d[0], 0, d[1]},     // drive
        {d[3], d[2], 0},     // event
        {d[6], d[5], d[4]},  // park
        {d[8], d[7], 0},     // user
        {0, 0, 0},           // JPEG
        {d[10], d[9], 0},    // park event
    };
    for (int i = 0; i < kClassCount; ++i) {
        out[i] = SizeClass();
        out[i].duration = timing[i][0];
        out[i].secondDuration = timing[i][1];
        out[i].timelapse = timing[i][2];
        for (int k = 0; k < 4; ++k) out[i].size[k] = rows[i][k];
    }
}

// Park comes before event here, but after it in kTypeNames; TypeEntriesFrom bridges the two orders
// through its index column.
RatioSet RatioSetFrom(const QUONTA_SD_RATIO& r)
{
    RatioSet s;
    s.v[0] = r.ratioDrive;
    s.v[1] = r.ratioPark;
    s.v[2] = r.ratioEvent;
    s.v[3] = r.ratioManual;
    s.v[4] = r.numManual;
    s.v[5] = r.numEventJpeg;
    s.v[6] = r.numUserJpeg;
    s.v[7] = r.reserved28;  // park-event share
    // [8] and [9] hold the enable bytes; the report does not use them.
    s.v[8] = int32_t(uint32_t(r.infEnable) | uint32_t(r.evtEnable) << 8 | uint32_t(r.parkEnable) << 16 |
                     uint32_t(r.userEnable) << 24);
    s.v[9] = int32_t(uint32_t(r.ejpegEnable) | uint32_t(r.ujpegEnable) << 8);
    return s;
}

// Turns the two cards' ratio sets into one entry per type, picking for each the position in
// RatioSet that holds its value.
void TypeEntriesFrom(const RatioSet sets[kSetCount], TypeEntry out[kTypeCount])
{
    struct Rule {
        int sizeClass;
        int index;
        bool count;
    };
    // TypeEntry has a single count flag for both sets. If set 0 has a manual count of 0 and set 1
    // has 5, set 1 still reports its manual percentage.
    const bool manualCounted = sets[0].v[4] != 0;
    const Rule rules[kTypeCount] = {
        {CLASS_DRIVE, 0, false},
        {CLASS_EVENT, 2, false},
        {CLASS_PARK, 1, false},
        {CLASS_USER, manualCounted ? 4 : 3, manualCounted},  // set 0 decides for both sets
        {CLASS_JPEG, 5, true},
        {CLASS_JPEG, 6, true},
        {CLASS_PARK_EVENT, 7, false},
    };
    for (int t = 0; t < kTypeCount; ++t) {
        out[t] = TypeEntry();
        out[t].name = kTypeNames[t];
        out[t].sizeClass = rules[t].sizeClass;
        out[t].count = rules[t].count;
        for (int s = 0; s < kSetCount; ++s) out[t].value[s] = sets[s].v[rules[t].index];
    }
}

// File sizes vary with the bitrate and shares with the mode, so each pair is computed afresh. Both
// sets are worked out against the same card size.
QuotaResult ComputeQuota(uint64_t cardSize, const QuotaInputs& in)
{
    QuotaResult r;
    r.sdSize = cardSize;
    for (int b = 0; b < kBitrateCount; ++b) {
        r.bitrates[b].name = kBitrateNames[b];
        for (int m = 0; m < kModeCount; ++m) {
            ModeQuota& mq = r.bitrates[b].modes[m];
            mq.name = kModeNames[m];
            for (int s = 0; s < kSetCount; ++s) ComputeSet(cardSize, in.classes[b], in.types[m], s, &mq.rows);
        }
    }
    return r;
}

std::string FormatText(const char* format, ...)
{
    va_list ap, copy;
    va_start(ap, format);
    // The first vsnprintf uses up ap, so a second pass over the arguments needs its own copy,
    // taken beforehand.
    va_copy(copy, ap);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    std::string out;
    // n excludes the final zero, so 255 characters still fit in the buffer and 256 take the second
    // pass.
    if (n >= 0 && size_t(n) < sizeof small) {
        out.assign(small, size_t(n));
    } else if (n >= 0) {
        // One byte more for the zero vsnprintf writes; the resize after the call drops it again.
        out.resize(size_t(n) + 1);
        n = std::vsnprintf(&out[0], out.size(), format, copy);
        if (n >= 0) out.resize(size_t(n));
    }
    va_end(copy);
    // Thrown only after both argument lists are ended.
    if (n < 0) throw std::runtime_error("Error during formatting.");
    return out;
}

std::string FormatText1(const char* format, const char* text)
{
    return FormatText(format, text);
}

std::string FormatText0(const char* format)
{
    // Passed as an argument, so a percent sign in the text is printed and not read as a
    // conversion.
    return FormatText("%s", format);
}

std::string FormatQuotaCsv(const QuotaResult& r)
{
    // The shift gives whole megabytes of 2^20 bytes, rounded down.
    std::string text = FormatText("sdSize(%" PRIu64 " (%" PRIu64 " MB))\n\n", r.sdSize, r.sdSize >> 20);
    for (const BitrateQuota& b : r.bitrates) {
        text += FormatText1("Bitrate(%s)\n", b.name.c_str());
        for (const ModeQuota& m : b.modes) {
            text += FormatText1("TypeName(%s)\n", m.name.c_str());
            text += FormatText0(
                "RecName,ratio,fileSize,fileCount,fileDuration,totalFileDuration,"
                "timelapsfileDuration,totalTimelapsFileDuration\n");
            for (const QuotaRow& row : m.rows) {
                text += FormatText("%s,%" PRId32 ",%" PRIu64 " (%.2f MB),%" PRId64 ",%" PRIu32 ",%" PRIu64 ",%" PRIu32
                                   ",%" PRIu64 "\n",
                                   row.RecName.c_str(), row.ratio, row.fileSize, double(row.fileSize) / 1048576.0,
                                   row.fileCount, row.fileDuration, row.totalFileDuration, row.timelapsfileDuration,
                                   row.totalTimelapsFileDuration);
            }
            // The blank line closes each mode's table, even one that has no rows.
            text += FormatText0("\n");
        }
    }
    return text;
}

}  // namespace sdquota
