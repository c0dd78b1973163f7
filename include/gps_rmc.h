// The GPS driver's last valid fix, as it keeps it and as the data of the
// time-sync event: 65 bytes, packed with no gaps, little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

#define GPS_RMC_RECORD_SIZE 65

#pragma pack(push, 1)
typedef struct GpsRmcRecord {
    uint8_t hour;  // UTC
    uint8_t minute;
    uint8_t second;
    uint8_t valid;            // 1 when the fix status was 'A'
    float latitude;           // the NMEA number ddmm.mmmm
    float latitudeDegrees;    // decimal degrees, unsigned
    uint8_t north;            // 1 for 'N'
    float longitude;          // the NMEA number dddmm.mmmm
    float longitudeDegrees;   // decimal degrees, unsigned
    uint8_t east;             // 1 for 'E'
    float speedKmh;           // whole km/h, at most 255
    uint8_t day;              // 1-31
    uint8_t month;            // 1-12
    uint8_t year;             // within the century
    float course;             // over ground, degrees
    double latitudeSigned;    // decimal degrees, negative unless north
    double longitudeSigned;   // decimal degrees, negative unless east
    int32_t latitudeDigits;   // the latitude field's digits as one integer
    int32_t longitudeDigits;  // the longitude field's digits as one integer
    int32_t speedKmhWhole;    // at most 255
    int32_t speedKnotsWhole;
} GpsRmcRecord;
#pragma pack(pop)

static_assert(sizeof(GpsRmcRecord) == GPS_RMC_RECORD_SIZE, "GpsRmcRecord is 65 bytes");
static_assert(offsetof(GpsRmcRecord, hour) == 0, "GpsRmcRecord.hour");
static_assert(offsetof(GpsRmcRecord, minute) == 1, "GpsRmcRecord.minute");
static_assert(offsetof(GpsRmcRecord, second) == 2, "GpsRmcRecord.second");
static_assert(offsetof(GpsRmcRecord, valid) == 3, "GpsRmcRecord.valid");
static_assert(offsetof(GpsRmcRecord, latitude) == 4, "GpsRmcRecord.latitude");
static_assert(offsetof(GpsRmcRecord, latitudeDegrees) == 8, "GpsRmcRecord.latitudeDegrees");
static_assert(offsetof(GpsRmcRecord, north) == 12, "GpsRmcRecord.north");
static_assert(offsetof(GpsRmcRecord, longitude) == 13, "GpsRmcRecord.longitude");
static_assert(offsetof(GpsRmcRecord, longitudeDegrees) == 17, "GpsRmcRecord.longitudeDegrees");
static_assert(offsetof(GpsRmcRecord, east) == 21, "GpsRmcRecord.east");
static_assert(offsetof(GpsRmcRecord, speedKmh) == 22, "GpsRmcRecord.speedKmh");
static_assert(offsetof(GpsRmcRecord, day) == 26, "GpsRmcRecord.day");
static_assert(offsetof(GpsRmcRecord, month) == 27, "GpsRmcRecord.month");
static_assert(offsetof(GpsRmcRecord, year) == 28, "GpsRmcRecord.year");
static_assert(offsetof(GpsRmcRecord, course) == 29, "GpsRmcRecord.course");
static_assert(offsetof(GpsRmcRecord, latitudeSigned) == 33, "GpsRmcRecord.latitudeSigned");
static_assert(offsetof(GpsRmcRecord, longitudeSigned) == 41, "GpsRmcRecord.longitudeSigned");
static_assert(offsetof(GpsRmcRecord, latitudeDigits) == 49, "GpsRmcRecord.latitudeDigits");
static_assert(offsetof(GpsRmcRecord, longitudeDigits) == 53, "GpsRmcRecord.longitudeDigits");
static_assert(offsetof(GpsRmcRecord, speedKmhWhole) == 57, "GpsRmcRecord.speedKmhWhole");
static_assert(offsetof(GpsRmcRecord, speedKnotsWhole) == 61, "GpsRmcRecord.speedKnotsWhole");
