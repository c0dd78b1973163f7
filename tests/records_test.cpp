// Wire records shared by the programs: sizes and offsets are asserted in the
// headers; here the bytes a peer writes are read back through the fields
// (width, signedness, float and text fields), and the wire clock record is
// checked against the host's struct tm.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "bb_time.h"
#include "debug_mode.h"
#include "device_records.h"
#include "fenwik_info.h"
#include "ipc_ids.h"
#include "ipc_msg.h"
#include "network_info.h"
#include "quonta_info.h"
#include "tarsk_info.h"

// Every record that travels as a payload fits one message.
static_assert(sizeof(TARSK_INFO) <= IPC_MSG_PAYLOAD_SIZE, "TARSK_INFO fits a payload");
static_assert(sizeof(QUONTA_INFO) <= IPC_MSG_PAYLOAD_SIZE, "QUONTA_INFO fits a payload");
static_assert(sizeof(NETWORK_INFO) <= IPC_MSG_PAYLOAD_SIZE, "NETWORK_INFO fits a payload");
static_assert(sizeof(FENWIK_INFO) <= IPC_MSG_PAYLOAD_SIZE, "FENWIK_INFO fits a payload");
static_assert(sizeof(DEVICE_INFORMATION) <= IPC_MSG_PAYLOAD_SIZE, "DEVICE_INFORMATION fits a payload");

namespace {

enum class Kind { I32, U8, F32, Text };

struct Field {
    const char* name;
    size_t offset;
    Kind kind;
};

size_t Width(Kind k)
{
    switch (k) {
        case Kind::I32:
        case Kind::F32:
            return 4;
        case Kind::U8:
            return 1;
        case Kind::Text:
            return 4;  // "K47" and its NUL
    }
    return 0;
}

void PutLe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

std::string Show(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// Writes a value a peer could send at `offset`, little-endian, and returns
// how the field must read it. The values catch a wrong width or signedness.
std::string PutSample(uint8_t* raw, size_t offset, Kind kind)
{
    switch (kind) {
        case Kind::I32:
            PutLe32(raw + offset, 0xFEDCBA98u);
            return std::to_string(int32_t(0xFEDCBA98u));
        case Kind::U8:
            raw[offset] = 0xC8;
            return "200";
        case Kind::F32: {
            float f = -12.5f;
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            PutLe32(raw + offset, bits);
            return Show(f);
        }
        case Kind::Text:
            std::memcpy(raw + offset, "K47", 4);
            return "K47";
    }
    return {};
}

template <typename T>
using Reader = std::function<std::string(const T&)>;

template <typename T>
struct Case {
    Field field;
    Reader<T> read;
};

template <typename V>
std::string Str(const V& v)
{
    if constexpr (std::is_array_v<V>)
        return std::string(v, strnlen(v, sizeof v));
    else if constexpr (std::is_floating_point_v<V>)
        return Show(v);
    else
        return std::to_string(int64_t(v));
}

#define CASE(T, off, kind, expr)                                        \
    Case<T>                                                             \
    {                                                                   \
        Field{#expr, off, kind}, [](const T& r) { return Str(r.expr); } \
    }

template <typename T>
void CheckFields(const std::vector<Case<T>>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field.name);
        ASSERT_LE(c.field.offset + Width(c.field.kind), sizeof(T));
        std::array<uint8_t, sizeof(T)> raw{};
        std::string expect = PutSample(raw.data(), c.field.offset, c.field.kind);
        T rec;
        std::memcpy(&rec, raw.data(), sizeof rec);
        EXPECT_EQ(c.read(rec), expect);
        // Written back, the record gives the peer's bytes unchanged.
        std::array<uint8_t, sizeof(T)> back{};
        std::memcpy(back.data(), &rec, sizeof rec);
        EXPECT_EQ(back, raw);
    }
}

}  // namespace

TEST(RecordLayout, SupervisorStatusBlock)
{
    CheckFields<TARSK_INFO>({
        CASE(TARSK_INFO, 0, Kind::Text, modelName),
        CASE(TARSK_INFO, 32, Kind::Text, version),
        CASE(TARSK_INFO, 60, Kind::I32, recordMode),
        CASE(TARSK_INFO, 64, Kind::I32, parkChangeRequest),
        CASE(TARSK_INFO, 91, Kind::U8, sdReady),
        CASE(TARSK_INFO, 104, Kind::I32, bootCount[2]),
        CASE(TARSK_INFO, 112, Kind::U8, parkStartTime.month),
        CASE(TARSK_INFO, 128, Kind::U8, parkEndTime.second),
        CASE(TARSK_INFO, 145, Kind::U8, rearChanged),
        CASE(TARSK_INFO, 200, Kind::U8, rtcSecond),
        CASE(TARSK_INFO, 206, Kind::U8, rearNum),
        CASE(TARSK_INFO, 232, Kind::F32, gpsLongitude),
        CASE(TARSK_INFO, 245, Kind::U8, gpsAuxStatus),
        CASE(TARSK_INFO, 256, Kind::F32, voltageLevel),
        CASE(TARSK_INFO, 264, Kind::I32, sdStatus),
        CASE(TARSK_INFO, 288, Kind::F32, gsensorZ),
        CASE(TARSK_INFO, 308, Kind::I32, co2Info.minPpm),
        CASE(TARSK_INFO, 328, Kind::I32, memInfo[3]),
        CASE(TARSK_INFO, 332, Kind::U8, debugMode.enable),
        CASE(TARSK_INFO, 340, Kind::I32, debugMode.autoduration),
        CASE(TARSK_INFO, 352, Kind::U8, debugMode.gpsclear),
    });
}

