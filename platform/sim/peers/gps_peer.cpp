/*
 * Plays a GPS receiver as a cycle of two phases: Tick reloads the state file and sends the GSA
 * sentence, then sends RMC and, with co2 above zero, TPS from that same state. Position, speed and
 * course are checked as numbers but kept as text, so they go out exactly as given. In the other
 * direction, Received gathers the unit's bytes in pending_ and cuts them into captures, and each
 * Tick first flushes what is left there.
 */
#include "gps_peer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "board_io.h"
#include "key_value.h"
#include "sim_clock.h"

namespace bbsim {

namespace {

constexpr int kGsaToRmcMs = 100;
constexpr int kSecondMs = 1000;

// Takes digits with at most one dot and at least one digit, so signs, exponents, blanks and a lone
// "." fail before strtod sees them; "12." and ".5" pass.
bool ParseDecimal(const std::string& text, double* value)
{
    if (text.empty() || text.size() > 12) return false;
    bool dot = false;
    bool digit = false;
    for (char c : text) {
        if (c == '.') {
            if (dot) return false;
            dot = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return false;
        }
    }
    if (!digit) return false;
    *value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(*value);
}

// "NUM,H" into its number and hemisphere.
bool SplitPosition(const std::string& text, std::string* number, char* hemisphere, const char* letters)
{
    const size_t comma = text.find(',');
    // The first comma must be the last but one character: "3723.2475,N" has it at 9 with a size of
    // 11.
    if (comma == std::string::npos || comma + 2 != text.size()) return false;
    const char h = text[comma + 1];
    if (h != letters[0] && h != letters[1]) return false;
    *number = text.substr(0, comma);
    *hemisphere = h;
    return true;
}

}  // namespace

bool GpsValidDecimal(const std::string& text, double maximum)
{
    double v = 0;
    return ParseDecimal(text, &v) && v <= maximum;
}

bool GpsValidLatitude(const std::string& text)
{
    double v = 0;
    // The last two whole digits are minutes and must stay below 60: 3723.2475 leaves 23.2475 and
    // passes, 3760 leaves 60 and fails.
    return ParseDecimal(text, &v) && v <= 9000.0 && std::fmod(v, 100.0) < 60.0;
}

bool GpsValidLongitude(const std::string& text)
{
    double v = 0;
    return ParseDecimal(text, &v) && v <= 18000.0 && std::fmod(v, 100.0) < 60.0;
}

GpsState ParseGpsState(const std::string& text)
{
    GpsState s;
    BBEachKeyValueLine(text, [&s](const std::string& key, const std::string& value) {
        std::string number;
        char hemisphere = 0;
        if (key == "fix" && (value == "none" || value == "2d" || value == "3d")) {
            s.fix = value;
        } else if (key == "lat" && SplitPosition(value, &number, &hemisphere, "NS") && GpsValidLatitude(number)) {
            s.latitude = number;
            s.north = hemisphere;
        } else if (key == "lon" && SplitPosition(value, &number, &hemisphere, "EW") && GpsValidLongitude(number)) {
            s.longitude = number;
            s.east = hemisphere;
        } else if (key == "knots" && GpsValidDecimal(value, 9999.0)) {
            s.knots = value;
        } else if (key == "course" && GpsValidDecimal(value, 360.0)) {
            s.course = value;
        } else if (key == "co2" && GpsValidDecimal(value, 999999.0) && value.find('.') == std::string::npos) {
            // The test above refuses a dot because atol would drop the fraction: "400.5" leaves
            // co2 as it was.
            s.co2 = std::atol(value.c_str());
        } else if (key == "quiet" && (value == "0" || value == "1")) {
            s.quiet = value == "1";
        }
    });
    return s;
}

std::string FormatGpsState(const GpsState& s)
{
    std::ostringstream out;
    out << "fix=" << s.fix << "\nlat=" << s.latitude << ',' << s.north << "\nlon=" << s.longitude << ',' << s.east
        << "\nknots=" << s.knots << "\ncourse=" << s.course << "\nco2=" << s.co2 << "\nquiet=" << (s.quiet ? 1 : 0)
        << "\n";
    return out.str();
}

GpsState LoadGpsState()
{
    std::string text;
    ReadPeerState("gps", &text);
    return ParseGpsState(text);
}

bool SaveGpsState(const GpsState& state)
{
    return WritePeerState("gps", FormatGpsState(state));
}

std::string NmeaSentence(const std::string& body)
{
    unsigned sum = 0;
    // The XOR covers the body alone, without "$" and "*": "AB" gives 0x41 ^ 0x42 = 0x03, so the
    // sentence is "$AB*03" and CR LF.
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum & 0xFF);
    return "$" + body + tail;
}

