// The recorder information block: everything the recorder needs to set up a
// recording. The supervisor builds it and sends it with its commands; the
// recorder fills the status fields and echoes it back. Wire format between
// the two processes: 768 bytes, little-endian; bytes without a field are zero.
// Arrays of 4 are indexed by camera channel (0 front, 1-3 rear); arrays of 3
// by rear channel.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bb_time.h"

// Size of the whole block on the wire. It leaves 32 bytes unused in the 800-byte payload of an
// IPC_MSG; a block grown past 800 would no longer fit in one message.
#define QUONTA_INFO_SIZE 768
// The nested records write their array lengths as literal 4 and 3, so a change to the channel
// counts has to be made in those arrays too. Element r of a rear array belongs to camera channel r
// + 1: rearResolution[0] and captureWidth[1] describe the same camera.
#define QUONTA_CHANNELS 4
#define QUONTA_REAR_CHANNELS 3
// Sizes sdRatio in QUONTA_INFO at 40 bytes a card, so one more card would move recorderWords and
// what follows it by 40 bytes.
#define QUONTA_SD_CARDS 2
#define QUONTA_FIXED_DURATIONS 11

// Settings come in drive and park pairs, and all but the two durations are single bytes: a value
// above 255 or a fractional rate cannot be carried.
typedef struct QUONTA_TIMELAPSE {
    uint8_t timelapseDrive;
    uint8_t timelapsePark;
    // Ten arrays of four bytes run from here, drive before park for each kind. timelapseParkCapFPS
    // starts at byte 6, so its element for channel 2 is byte 8 of this record and byte 56 + 8 = 64
    // of QUONTA_INFO.
    uint8_t timelapseDriveCapFPS[4];
    uint8_t timelapseParkCapFPS[4];
    uint8_t timelapseDriveEncFPS[4];
    uint8_t timelapseParkEncFPS[4];
    uint8_t timelapseDrivePlayFPS[4];
    uint8_t timelapseParkPlayFPS[4];
    uint8_t timelapseDriveGOP[4];
    uint8_t timelapseParkGOP[4];
    uint8_t timelapseDrivePCnt[4];
    uint8_t timelapseParkPCnt[4];
    // The two leading bytes and forty array bytes end at 42, and this gap brings the durations to
    // a multiple of 4. The number in a reserved name is its byte offset within its own record.
    // Being a named member, the gap is covered by zeroing and member copies, whereas the value of
    // compiler padding is not guaranteed.
    uint8_t reserved42[2];
    int32_t timelapseDriveDuration;
    int32_t timelapseParkDuration;
} QUONTA_TIMELAPSE;

// 2 + 40 + 2 + 8 = 52. Only the total is tested here, which two swapped fields of equal size would
// pass; the positions are tested further down through QUONTA_INFO.
static_assert(sizeof(QUONTA_TIMELAPSE) == 52, "QUONTA_TIMELAPSE is 52 bytes");

// Also handed to the pipeline's motion detection as a whole.
typedef struct QUONTA_MOTION {
    uint8_t frontMotionSense;
    uint8_t reserved1[3];
    int32_t frontMotionParam[2];
    // A single byte, against one element per rear channel in the two arrays after it. The 1 + 3
    // bytes fill offsets 12 to 15, so rearMotionParam starts aligned without a reserved field.
    uint8_t rearMotionEnable;
    uint8_t rearMotionSense[3];
    // Indexed by rear channel first, then by parameter: rearMotionParam[2][1] lies at 16 + 2 * 8 +
    // 4 = 36, the last word of the record. Declaring it [2][3] would keep the size and pass the
    // checks below while changing where each value lies.
    int32_t rearMotionParam[3][2];
} QUONTA_MOTION;

// The record is also passed on by itself, so its offsets are pinned from its own start as well as
// from the start of QUONTA_INFO.
static_assert(sizeof(QUONTA_MOTION) == 40, "QUONTA_MOTION is 40 bytes");
static_assert(offsetof(QUONTA_MOTION, frontMotionParam) == 4, "QUONTA_MOTION.frontMotionParam");
static_assert(offsetof(QUONTA_MOTION, rearMotionEnable) == 12, "QUONTA_MOTION.rearMotionEnable");
static_assert(offsetof(QUONTA_MOTION, rearMotionSense) == 13, "QUONTA_MOTION.rearMotionSense");
static_assert(offsetof(QUONTA_MOTION, rearMotionParam) == 16, "QUONTA_MOTION.rearMotionParam");