TEST(RecordLayout, RecorderInformationBlock)
{
    CheckFields<QUONTA_INFO>({
        CASE(QUONTA_INFO, 0, Kind::Text, version),
        CASE(QUONTA_INFO, 20, Kind::I32, recordStatus),
        CASE(QUONTA_INFO, 42, Kind::U8, rearIndex[2]),
        CASE(QUONTA_INFO, 52, Kind::I32, rearResolution[2]),
        CASE(QUONTA_INFO, 97, Kind::U8, timelapse.timelapseParkPCnt[3]),
        CASE(QUONTA_INFO, 104, Kind::I32, timelapse.timelapseParkDuration),
        CASE(QUONTA_INFO, 123, Kind::U8, motion.rearMotionSense[2]),
        CASE(QUONTA_INFO, 144, Kind::I32, motion.rearMotionParam[2][1]),
        CASE(QUONTA_INFO, 183, Kind::U8, fps.parkEncFPS[3]),
        CASE(QUONTA_INFO, 200, Kind::I32, resolution.captureHeight[0]),
        CASE(QUONTA_INFO, 372, Kind::I32, fixedSize.fixedParkEvt[3]),
        CASE(QUONTA_INFO, 416, Kind::I32, fixedDuration[10]),
        CASE(QUONTA_INFO, 426, Kind::U8, fixedEnable),
        CASE(QUONTA_INFO, 492, Kind::I32, sdRatio[1].numUserJpeg),
        CASE(QUONTA_INFO, 505, Kind::U8, sdRatio[1].ujpegEnable),
        CASE(QUONTA_INFO, 518, Kind::U8, offReason),
        CASE(QUONTA_INFO, 521, Kind::U8, pip.pipPosition),
        CASE(QUONTA_INFO, 548, Kind::I32, pip.front.top),
        CASE(QUONTA_INFO, 660, Kind::I32, pip.rear[2].lr),
        CASE(QUONTA_INFO, 688, Kind::U8, adasParam.ldwsDebug),
        CASE(QUONTA_INFO, 700, Kind::U8, adasParam.stopngoDebug),
        CASE(QUONTA_INFO, 705, Kind::U8, micMute),
        CASE(QUONTA_INFO, 716, Kind::I32, sdInfo.freeMB),
        CASE(QUONTA_INFO, 723, Kind::U8, wdr),
        CASE(QUONTA_INFO, 744, Kind::I32, rtcTm.tm_year),
        CASE(QUONTA_INFO, 764, Kind::I32, rtcTm.tm_zone),
    });
}

TEST(RecordLayout, NetworkRecords)
{
    CheckFields<NETWORK_INFO>({
        CASE(NETWORK_INFO, 0, Kind::Text, streamIp),
        CASE(NETWORK_INFO, 32, Kind::I32, streamPort),
        CASE(NETWORK_INFO, 52, Kind::Text, mountName),
        CASE(NETWORK_INFO, 164, Kind::Text, fileName),
        CASE(NETWORK_INFO, 272, Kind::I32, videoChannel),
        CASE(NETWORK_INFO, 320, Kind::I32, frameRate),
        CASE(NETWORK_INFO, 324, Kind::I32, audio),
        CASE(NETWORK_INFO, 380, Kind::I32, fileListHandle),
        CASE(NETWORK_INFO, 432, Kind::Text, wpaPsk),
    });
    CheckFields<NET_CONFIG>({
        CASE(NET_CONFIG, 0, Kind::Text, ssid),
        CASE(NET_CONFIG, 48, Kind::Text, pw),
    });
}

TEST(RecordLayout, PlayerRecords)
{
    CheckFields<FENWIK_INFO>({
        CASE(FENWIK_INFO, 0, Kind::Text, version),
        CASE(FENWIK_INFO, 202, Kind::Text, filePath[3]),
        CASE(FENWIK_INFO, 268, Kind::I32, playFileType),
        CASE(FENWIK_INFO, 284, Kind::I32, playSpeed),
        CASE(FENWIK_INFO, 320, Kind::I32, chHeight[3]),
        CASE(FENWIK_INFO, 332, Kind::I32, errorStatus),
        CASE(FENWIK_INFO, 376, Kind::I32, zoom.lh),
    });
}