std::string GpsGsaSentence(const GpsState& s)
{
    const char fix = s.fix == "3d" ? '3' : s.fix == "2d" ? '2' : '1';
    return NmeaSentence(std::string("GPGSA,A,") + fix + ",04,05,09,12,,,,,,,,,1.8,1.0,1.5");
}

std::string GpsRmcSentence(const GpsState& s, time_t utc)
{
    struct tm t;
    gmtime_r(&utc, &t);
    char when[48];
    char date[48];
    std::snprintf(when, sizeof when, "%02d%02d%02d.00", t.tm_hour, t.tm_min, t.tm_sec);
    // tm_mon counts from 0 and tm_year from 1900: 5 March 2024 is 5, 2 and 124 and becomes 050324.
    std::snprintf(date, sizeof date, "%02d%02d%02d", t.tm_mday, t.tm_mon + 1, t.tm_year % 100);
    // Without a fix only the status changes; position, speed and course are still sent.
    const char status = s.fix == "none" ? 'V' : 'A';
    return NmeaSentence(std::string("GPRMC,") + when + "," + status + "," + s.latitude + "," + s.north + "," +
                        s.longitude + "," + s.east + "," + s.knots + "," + s.course + "," + date + ",,,A");
}

std::string GpsTpsSentence(const GpsState& s)
{
    return "$TPS," + std::to_string(s.co2) + "\r\n";
}

GpsPeer::GpsPeer() : SerialPeer("gps", "ttyS4", SerialLine::kCanonical) {}

int GpsPeer::Tick(int64_t)
{
    FlushPending();
    if (phase_ == 0) {
        // Loaded in this phase only, so both sentences of a second agree and an edit of the file
        // shows from the next GSA on.
        state_ = LoadGpsState();
        if (!state_.quiet) Send(GpsGsaSentence(state_));
        phase_ = 1;
        return kGsaToRmcMs;
    }
    if (!state_.quiet) {
        struct timespec now;
        Clock_GetPhysicalTime(&now);
        Send(GpsRmcSentence(state_, now.tv_sec));
        if (state_.co2 > 0) Send(GpsTpsSentence(state_));
    }
    phase_ = 0;
    return kSecondMs - kGsaToRmcMs;
}

void GpsPeer::Received(const uint8_t* data, size_t size)
{
    pending_.insert(pending_.end(), data, data + size);
    // Whole UBX frames a line; bytes before a sync a line of their own.
    size_t at = 0;
    while (at < pending_.size()) {
        const size_t left = pending_.size() - at;
        // A lone 0xB5 at the end may be half a sync, so it counts as a frame start until its
        // second byte arrives.
        if (pending_[at] == 0xB5 && (left < 2 || pending_[at + 1] == 0x62)) {
            if (left < 6) break;
            // The payload length is little-endian at offsets 4 and 5, with 8 bytes of header and
            // checksum around it: 14 00 gives 8 + 20 = 28.
            const size_t length = 8 + (size_t(pending_[at + 4]) | size_t(pending_[at + 5]) << 8);
            if (left < length) break;
            Capture(&pending_[at], length);
            at += length;
            continue;
        }
        // Starts one byte on, so a 0xB5 that opens no frame is captured too and the loop moves
        // forward each time.
        size_t end = at + 1;
        while (end < pending_.size() && pending_[end] != 0xB5) ++end;
        Capture(&pending_[at], end - at);
        at = end;
    }
    // What stays is an incomplete frame, which the next Received may complete.
    pending_.erase(pending_.begin(), pending_.begin() + long(at));
}

void GpsPeer::FlushPending()
{
    // A frame cut short stays no longer than until the next sentence.
    if (!pending_.empty()) Capture(pending_.data(), pending_.size());
    pending_.clear();
}

}  // namespace bbsim
