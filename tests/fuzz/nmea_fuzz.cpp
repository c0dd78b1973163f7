// libFuzzer target of the GPS driver's sentence layer: the sentence search,
// the character parser, the sentence application, the CO2 line and the
// driver's data handler, on whole received texts and line by line as the
// replay feeds them. A crash, a sanitizer report or a broken invariant
// (a span outside the text, a CO2 value above its cap, a status or level out
// of range) fails the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gps.h"
#include "gps_nmea.h"
#include "system_msg.h"

namespace {

// A clock that never moves and never waits: every input runs alike.
class StillClock : public GpsClock {
public:
    uint64_t NowUs() override { return 1000000; }
    void Pause(int, const std::atomic<int32_t>&) override {}
};

void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

void Search(const char* text, int length, const char* tag)
{
    GpsStringSpan span;
    if (NmeaFindString(text, length, tag, &span)) {
        Check(span.start >= 0 && span.length > 0 && span.start + span.length <= length);
        Check(std::memcmp(text + span.start, tag, std::strlen(tag)) == 0);
        Check(text[span.start + span.length - 3] == '*');
    } else {
        Check(span.start == 0 && span.length == 0);
    }
}

void CheckDriver(CGps& gps)
{
    Check(gps.GetStatus() >= 0 && gps.GetStatus() <= 2);
    Co2Info info;
    const int state = gps.GetCo2Info(&info);
    Check(state >= 0 && state <= 2);
    Check(info.level >= 0 && info.level <= 4 && info.ppm <= GPS_TPS_MAX_PPM);
    const GpsRmcRecord r = gps.GetRecord();
    const int32_t kmh = r.speedKmhWhole;
    Check(kmh >= 0 && kmh <= 255);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Events and errors of the driver would flood the output.
    setenv("BB_DEBUG_GPS", "-2", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= GPS_BUFFER_SIZE) return 0;  // the reader reads at most 4095 bytes
    // The reader's buffer always ends with a NUL after what it read.
    char text[GPS_BUFFER_SIZE];
    std::memcpy(text, data, size);
    text[size] = '\0';
    const int length = int(size);

    for (const char* tag : {"$GPRMC", "$GPGSA", "$TPS"}) Search(text, length, tag);

    NmeaParserReset();
    GpsSentenceFields fields;
    for (size_t i = 0; i < size; ++i) {
        if (NmeaFeed(text[i], &fields) == 0) {
            Check(fields.count >= 2 && fields.count <= GPS_NMEA_MAX_FIELDS);
            for (int f = 0; f < fields.count; ++f) Check(std::strlen(fields.field[f]) < GPS_NMEA_FIELD_SIZE);
            GpsRmcRecord record;
            NmeaParseRmc(&record, &fields);
            NmeaGsaFixType(&fields);
            GpsSatelliteTable table{};
            NmeaParseGsv(&table, &fields);
            NmeaSnrAverage(&table, nullptr, nullptr);
        }
    }
    int32_t ppm = 0;
    if (NmeaParseTps(&ppm, text, length) == 0) Check(ppm <= GPS_TPS_MAX_PPM);
    NmeaChecksumCheck(text);

    NmeaParserReset();
    StillClock clock;
    CGps gps(DRIVER_ID_GPS, "GPS Driver", &clock);
    gps.SetPower(1, 2, 0);
    gps.ParseSentence(text);
    gps.ParseData(1, text, length);
    CheckDriver(gps);
    // Line by line, as the replay feeds a file, with polls without data.
    const char* line = text;
    for (const char* p = text; p <= text + size; ++p) {
        if (p == text + size || *p == '\n') {
            const int n = int(p - line);
            if (n > 2) gps.ParseData(1, line, n);
            if (n == 1) gps.ParseData(0, nullptr, 0);
            line = p + 1;
        }
    }
    CheckDriver(gps);
    SystemMessageClear(0);
    return 0;
}