TEST(RecordLayout, DebugModeAndApiRecords)
{
    CheckFields<DEBUG_MODE_PARAM>({
        CASE(DEBUG_MODE_PARAM, 4, Kind::U8, autoevent),
        CASE(DEBUG_MODE_PARAM, 8, Kind::I32, autoduration),
        CASE(DEBUG_MODE_PARAM, 15, Kind::U8, temolog),
        CASE(DEBUG_MODE_PARAM, 20, Kind::U8, gpsclear),
    });
    CheckFields<DEVICE_INFORMATION>({
        CASE(DEVICE_INFORMATION, 160, Kind::Text, protocol),
        CASE(DEVICE_INFORMATION, 192, Kind::Text, vchannels),
        CASE(DEVICE_INFORMATION, 244, Kind::Text, ssid),
        CASE(DEVICE_INFORMATION, 340, Kind::Text, time),
    });
    CheckFields<DEVICE_CONFIGURATION>({
        CASE(DEVICE_CONFIGURATION, 8, Kind::I32, audioguide),
        CASE(DEVICE_CONFIGURATION, 100, Kind::I32, speedcam),
        CASE(DEVICE_CONFIGURATION, 104, Kind::Text, time),
        CASE(DEVICE_CONFIGURATION, 136, Kind::I32, sleepmode),
    });
    CheckFields<DEVICE_STATUS>({
        CASE(DEVICE_STATUS, 12, Kind::I32, voltage),
        CASE(DEVICE_STATUS, 52, Kind::Text, ssid),
        CASE(DEVICE_STATUS, 100, Kind::I32, drivemode),
    });
    CheckFields<LDWS_INFO>({CASE(LDWS_INFO, 16, Kind::I32, center)});
    CheckFields<ADAS_INFO>({
        CASE(ADAS_INFO, 40, Kind::I32, horizonY),
        CASE(ADAS_INFO, 52, Kind::I32, trunkOn),
    });
    CheckFields<BOOKMARK_INFO>({CASE(BOOKMARK_INFO, 140, Kind::I32, offset)});
    CheckFields<FILE_REMOVE_REQUEST>({
        CASE(FILE_REMOVE_REQUEST, 4, Kind::I32, channel),
        CASE(FILE_REMOVE_REQUEST, 8, Kind::Text, path),
    });
}

TEST(WireTime, RoundTripsHostTime)
{
    const time_t stamps[] = {0, 951782400 /* 2000-02-29 */, 1718454321, 1924991999 /* 2030-12-31 23:59:59 */};
    for (time_t s : stamps) {
        SCOPED_TRACE(s);
        struct tm t {};
        ASSERT_NE(gmtime_r(&s, &t), nullptr);
        struct tm back = BBTmToTm(BBTmFromTm(t));
        EXPECT_EQ(back.tm_sec, t.tm_sec);
        EXPECT_EQ(back.tm_min, t.tm_min);
        EXPECT_EQ(back.tm_hour, t.tm_hour);
        EXPECT_EQ(back.tm_mday, t.tm_mday);
        EXPECT_EQ(back.tm_mon, t.tm_mon);
        EXPECT_EQ(back.tm_year, t.tm_year);
        EXPECT_EQ(back.tm_wday, t.tm_wday);
        EXPECT_EQ(back.tm_yday, t.tm_yday);
        EXPECT_EQ(back.tm_isdst, t.tm_isdst);
        EXPECT_EQ(timegm(&back), s);
    }
}

TEST(WireTime, CarriesZoneOffsetButNeverAPointer)
{
    static const char zone[] = "KST";
    struct tm t {};
    t.tm_year = 124;
    t.tm_mon = 5;
    t.tm_mday = 15;
    t.tm_isdst = 1;
    t.tm_gmtoff = -9 * 3600;
    t.tm_zone = zone;
    BB_TM w = BBTmFromTm(t);
    EXPECT_EQ(w.tm_gmtoff, -9 * 3600);
    EXPECT_EQ(w.tm_zone, 0);
    struct tm back = BBTmToTm(w);
    EXPECT_EQ(back.tm_gmtoff, -9 * 3600);
    EXPECT_EQ(back.tm_isdst, 1);
    EXPECT_EQ(back.tm_zone, nullptr);
}

TEST(WireTime, ReadsPeerPayload)
{
    // Eleven little-endian int32 as the recorder sends its newest file's time;
    // the last word is the peer's own pointer and must not come through.
    const uint32_t words[11] = {5, 4, 3, 2, 1, 124, 5, 32, 0, 0, 0xDEADBEEFu};
    uint8_t raw[sizeof(BB_TM)];
    for (int i = 0; i < 11; ++i) PutLe32(raw + 4 * i, words[i]);
    BB_TM w;
    std::memcpy(&w, raw, sizeof w);
    struct tm t = BBTmToTm(w);
    EXPECT_EQ(t.tm_year + 1900, 2024);
    EXPECT_EQ(t.tm_mon + 1, 2);
    EXPECT_EQ(t.tm_mday, 2);
    EXPECT_EQ(t.tm_hour, 3);
    EXPECT_EQ(t.tm_min, 4);
    EXPECT_EQ(t.tm_sec, 5);
    EXPECT_EQ(t.tm_zone, nullptr);
    EXPECT_EQ(timegm(&t), 1706843045);  // 2024-02-02 03:04:05 UTC
}
