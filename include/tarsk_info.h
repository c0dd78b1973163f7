// The supervisor's status block. Drivers read it by address and the GUI takes
// it as the payload of its status update, so the layout is a wire format:
// 356 bytes, little-endian. Bytes without a field are zero.
#pragma once
#include <cstddef>
#include <cstdint>

#include "debug_mode.h"

// Start or end of a parking period.
typedef struct ParkTime {
    // The 32-bit year gives the struct 4-byte alignment, so it has to start on a multiple of 4
    // wherever it is embedded. An all-zero ParkTime has month 0 and day 0, which no calendar date
    // has, so it can be told from a real time.
    int32_t year;   // four digits
    uint8_t month;  // 1-12
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    // The time ends at byte 8, and these are bytes 9 to 11, which the compiler would otherwise add
    // as padding. As named members they are zeroed and copied with the rest, whereas the content
    // of unnamed padding is not guaranteed.
    uint8_t reserved9[3];
} ParkTime;

// TARSK_INFO embeds two of these back to back, so a change of size here would move every field
// from parkEndTime onwards.
static_assert(sizeof(ParkTime) == 12, "ParkTime is 12 bytes");
static_assert(offsetof(ParkTime, year) == 0, "ParkTime.year");
static_assert(offsetof(ParkTime, month) == 4, "ParkTime.month");
static_assert(offsetof(ParkTime, day) == 5, "ParkTime.day");
static_assert(offsetof(ParkTime, hour) == 6, "ParkTime.hour");
static_assert(offsetof(ParkTime, minute) == 7, "ParkTime.minute");
static_assert(offsetof(ParkTime, second) == 8, "ParkTime.second");

// The CO2 sensor's figures as the GPS driver keeps them.
typedef struct Co2Info {
    int32_t ppm;
    // Zero is the state without a sensor, so a zeroed block already reads as having none.
    int32_t state;   // 0 none, 1 ready, 2 connected
    int32_t level;   // 0-4
    int32_t maxPpm;  // highest ppm seen
    int32_t minPpm;  // lowest ppm seen
} Co2Info;

// Five 4-byte integers leave no gaps. Inside TARSK_INFO they fill bytes 292 to 311.
static_assert(sizeof(Co2Info) == 20, "Co2Info is 20 bytes");
static_assert(offsetof(Co2Info, ppm) == 0, "Co2Info.ppm");
static_assert(offsetof(Co2Info, state) == 4, "Co2Info.state");
static_assert(offsetof(Co2Info, level) == 8, "Co2Info.level");
static_assert(offsetof(Co2Info, maxPpm) == 12, "Co2Info.maxPpm");
static_assert(offsetof(Co2Info, minPpm) == 16, "Co2Info.minPpm");

// A literal rather than a sizeof, so that a layout change stops the build at the size check below
// instead of quietly changing the length of the payload.
#define TARSK_INFO_SIZE 356

