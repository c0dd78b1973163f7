/*
 * Holds the constant data of six accelerometers and the arithmetic that turns their sample bytes
 * into signed counts. A table entry is found by name or type; its packing and axesZYX fields then
 * steer GsensorDecodeSample, which passes each byte pair through GsensorAxisRaw and
 * GsensorAxisSigned. Set-up lists are reached through the table, while the wake-up and wake-clear
 * lists are exported on their own. Nothing here touches the bus or keeps changing state.
 */
#include "gsensor_chips.h"

#include <cstring>

namespace {

const GsensorRegWrite kDa280sSetup[] = {{0x0F, 0x00}, {0x11, 0x3C}, {0x10, 0x0A}};
const GsensorRegWrite kBma253Setup[] = {{0x0F, 0x03}, {0x10, 0x0A}, {0x11, 0x00}};
// Register 0x07 comes first and last with different values, so the order matters: sorting the list
// or merging the two entries would change the final state.
const GsensorRegWrite kMc3416pSetup[] = {
    {0x07, 0x03}, {0x20, 0x09}, {0x08, 0x05}, {0x40, 0x50}, {0x41, 0x00}, {0x42, 0x01}, {0x43, 0x10}, {0x44, 0x00},
    {0x45, 0x01}, {0x46, 0x88}, {0x47, 0x00}, {0x48, 0x10}, {0x49, 0x10}, {0x06, 0x00}, {0x09, 0x04}, {0x07, 0x81},
};
const GsensorRegWrite kDa280Setup[] = {{0x0F, 0x00}, {0x11, 0x3C}, {0x10, 0x0A}};
const GsensorRegWrite kBma250eSetup[] = {{0x0F, 0x03}, {0x10, 0x0A}, {0x11, 0x00}};
const GsensorRegWrite kAdxl345Setup[] = {{0x1E, 0x00}, {0x1F, 0x00}, {0x20, 0x00}, {0x2C, 0x0A},
                                         {0x2D, 0x00}, {0x31, 0x00}, {0x2D, 0x08}};

// Binds to the array itself, so setupCount follows a list that grows; a plain pointer would not
// compile.
template <int N>
constexpr int Count(const GsensorRegWrite (&)[N])
{
    return N;
}

}  // namespace

// Entries are positional, so a field added to GsensorChip must be added here at the same place.
// The two BMA chips share address 0x18 and differ by identity value, the two DA280 variants share
// the identity and differ by address. A missing entry would be zero-filled, and its null name
// would reach strcmp in GsensorChipByName.
const GsensorChip kGsensorChips[kGsensorChipCount] = {
    {"DA280S",
     GSENSOR_CHIP_DA280,
     0x27,
     0x01,
     0x13,
     0x02,
     6,
     GSENSOR_PACK_DA280,
     true,
     true,
     {0x00, 0x24},
     kDa280sSetup,
     Count(kDa280sSetup),
     true,
     false,
     true},
    {"BMA253",
     GSENSOR_CHIP_BMA253,
     0x18,
     0x00,
     0xFA,
     0x02,
     6,
     GSENSOR_PACK_BMA,
     false,
     true,
     {0x14, 0xB6},
     kBma253Setup,
     Count(kBma253Setup),
     false,
     true,
     true},
    {"MC3416P",
     GSENSOR_CHIP_MC3416P,
     0x4C,
     0x18,
     0xA0,
     0x0D,
     7,
     GSENSOR_PACK_MC3416P,
     false,
     false,
     {0, 0},
     kMc3416pSetup,
     Count(kMc3416pSetup),
     true,
     false,
     false},
    {"DA280",
     GSENSOR_CHIP_DA280,
     0x26,
     0x01,
     0x13,
     0x02,
     6,
     GSENSOR_PACK_DA280,
     true,
     false,
     {0, 0},
     kDa280Setup,
     Count(kDa280Setup),
     true,
     false,
     true},
    {"BMA250E",
     GSENSOR_CHIP_BMA250E,
     0x18,
     0x00,
     0xF9,
     0x02,
     6,
     GSENSOR_PACK_BMA,
     false,
     false,
     {0, 0},
     kBma250eSetup,
     Count(kBma250eSetup),
     false,
     false,
     false},
    {"ADXL345",
     GSENSOR_CHIP_ADXL345,
     0x53,
     0x00,
     0xE5,
     0x32,
     6,
     GSENSOR_PACK_ADXL345,
     false,
     false,
     {0, 0},
     kAdxl345Setup,
     Count(kAdxl345Setup),
     false,
     false,
     false},
};

