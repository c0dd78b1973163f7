/*
 * Turns received NMEA characters into checked sentences, and their fields into time, position,
 * speed, fix type and satellite figures. NmeaFeed collects one sentence per '$', compares its
 * checksum and passes the body to NmeaSplitFields; NmeaParseRmc, NmeaGsaFixType and NmeaParseGsv
 * then read the resulting fields by position. NmeaFindString, NmeaParseTps and the checksum
 * helpers work on raw text and leave the parser alone. The satellite table belongs to the caller:
 * NmeaParseGsv fills it over the messages of a set, and NmeaSnrAverage summarises and empties it,
 * so it belongs after the set's last message.
 */
#include "gps_nmea.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The body length is kept in a uint8_t, so this limit must stay at or below 255; beyond that the
// counter would wrap before the length check stops it.
constexpr int kMaxBody = GPS_NMEA_BODY_SIZE - 1;
constexpr int kMaxField = GPS_NMEA_FIELD_SIZE - 1;

// Waiting must stay 0, because both the static initialiser and NmeaParserReset zero the parser to
// reach it.
enum ParserState { kWaiting = 0, kBody = 1, kChecksum = 2 };

// The one parser of the process.
struct NmeaParser {
    char body[GPS_NMEA_BODY_SIZE];
    int state;
    uint8_t bodyLength;
    uint8_t checksumLength;
    char checksum[3];
};

NmeaParser g_parser = {};

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An absent field reads as "", so a short sentence yields zeros and callers may look at the first
// character without a length check.
const char* Field(const GpsSentenceFields* f, int index)
{
    return index < f->count && index < GPS_NMEA_MAX_FIELDS ? f->field[index] : "";
}

// The text from position n on, "" when the text is shorter.
const char* From(const char* text, int n)
{
    size_t length = std::strlen(text);
    return size_t(n) <= length ? text + n : "";
}

// atoi over at most `limit` characters (limit < 0: to the end), saturating.
int32_t ParseInteger(const char* text, int limit)
{
    const char* p = text;
    const char* end = limit < 0 ? text + std::strlen(text) : text + strnlen(text, size_t(limit));
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    int64_t v = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // Clamping at 2^31 in each round keeps v * 10 inside int64 however many digits follow, and
        // still lets "-2147483648" through; a positive 2^31 is cut to INT32_MAX below.
        if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return int32_t(v);
}

}  // namespace

namespace {

// A latitude (ddmm.mmmm) or longitude (dddmm.mmmm) field and its hemisphere.
struct Coordinate {
    float number;          // the NMEA number
    float degrees;         // unsigned decimal degrees
    uint8_t positive;      // north or east
    double signedDegrees;  // negative unless north or east
    int32_t digits;        // the field's digits as one integer
};

Coordinate ReadCoordinate(const char* field, const char* hemisphere, char positiveLetter, int signedDegreeDigits)
{
    Coordinate c;
    c.number = NmeaToFloat(NmeaNumber(field));
    c.digits = NmeaDigits(field);
    c.positive = hemisphere[0] == positiveLetter ? 1 : 0;
    // With two degree digits "4807.038" gives 48 + 7.038 / 60 = 48.1173. This signed value relies
    // on the caller's digit count, so a longitude must be padded to three degree digits.
    const double degrees =
        NmeaLeadingInteger(field, signedDegreeDigits) + NmeaNumber(From(field, signedDegreeDigits)) / 60.0;
    c.signedDegrees = c.positive ? degrees : -degrees;
    // The fifth character tells whether the degrees have two or three digits.
    const int degreeDigits = std::strlen(field) > 4 && field[4] == '.' ? 2 : 3;
    // "4807.038" has its point at index 4 and is split after 48; "01131.000" has a digit there and
    // is split after 011, giving 11 + 31 / 60 = 11.5167.
    c.degrees = NmeaToFloat(NmeaLeadingInteger(field, degreeDigits) + NmeaNumber(From(field, degreeDigits)) / 60.0);
    return c;
}

}  // namespace

void NmeaParserReset(void)
{
    std::memset(&g_parser, 0, sizeof g_parser);
}