// The struct is not packed: the layout works because each 4-byte field falls on a multiple of 4,
// with explicit reserved bytes filling the gaps. A reserved field's number is its byte offset, so
// a new field can take over reserved bytes without moving its neighbours, as long as the remainder
// is split and renamed to match.
typedef struct TARSK_INFO {
    char modelName[32];
    // Holds 19 characters when a terminating zero is kept.
    char version[20];     // "0.20"
    int32_t powerStatus;  // 0 running, 1 power-off sequencing, 2 sequencing finished
    uint8_t modeReady;    // record mode set up in this cycle
    // Bytes 57 to 59 bring recordMode to offset 60, a multiple of 4.
    uint8_t reserved57[3];
    int32_t recordMode;         // 0 DRIVE, 1 PARK
    int32_t parkChangeRequest;  // drive-to-park change pending (the GUI's realParkMode)
    int32_t reserved68;
    int32_t recordStatus;    // 0 stopped, 1 recording
    int32_t eventStatus;     // 0 none, 1 G-sensor, 2 motion, 3 manual
    // The running value is 4, not 1, so compare with 0 or 4 rather than treating this as a plain
    // flag.
    int32_t snapshotStatus;  // 0 none, 4 running
    int32_t adasWarning;     // 0 none, 1-7 running warning
    uint8_t reserved88;
    uint8_t lcdOn;  // LCD always on
    uint8_t reserved90;
    // A bit mask: test it with & 1, since a comparison with 1 would fail as soon as another bit
    // were set.
    uint8_t sdReady;  // bit 0: card 0 ready
    uint8_t bootCountOn;
    uint8_t bootCountOn2;  // second boot-count byte
    uint8_t reserved94[2];
    // The elements lie at bytes 96, 100 and 104, so sleepCount is read at 104.
    int32_t bootCount[3];  // [0] also heads DEVICE_STATUS; [2] carries sleepCount
    ParkTime parkStartTime;
    ParkTime parkEndTime;
    int32_t parkGsensorEventNum;
    int32_t parkMotionEventNum;
    uint8_t network;  // connected to a network
    uint8_t server;   // transfer server connected
    uint8_t menuOn;
    uint8_t tempDisplay;
    uint8_t voltageDisplay;
    uint8_t rearChanged;  // read by the GUI; the supervisor keeps its own flag and leaves this 0
    uint8_t reserved146;
    uint8_t wifiModule;
    uint8_t wifiOn;
    uint8_t wifiUserOn;
    uint8_t autoLcdOff;
    uint8_t reserved151;
    int32_t ispFirstSet;
    int32_t playEnter;
    int32_t settingEnter;
    int32_t reserved164;
    int32_t backDoor;
    int32_t rawRearStatus[3];  // factory mode only
    int32_t rawAccStatus;
    int32_t rawDcStatus;
    // The clock repeats the shape of ParkTime as flat fields: a 4-byte year at 192, five single
    // bytes at 196 to 200 and three reserved ones, 12 bytes in all.
    int32_t rtcYear;  // clock chip, factory mode only
    uint8_t rtcMonth;
    uint8_t rtcDay;
    uint8_t rtcHour;
    uint8_t rtcMinute;
    uint8_t rtcSecond;
    uint8_t reserved201[3];
    uint8_t rtcChipType;
    uint8_t rearConnect;  // a rear camera is used in this mode
    uint8_t rearNum;
    uint8_t reserved207;
    int32_t rearResolutionCode[3];
    int32_t gpsStatus;  // 0 none, 1 connected, 2 position received
    uint8_t gpsConnected;
    uint8_t reserved225[3];
    // Degrees and minutes share one number, so it must be split before any arithmetic: 3730.0 is
    // 37 degrees and 30 minutes, or 37.5 degrees, not 37.3.
    float gpsLatitude;   // NMEA ddmm.mmmm
    // The degrees are the part above the last two integer digits: 12645.0 is 126 + 45/60 = 126.75
    // degrees. From 8192 upwards a 32-bit float moves in steps of about 0.001, so the fourth
    // decimal of the minutes is not kept there.
    float gpsLongitude;  // NMEA dddmm.mmmm
    float gpsSpeed;      // km/h
    int32_t gpsDistance;
    uint8_t gpsMaxSpeed;
    uint8_t gpsAuxStatus;
    uint8_t reserved246[2];
    int32_t accStatus;
    int32_t voltageType;
    // Whole volts with a fraction, unlike the tenths in UserDataRecord: 12.4 here corresponds to
    // 124 there.
    float voltageLevel;   // volts
    // Keeps the full integer, while UserDataRecord has room for a signed byte: 130 here would read
    // as -126 there.
    int32_t temperature;  // degrees C
    // Zero means no card, so a zeroed block does not say unknown; that state needs an explicit -1.
    int32_t sdStatus;     // -1 unknown, 0 no card, 1 ready, 2 error, ...
    int32_t sdIndex;
    int32_t sd1Size;  // MB
    int32_t sd2Size;  // MB
    float gsensorX;   // g
    float gsensorY;
    float gsensorZ;
    Co2Info co2Info;
    int32_t reserved312;
    // Four values in two different units share the array, so the index decides the meaning: [0]
    // and [1] are megabytes, [2] and [3] percentages.
    int32_t memInfo[4];  // used MB, total MB, CPU user %, CPU system %
    // Starts at 332 and takes the remaining 24 bytes, so a change to DEBUG_MODE_PARAM can alter
    // the size of the whole block.
    DEBUG_MODE_PARAM debugMode;
} TARSK_INFO;