// The rear cameras share one value per mode; there is no array by channel. Code that loops over
// camera channels has to map 0 to the front pair and 1 to 3 to the rear pair.
typedef struct QUONTA_BITRATE {
    int32_t driveFrontBitrate;
    int32_t parkFrontBitrate;
    int32_t driveRearBitrate;
    int32_t parkRearBitrate;
} QUONTA_BITRATE;

static_assert(sizeof(QUONTA_BITRATE) == 16, "QUONTA_BITRATE is 16 bytes");

// There is room for both modes' rates at once, whatever recordMode holds. With bytes only, the
// record needs no alignment gaps.
typedef struct QUONTA_FPS {
    uint8_t driveCapFPS[4];
    uint8_t parkCapFPS[4];
    uint8_t driveEncFPS[4];
    uint8_t parkEncFPS[4];
} QUONTA_FPS;

static_assert(sizeof(QUONTA_FPS) == 16, "QUONTA_FPS is 16 bytes");

// Widths and heights are separate arrays, so one channel's size is read from two places 16 bytes
// apart: the drive size of channel 1 is at bytes 36 and 52. Capture has one size per channel, with
// no drive and park pair.
typedef struct QUONTA_RESOLUTION {
    int32_t captureWidth[4];
    int32_t captureHeight[4];
    int32_t driveEncWidth[4];
    int32_t driveEncHeight[4];
    int32_t parkEncWidth[4];
    int32_t parkEncHeight[4];
} QUONTA_RESOLUTION;

static_assert(sizeof(QUONTA_RESOLUTION) == 96, "QUONTA_RESOLUTION is 96 bytes");

// Fixed file sizes per channel, from the settings' fixed-size lookup.
typedef struct QUONTA_FIXED_SIZE {
    // The kind of file is chosen by field and the camera by index: fixedJpeg[0] is at 4 * 16 = 64
    // here, byte 344 of the block.
    int32_t fixedDrv[4];
    int32_t fixedEvt[4];
    int32_t fixedPark[4];
    int32_t fixedUser[4];
    int32_t fixedJpeg[4];
    int32_t fixedParkEvt[4];
} QUONTA_FIXED_SIZE;

static_assert(sizeof(QUONTA_FIXED_SIZE) == 96, "QUONTA_FIXED_SIZE is 96 bytes");

// Storage split of one card.
typedef struct QUONTA_SD_RATIO {
    // The order is drive, park, event, manual, whereas QUONTA_FIXED_SIZE and fixedDuration put
    // event before park. Copying between them by position would exchange the two, so go by name.
    int32_t ratioDrive;
    int32_t ratioPark;
    int32_t ratioEvent;
    int32_t ratioManual;
    int32_t numManual;
    int32_t numEventJpeg;
    int32_t numUserJpeg;
    // Not needed for alignment, since seven words already end at 28, but it holds its place:
    // without it the enable bytes would move from 32 to 28 and each card's entry would shrink to
    // 36 bytes.
    int32_t reserved28;
    // Six bytes and two reserved ones make 8, which ends the record on a multiple of 4 and lets
    // the second card's entry follow the first directly.
    uint8_t infEnable;
    uint8_t evtEnable;
    uint8_t parkEnable;
    uint8_t userEnable;
    uint8_t ejpegEnable;
    uint8_t ujpegEnable;
    uint8_t reserved38[2];
} QUONTA_SD_RATIO;