int NmeaFindString(const char* text, int count, const char* tag, GpsStringSpan* out)
{
    if (out) *out = GpsStringSpan{0, 0};
    if (!text || !tag || !out || count <= 0) return 0;
    const int tagLength = int(std::strlen(tag));
    if (tagLength == 0) return 0;
    int at = -1;
    // The bound keeps memcmp within count, as the text needs no NUL. It also passes over a tag
    // that ends exactly at count, which could have no '*' behind it anyway.
    for (int pos = 0; pos < count - tagLength; ++pos) {
        if (std::memcmp(text + pos, tag, size_t(tagLength)) == 0) {
            at = pos;
            break;
        }
    }
    if (at < 0) return 0;
    int star = -1;
    for (int pos = at + tagLength; pos < count; ++pos) {
        if (text[pos] == '*') {
            star = pos;
            break;
        }
    }
    // Both checksum characters must have arrived, but their value is not checked here. In
    // "xx$GPRMC,1*5A" the tag is at 2 and the '*' at 10, so the span starts at 2 with length 10 +
    // 3 - 2 = 11.
    if (star < 0 || star + 2 >= count) return 0;
    out->start = at;
    out->length = star + 3 - at;
    return 1;
}

int NmeaSplitFields(const char* body, GpsSentenceFields* out)
{
    // The zeroing also terminates the fields: at most 19 characters are stored in each, so the
    // twentieth byte stays NUL.
    std::memset(out, 0, sizeof *out);
    int index = 0;
    int length = 0;
    int commas = 0;
    for (const char* p = body; *p; ++p) {
        if (*p == ',') {
            if (index + 1 >= GPS_NMEA_MAX_FIELDS) {
                std::memset(out, 0, sizeof *out);
                return -1;
            }
            // Every comma opens a field, even an empty one, so positions hold when values are
            // missing: "GPRMC,,A" gives three fields with "A" at index 2.
            ++index;
            ++commas;
            length = 0;
            continue;
        }
        if (length >= kMaxField) {
            std::memset(out, 0, sizeof *out);
            return -1;
        }
        out->field[index][length++] = *p;
    }
    out->count = uint8_t(commas + 1);
    return commas;
}

int NmeaFeed(char c, GpsSentenceFields* out)
{
    NmeaParser& p = g_parser;
    const unsigned char u = static_cast<unsigned char>(c);
    if (u == '$') {
        // A new sentence, also in the middle of one that never ended.
        p.state = kBody;
        p.bodyLength = 0;
        p.checksumLength = 0;
        return -1;
    }
    switch (p.state) {
        case kBody:
            if (u == '*') {
                // bodyLength is at most 254 here, so the NUL still fits into the 255 bytes.
                p.body[p.bodyLength] = '\0';
                p.state = kChecksum;
                p.checksumLength = 0;
                return -1;
            }
            if (u < 0x20 || u > 0x7E || p.bodyLength >= kMaxBody) {
                p.state = kWaiting;
                return -1;
            }
            p.body[p.bodyLength++] = char(u);
            return -1;
        case kChecksum: {
            if (HexValue(char(u)) < 0) {
                p.state = kWaiting;
                return -1;
            }
            p.checksum[p.checksumLength++] = char(u);
            if (p.checksumLength < 2) return -1;
            p.checksum[2] = '\0';
            p.state = kWaiting;
            // An empty body has the XOR 0, so "$*00" would otherwise pass the comparison below.
            if (p.bodyLength == 0) return -1;
            const int expected = (HexValue(p.checksum[0]) << 4) | HexValue(p.checksum[1]);
            uint8_t sum = 0;
            for (int i = 0; i < p.bodyLength; ++i) sum ^= uint8_t(p.body[i]);
            if (sum != expected) return -1;
            if (!out) return -1;
            // A body without a comma is refused although its single field has been written to out,
            // and a failed split clears out. The fields therefore count only after a return of 0.
            return NmeaSplitFields(p.body, out) > 0 ? 0 : -1;
        }
        default:
            return -1;
    }
}

double NmeaNumber(const char* text)
{
    if (!text || !*text) return 0.0;
    const double v = std::strtod(text, nullptr);
    // strtod also accepts "nan" and "inf" and returns infinity on overflow; turning these into 0
    // keeps them out of the coordinates and the speed.
    return std::isfinite(v) ? v : 0.0;
}

int32_t NmeaInteger(const char* text)
{
    return text ? ParseInteger(text, -1) : 0;
}

int32_t NmeaLeadingInteger(const char* text, int n)
{
    return text && n > 0 ? ParseInteger(text, n) : 0;
}

int32_t NmeaDigits(const char* text)
{
    int64_t v = 0;
    for (const char* p = text; p && *p; ++p) {
        if (*p < '0' || *p > '9') continue;
        // Once the clamp is reached, further digits leave the value at INT32_MAX. The decimal
        // point is skipped, so "4807.038" becomes 4807038 and the scale depends on how many
        // decimals were sent.
        v = std::min<int64_t>(v * 10 + (*p - '0'), INT32_MAX);
    }
    return int32_t(v);
}

