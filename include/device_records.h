// Records of the phone's API: the supervisor's answers to the recorder's HTTP
// thread (type 7000) and the requests that carry the same layouts, plus the
// bookmark and file-removal requests. Wire formats, little-endian; strings
// NUL-terminated and zero-padded; bytes without a field are zero. Field names
// follow the JSON keys the recorder turns them into.
#pragma once
#include <cstddef>
#include <cstdint>

// Each size is a written number rather than a sizeof, so the asserts below compare the compiler's
// layout with the wire format instead of with itself. Resizing or adding a field then stops the
// build, where otherwise the two processes would read the same bytes differently. With the layout
// held this way, a little-endian host can copy a record to and from a message as it stands.
#define DEVICE_INFORMATION_SIZE 356
#define DEVICE_CONFIGURATION_SIZE 164
#define DEVICE_STATUS_SIZE 104
#define LDWS_INFO_SIZE 20
#define ADAS_INFO_SIZE 88
// The 14 words before the tail, 14 x 4 = 56; the 8 reserved words bring the full record to 56 + 32
// = 88. A length check on this answer has to let both values through.
#define ADAS_INFO_SHORT_SIZE 56  // the answer without its reserved tail, also accepted
#define BOOKMARK_INFO_SIZE 144
// Two int32 and the path: 4 + 4 + 128. Changing the path size below means changing this number
// too.
#define FILE_REMOVE_REQUEST_SIZE 136
#define FILE_REMOVE_PATH_SIZE 128

// Answer 7001; also the layout of request 1178 (only protocol and time set).
typedef struct DEVICE_INFORMATION {
    // The terminating NUL counts towards the array, so 32 bytes hold at most 31 characters of
    // text. The same holds for the other strings here.
    char name[32];
    char company[32];
    char model[32];
    char version[32];
    char osversion[32];
    char protocol[32];
    // Room for three digits and the NUL. This short field breaks the run of 32-byte strings, which
    // is why macaddress starts at 196 and not at 224.
    char vchannels[4];  // decimal text
    char macaddress[32];
    // Named after its own offset; it fills 228 to 243 and keeps ssid at 244.
    char reserved228[16];
    char ssid[48];
    char netpasswd[48];
    // The 14 digits and their NUL take 15 of the 16 bytes, leaving one zero byte. This is not the
    // format of DEVICE_CONFIGURATION.time, which has separators, so the two texts cannot be copied
    // into one another.
    char time[16];  // request 1178: "YYYYMMDDhhmmss"
} DEVICE_INFORMATION;

// The record is made of char arrays alone, so the compiler adds no padding and the size is the
// plain sum, ending at 340 + 16 = 356.
static_assert(sizeof(DEVICE_INFORMATION) == DEVICE_INFORMATION_SIZE, "DEVICE_INFORMATION is 356 bytes");
// The size check cannot notice two fields of equal width changing places, such as name and
// company; the offset checks do.
static_assert(offsetof(DEVICE_INFORMATION, name) == 0, "DEVICE_INFORMATION.name");
static_assert(offsetof(DEVICE_INFORMATION, company) == 32, "DEVICE_INFORMATION.company");
static_assert(offsetof(DEVICE_INFORMATION, model) == 64, "DEVICE_INFORMATION.model");
static_assert(offsetof(DEVICE_INFORMATION, version) == 96, "DEVICE_INFORMATION.version");
static_assert(offsetof(DEVICE_INFORMATION, osversion) == 128, "DEVICE_INFORMATION.osversion");
static_assert(offsetof(DEVICE_INFORMATION, protocol) == 160, "DEVICE_INFORMATION.protocol");
static_assert(offsetof(DEVICE_INFORMATION, vchannels) == 192, "DEVICE_INFORMATION.vchannels");
static_assert(offsetof(DEVICE_INFORMATION, macaddress) == 196, "DEVICE_INFORMATION.macaddress");
static_assert(offsetof(DEVICE_INFORMATION, reserved228) == 228, "DEVICE_INFORMATION.reserved228");
static_assert(offsetof(DEVICE_INFORMATION, ssid) == 244, "DEVICE_INFORMATION.ssid");
static_assert(offsetof(DEVICE_INFORMATION, netpasswd) == 292, "DEVICE_INFORMATION.netpasswd");
static_assert(offsetof(DEVICE_INFORMATION, time) == 340, "DEVICE_INFORMATION.time");