static_assert(sizeof(QUONTA_SD_RATIO) == 40, "QUONTA_SD_RATIO is 40 bytes");
// Offset checks catch what the size check cannot: exchanging ratioPark and ratioEvent keeps 40
// bytes but stops the build here.
static_assert(offsetof(QUONTA_SD_RATIO, ratioPark) == 4, "QUONTA_SD_RATIO.ratioPark");
static_assert(offsetof(QUONTA_SD_RATIO, ratioEvent) == 8, "QUONTA_SD_RATIO.ratioEvent");
static_assert(offsetof(QUONTA_SD_RATIO, ratioManual) == 12, "QUONTA_SD_RATIO.ratioManual");
static_assert(offsetof(QUONTA_SD_RATIO, numManual) == 16, "QUONTA_SD_RATIO.numManual");
static_assert(offsetof(QUONTA_SD_RATIO, numEventJpeg) == 20, "QUONTA_SD_RATIO.numEventJpeg");
static_assert(offsetof(QUONTA_SD_RATIO, numUserJpeg) == 24, "QUONTA_SD_RATIO.numUserJpeg");
static_assert(offsetof(QUONTA_SD_RATIO, infEnable) == 32, "QUONTA_SD_RATIO.infEnable");
static_assert(offsetof(QUONTA_SD_RATIO, evtEnable) == 33, "QUONTA_SD_RATIO.evtEnable");
static_assert(offsetof(QUONTA_SD_RATIO, parkEnable) == 34, "QUONTA_SD_RATIO.parkEnable");
static_assert(offsetof(QUONTA_SD_RATIO, userEnable) == 35, "QUONTA_SD_RATIO.userEnable");
static_assert(offsetof(QUONTA_SD_RATIO, ejpegEnable) == 36, "QUONTA_SD_RATIO.ejpegEnable");
static_assert(offsetof(QUONTA_SD_RATIO, ujpegEnable) == 37, "QUONTA_SD_RATIO.ujpegEnable");

// One picture-in-picture window.
typedef struct QUONTA_PIP_WINDOW {
    // Nine 32-bit words, the enable flag included, so the record has no padding.
    int32_t startx;
    int32_t starty;
    int32_t width;
    int32_t height;
    int32_t enable;
    int32_t reserved20;
    int32_t top;
    // BBPipWindow leaves this at 0. A caller that needs another value sets it after that call,
    // because the call clears the whole window first.
    int32_t lr;
    int32_t reserved32;
} QUONTA_PIP_WINDOW;

static_assert(sizeof(QUONTA_PIP_WINDOW) == 36, "QUONTA_PIP_WINDOW is 36 bytes");
static_assert(offsetof(QUONTA_PIP_WINDOW, starty) == 4, "QUONTA_PIP_WINDOW.starty");
static_assert(offsetof(QUONTA_PIP_WINDOW, width) == 8, "QUONTA_PIP_WINDOW.width");
static_assert(offsetof(QUONTA_PIP_WINDOW, height) == 12, "QUONTA_PIP_WINDOW.height");
static_assert(offsetof(QUONTA_PIP_WINDOW, enable) == 16, "QUONTA_PIP_WINDOW.enable");
static_assert(offsetof(QUONTA_PIP_WINDOW, top) == 24, "QUONTA_PIP_WINDOW.top");
static_assert(offsetof(QUONTA_PIP_WINDOW, lr) == 28, "QUONTA_PIP_WINDOW.lr");

// The front window comes first, then one per rear channel: rear[r] starts at 40 + 36 * r, so
// rear[2] fills bytes 112 to 147, the end of the record.
typedef struct QUONTA_PIP {
    uint8_t pipType;
    uint8_t pipPosition;
    uint8_t reserved2[2];
    QUONTA_PIP_WINDOW front;
    QUONTA_PIP_WINDOW rear[3];
} QUONTA_PIP;

static_assert(sizeof(QUONTA_PIP) == 148, "QUONTA_PIP is 148 bytes");
static_assert(offsetof(QUONTA_PIP, front) == 4, "QUONTA_PIP.front");
static_assert(offsetof(QUONTA_PIP, rear) == 40, "QUONTA_PIP.rear");

// The first two fields change meaning with the command that carries the block, so a reader has to
// know the command before using them.
typedef struct QUONTA_ADAS_PARAM {
    int32_t ldwsLeftAngle;   // also the vertical value of a region command
    int32_t ldwsRightAngle;  // also the horizontal value of a region command
    int32_t heightOffset_init;
    int32_t vertex_box_vgap;
    int32_t vertex_box_hgap;
    // Each debug byte is followed by three reserved bytes. The first group aligns bonnetY at 24;
    // the last rounds the record up to 36, so that micVolume follows at 668 + 36 = 704 in the
    // block.
    uint8_t ldwsDebug;
    uint8_t reserved21[3];
    int32_t bonnetY;
    int32_t centerX;
    uint8_t stopngoDebug;
    uint8_t reserved33[3];
} QUONTA_ADAS_PARAM;

