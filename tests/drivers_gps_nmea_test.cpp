// The GPS driver's NMEA sentence layer on its own: the sentence search, the
// character parser with its checksum and its limits, the RMC conversions,
// the CO2 line and the satellite and distance arithmetic.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gps_nmea.h"
#include "gps_peer.h"
#include "packed_field.h"

namespace {

using bbtest::V;

// "$BODY*XX" with the right checksum (`lower`: lower-case digits).
std::string Sentence(const std::string& body, bool lower = false)
{
    // The helper ends its text with a checksum and CR LF, so after the resize the last two
    // characters are the checksum digits. `lower` rewrites just those two; a decimal digit passes
    // through tolower unchanged.
    std::string s = bbsim::NmeaSentence(body);
    s.resize(s.size() - 2);  // no CR LF
    if (lower)
        for (size_t i = s.size() - 2; i < s.size(); ++i) s[i] = char(std::tolower(s[i]));
    return s;
}

// Feeds every character; the number of complete sentences and the fields of
// the last one.
int Feed(const std::string& text, GpsSentenceFields* last)
{
    // A zero from NmeaFeed marks the character that completed a sentence, so counting zeros counts
    // sentences. `last` is written at that moment and not otherwise: if nothing completes, the
    // caller's fields stay as they were.
    int complete = 0;
    GpsSentenceFields f;
    for (char c : text) {
        if (NmeaFeed(c, &f) == 0) {
            ++complete;
            if (last) *last = f;
        }
    }
    return complete;
}

// Splits a bare body, without '$' or checksum, and so goes round the character parser. The
// conversion tests can then use bodies without working out a checksum. A failed split is reported,
// but EXPECT_GE does not stop the test and the fields are returned all the same.
GpsSentenceFields Fields(const std::string& body)
{
    GpsSentenceFields f;
    EXPECT_GE(NmeaSplitFields(body.c_str(), &f), 0) << body;
    return f;
}

int Rmc(GpsRmcRecord* r, const std::string& body)
{
    const GpsSentenceFields f = Fields(body);
    return NmeaParseRmc(r, &f);
}

int Gsa(const std::string& body)
{
    const GpsSentenceFields f = Fields(body);
    return NmeaGsaFixType(&f);
}

int Gsv(GpsSatelliteTable* t, const std::string& body)
{
    const GpsSentenceFields f = Fields(body);
    return NmeaParseGsv(t, &f);
}

class NmeaTest : public ::testing::Test {
protected:
    // NmeaFeed is given no parser object, so its progress through a sentence is state shared by
    // the whole process. Without the reset, half a sentence left by one test would be continued by
    // the next.
    void SetUp() override { NmeaParserReset(); }
};

// A match runs from the tag to the second digit after '*', and all of it must lie within the
// count. In `rmc` the tag starts at 2 and "$GPRMC,1,A*3F" is 13 characters, so the last digit is
// at index 14: a count of 15 finds it and 14 does not. Where the first sentence has no '*', the
// span runs on to the next one: 10 + 2 + 13 = 25.
TEST_F(NmeaTest, FindStringTakesTheFirstTagWithItsChecksumWithinTheCount)
{
    const std::string rmc = "xx$GPRMC,1,A*3F\r\n$GPRMC,2,A*3C\r\n";
    struct Case {
        const char* name;
        std::string text;
        int count;  // -1: the whole text
        int found, start, length;
    } cases[] = {
        {"first occurrence", rmc, -1, 1, 2, 13},
        {"second digit cut off", rmc, 14, 0, 0, 0},
        {"second digit just inside", rmc, 15, 1, 2, 13},
        {"the '*' of a later sentence counts", "$GPRMC,1,A\r\n$GPRMC,2,A*3C", -1, 1, 0, 25},
        {"no '*' at all", "$GPRMC,1,A\r\n", -1, 0, 0, 0},
        {"tag only at the end", "abc$GPRMC", -1, 0, 0, 0},
        {"tag beyond the count", rmc, 5, 0, 0, 0},
        {"empty count", rmc, 0, 0, 0, 0},
        {"negative count", rmc, -5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Starts with values no case expects, so a miss has to write zeros to both members and not
        // merely return 0.
        GpsStringSpan span{7, 7};
        // Only -1 stands for the whole text. The case with -5 is handed on as it is, to show that
        // a negative count finds nothing.
        const int count = c.count == -1 ? int(c.text.size()) : c.count;
        EXPECT_EQ(NmeaFindString(c.text.data(), count, "$GPRMC", &span), c.found) << c.name;
        EXPECT_EQ(span.start, c.start) << c.name;
        EXPECT_EQ(span.length, c.length) << c.name;
    }
    GpsStringSpan span;
    EXPECT_EQ(NmeaFindString(nullptr, 10, "$GPRMC", &span), 0);
}

// Text before '$' is passed over, and an empty field keeps its place: in "GPGSA,A,3,04,,1.8" field
// 4 is "" and the count is 6. The later sentences sit exactly on each limit, as the next test
// covers what lies beyond.
TEST_F(NmeaTest, ParserCompletesAValidSentenceAndSplitsItsFields)
{
    GpsSentenceFields f;
    ASSERT_EQ(Feed("noise" + Sentence("GPGSA,A,3,04,,1.8"), &f), 1);
    EXPECT_EQ(f.count, 6);
    EXPECT_STREQ(f.field[0], "GPGSA");
    EXPECT_STREQ(f.field[2], "3");
    EXPECT_STREQ(f.field[3], "04");
    EXPECT_STREQ(f.field[4], "");
    EXPECT_EQ(Feed(Sentence("GPGSA,A,2", true), &f), 1) << "lower-case checksum digits";
    EXPECT_STREQ(f.field[2], "2");
    // At the limits: 50 fields, 19 characters a field, 254 characters.
    EXPECT_EQ(Feed(Sentence("GPXXX" + std::string(49, ',')), &f), 1);
    // 49 commas separate 50 fields, the 49 after the name all being empty.
    EXPECT_EQ(f.count, 50);
    EXPECT_EQ(Feed(Sentence("GPXXX," + std::string(19, 'a')), &f), 1);
    // The body starts at 25 characters and grows by 20 a round up to 245. The last field then
    // takes a comma and 254 - 245 - 1 = 8 characters, giving 254. That makes 14 fields of at most
    // 19 characters, so the length is the one limit being reached.
    std::string body = "GPXXX," + std::string(19, 'a');
    while (body.size() + 20 <= 254) body += "," + std::string(19, 'b');
    body += "," + std::string(254 - body.size() - 1, 'c');
    ASSERT_EQ(body.size(), 254u);
    EXPECT_EQ(Feed(Sentence(body), &f), 1) << "a 254-character body";
}

// Each malformed sentence is refused, and the valid one right behind it is
// still taken: the parser never ends up ignoring what follows.
TEST_F(NmeaTest, MalformedSentencesAreDroppedAndTheNextIsTaken)
{
    const std::string valid = Sentence("GPGSA,A,3,04");
    std::string tooManyFields = "GPXXX";
    // The name and 59 more fields make 60. Sentence() gives this body a right checksum, so the
    // refusal comes from the field count.
    for (int i = 0; i < 59; ++i) tooManyFields += ",1";
    const std::string ok = Sentence("GPGSA,A,1");
    // Cases built with Sentence() carry a matching checksum and are refused for their content. The
    // NUL case passes its length of 10 explicitly, since a string built from the bare literal
    // would end at the NUL.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"wrong checksum", ok.substr(0, ok.size() - 2) + "00"},
        {"no '*'", "$GPGSA,A,1\r\n"},
        {"'*' with one digit at the end", "$GPGSA,A,1*3"},
        {"checksum digit that is no hex digit", "$GPGSA,A,1*G1"},
        {"empty body", "$*00"},
        {"no comma", Sentence("GPGSA")},
        {"300-character body", Sentence("GPXXX," + std::string(294, '1'))},
        {"60 fields", Sentence(tooManyFields)},
        {"40-character field", Sentence("GPXXX," + std::string(40, '1'))},
        {"NUL in the body", Sentence(std::string("GPGSA,A\0,1", 10))},
        {"byte above 0x7F", Sentence("GPGSA,A,\xC3\xA9")},
        {"CR LF inside the body", "$GPGSA,A\r\n,1*00"},
    };
    for (const Case& c : cases) {
        // The reset comes before the malformed text and not between it and the valid sentence. The
        // state the bad text leaves behind is what the second Feed has to recover from; after
        // "*3", for instance, the '$' arrives where a digit was due and must still open a
        // sentence.
        NmeaParserReset();
        EXPECT_EQ(Feed(c.text, nullptr), 0) << c.name;
        GpsSentenceFields f;
        EXPECT_EQ(Feed(valid, &f), 1) << c.name << ": the next sentence";
        // The valid sentence carries 3 here while the malformed GPGSA texts carry no 3, so a match
        // shows the fields were not left over from the refused one.
        EXPECT_STREQ(f.field[2], "3") << c.name;
    }
}

TEST_F(NmeaTest, RmcConversions)
{
    GpsRmcRecord r;
    ASSERT_EQ(Rmc(&r, ("GPRMC,235959.00,A,4807.038,S,01131.000,E,10.0,84.4,311224,,,A")), 1);
    EXPECT_EQ(V(r.hour), 23);
    EXPECT_EQ(V(r.minute), 59);
    EXPECT_EQ(V(r.second), 59);
    EXPECT_EQ(V(r.day), 31);
    EXPECT_EQ(V(r.month), 12);
    EXPECT_EQ(V(r.year), 24);
    EXPECT_EQ(V(r.valid), 1);
    EXPECT_FLOAT_EQ(V(r.latitude), 4807.038f);
    EXPECT_EQ(V(r.latitudeDigits), 4807038);
    EXPECT_NEAR(V(r.latitudeDegrees), 48.1173, 1e-4);
    EXPECT_NEAR(V(r.latitudeSigned), -48.1173, 1e-4);
    EXPECT_EQ(V(r.north), 0);
    EXPECT_EQ(V(r.longitudeDigits), 1131000);
    EXPECT_NEAR(V(r.longitudeDegrees), 11.516667, 1e-5);
    EXPECT_NEAR(V(r.longitudeSigned), 11.516667, 1e-6);
    EXPECT_EQ(V(r.east), 1);
    EXPECT_EQ(V(r.speedKmhWhole), 18) << "18.52 truncated";
    EXPECT_FLOAT_EQ(V(r.speedKmh), 18.0f);
    EXPECT_EQ(V(r.speedKnotsWhole), 10);
    EXPECT_FLOAT_EQ(V(r.course), 84.4f);

    ASSERT_EQ(Rmc(&r, ("GPRMC,081836,A,3723.2475,N,12158.3416,W,140.0,,010100")), 1);
    EXPECT_NEAR(V(r.latitudeDegrees), 37.387458, 1e-5);
    EXPECT_NEAR(V(r.latitudeSigned), 37.387458, 1e-6);
    EXPECT_NEAR(V(r.longitudeDegrees), 121.97236, 1e-4);
    EXPECT_NEAR(V(r.longitudeSigned), -121.972360, 1e-6);
    EXPECT_EQ(V(r.speedKmhWhole), 255) << "259.28 capped";
    EXPECT_FLOAT_EQ(V(r.speedKmh), 255.0f);
    EXPECT_EQ(V(r.speedKnotsWhole), 140);

    // A status other than A makes the result 0 and clears `valid`, but the position is still
    // filled in. Callers must therefore go by the result or `valid`, not by whether the position
    // is non-zero.
    EXPECT_EQ(Rmc(&r, ("GPRMC,081836,V,3723.2475,N")), 0) << "status V";
    EXPECT_EQ(V(r.valid), 0);
    EXPECT_NEAR(V(r.latitudeDegrees), 37.387458, 1e-5) << "converted all the same";
    const GpsSentenceFields f = Fields("GPRMC,1,A");
    EXPECT_EQ(NmeaParseRmc(nullptr, &f), 0);
    EXPECT_EQ(NmeaParseRmc(&r, nullptr), 0);
}

// Characters taken by position from short fields read as absent, numbers
// that are not finite or out of range never reach a conversion.
TEST_F(NmeaTest, ShortFieldsAndOutlandishNumbersReadAsZeroOrSaturate)
{
    // In "1e300" the two leading characters give 1 degree and the rest reads as 300 minutes, so
    // the signed value is 1 + 300 / 60 = 6, while the collected digits are 1300. A speed of -12.5
    // knots is cut toward zero to -12, but its km/h value stops at 0.
    struct Case {
        const char* name;
        const char* body;
        float latitudeDegrees;
        double latitudeSigned;
        int32_t latitudeDigits;
        int32_t knots;
        int32_t kmh;
        float course;
    } cases[] = {
        {"one-digit latitude", "GPRMC,1,A,4,N,,,1", 4.0f, 4.0, 4, 1, 1, 0.0f},
        {"two-digit latitude", "GPRMC,1,A,48,N", 48.0f, 48.0, 48, 0, 0, 0.0f},
        {"empty fields", "GPRMC,,A,,,,,,", 0.0f, -0.0, 0, 0, 0, 0.0f},
        {"nan and inf", "GPRMC,1,A,nan,N,inf,E,nan,inf", 0.0f, 0.0, 0, 0, 0, 0.0f},
        {"beyond float", "GPRMC,1,A,1e300,N,,,1e300,1e300", 1.0f, 6.0, 1300, INT32_MAX, 255, 0.0f},
        {"negative speed", "GPRMC,1,A,,N,,,-12.5", 0.0f, 0.0, 0, -12, 0, 0.0f},
    };
    for (const Case& c : cases) {
        GpsRmcRecord r;
        Rmc(&r, (c.body));
        EXPECT_FLOAT_EQ(V(r.latitudeDegrees), c.latitudeDegrees) << c.name;
        EXPECT_DOUBLE_EQ(V(r.latitudeSigned), c.latitudeSigned) << c.name;
        EXPECT_EQ(V(r.latitudeDigits), c.latitudeDigits) << c.name;
        EXPECT_EQ(V(r.speedKnotsWhole), c.knots) << c.name;
        EXPECT_EQ(V(r.speedKmhWhole), c.kmh) << c.name;
        EXPECT_FLOAT_EQ(V(r.course), c.course) << c.name;
        EXPECT_TRUE(std::isfinite(V(r.latitude)) && std::isfinite(V(r.longitude)) && std::isfinite(V(r.speedKmh)))
            << c.name;
    }
    // Times of more digits than fit wrap as eight-bit fields, never overflow.
    GpsRmcRecord r;
    Rmc(&r, ("GPRMC,99999999999999,A,,,,,,,99999999999999"));
    // Numbers too long for 32 bits stop at the nearest limit. NmeaTruncate has to do the same for
    // doubles before casting, because converting an out-of-range value or a NaN to an integer is
    // undefined in C++.
    EXPECT_EQ(NmeaInteger("99999999999999"), INT32_MAX);
    EXPECT_EQ(NmeaInteger("-99999999999999"), INT32_MIN);
    EXPECT_EQ(NmeaLeadingInteger("4807", 2), 48);
    EXPECT_EQ(NmeaLeadingInteger("4", 2), 4);
    EXPECT_EQ(NmeaTruncate(1e12), INT32_MAX);
    EXPECT_EQ(NmeaTruncate(-1e12), INT32_MIN);
    EXPECT_EQ(NmeaTruncate(NAN), 0);
}

TEST_F(NmeaTest, GsaFixType)
{
    EXPECT_EQ(Gsa(("GPGSA,A,3,04")), 3);
    EXPECT_EQ(Gsa(("GPGSA,A,1")), 1);
    EXPECT_EQ(Gsa(("GPGSA,A")), 0) << "no fix field";
}

TEST_F(NmeaTest, Co2LineAndLevels)
{
    // The prefix includes the comma, so "$TPS450" and a length of 4 are refused. Reading stops at
    // the given length or the first non-digit: 7 characters of "$TPS,1234" give 12. Values are
    // capped at 99999 above, but a negative one passes through.
    struct Case {
        const char* text;
        int length;  // -1: strlen
        int result;
        int32_t ppm;
    } cases[] = {
        {"$TPS,450\r\n", -1, 0, 450}, {"$TPS,150000", -1, 0, 99999}, {"$TPS,99999999999999", -1, 0, 99999},
        {"$TPS,-5", -1, 0, -5},       {"$TPS,12ab", -1, 0, 12},      {"$TPS,", -1, 0, 0},
        {"$TPS,1234", 7, 0, 12},      {"$TPS450", -1, -1, 7},        {"$TPS", -1, -1, 7},
        {"$GPRMC,1", -1, -1, 7},      {"$TPS,450", -1, 0, 450},      {"$TPS,450", 4, -1, 7},
    };
    for (const auto& c : cases) {
        // 7 is no case's reading, so finding it afterwards proves that a refused line left the
        // output alone.
        int32_t ppm = 7;
        const int length = c.length < 0 ? int(std::strlen(c.text)) : c.length;
        EXPECT_EQ(NmeaParseTps(&ppm, c.text, length), c.result) << c.text;
        EXPECT_EQ(ppm, c.ppm) << c.text;
    }
    int32_t ppm = 0;
    EXPECT_EQ(NmeaParseTps(&ppm, nullptr, 5), -1);
    EXPECT_EQ(NmeaParseTps(&ppm, "$TPS,1", -1), -1);

    // Each bound belongs to the lower level: 1000 is still level 0 and 1001 is level 1.
    const int levels[][2] = {{0, 0},    {1000, 0}, {1001, 1}, {2000, 1}, {2001, 2},
                             {3000, 2}, {3001, 3}, {4000, 3}, {4001, 4}, {99999, 4}};
    for (const auto& l : levels) EXPECT_EQ(NmeaCo2Level(l[0]), l[1]) << l[0];
}

TEST_F(NmeaTest, ChecksumHelpers)
{
    const std::string s = Sentence("GPGSA,A,3");
    EXPECT_EQ(NmeaChecksumCheck(s.c_str()), 1);
    EXPECT_EQ(NmeaChecksumCheck(("$" + s.substr(1, s.size() - 3) + "*00").c_str()), 0);
    EXPECT_EQ(NmeaChecksumCheck("$GPGSA,A,3*4"), 0) << "one digit";
    EXPECT_EQ(NmeaChecksumCheck("$GPGSA,A,3"), 0) << "no '*'";
    // The sum is the XOR of the characters between '$' and '*', both left out, so the framed and
    // the bare text agree.
    EXPECT_EQ(NmeaChecksum("$AB*"), NmeaChecksum("AB"));
    EXPECT_EQ(NmeaChecksum("AB"), 'A' ^ 'B');
}

TEST_F(NmeaTest, DistanceAndDegrees)
{
    EXPECT_NEAR(NmeaRadianToDegree(NmeaDegreeToRadian(37.5)), 37.5, 1e-12);
    // One minute of latitude is a nautical mile on this sphere: 1.1515
    // statute miles.
    EXPECT_NEAR(NmeaDistanceBetween(37.0, 127.0, 37.0 + 1.0 / 60.0, 127.0), 1.1515 * 1609.344, 0.5);
    // With two equal points, rounding can lift a computed cosine just above 1, for which acos
    // gives NaN. Hence the check for a finite result before the one for nearness.
    const double same = NmeaDistanceBetween(37.387458, -121.97236, 37.387458, -121.97236);
    EXPECT_TRUE(std::isfinite(same));
    EXPECT_NEAR(same, 0.0, 0.5);
}

// Satellites gather over the messages of a set, and the result turns 1 when the message number
// reaches the total. NmeaSnrAverage takes the three strongest, (46 + 41 + 39) / 3 = 42, then moves
// the count to `lastCount` and empties the table. The next set therefore starts again at index 0.
TEST_F(NmeaTest, SatelliteTableAndSnrSummary)
{
    GpsSatelliteTable t{};
    EXPECT_EQ(Gsv(&t, ("GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,")), 0);
    EXPECT_EQ(t.count, 4) << "an empty SNR still takes its satellite";
    EXPECT_EQ(Gsv(&t, ("GPGSV,2,2,08,15,40,083,30,,17,308,41")), 1) << "the set's last message";
    EXPECT_EQ(t.count, 5) << "an empty PRN and a short sentence add nothing";
    int top[3];
    int sum = 0;
    EXPECT_EQ(NmeaSnrAverage(&t, top, &sum), (46 + 41 + 39) / 3);
    EXPECT_EQ(top[0], 46);
    EXPECT_EQ(sum, 126);
    EXPECT_EQ(t.best, 46);
    EXPECT_EQ(t.lastCount, 5);
    EXPECT_EQ(t.count, 0);
    EXPECT_EQ(Gsv(&t, ("GPGSV,1,1,01,07,40,083,99999")), 1);
    EXPECT_EQ(t.snr[0], 255) << "SNR clamped to a byte";
}

}  // namespace
