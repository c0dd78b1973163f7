// The simulated GPS receiver (and the CO2 sensor on its line) on "ttyS4".
// Once a second, unless quiet, it sends
//   $GPGSA,A,F,04,05,09,12,,,,,,,,,1.8,1.0,1.5*XX       (F 1 none, 2 2D, 3 3D)
// and 100 ms later
//   $GPRMC,hhmmss.00,S,LAT,H,LON,H,KNOTS,COURSE,ddmmyy,,,A*XX
// (S 'A' with a fix, else 'V'; the UTC of the board's physical time, not the
// unit's clock, which a GPS time sync corrects), then "$TPS,PPM" while co2 is
// above 0; every line ends CR LF. Its state is sim/gps/state; what the unit
// writes is captured a UBX frame a line.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "serial_peer.h"

namespace bbsim {

struct GpsState {
    std::string fix = "none";  // none, 2d, 3d
    std::string latitude = "3723.2475";
    char north = 'N';
    std::string longitude = "12158.3416";
    char east = 'W';
    std::string knots = "0.0";
    std::string course = "0.0";
    long co2 = 0;
    bool quiet = false;
};

// sim/gps/state, one KEY=VALUE a line (fix=, lat=NUM,N, lon=NUM,W, knots=,
// course=, co2=, quiet=): missing or malformed keys keep their defaults.
GpsState ParseGpsState(const std::string& text);
std::string FormatGpsState(const GpsState& state);
GpsState LoadGpsState();
bool SaveGpsState(const GpsState& state);

// Checks of the values a user gives: a latitude ddmm.mmmm (0 to 9000), a
// longitude dddmm.mmmm (0 to 18000), a speed or course (a plain decimal).
bool GpsValidLatitude(const std::string& text);
bool GpsValidLongitude(const std::string& text);
bool GpsValidDecimal(const std::string& text, double maximum);

// "$BODY*XX\r\n", XX the NMEA checksum in upper-case hexadecimal.
std::string NmeaSentence(const std::string& body);
// The sentences of one second.
std::string GpsGsaSentence(const GpsState& state);
std::string GpsRmcSentence(const GpsState& state, time_t utc);
std::string GpsTpsSentence(const GpsState& state);

class GpsPeer : public SerialPeer {
public:
    GpsPeer();

protected:
    int Tick(int64_t nowMs) override;
    // One capture line per UBX frame of what the unit writes.
    void Received(const uint8_t* data, size_t size) override;

private:
    void FlushPending();

    int phase_ = 0;
    GpsState state_;
    std::vector<uint8_t> pending_;
};

}  // namespace bbsim