static_assert(sizeof(QUONTA_ADAS_PARAM) == 36, "QUONTA_ADAS_PARAM is 36 bytes");
static_assert(offsetof(QUONTA_ADAS_PARAM, ldwsDebug) == 20, "QUONTA_ADAS_PARAM.ldwsDebug");
static_assert(offsetof(QUONTA_ADAS_PARAM, bonnetY) == 24, "QUONTA_ADAS_PARAM.bonnetY");
static_assert(offsetof(QUONTA_ADAS_PARAM, centerX) == 28, "QUONTA_ADAS_PARAM.centerX");
static_assert(offsetof(QUONTA_ADAS_PARAM, stopngoDebug) == 32, "QUONTA_ADAS_PARAM.stopngoDebug");

// The first card's figures, in the order the SD driver gives them.
typedef struct QUONTA_SD_INFO {
    // The units differ: sizes are in MB, clusters in KB. 64 MB free with 32 KB clusters is 64 *
    // 1024 / 32 = 2048 clusters; that product overflows int32_t from 2097152 MB on. The check
    // below tests only the total size, so exchanging two of these fields would still compile.
    int32_t sizeMB;
    int32_t clusterKB;
    int32_t freeMB;
} QUONTA_SD_INFO;

static_assert(sizeof(QUONTA_SD_INFO) == 12, "QUONTA_SD_INFO is 12 bytes");

// Member order is the wire order, and both processes must agree on it. A member inserted between
// others moves what follows; a small new field can instead take over reserved bytes at the same
// offset, leaving the other offsets unchanged.
typedef struct QUONTA_INFO {
    char version[12];        // filled by the recorder
    int32_t recordMode;      // 0 DRIVE, 1 PARK
    int32_t realParkMode;    // recorder status
    // Filling the block with zeroes is not enough to clear it: this field has to be set to -1
    // after the fill.
    int32_t recordStatus;    // recorder status; -1 when the supervisor clears the block
    int32_t eventStatus;     // recorder status
    int32_t snapshotStatus;  // recorder status
    uint8_t fixedSizeMode;
    uint8_t reserved33[3];
    // With cameras on the first and third rear channels, rearTotal is 2 and rearIndex is 1, 0, 2.
    // Since 0 means absent, subtract 1 before using a rearIndex value as a zero-based position.
    uint8_t rearTotal;  // connected rear cameras in use
    uint8_t rearConnect[3];
    uint8_t rearIndex[3];  // 1-based position among the connected ones, 0 when absent
    uint8_t reserved43;
    // Absence is -1 here but 0 in rearIndex, so a zero-filled block does not mark these channels
    // as absent.
    int32_t rearResolution[3];  // -1 when absent
    QUONTA_TIMELAPSE timelapse;
    QUONTA_MOTION motion;
    uint8_t memoryManage;
    uint8_t reserved149[3];
    QUONTA_BITRATE bitrate;
    QUONTA_FPS fps;
    QUONTA_RESOLUTION resolution;
    QUONTA_FIXED_SIZE fixedSize;
    // Slots 1 and 4 have no role in this list but keep their places: the first park slot, [5], is
    // at 376 + 5 * 4 = 396.
    int32_t fixedDuration[QUONTA_FIXED_DURATIONS];  // ms: [0] drive, [2][3] event, [5][6] park, [7][8] manual, [9][10]
                                                    // park event
    int32_t userDataRate;
    uint8_t userDataEnable;
    uint8_t gpsSpeedType;
    uint8_t fixedEnable;
    uint8_t reserved427;
    QUONTA_SD_RATIO sdRatio[QUONTA_SD_CARDS];
    int32_t recorderWords[2];  // the recorder's own, filled at its start
    uint8_t tempOn;
    uint8_t adas;
    uint8_t offReason;
    uint8_t reserved519;
    QUONTA_PIP pip;
    QUONTA_ADAS_PARAM adasParam;
    uint8_t micVolume;
    uint8_t micMute;
    uint8_t reserved706[2];
    // Describes one card only, while sdRatio has an entry for each of the two.
    QUONTA_SD_INFO sdInfo;
    uint8_t returnMute;
    uint8_t nightVision;
    uint8_t nightVisionOption;
    uint8_t wdr;
    // The last member fills bytes 724 to 767, so BB_TM has to take 44 bytes. If it gained a 4-byte
    // field, the offset checks would still pass and the size check would stop the build.
    BB_TM rtcTm;  // clock at the last build with init
} QUONTA_INFO;