// The language does not fix the width of float, and the offsets after gpsLatitude depend on it.
static_assert(sizeof(float) == 4, "wire floats are 32-bit");
// The total alone would not notice two fields of equal size changing places, which is why the
// offsets are checked one by one below. Neither check notices a field changing type at the same
// width, such as int32_t to float.
static_assert(sizeof(TARSK_INFO) == TARSK_INFO_SIZE, "TARSK_INFO is 356 bytes");
static_assert(offsetof(TARSK_INFO, modelName) == 0, "TARSK_INFO.modelName");
static_assert(offsetof(TARSK_INFO, version) == 32, "TARSK_INFO.version");
static_assert(offsetof(TARSK_INFO, powerStatus) == 52, "TARSK_INFO.powerStatus");
static_assert(offsetof(TARSK_INFO, modeReady) == 56, "TARSK_INFO.modeReady");
static_assert(offsetof(TARSK_INFO, recordMode) == 60, "TARSK_INFO.recordMode");
static_assert(offsetof(TARSK_INFO, parkChangeRequest) == 64, "TARSK_INFO.parkChangeRequest");
// The step from 64 to 72 confirms that reserved68 still holds its place; the reserved fields have
// no checks of their own.
static_assert(offsetof(TARSK_INFO, recordStatus) == 72, "TARSK_INFO.recordStatus");
static_assert(offsetof(TARSK_INFO, eventStatus) == 76, "TARSK_INFO.eventStatus");
static_assert(offsetof(TARSK_INFO, snapshotStatus) == 80, "TARSK_INFO.snapshotStatus");
static_assert(offsetof(TARSK_INFO, adasWarning) == 84, "TARSK_INFO.adasWarning");
static_assert(offsetof(TARSK_INFO, lcdOn) == 89, "TARSK_INFO.lcdOn");
static_assert(offsetof(TARSK_INFO, sdReady) == 91, "TARSK_INFO.sdReady");
static_assert(offsetof(TARSK_INFO, bootCountOn) == 92, "TARSK_INFO.bootCountOn");
static_assert(offsetof(TARSK_INFO, bootCountOn2) == 93, "TARSK_INFO.bootCountOn2");
static_assert(offsetof(TARSK_INFO, bootCount) == 96, "TARSK_INFO.bootCount");
static_assert(offsetof(TARSK_INFO, parkStartTime) == 108, "TARSK_INFO.parkStartTime");
static_assert(offsetof(TARSK_INFO, parkEndTime) == 120, "TARSK_INFO.parkEndTime");
static_assert(offsetof(TARSK_INFO, parkGsensorEventNum) == 132, "TARSK_INFO.parkGsensorEventNum");
static_assert(offsetof(TARSK_INFO, parkMotionEventNum) == 136, "TARSK_INFO.parkMotionEventNum");
static_assert(offsetof(TARSK_INFO, network) == 140, "TARSK_INFO.network");
static_assert(offsetof(TARSK_INFO, server) == 141, "TARSK_INFO.server");
static_assert(offsetof(TARSK_INFO, menuOn) == 142, "TARSK_INFO.menuOn");
static_assert(offsetof(TARSK_INFO, tempDisplay) == 143, "TARSK_INFO.tempDisplay");
static_assert(offsetof(TARSK_INFO, voltageDisplay) == 144, "TARSK_INFO.voltageDisplay");
static_assert(offsetof(TARSK_INFO, rearChanged) == 145, "TARSK_INFO.rearChanged");
static_assert(offsetof(TARSK_INFO, wifiModule) == 147, "TARSK_INFO.wifiModule");
static_assert(offsetof(TARSK_INFO, wifiOn) == 148, "TARSK_INFO.wifiOn");
static_assert(offsetof(TARSK_INFO, wifiUserOn) == 149, "TARSK_INFO.wifiUserOn");
static_assert(offsetof(TARSK_INFO, autoLcdOff) == 150, "TARSK_INFO.autoLcdOff");
static_assert(offsetof(TARSK_INFO, ispFirstSet) == 152, "TARSK_INFO.ispFirstSet");
static_assert(offsetof(TARSK_INFO, playEnter) == 156, "TARSK_INFO.playEnter");
static_assert(offsetof(TARSK_INFO, settingEnter) == 160, "TARSK_INFO.settingEnter");
// Likewise, 168 after settingEnter at 160 accounts for the four bytes of reserved164.
static_assert(offsetof(TARSK_INFO, backDoor) == 168, "TARSK_INFO.backDoor");
static_assert(offsetof(TARSK_INFO, rawRearStatus) == 172, "TARSK_INFO.rawRearStatus");
static_assert(offsetof(TARSK_INFO, rawAccStatus) == 184, "TARSK_INFO.rawAccStatus");
static_assert(offsetof(TARSK_INFO, rawDcStatus) == 188, "TARSK_INFO.rawDcStatus");
static_assert(offsetof(TARSK_INFO, rtcYear) == 192, "TARSK_INFO.rtcYear");
static_assert(offsetof(TARSK_INFO, rtcMonth) == 196, "TARSK_INFO.rtcMonth");
static_assert(offsetof(TARSK_INFO, rtcDay) == 197, "TARSK_INFO.rtcDay");
static_assert(offsetof(TARSK_INFO, rtcHour) == 198, "TARSK_INFO.rtcHour");
static_assert(offsetof(TARSK_INFO, rtcMinute) == 199, "TARSK_INFO.rtcMinute");
static_assert(offsetof(TARSK_INFO, rtcSecond) == 200, "TARSK_INFO.rtcSecond");
static_assert(offsetof(TARSK_INFO, rtcChipType) == 204, "TARSK_INFO.rtcChipType");
static_assert(offsetof(TARSK_INFO, rearConnect) == 205, "TARSK_INFO.rearConnect");
static_assert(offsetof(TARSK_INFO, rearNum) == 206, "TARSK_INFO.rearNum");
static_assert(offsetof(TARSK_INFO, rearResolutionCode) == 208, "TARSK_INFO.rearResolutionCode");
static_assert(offsetof(TARSK_INFO, gpsStatus) == 220, "TARSK_INFO.gpsStatus");
static_assert(offsetof(TARSK_INFO, gpsConnected) == 224, "TARSK_INFO.gpsConnected");
static_assert(offsetof(TARSK_INFO, gpsLatitude) == 228, "TARSK_INFO.gpsLatitude");
static_assert(offsetof(TARSK_INFO, gpsLongitude) == 232, "TARSK_INFO.gpsLongitude");
static_assert(offsetof(TARSK_INFO, gpsSpeed) == 236, "TARSK_INFO.gpsSpeed");
static_assert(offsetof(TARSK_INFO, gpsDistance) == 240, "TARSK_INFO.gpsDistance");
static_assert(offsetof(TARSK_INFO, gpsMaxSpeed) == 244, "TARSK_INFO.gpsMaxSpeed");
static_assert(offsetof(TARSK_INFO, gpsAuxStatus) == 245, "TARSK_INFO.gpsAuxStatus");
static_assert(offsetof(TARSK_INFO, accStatus) == 248, "TARSK_INFO.accStatus");
static_assert(offsetof(TARSK_INFO, voltageType) == 252, "TARSK_INFO.voltageType");
static_assert(offsetof(TARSK_INFO, voltageLevel) == 256, "TARSK_INFO.voltageLevel");
static_assert(offsetof(TARSK_INFO, temperature) == 260, "TARSK_INFO.temperature");
static_assert(offsetof(TARSK_INFO, sdStatus) == 264, "TARSK_INFO.sdStatus");
static_assert(offsetof(TARSK_INFO, sdIndex) == 268, "TARSK_INFO.sdIndex");
static_assert(offsetof(TARSK_INFO, sd1Size) == 272, "TARSK_INFO.sd1Size");
static_assert(offsetof(TARSK_INFO, sd2Size) == 276, "TARSK_INFO.sd2Size");
static_assert(offsetof(TARSK_INFO, gsensorX) == 280, "TARSK_INFO.gsensorX");
static_assert(offsetof(TARSK_INFO, gsensorY) == 284, "TARSK_INFO.gsensorY");
static_assert(offsetof(TARSK_INFO, gsensorZ) == 288, "TARSK_INFO.gsensorZ");
static_assert(offsetof(TARSK_INFO, co2Info) == 292, "TARSK_INFO.co2Info");
static_assert(offsetof(TARSK_INFO, memInfo) == 316, "TARSK_INFO.memInfo");
// With the total of 356, this pins the debug parameters to the last 24 bytes.
static_assert(offsetof(TARSK_INFO, debugMode) == 332, "TARSK_INFO.debugMode");
