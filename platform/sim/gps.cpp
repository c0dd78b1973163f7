// bbsim gps: the simulated GPS receiver on ttyS4 (peers/gps_peer.h).
//   start | stop | run            the peer in the background, its end, or in
//                                 the foreground (until SIGTERM)
//   fix none|2d|3d                the fix it reports
//   pos LAT,N|S LON,E|W [KNOTS]   its position (ddmm.mmmm, dddmm.mmmm)
//   co2 PPM                       the CO2 sensor's reading (0: no sensor)
//   quiet on|off                  sends nothing while on
//   send 'LINE'                   one line (CR LF added) through sim/gps/in
#include <string>

#include "bbsim.h"
#include "gps_peer.h"
#include "peer_command.h"
#include "serial_peer.h"

namespace {

constexpr size_t kMaxLine = 1024;

int Report(int rc, const std::string& message)
{
    return bbsim::PeerReport("gps", rc, message);
}

int Save(const bbsim::GpsState& state)
{
    return bbsim::PeerSaved("gps", bbsim::SaveGpsState(state));
}

int Send(const std::string& line)
{
    if (line.size() > kMaxLine || line.find_first_of("\r\n") != std::string::npos)
        return Report(2, "a line of at most 1024 characters, without CR or LF");
    return bbsim::PeerInject("gps", line + "\r\n");
}

}  // namespace

BBSIM_COMMAND(gps, "start|stop|run | fix none|2d|3d | pos LAT,N|S LON,E|W [KNOTS] | co2 PPM | quiet on|off | send LINE",
              "the GPS receiver on ttyS4")
{
    if (args.empty()) return bbsim::Usage("gps");
    const std::string& verb = args[0];
    int rc = 0;
    if (bbsim::PeerLifeVerb<bbsim::GpsPeer>("gps", "ttyS4", args, &rc)) return rc;
    bbsim::GpsState state = bbsim::LoadGpsState();
    if (verb == "fix" && args.size() == 2 && (args[1] == "none" || args[1] == "2d" || args[1] == "3d")) {
        state.fix = args[1];
        return Save(state);
    }
    if (verb == "pos" && (args.size() == 3 || args.size() == 4)) {
        const bbsim::GpsState p = bbsim::ParseGpsState("lat=" + args[1] + "\nlon=" + args[2] + "\n" +
                                                       (args.size() == 4 ? "knots=" + args[3] + "\n" : ""));
        // Each value must have been taken, not left at its default.
        if (p.latitude + "," + p.north != args[1] || p.longitude + "," + p.east != args[2] ||
            (args.size() == 4 && p.knots != args[3]))
            return bbsim::Usage("gps");
        state.latitude = p.latitude;
        state.north = p.north;
        state.longitude = p.longitude;
        state.east = p.east;
        if (args.size() == 4) state.knots = p.knots;
        return Save(state);
    }
    if (verb == "co2" && args.size() == 2) {
        const bbsim::GpsState p = bbsim::ParseGpsState("co2=" + args[1] + "\n");
        if (std::to_string(p.co2) != args[1]) return bbsim::Usage("gps");
        state.co2 = p.co2;
        return Save(state);
    }
    if (bbsim::PeerSwitch(args, "quiet", &state.quiet)) return Save(state);
    if (verb == "send" && args.size() == 2) return Send(args[1]);
    return bbsim::Usage("gps");
}
