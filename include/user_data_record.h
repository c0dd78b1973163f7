// One sample of the unit's sensors, taken by the supervisor's user-data
// sampler and sent to the recorder (IPC 4045), which keeps it for the
// pipeline's user-data track and the text overlay. Wire format: 74 bytes,
// little-endian, packed with no gaps; bytes without a field are zero. Copy a
// received payload into the record with memcpy and read its fields by value
// (the floats are not aligned).
#pragma once
#include <cstddef>
#include <cstdint>

#define USERDATA_RECORD_SIZE 74

// Status bits (byte 5).
#define USERDATA_STATUS_ACC 0x01  // ignition line present
#define USERDATA_STATUS_DC 0x02   // supply present
#define USERDATA_STATUS_GPS 0x04  // the GPS reports a status above 0
#define USERDATA_STATUS_CO2 0x10  // the CO2 sensor is connected

#pragma pack(push, 1)
typedef struct UserDataRecord {
    uint8_t reserved0[4];      // always 0
    uint8_t length;            // always 74
    uint8_t status;            // USERDATA_STATUS_* bits; the others are 0
    int32_t seconds;           // sample time, wall clock, seconds since the epoch
    int32_t microseconds;      // within that second
    float accelX;              // g
    float accelY;              // g
    float accelZ;              // g plus 1.0, at most 2.0
    uint16_t voltage;          // supply, tenths of a volt
    uint16_t lowVoltageLimit;  // tenths of a volt
    int8_t temperature;        // degrees C: the low 8 bits of the reading, as a signed byte
    float latitudeNmea;        // ddmm.mmmm
    float longitudeNmea;       // dddmm.mmmm
    float latitudeDegrees;     // unsigned
    float longitudeDegrees;    // unsigned
    uint8_t north;             // 1 north, 0 south
    uint8_t east;              // 1 east, 0 west
    uint8_t speed;             // km/h
    int32_t co2;               // ppm, 0 while no sensor is connected
    uint8_t reserved54[17];
    uint8_t micMuted;
    uint8_t reserved72[2];
} UserDataRecord;
#pragma pack(pop)

static_assert(sizeof(UserDataRecord) == USERDATA_RECORD_SIZE, "UserDataRecord is 74 bytes");
static_assert(offsetof(UserDataRecord, reserved0) == 0, "UserDataRecord.reserved0");
static_assert(offsetof(UserDataRecord, length) == 4, "UserDataRecord.length");
static_assert(offsetof(UserDataRecord, status) == 5, "UserDataRecord.status");
static_assert(offsetof(UserDataRecord, seconds) == 6, "UserDataRecord.seconds");
static_assert(offsetof(UserDataRecord, microseconds) == 10, "UserDataRecord.microseconds");
static_assert(offsetof(UserDataRecord, accelX) == 14, "UserDataRecord.accelX");
static_assert(offsetof(UserDataRecord, accelY) == 18, "UserDataRecord.accelY");
static_assert(offsetof(UserDataRecord, accelZ) == 22, "UserDataRecord.accelZ");
static_assert(offsetof(UserDataRecord, voltage) == 26, "UserDataRecord.voltage");
static_assert(offsetof(UserDataRecord, lowVoltageLimit) == 28, "UserDataRecord.lowVoltageLimit");
static_assert(offsetof(UserDataRecord, temperature) == 30, "UserDataRecord.temperature");
static_assert(offsetof(UserDataRecord, latitudeNmea) == 31, "UserDataRecord.latitudeNmea");
static_assert(offsetof(UserDataRecord, longitudeNmea) == 35, "UserDataRecord.longitudeNmea");
static_assert(offsetof(UserDataRecord, latitudeDegrees) == 39, "UserDataRecord.latitudeDegrees");
static_assert(offsetof(UserDataRecord, longitudeDegrees) == 43, "UserDataRecord.longitudeDegrees");
static_assert(offsetof(UserDataRecord, north) == 47, "UserDataRecord.north");
static_assert(offsetof(UserDataRecord, east) == 48, "UserDataRecord.east");
static_assert(offsetof(UserDataRecord, speed) == 49, "UserDataRecord.speed");
static_assert(offsetof(UserDataRecord, co2) == 50, "UserDataRecord.co2");
static_assert(offsetof(UserDataRecord, reserved54) == 54, "UserDataRecord.reserved54");
static_assert(offsetof(UserDataRecord, micMuted) == 71, "UserDataRecord.micMuted");
static_assert(offsetof(UserDataRecord, reserved72) == 72, "UserDataRecord.reserved72");
