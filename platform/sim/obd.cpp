// bbsim obd: the simulated OBD module on ttyAMA1 (peers/obd_peer.h).
//   start [--silent] | stop | run   the peer in the background (answering
//                                   nothing with --silent), its end, or in
//                                   the foreground (until SIGTERM)
//   set ver=TEXT | bat=MV ...       what it answers (sim/obd/state)
//   silent on|off                   answers and broadcasts nothing while on
//   broadcast VALUES                the broadcast's eleven values
//   ignore NAME N | ignore none     the next N commands NAME go unanswered
//   send 'LINE'                     one line (CR LF added) through sim/obd/in
#include <memory>
#include <string>

#include "bbsim.h"
#include "obd_peer.h"
#include "peer_command.h"
#include "serial_peer.h"

namespace {

constexpr size_t kMaxLine = 1024;

int Report(int rc, const std::string& message)
{
    return bbsim::PeerReport("obd", rc, message);
}

int Save(const bbsim::ObdState& state)
{
    return bbsim::PeerSaved("obd", bbsim::SaveObdState(state));
}

bool PlainLine(const std::string& line)
{
    if (line.size() > kMaxLine) return false;
    for (char c : line)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

}  // namespace

BBSIM_COMMAND(obd,
              "start [--silent]|stop|run | set ver=TEXT|bat=MV... | silent on|off | broadcast VALUES | ignore NAME "
              "N|none | send LINE",
              "the OBD module on ttyAMA1")
{
    if (args.empty()) return bbsim::Usage("obd");
    const std::string& verb = args[0];
    std::string message;
    bbsim::ObdState state = bbsim::LoadObdState();
    if (verb == "start" && (args.size() == 1 || (args.size() == 2 && args[1] == "--silent"))) {
        state.silent = args.size() == 2;
        if (Save(state) != 0) return 1;
        const int rc = bbsim::StartPeerProcess([] { return std::make_unique<bbsim::ObdPeer>(); }, &message);
        return Report(rc, message);
    }
    // "start" alone was taken above.
    int rc = 0;
    if (bbsim::PeerLifeVerb<bbsim::ObdPeer>("obd", "ttyAMA1", args, &rc)) return rc;
    if (verb == "set" && args.size() >= 2)
        return bbsim::PeerSetKeys(args, &state, bbsim::ParseObdState) ? Save(state) : bbsim::Usage("obd");
    if (bbsim::PeerSwitch(args, "silent", &state.silent)) return Save(state);
    if (verb == "broadcast" && args.size() == 2) {
        if (!PlainLine(args[1])) return Report(2, "a line of at most 1024 printable characters");
        return bbsim::WriteText("/sim/obd/broadcast", args[1] + "\n") ? 0 : Report(1, "cannot write sim/obd/broadcast");
    }
    if (verb == "ignore" && args.size() == 2 && args[1] == "none") return bbsim::PeerFail("obd", "");
    if (verb == "ignore" && args.size() == 3 && args[1].size() == 11 && PlainLine(args[1])) {
        const std::string& n = args[2];
        if (!bbsim::PeerCount(n)) return bbsim::Usage("obd");
        return bbsim::PeerFail("obd", "ignore " + args[1] + " " + n + "\n");
    }
    if (verb == "send" && args.size() == 2) {
        if (!PlainLine(args[1])) return Report(2, "a line of at most 1024 printable characters, without CR or LF");
        return bbsim::PeerInject("obd", args[1] + "\r\n");
    }
    return bbsim::Usage("obd");
}