// Answer 7002 and request 1180. A negative number means "not given" in a
// request; the time is given when its first byte is 1..254.
typedef struct DEVICE_CONFIGURATION {
    // Zero is a real value in a request, not an absent one. A sender that wants to change a single
    // setting must therefore put a negative number in the other number fields; a record merely
    // cleared to zero would ask for 0 in each of them.
    int32_t videobitrate;
    int32_t audiorec;
    int32_t audioguide;  // voice prompts
    int32_t memoryassign;
    int32_t speakervolume;
    int32_t alertevent;
    int32_t voltagelimit;
    int32_t infsensorsen;
    int32_t parksensorsen;
    int32_t language;
    int32_t parkrectime;
    int32_t parkmode;
    int32_t frontmotionsensoren;
    int32_t rearmotionsensoren;
    int32_t timelapse;
    int32_t drvtimelapse;
    int32_t ldws;
    int32_t stopngo;
    int32_t secureled;
    int32_t speedunit;
    int32_t timeregion;
    int32_t wifionauto;
    int32_t summertime;
    int32_t hdr;
    int32_t nightvision;
    int32_t speedcam;
    // The text needs 19 characters and a NUL, 20 of the 32 bytes. The two first-byte values that
    // mean "not given" are 0, an empty string, and 255, which is what filling the record with -1
    // leaves here. Where char is signed, 254 reads as -2, so the range test has to be made on an
    // unsigned byte.
    char time[32];  // "%04d-%02d-%02d %02d:%02d:%02d"
    int32_t sleepmode;
    // Being negative, -1 also reads as "not given" if a filled answer is sent back as a request.
    // The six words run from 140 to the end at 164; a field carved out of them keeps the record's
    // size.
    int32_t reserved140[6];  // -1 each when the supervisor fills the record
} DEVICE_CONFIGURATION;

static_assert(sizeof(DEVICE_CONFIGURATION) == DEVICE_CONFIGURATION_SIZE, "DEVICE_CONFIGURATION is 164 bytes");
static_assert(offsetof(DEVICE_CONFIGURATION, videobitrate) == 0, "DEVICE_CONFIGURATION.videobitrate");
static_assert(offsetof(DEVICE_CONFIGURATION, audiorec) == 4, "DEVICE_CONFIGURATION.audiorec");
static_assert(offsetof(DEVICE_CONFIGURATION, audioguide) == 8, "DEVICE_CONFIGURATION.audioguide");
static_assert(offsetof(DEVICE_CONFIGURATION, memoryassign) == 12, "DEVICE_CONFIGURATION.memoryassign");
static_assert(offsetof(DEVICE_CONFIGURATION, speakervolume) == 16, "DEVICE_CONFIGURATION.speakervolume");
static_assert(offsetof(DEVICE_CONFIGURATION, alertevent) == 20, "DEVICE_CONFIGURATION.alertevent");
static_assert(offsetof(DEVICE_CONFIGURATION, voltagelimit) == 24, "DEVICE_CONFIGURATION.voltagelimit");
static_assert(offsetof(DEVICE_CONFIGURATION, infsensorsen) == 28, "DEVICE_CONFIGURATION.infsensorsen");
static_assert(offsetof(DEVICE_CONFIGURATION, parksensorsen) == 32, "DEVICE_CONFIGURATION.parksensorsen");
static_assert(offsetof(DEVICE_CONFIGURATION, language) == 36, "DEVICE_CONFIGURATION.language");
static_assert(offsetof(DEVICE_CONFIGURATION, parkrectime) == 40, "DEVICE_CONFIGURATION.parkrectime");
static_assert(offsetof(DEVICE_CONFIGURATION, parkmode) == 44, "DEVICE_CONFIGURATION.parkmode");
static_assert(offsetof(DEVICE_CONFIGURATION, frontmotionsensoren) == 48, "DEVICE_CONFIGURATION.frontmotionsensoren");
static_assert(offsetof(DEVICE_CONFIGURATION, rearmotionsensoren) == 52, "DEVICE_CONFIGURATION.rearmotionsensoren");
static_assert(offsetof(DEVICE_CONFIGURATION, timelapse) == 56, "DEVICE_CONFIGURATION.timelapse");
static_assert(offsetof(DEVICE_CONFIGURATION, drvtimelapse) == 60, "DEVICE_CONFIGURATION.drvtimelapse");
static_assert(offsetof(DEVICE_CONFIGURATION, ldws) == 64, "DEVICE_CONFIGURATION.ldws");
static_assert(offsetof(DEVICE_CONFIGURATION, stopngo) == 68, "DEVICE_CONFIGURATION.stopngo");
static_assert(offsetof(DEVICE_CONFIGURATION, secureled) == 72, "DEVICE_CONFIGURATION.secureled");
static_assert(offsetof(DEVICE_CONFIGURATION, speedunit) == 76, "DEVICE_CONFIGURATION.speedunit");
static_assert(offsetof(DEVICE_CONFIGURATION, timeregion) == 80, "DEVICE_CONFIGURATION.timeregion");
static_assert(offsetof(DEVICE_CONFIGURATION, wifionauto) == 84, "DEVICE_CONFIGURATION.wifionauto");
static_assert(offsetof(DEVICE_CONFIGURATION, summertime) == 88, "DEVICE_CONFIGURATION.summertime");
static_assert(offsetof(DEVICE_CONFIGURATION, hdr) == 92, "DEVICE_CONFIGURATION.hdr");
static_assert(offsetof(DEVICE_CONFIGURATION, nightvision) == 96, "DEVICE_CONFIGURATION.nightvision");
static_assert(offsetof(DEVICE_CONFIGURATION, speedcam) == 100, "DEVICE_CONFIGURATION.speedcam");
static_assert(offsetof(DEVICE_CONFIGURATION, time) == 104, "DEVICE_CONFIGURATION.time");
static_assert(offsetof(DEVICE_CONFIGURATION, sleepmode) == 136, "DEVICE_CONFIGURATION.sleepmode");
static_assert(offsetof(DEVICE_CONFIGURATION, reserved140) == 140, "DEVICE_CONFIGURATION.reserved140");

