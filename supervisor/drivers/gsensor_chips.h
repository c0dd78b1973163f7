// The accelerometer chips the G-sensor driver knows, in the order it tries
// them, with their registers (each chip's own data sheet): identity, sample
// registers and how one axis is packed, set-up and wake-up writes.
#pragma once

#include <cstdint>

// Chip types as the driver reports them (no chip has 5; the DA280 and the
// DA280S share 3).
enum GsensorChipType {
    GSENSOR_CHIP_NONE = 0,
    GSENSOR_CHIP_ADXL345 = 1,
    GSENSOR_CHIP_BMA250E = 2,
    GSENSOR_CHIP_DA280 = 3,
    GSENSOR_CHIP_BMA253 = 4,
    GSENSOR_CHIP_MC3416P = 6,
};

// How a chip packs one 10-bit two's-complement axis into its low and high byte.
enum GsensorPacking {
    GSENSOR_PACK_DA280,    // ((low >> 2) | (high << 6)) >> 4
    GSENSOR_PACK_BMA,      // (low >> 6) | (high << 2)
    GSENSOR_PACK_MC3416P,  // (16-bit little-endian value) >> 6
    GSENSOR_PACK_ADXL345,  // low | ((high << 8) & 0x300)
};

struct GsensorRegWrite {
    uint8_t reg;
    uint8_t value;
};

struct GsensorChip {
    const char* name;
    int type;
    uint8_t address;  // 7-bit, on "/dev/i2c-3"
    uint8_t idReg;
    uint8_t idValue;
    uint8_t sampleReg;     // X low, X high, Y low, Y high, Z low, Z high from here
    uint8_t sampleLength;  // bytes read (the MC3416P reads 7, uses 6)
    GsensorPacking packing;
    bool axesZYX;    // driver x, y, z = chip Z, Y, X; otherwise chip Z, X, Y
    bool softReset;  // written before the set-up, then the identity re-read
    GsensorRegWrite softResetWrite;
    const GsensorRegWrite* setup;
    int setupCount;
    bool logWriteErrors;       // set-up write failures are logged
    bool goOnAfterWrongId;     // logs the wrong identity but still tries its reset
    bool wakeCheckAfterSetup;  // clears a pending motion interrupt after set-up
};

constexpr int kGsensorChipCount = 6;
// DA280S, BMA253, MC3416P, DA280, BMA250E, ADXL345.
extern const GsensorChip kGsensorChips[kGsensorChipCount];
// The table entry of a chip by name, null when unknown.
const GsensorChip* GsensorChipByName(const char* name);
// The first table entry of a type (the DA280S for type 3), null for none.
const GsensorChip* GsensorChipByType(int type);

// The unsigned 10-bit value of one axis and its signed value (bit 9 set
// stands for the value minus 1024).
int GsensorAxisRaw(GsensorPacking packing, uint8_t low, uint8_t high);
int GsensorAxisSigned(int raw10);
// The six sample bytes as the driver's x, y, z in signed counts (256 per g).
void GsensorDecodeSample(const GsensorChip& chip, const uint8_t bytes[6], int out[3]);

// Wake-up programming before system sleep.
extern const GsensorRegWrite kDa280Wakeup[5];
extern const GsensorRegWrite kBma253WakeupFirst[12];
extern const GsensorRegWrite kBma253WakeupSecond[3];
extern const GsensorRegWrite kMc3416pWakeupStart[2];
extern const GsensorRegWrite kMc3416pWakeupBody[10];
extern const GsensorRegWrite kMc3416pWakeupEnd;
// Interrupt clear after wake-up.
extern const GsensorRegWrite kDa280WakeClear[3];
extern const GsensorRegWrite kBma253WakeClear[5];