static_assert(sizeof(QUONTA_INFO) == QUONTA_INFO_SIZE, "QUONTA_INFO is 768 bytes");
static_assert(offsetof(QUONTA_INFO, version) == 0, "QUONTA_INFO.version");
static_assert(offsetof(QUONTA_INFO, recordMode) == 12, "QUONTA_INFO.recordMode");
static_assert(offsetof(QUONTA_INFO, realParkMode) == 16, "QUONTA_INFO.realParkMode");
static_assert(offsetof(QUONTA_INFO, recordStatus) == 20, "QUONTA_INFO.recordStatus");
static_assert(offsetof(QUONTA_INFO, eventStatus) == 24, "QUONTA_INFO.eventStatus");
static_assert(offsetof(QUONTA_INFO, snapshotStatus) == 28, "QUONTA_INFO.snapshotStatus");
static_assert(offsetof(QUONTA_INFO, fixedSizeMode) == 32, "QUONTA_INFO.fixedSizeMode");
static_assert(offsetof(QUONTA_INFO, rearTotal) == 36, "QUONTA_INFO.rearTotal");
static_assert(offsetof(QUONTA_INFO, rearConnect) == 37, "QUONTA_INFO.rearConnect");
static_assert(offsetof(QUONTA_INFO, rearIndex) == 40, "QUONTA_INFO.rearIndex");
static_assert(offsetof(QUONTA_INFO, rearResolution) == 44, "QUONTA_INFO.rearResolution");
// From here nested fields are checked from the start of the block: the record's offset plus the
// field's own. timelapseDriveDuration, for instance, is 56 + 44 = 100.
static_assert(offsetof(QUONTA_INFO, timelapse.timelapseDrive) == 56, "QUONTA_INFO.timelapse.timelapseDrive");
static_assert(offsetof(QUONTA_INFO, timelapse.timelapsePark) == 57, "QUONTA_INFO.timelapse.timelapsePark");
static_assert(offsetof(QUONTA_INFO, timelapse.timelapseDriveCapFPS) == 58,
              "QUONTA_INFO.timelapse.timelapseDriveCapFPS");
static_assert(offsetof(QUONTA_INFO, timelapse.timelapseParkCapFPS) == 62, "QUONTA_INFO.timelapse.timelapseParkCapFPS");
static_assert(offsetof(QUONTA_INFO, timelapse.timelapseDriveEncFPS) == 66,
              "QUONTA_INFO.timelapse.timelapseDriveEncFPS");
static_assert(offsetof(QUONTA_INFO, timelapse.timelapseParkEncFPS) == 70, "QUONTA_INFO.timelapse.timelapseParkEncFPS");
static_assert(offsetof(QUONTA_INFO, timelapse.timelapseDrivePlayFPS) == 74,
              "QUONTA_INFO.timelapse.timelapseDrivePlayFPS");
static_assert(offsetof(QUONTA_INFO, timelapse.timelapseParkPlayFPS) == 78,
              "QUONTA_INFO.timelapse.timelapseParkPlayFPS");
static_assert(offsetof(QUONTA_INFO, timelapse.timelapseDriveGOP) == 82, "QUONTA_INFO.timelapse.timelapseDriveGOP");
static_assert(offsetof(QUONTA_INFO, timelapse.timelapseParkGOP) == 86, "QUONTA_INFO.timelapse.timelapseParkGOP");
static_assert(offsetof(QUONTA_INFO, timelapse.timelapseDrivePCnt) == 90, "QUONTA_INFO.timelapse.timelapseDrivePCnt");
static_assert(offsetof(QUONTA_INFO, timelapse.timelapseParkPCnt) == 94, "QUONTA_INFO.timelapse.timelapseParkPCnt");
static_assert(offsetof(QUONTA_INFO, timelapse.timelapseDriveDuration) == 100,
              "QUONTA_INFO.timelapse.timelapseDriveDuration");
static_assert(offsetof(QUONTA_INFO, timelapse.timelapseParkDuration) == 104,
              "QUONTA_INFO.timelapse.timelapseParkDuration");