// Answer 7003.
typedef struct DEVICE_STATUS {
    int32_t bootcount;  // the status block's first boot counter; not read by the recorder
    int32_t recmode;
    int32_t gpsstatus;
    // For example 12.345 V travels as 1234. A reader divides by 100 and gets 12.34, the third
    // decimal being lost.
    int32_t voltage;      // volts x 100, truncated
    int32_t temperature;  // degrees C
    // Signed, and cut towards zero: 0.987 g becomes 98, -0.987 g becomes -98, and anything smaller
    // than 0.01 g either way becomes 0. The y and z axes below are laid out alike.
    int32_t g_sensor_x;   // g x 100, truncated
    int32_t g_sensor_y;
    int32_t g_sensor_z;
    int32_t rearcam;
    char reserved36[16];
    // Same width as DEVICE_INFORMATION.ssid, so a name that fits one record fits the other. It
    // ends at 52 + 48 = 100, a multiple of 4, so the int32 after it needs no padding.
    char ssid[48];
    // The sense runs against the name: testing this for true selects the modes other than DRIVE.
    int32_t drivemode;  // 1 when not in DRIVE
} DEVICE_STATUS;

static_assert(sizeof(DEVICE_STATUS) == DEVICE_STATUS_SIZE, "DEVICE_STATUS is 104 bytes");
static_assert(offsetof(DEVICE_STATUS, bootcount) == 0, "DEVICE_STATUS.bootcount");
static_assert(offsetof(DEVICE_STATUS, recmode) == 4, "DEVICE_STATUS.recmode");
static_assert(offsetof(DEVICE_STATUS, gpsstatus) == 8, "DEVICE_STATUS.gpsstatus");
static_assert(offsetof(DEVICE_STATUS, voltage) == 12, "DEVICE_STATUS.voltage");
static_assert(offsetof(DEVICE_STATUS, temperature) == 16, "DEVICE_STATUS.temperature");
static_assert(offsetof(DEVICE_STATUS, g_sensor_x) == 20, "DEVICE_STATUS.g_sensor_x");
static_assert(offsetof(DEVICE_STATUS, g_sensor_y) == 24, "DEVICE_STATUS.g_sensor_y");
static_assert(offsetof(DEVICE_STATUS, g_sensor_z) == 28, "DEVICE_STATUS.g_sensor_z");
static_assert(offsetof(DEVICE_STATUS, rearcam) == 32, "DEVICE_STATUS.rearcam");
static_assert(offsetof(DEVICE_STATUS, reserved36) == 36, "DEVICE_STATUS.reserved36");
static_assert(offsetof(DEVICE_STATUS, ssid) == 52, "DEVICE_STATUS.ssid");
static_assert(offsetof(DEVICE_STATUS, drivemode) == 100, "DEVICE_STATUS.drivemode");

// Answer 7004 and request 1204; positions in capture pixels.
typedef struct LDWS_INFO {
    // A pixel position means little without the size of its picture, so width and height travel in
    // the same record as the three positions.
    int32_t width;
    int32_t height;
    int32_t horizon;
    int32_t bonnet;
    int32_t center;
} LDWS_INFO;

static_assert(sizeof(LDWS_INFO) == LDWS_INFO_SIZE, "LDWS_INFO is 20 bytes");
static_assert(offsetof(LDWS_INFO, width) == 0, "LDWS_INFO.width");
static_assert(offsetof(LDWS_INFO, height) == 4, "LDWS_INFO.height");
static_assert(offsetof(LDWS_INFO, horizon) == 8, "LDWS_INFO.horizon");
static_assert(offsetof(LDWS_INFO, bonnet) == 12, "LDWS_INFO.bonnet");
static_assert(offsetof(LDWS_INFO, center) == 16, "LDWS_INFO.center");

#define ADAS_INFO_VERSION 1

