// The debug-mode block: the supervisor's debug switches, kept as trigger files
// on the card. It travels between the supervisor and the GUI in both
// directions, so its layout is fixed: 24 bytes, byte flags and one int32.
#pragma once
#include <cstddef>
#include <cstdint>

typedef struct DEBUG_MODE_PARAM {
    uint8_t enable;     // debug mode on
    uint8_t bootlog;    // boot logging in the log driver
    uint8_t bootcount;  // boot-count switch
    uint8_t bootclear;
    uint8_t autoevent;  // 1 when autoduration > 0
    uint8_t reserved5[3];
    int32_t autoduration;  // automatic-event period, seconds
    uint8_t tempon;        // temperature display switch
    uint8_t ispdebug;      // "isp_debug.txt" present on the card
    uint8_t lcdon;         // LCD-on switch
    uint8_t temolog;       // temperature logging
    uint8_t tempclear;
    uint8_t voltlog;  // voltage logging
    uint8_t voltclear;
    uint8_t gpslog;  // GPS logging
    uint8_t gpsclear;
    uint8_t reserved21[3];
} DEBUG_MODE_PARAM;

static_assert(sizeof(DEBUG_MODE_PARAM) == 24, "DEBUG_MODE_PARAM is 24 bytes");
static_assert(offsetof(DEBUG_MODE_PARAM, enable) == 0, "DEBUG_MODE_PARAM.enable");
static_assert(offsetof(DEBUG_MODE_PARAM, bootlog) == 1, "DEBUG_MODE_PARAM.bootlog");
static_assert(offsetof(DEBUG_MODE_PARAM, bootcount) == 2, "DEBUG_MODE_PARAM.bootcount");
static_assert(offsetof(DEBUG_MODE_PARAM, bootclear) == 3, "DEBUG_MODE_PARAM.bootclear");
static_assert(offsetof(DEBUG_MODE_PARAM, autoevent) == 4, "DEBUG_MODE_PARAM.autoevent");
static_assert(offsetof(DEBUG_MODE_PARAM, autoduration) == 8, "DEBUG_MODE_PARAM.autoduration");
static_assert(offsetof(DEBUG_MODE_PARAM, tempon) == 12, "DEBUG_MODE_PARAM.tempon");
static_assert(offsetof(DEBUG_MODE_PARAM, ispdebug) == 13, "DEBUG_MODE_PARAM.ispdebug");
static_assert(offsetof(DEBUG_MODE_PARAM, lcdon) == 14, "DEBUG_MODE_PARAM.lcdon");
static_assert(offsetof(DEBUG_MODE_PARAM, temolog) == 15, "DEBUG_MODE_PARAM.temolog");
static_assert(offsetof(DEBUG_MODE_PARAM, tempclear) == 16, "DEBUG_MODE_PARAM.tempclear");
static_assert(offsetof(DEBUG_MODE_PARAM, voltlog) == 17, "DEBUG_MODE_PARAM.voltlog");
static_assert(offsetof(DEBUG_MODE_PARAM, voltclear) == 18, "DEBUG_MODE_PARAM.voltclear");
static_assert(offsetof(DEBUG_MODE_PARAM, gpslog) == 19, "DEBUG_MODE_PARAM.gpslog");
static_assert(offsetof(DEBUG_MODE_PARAM, gpsclear) == 20, "DEBUG_MODE_PARAM.gpsclear");