static_assert(offsetof(QUONTA_INFO, motion.frontMotionSense) == 108, "QUONTA_INFO.motion.frontMotionSense");
static_assert(offsetof(QUONTA_INFO, motion.frontMotionParam) == 112, "QUONTA_INFO.motion.frontMotionParam");
static_assert(offsetof(QUONTA_INFO, motion.rearMotionEnable) == 120, "QUONTA_INFO.motion.rearMotionEnable");
static_assert(offsetof(QUONTA_INFO, motion.rearMotionSense) == 121, "QUONTA_INFO.motion.rearMotionSense");
static_assert(offsetof(QUONTA_INFO, motion.rearMotionParam) == 124, "QUONTA_INFO.motion.rearMotionParam");
static_assert(offsetof(QUONTA_INFO, memoryManage) == 148, "QUONTA_INFO.memoryManage");
static_assert(offsetof(QUONTA_INFO, bitrate.driveFrontBitrate) == 152, "QUONTA_INFO.bitrate.driveFrontBitrate");
static_assert(offsetof(QUONTA_INFO, bitrate.parkFrontBitrate) == 156, "QUONTA_INFO.bitrate.parkFrontBitrate");
static_assert(offsetof(QUONTA_INFO, bitrate.driveRearBitrate) == 160, "QUONTA_INFO.bitrate.driveRearBitrate");
static_assert(offsetof(QUONTA_INFO, bitrate.parkRearBitrate) == 164, "QUONTA_INFO.bitrate.parkRearBitrate");
static_assert(offsetof(QUONTA_INFO, fps.driveCapFPS) == 168, "QUONTA_INFO.fps.driveCapFPS");
static_assert(offsetof(QUONTA_INFO, fps.parkCapFPS) == 172, "QUONTA_INFO.fps.parkCapFPS");
static_assert(offsetof(QUONTA_INFO, fps.driveEncFPS) == 176, "QUONTA_INFO.fps.driveEncFPS");
static_assert(offsetof(QUONTA_INFO, fps.parkEncFPS) == 180, "QUONTA_INFO.fps.parkEncFPS");
static_assert(offsetof(QUONTA_INFO, resolution.captureWidth) == 184, "QUONTA_INFO.resolution.captureWidth");
static_assert(offsetof(QUONTA_INFO, resolution.captureHeight) == 200, "QUONTA_INFO.resolution.captureHeight");
static_assert(offsetof(QUONTA_INFO, resolution.driveEncWidth) == 216, "QUONTA_INFO.resolution.driveEncWidth");
static_assert(offsetof(QUONTA_INFO, resolution.driveEncHeight) == 232, "QUONTA_INFO.resolution.driveEncHeight");
static_assert(offsetof(QUONTA_INFO, resolution.parkEncWidth) == 248, "QUONTA_INFO.resolution.parkEncWidth");
static_assert(offsetof(QUONTA_INFO, resolution.parkEncHeight) == 264, "QUONTA_INFO.resolution.parkEncHeight");
static_assert(offsetof(QUONTA_INFO, fixedSize.fixedDrv) == 280, "QUONTA_INFO.fixedSize.fixedDrv");
static_assert(offsetof(QUONTA_INFO, fixedSize.fixedEvt) == 296, "QUONTA_INFO.fixedSize.fixedEvt");
static_assert(offsetof(QUONTA_INFO, fixedSize.fixedPark) == 312, "QUONTA_INFO.fixedSize.fixedPark");
static_assert(offsetof(QUONTA_INFO, fixedSize.fixedUser) == 328, "QUONTA_INFO.fixedSize.fixedUser");
static_assert(offsetof(QUONTA_INFO, fixedSize.fixedJpeg) == 344, "QUONTA_INFO.fixedSize.fixedJpeg");
static_assert(offsetof(QUONTA_INFO, fixedSize.fixedParkEvt) == 360, "QUONTA_INFO.fixedSize.fixedParkEvt");
static_assert(offsetof(QUONTA_INFO, fixedDuration) == 376, "QUONTA_INFO.fixedDuration");
static_assert(offsetof(QUONTA_INFO, userDataRate) == 420, "QUONTA_INFO.userDataRate");
static_assert(offsetof(QUONTA_INFO, userDataEnable) == 424, "QUONTA_INFO.userDataEnable");
static_assert(offsetof(QUONTA_INFO, gpsSpeedType) == 425, "QUONTA_INFO.gpsSpeedType");
static_assert(offsetof(QUONTA_INFO, fixedEnable) == 426, "QUONTA_INFO.fixedEnable");
static_assert(offsetof(QUONTA_INFO, sdRatio) == 428, "QUONTA_INFO.sdRatio");
// 428 + 40 = 468, which pins the distance between the two cards' entries as well as where the
// array starts.
static_assert(offsetof(QUONTA_INFO, sdRatio[1]) == 468, "QUONTA_INFO.sdRatio[1]");
static_assert(offsetof(QUONTA_INFO, recorderWords) == 508, "QUONTA_INFO.recorderWords");
static_assert(offsetof(QUONTA_INFO, tempOn) == 516, "QUONTA_INFO.tempOn");
static_assert(offsetof(QUONTA_INFO, adas) == 517, "QUONTA_INFO.adas");
static_assert(offsetof(QUONTA_INFO, offReason) == 518, "QUONTA_INFO.offReason");
static_assert(offsetof(QUONTA_INFO, pip.pipType) == 520, "QUONTA_INFO.pip.pipType");
static_assert(offsetof(QUONTA_INFO, pip.pipPosition) == 521, "QUONTA_INFO.pip.pipPosition");
static_assert(offsetof(QUONTA_INFO, pip.front) == 524, "QUONTA_INFO.pip.front");
static_assert(offsetof(QUONTA_INFO, pip.rear) == 560, "QUONTA_INFO.pip.rear");
static_assert(offsetof(QUONTA_INFO, adasParam.ldwsLeftAngle) == 668, "QUONTA_INFO.adasParam.ldwsLeftAngle");
static_assert(offsetof(QUONTA_INFO, adasParam.ldwsRightAngle) == 672, "QUONTA_INFO.adasParam.ldwsRightAngle");
static_assert(offsetof(QUONTA_INFO, adasParam.heightOffset_init) == 676, "QUONTA_INFO.adasParam.heightOffset_init");
static_assert(offsetof(QUONTA_INFO, adasParam.vertex_box_vgap) == 680, "QUONTA_INFO.adasParam.vertex_box_vgap");
static_assert(offsetof(QUONTA_INFO, adasParam.vertex_box_hgap) == 684, "QUONTA_INFO.adasParam.vertex_box_hgap");
static_assert(offsetof(QUONTA_INFO, adasParam.ldwsDebug) == 688, "QUONTA_INFO.adasParam.ldwsDebug");
static_assert(offsetof(QUONTA_INFO, adasParam.bonnetY) == 692, "QUONTA_INFO.adasParam.bonnetY");
static_assert(offsetof(QUONTA_INFO, adasParam.centerX) == 696, "QUONTA_INFO.adasParam.centerX");
static_assert(offsetof(QUONTA_INFO, adasParam.stopngoDebug) == 700, "QUONTA_INFO.adasParam.stopngoDebug");
static_assert(offsetof(QUONTA_INFO, micVolume) == 704, "QUONTA_INFO.micVolume");
static_assert(offsetof(QUONTA_INFO, micMute) == 705, "QUONTA_INFO.micMute");
static_assert(offsetof(QUONTA_INFO, sdInfo) == 708, "QUONTA_INFO.sdInfo");
static_assert(offsetof(QUONTA_INFO, returnMute) == 720, "QUONTA_INFO.returnMute");
static_assert(offsetof(QUONTA_INFO, nightVision) == 721, "QUONTA_INFO.nightVision");
static_assert(offsetof(QUONTA_INFO, nightVisionOption) == 722, "QUONTA_INFO.nightVisionOption");
static_assert(offsetof(QUONTA_INFO, wdr) == 723, "QUONTA_INFO.wdr");
static_assert(offsetof(QUONTA_INFO, rtcTm) == 724, "QUONTA_INFO.rtcTm");

// An enabled window at (x, y), width x height, at stacking order `top`; its
// other fields zero.
inline void BBPipWindow(QUONTA_PIP_WINDOW* w, int x, int y, int width, int height, int top)
{
    *w = QUONTA_PIP_WINDOW{};
    // The assignment above clears the whole window, so these stores have to come after it; lr and
    // the reserved words stay 0. The pointer is used without a null test, and coordinates and
    // sizes are stored as given, with no range check.
    w->startx = x;
    w->starty = y;
    w->width = width;
    w->height = height;
    // Set whatever the arguments are, even for a zero width or height. A disabled window comes
    // from zeroing the record, not from this function.
    w->enable = 1;
    // For x 16, y 8, 320 x 180 and top 1, the nine words become 16, 8, 320, 180, 1, 0, 1, 0, 0.
    w->top = top;
}