// Answer 7006 and request 1206.
typedef struct ADAS_INFO {
    // At offset 0, so it can be read from the short form as well as the full one.
    int32_t version;
    int32_t channel;
    int32_t width;  // capture size
    int32_t height;
    int32_t roiX;
    int32_t roiY;
    int32_t roiWidth;
    int32_t roiHeight;
    int32_t ldSense;
    int32_t ldSense2;
    int32_t horizonY;
    int32_t bonnetY;
    int32_t centerX;
    int32_t trunkOn;
    // This tail is absent from the 56-byte answer. A field placed here later would have to count
    // as missing when the short form arrives, not be read from whatever follows the message.
    int32_t reserved56[8];
} ADAS_INFO;

static_assert(sizeof(ADAS_INFO) == ADAS_INFO_SIZE, "ADAS_INFO is 88 bytes");
// Ties the short length to the structure: a field inserted before the tail would move it past 56,
// and this check would fail.
static_assert(offsetof(ADAS_INFO, reserved56) == ADAS_INFO_SHORT_SIZE, "ADAS_INFO short form");
static_assert(offsetof(ADAS_INFO, version) == 0, "ADAS_INFO.version");
static_assert(offsetof(ADAS_INFO, channel) == 4, "ADAS_INFO.channel");
static_assert(offsetof(ADAS_INFO, width) == 8, "ADAS_INFO.width");
static_assert(offsetof(ADAS_INFO, height) == 12, "ADAS_INFO.height");
static_assert(offsetof(ADAS_INFO, roiX) == 16, "ADAS_INFO.roiX");
static_assert(offsetof(ADAS_INFO, roiY) == 20, "ADAS_INFO.roiY");
static_assert(offsetof(ADAS_INFO, roiWidth) == 24, "ADAS_INFO.roiWidth");
static_assert(offsetof(ADAS_INFO, roiHeight) == 28, "ADAS_INFO.roiHeight");
static_assert(offsetof(ADAS_INFO, ldSense) == 32, "ADAS_INFO.ldSense");
static_assert(offsetof(ADAS_INFO, ldSense2) == 36, "ADAS_INFO.ldSense2");
static_assert(offsetof(ADAS_INFO, horizonY) == 40, "ADAS_INFO.horizonY");
static_assert(offsetof(ADAS_INFO, bonnetY) == 44, "ADAS_INFO.bonnetY");
static_assert(offsetof(ADAS_INFO, centerX) == 48, "ADAS_INFO.centerX");
static_assert(offsetof(ADAS_INFO, trunkOn) == 52, "ADAS_INFO.trunkOn");

// Request 1202, forwarded to the recorder as 4061 (which drops it). What the
// first 128 bytes and the word at 136 hold is not settled; senders zero them.
typedef struct BOOKMARK_INFO {
    uint8_t reserved0[128];
    int32_t channel;
    int32_t index;
    // Has to stay although nothing is known of it: without this word offset would slide from 140
    // to 136.
    int32_t reserved136;
    int32_t offset;
} BOOKMARK_INFO;

// The reserved parts have no offset checks of their own; the neighbours pin them. Channel at 128
// fixes the leading block, offset at 140 fixes the word before it, and 128 + 4 x 4 = 144 closes
// the record.
static_assert(sizeof(BOOKMARK_INFO) == BOOKMARK_INFO_SIZE, "BOOKMARK_INFO is 144 bytes");
static_assert(offsetof(BOOKMARK_INFO, channel) == 128, "BOOKMARK_INFO.channel");
static_assert(offsetof(BOOKMARK_INFO, index) == 132, "BOOKMARK_INFO.index");
static_assert(offsetof(BOOKMARK_INFO, offset) == 140, "BOOKMARK_INFO.offset");

// The GUI's file removal, type 4000 id 4056.
#define FILE_REMOVE_TYPE_JPEG 32  // any other record type is a video

typedef struct FILE_REMOVE_REQUEST {
    int32_t recordType;
    int32_t channel;
    // Holds 127 bytes of path and the NUL. A longer path must not be cut to fit, since the
    // shortened text would name another file or none. The text lies inside the record because a
    // pointer would mean nothing in the receiving process.
    char path[FILE_REMOVE_PATH_SIZE];
} FILE_REMOVE_REQUEST;

static_assert(sizeof(FILE_REMOVE_REQUEST) == FILE_REMOVE_REQUEST_SIZE, "FILE_REMOVE_REQUEST is 136 bytes");
static_assert(offsetof(FILE_REMOVE_REQUEST, recordType) == 0, "FILE_REMOVE_REQUEST.recordType");
static_assert(offsetof(FILE_REMOVE_REQUEST, channel) == 4, "FILE_REMOVE_REQUEST.channel");
static_assert(offsetof(FILE_REMOVE_REQUEST, path) == 8, "FILE_REMOVE_REQUEST.path");