// The sizes repeat the header's; a list shorter than its size would silently end in {0x00, 0x00}
// writes.
const GsensorRegWrite kDa280Wakeup[5] = {{0x20, 0x02}, {0x21, 0x00}, {0x16, 0x07}, {0x28, 0xA4}, {0x19, 0x04}};
const GsensorRegWrite kBma253WakeupFirst[12] = {{0x16, 0x00}, {0x17, 0x00}, {0x18, 0x00}, {0x21, 0x80},
                                                {0x20, 0x02}, {0x25, 0x01}, {0x26, 0x90}, {0x1E, 0x02},
                                                {0x19, 0x02}, {0x1A, 0x00}, {0x1B, 0x00}, {0x21, 0x00}};
const GsensorRegWrite kBma253WakeupSecond[3] = {{0x16, 0x00}, {0x17, 0x07}, {0x18, 0x00}};
const GsensorRegWrite kMc3416pWakeupStart[2] = {{0x07, 0x03}, {0x06, 0x4E}};
const GsensorRegWrite kMc3416pWakeupBody[10] = {{0x40, 0x0A}, {0x41, 0x00}, {0x42, 0x01}, {0x43, 0x0A}, {0x44, 0x00},
                                                {0x45, 0x01}, {0x46, 0x0A}, {0x47, 0x00}, {0x48, 0x10}, {0x49, 0x10}};
const GsensorRegWrite kMc3416pWakeupEnd = {0x07, 0x81};
const GsensorRegWrite kDa280WakeClear[3] = {{0x20, 0x80}, {0x20, 0x02}, {0x19, 0x00}};
const GsensorRegWrite kBma253WakeClear[5] = {{0x21, 0x80}, {0x16, 0x00}, {0x17, 0x00}, {0x18, 0x00}, {0x20, 0x02}};

const GsensorChip* GsensorChipByName(const char* name)
{
    if (!name) return nullptr;
    for (const GsensorChip& c : kGsensorChips) {
        if (std::strcmp(c.name, name) == 0) return &c;
    }
    return nullptr;
}

const GsensorChip* GsensorChipByType(int type)
{
    for (const GsensorChip& c : kGsensorChips) {
        if (c.type == type) return &c;
    }
    return nullptr;
}

// The first three packings are left-justified and give the same result: low 0x40, high 0xC0
// becomes 0x301. The ADXL345 is right-justified, so low 0x01, high 0xFF gives 0x301 too, the mask
// dropping the copied sign bits.
int GsensorAxisRaw(GsensorPacking packing, uint8_t low, uint8_t high)
{
    unsigned l = low, h = high, v = 0;
    switch (packing) {
        case GSENSOR_PACK_DA280:
            v = ((l >> 2) | (h << 6)) >> 4;
            break;
        case GSENSOR_PACK_BMA:
            v = (l >> 6) | (h << 2);
            break;
        case GSENSOR_PACK_MC3416P:
            v = (l | (h << 8)) >> 6;
            break;
        case GSENSOR_PACK_ADXL345:
            v = l | ((h << 8) & 0x300);
            break;
    }
    return int(v & 0x3FF);
}

// Expects 0 to 1023, as GsensorAxisRaw returns: 0x1FF stays 511, 0x200 becomes -512 and 0x301
// becomes -255.
int GsensorAxisSigned(int raw10)
{
    return (raw10 & 0x200) ? raw10 - 1024 : raw10;
}

// Chip Z always lands in out[0]. Chip values X 10, Y 20, Z 256 give {256, 20, 10} with axesZYX set
// and {256, 10, 20} without.
void GsensorDecodeSample(const GsensorChip& chip, const uint8_t bytes[6], int out[3])
{
    int x = GsensorAxisSigned(GsensorAxisRaw(chip.packing, bytes[0], bytes[1]));
    int y = GsensorAxisSigned(GsensorAxisRaw(chip.packing, bytes[2], bytes[3]));
    int z = GsensorAxisSigned(GsensorAxisRaw(chip.packing, bytes[4], bytes[5]));
    out[0] = z;
    out[1] = chip.axesZYX ? y : x;
    out[2] = chip.axesZYX ? x : y;
}
