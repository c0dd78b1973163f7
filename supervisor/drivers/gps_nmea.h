// The NMEA 0183 sentence layer of the GPS driver: finding a sentence in a
// received text, the character parser with its checksum, the split into
// fields, the RMC and GSA conversions, the CO2 sensor's "$TPS" value, and the
// satellite and distance arithmetic. No thread and no I/O; the character
// parser keeps one state for the whole process, so only one thread may feed
// it at a time.
#pragma once

#include <cstdint>

#include "gps_rmc.h"

#define GPS_NMEA_MAX_FIELDS 50
#define GPS_NMEA_FIELD_SIZE 20  // 19 characters and the NUL
#define GPS_NMEA_BODY_SIZE 255  // 254 characters and the NUL
#define GPS_TPS_MAX_PPM 99999
#define GPS_SATELLITE_MAX 100

// A sentence split at its commas: field 0 is the address without '$'
// ("GPRMC"), the count is the number of commas plus 1.
typedef struct GpsSentenceFields {
    char field[GPS_NMEA_MAX_FIELDS][GPS_NMEA_FIELD_SIZE];
    uint8_t count;
} GpsSentenceFields;

// Where a sentence lies in a text: the '$' and the length through the second
// checksum digit.
typedef struct GpsStringSpan {
    int start;
    int length;
} GpsStringSpan;

// The satellites of the GSV sentences and their summary.
typedef struct GpsSatelliteTable {
    int32_t prn[GPS_SATELLITE_MAX];
    uint8_t snr[GPS_SATELLITE_MAX];
    int32_t count;
    int32_t average;    // of the three best SNRs
    int32_t best;       // the best SNR
    int32_t lastCount;  // satellites in the last summary
} GpsSatelliteTable;

// Looks for `tag` in the first `count` bytes of `text` (the first occurrence
// only), then for the '*' behind it with its two checksum digits, all within
// `count`: 1 and the span set when found, else 0 (span cleared).
int NmeaFindString(const char* text, int count, const char* tag, GpsStringSpan* out);

// One character into the process-wide parser: 0 when it completes a sentence
// whose checksum matches and which has at least one comma (`out` then holds
// its fields), else -1. A '$' always starts a new sentence. A body of more
// than 254 characters, a character that is no printable ASCII, a checksum
// digit that is no hexadecimal digit, more than 50 fields or a field of more
// than 19 characters drops the sentence: the parser waits for the next '$'.
int NmeaFeed(char c, GpsSentenceFields* out);
// Back to waiting for '$', as at start-up.
void NmeaParserReset(void);

// Splits a body at its commas: the number of commas, or -1 (out cleared)
// when it has more than 50 fields or a field longer than 19 characters.
int NmeaSplitFields(const char* body, GpsSentenceFields* out);

// An RMC sentence into a fresh record: 1 when its status is 'A', else 0
// (also without record or fields).
int NmeaParseRmc(GpsRmcRecord* out, const GpsSentenceFields* fields);
// The fix type of a GSA sentence (field 2: 1 none, 2 2D, 3 3D).
int NmeaGsaFixType(const GpsSentenceFields* fields);
// The CO2 sensor's line "$TPS,<ppm>...": 0 and *ppm (at most 99999), or -1
// for no text, a negative length or a text not beginning with "$TPS,".
int NmeaParseTps(int32_t* ppm, const char* text, int length);
// The CO2 level of a reading: 1 for 1001-2000 ppm, 2 for 2001-3000, 3 for
// 3001-4000, 4 above 4000, else 0.
int NmeaCo2Level(int32_t ppm);

// Readers of one field. Positions beyond the field's end read as absent;
// integers saturate at the int32 range; a number that is not finite reads 0.
double NmeaNumber(const char* text);                  // strtod of the text
int32_t NmeaInteger(const char* text);                // atoi of the text
int32_t NmeaLeadingInteger(const char* text, int n);  // atoi of the first n characters
int32_t NmeaDigits(const char* text);                 // all decimal digits as one integer
// A double as a float: 0 when it lies outside the float range.
float NmeaToFloat(double value);
// A double truncated toward zero into int32, saturating.
int32_t NmeaTruncate(double value);

// XOR of the characters after an optional '$' up to '*' or the end.
uint8_t NmeaChecksum(const char* sentence);
// 1 when the two hexadecimal digits behind the '*' equal the checksum.
int NmeaChecksumCheck(const char* sentence);

double NmeaDegreeToRadian(double degree);
double NmeaRadianToDegree(double radian);
// Metres between two points in degrees (spherical law of cosines).
double NmeaDistanceBetween(double latitude1, double longitude1, double latitude2, double longitude2);

// Takes the satellites of one GSV sentence (the list starts again with the
// set's first message): 1 when it is the last message of its set.
int NmeaParseGsv(GpsSatelliteTable* table, const GpsSentenceFields* fields);
// Sorts the stored SNRs from the best, keeps the best and the average of the
// best three, empties the list and returns the average; `top3` and `sum`
// (either may be null) get the three best and their sum.
int NmeaSnrAverage(GpsSatelliteTable* table, int top3[3], int* sum);