float NmeaToFloat(double value)
{
    // Converting a double outside the float range is undefined behaviour, so the range is tested
    // before the cast.
    return std::isfinite(value) && std::fabs(value) <= double(FLT_MAX) ? float(value) : 0.0f;
}

int32_t NmeaTruncate(double value)
{
    if (!std::isfinite(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return int32_t(value);
}

int NmeaParseRmc(GpsRmcRecord* out, const GpsSentenceFields* f)
{
    if (!out || !f) return 0;
    // The record is cleared and then filled whatever the status says, so a return of 0 can come
    // with a filled record; the caller has to look at the result or at valid.
    std::memset(out, 0, sizeof *out);

    // Parsing stops at the decimal point: "123519.00" reads as 123519, which gives hour 12, minute
    // (123519 - 120000) / 100 = 35 and second 19.
    const int32_t time = NmeaInteger(Field(f, 1));
    out->hour = uint8_t(time / 10000);
    // The subtraction is done in 64 bits because a field saturated at INT32_MIN would overflow
    // int32 here.
    out->minute = uint8_t((int64_t(time) - int64_t(out->hour) * 10000) / 100);
    out->second = uint8_t(time % 100);
    // The date is split the same way, day first: "230394" gives day 23, month 3 and the two-digit
    // year 94.
    const int32_t date = NmeaInteger(Field(f, 9));
    out->day = uint8_t(date / 10000);
    out->month = uint8_t((int64_t(date) - int64_t(out->day) * 10000) / 100);
    out->year = uint8_t(date % 100);

    out->valid = Field(f, 2)[0] == 'A' ? 1 : 0;

    const Coordinate lat = ReadCoordinate(Field(f, 3), Field(f, 4), 'N', 2);
    out->latitude = lat.number;
    out->latitudeDegrees = lat.degrees;
    out->north = lat.positive;
    out->latitudeSigned = lat.signedDegrees;
    out->latitudeDigits = lat.digits;
    const Coordinate lon = ReadCoordinate(Field(f, 5), Field(f, 6), 'E', 3);
    out->longitude = lon.number;
    out->longitudeDegrees = lon.degrees;
    out->east = lon.positive;
    out->longitudeSigned = lon.signedDegrees;
    out->longitudeDigits = lon.digits;

    const double knots = NmeaNumber(Field(f, 7));
    out->speedKnotsWhole = NmeaTruncate(knots);
    const double kmh = knots * 1.852;
    // Both km/h values hold whole numbers from 0 to 255: 22.4 knots are 41.48 km/h and become 41,
    // while 140 knots are 259.28 and become 255. The whole knots above are not capped.
    if (kmh < 255.0) {
        const int32_t whole = kmh > 0.0 ? int32_t(kmh) : 0;
        out->speedKmhWhole = whole;
        out->speedKmh = float(whole);
    } else {
        out->speedKmhWhole = 255;
        out->speedKmh = 255.0f;
    }
    out->course = NmeaToFloat(NmeaNumber(Field(f, 8)));
    return out->valid;
}

int NmeaGsaFixType(const GpsSentenceFields* fields)
{
    return fields ? NmeaInteger(Field(fields, 2)) : 0;
}

int NmeaParseTps(int32_t* ppm, const char* text, int length)
{
    static const char kTag[] = "$TPS,";
    constexpr int kTagLength = sizeof kTag - 1;
    // The length is tested before memcmp, and the digits below are read against it too, since the
    // text may lack a NUL. A tag without digits still succeeds, with 0 ppm.
    if (!ppm || !text || length < kTagLength || std::memcmp(text, kTag, kTagLength) != 0) return -1;
    const int rest = length - kTagLength;
    const char* p = text + kTagLength;
    int i = 0;
    bool negative = false;
    if (i < rest && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
    int64_t v = 0;
    for (; i < rest && p[i] >= '0' && p[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (p[i] - '0'), INT64_C(1) << 32);
    if (negative) v = -v;
    *ppm = int32_t(std::max<int64_t>(std::min<int64_t>(v, GPS_TPS_MAX_PPM), INT32_MIN));
    return 0;
}

int NmeaCo2Level(int32_t ppm)
{
    if (ppm > 4000) return 4;
    if (ppm > 3000) return 3;
    if (ppm > 2000) return 2;
    if (ppm > 1000) return 1;
    return 0;
}

uint8_t NmeaChecksum(const char* sentence)
{
    uint8_t sum = 0;
    if (!sentence) return 0;
    const char* p = sentence;
    if (*p == '$') ++p;
    for (; *p && *p != '*'; ++p) sum ^= uint8_t(*p);
    return sum;
}

int NmeaChecksumCheck(const char* sentence)
{
    if (!sentence) return 0;
    const char* star = std::strchr(sentence, '*');
    if (!star) return 0;
    const int high = HexValue(star[1]);
    // The second digit is read only after a valid first one, so a text ending right behind the '*'
    // is not read past its NUL.
    const int low = high < 0 ? -1 : HexValue(star[2]);
    if (low < 0) return 0;
    return ((high << 4) | low) == NmeaChecksum(sentence) ? 1 : 0;
}

double NmeaDegreeToRadian(double degree)
{
    return degree * kPi / 180.0;
}

double NmeaRadianToDegree(double radian)
{
    return radian * 180.0 / kPi;
}

double NmeaDistanceBetween(double latitude1, double longitude1, double latitude2, double longitude2)
{
    const double theta = longitude1 - longitude2;
    double c = std::sin(NmeaDegreeToRadian(latitude1)) * std::sin(NmeaDegreeToRadian(latitude2)) +
               std::cos(NmeaDegreeToRadian(latitude1)) * std::cos(NmeaDegreeToRadian(latitude2)) *
                   std::cos(NmeaDegreeToRadian(theta));
    // Rounding may take the cosine of two close points just past 1.
    c = std::max(-1.0, std::min(1.0, c));
    // The angle in degrees becomes metres through 60 nautical miles per degree, 1.1515 miles each
    // and 1.609344 km per mile: one degree gives about 111190 m.
    const double degrees = NmeaRadianToDegree(std::acos(c));
    return degrees * 60.0 * 1.1515 * 1.609344 * 1000.0;
}

int NmeaParseGsv(GpsSatelliteTable* table, const GpsSentenceFields* f)
{
    if (!table || !f) return 0;
    // Field 2 is the message number within the set. Later messages append, so the messages must
    // arrive in order, beginning with number 1.
    if (NmeaInteger(Field(f, 2)) == 1) {
        std::memset(table->snr, 0, sizeof table->snr);
        table->count = 0;
    }
    static const int kPrnField[4] = {4, 8, 12, 16};
    for (int i = 0; i < 4; ++i) {
        // A satellite takes four fields, the PRN first and the SNR last, and is taken only when
        // all four exist: the first needs a count of at least 8. Satellites beyond the table's
        // size are dropped.
        if (f->count < kPrnField[i] + 4 || table->count >= GPS_SATELLITE_MAX || table->count < 0) continue;
        const char* prn = Field(f, kPrnField[i]);
        if (!*prn) continue;
        const int32_t snr = NmeaInteger(Field(f, kPrnField[i] + 3));
        table->prn[table->count] = NmeaInteger(prn);
        // Clamping comes before the narrowing, as 300 would otherwise wrap to 44. An empty SNR is
        // stored as 0.
        table->snr[table->count] = uint8_t(std::max(0, std::min(255, int(snr))));
        ++table->count;
    }
    return std::strcmp(Field(f, 2), Field(f, 1)) == 0 ? 1 : 0;
}

int NmeaSnrAverage(GpsSatelliteTable* table, int top3[3], int* sum)
{
    if (!table) return 0;
    const int count = std::max(0, std::min<int>(table->count, GPS_SATELLITE_MAX));
    // Only the SNRs are sorted, so they no longer match the prn entries; the list is emptied
    // below, which ends that mismatch.
    std::sort(table->snr, table->snr + count, std::greater<uint8_t>());
    int best[3] = {0, 0, 0};
    for (int i = 0; i < 3 && i < count; ++i) best[i] = table->snr[i];
    const int total = best[0] + best[1] + best[2];
    table->best = best[0];
    // The divisor is 3 even with fewer satellites: 45, 40, 30 and 20 give 115 / 3 = 38, but 40 and
    // 30 alone give 70 / 3 = 23.
    table->average = total / 3;
    table->lastCount = count;
    if (top3) std::copy(best, best + 3, top3);
    if (sum) *sum = total;
    std::memset(table->snr, 0, sizeof table->snr);
    // After this, a second call without new GSV sentences returns 0 and overwrites best, average
    // and lastCount with 0.
    table->count = 0;
    return table->average;
}
