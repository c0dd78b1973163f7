// What the commands of the simulated serial peers (gps, obd, micom) share:
// their printed results, the verbs that start, stop and run a peer, lines
// handed to a running peer, and the counts they take.
#pragma once
#include <memory>
#include <string>

#include "bbsim.h"
#include "serial_peer.h"

namespace bbsim {

// Prints `message`: on stdout when rc is 0, as "bbsim NAME: message" on
// stderr otherwise. Returns rc.
int PeerReport(const char* name, int rc, const std::string& message);

// Hands `data` to the running peer `name` (sim/NAME/in): 0, or 1 with the
// reason printed.
int PeerInject(const char* name, const std::string& data);

// The command's answer to a state it saved (`saved`): 0, or 1 with "cannot
// write sim/NAME/state".
int PeerSaved(const char* name, bool saved);

// The KEY=VALUE words of "NAME set KEY=VALUE..." (args[1] on) into `state`
// through `parse`; false for a word it refuses or for silent=, which has a
// command of its own.
template <class State>
bool PeerSetKeys(const Args& args, State* state, bool (*parse)(const std::string&, State*))
{
    for (size_t i = 1; i < args.size(); ++i)
        if (args[i].compare(0, 7, "silent=") == 0 || !parse(args[i], state)) return false;
    return true;
}

// A count of one to six digits, at least 1.
bool PeerCount(const std::string& text);

// "VERB on|off": true with *flag set (on: true); false for any other
// arguments, *flag unchanged.
bool PeerSwitch(const Args& args, const char* verb, bool* flag);

// The peer's fault file sim/NAME/fail: `text` written in its place, or the
// file removed when `text` is empty. 0, or 1 with "cannot write sim/NAME/fail".
int PeerFail(const char* name, const std::string& text);

// "start" (the peer in the background), "stop" (the peer that holds `port`)
// and "run" (the peer in the foreground until SIGTERM), each alone: true with
// *rc the command's exit status; false for any other arguments.
template <class Peer>
bool PeerLifeVerb(const char* name, const char* port, const Args& args, int* rc)
{
    if (args.size() != 1) return false;
    std::string message;
    if (args[0] == "start") {
        *rc = PeerReport(name, StartPeerProcess([] { return std::make_unique<Peer>(); }, &message), message);
    } else if (args[0] == "stop") {
        *rc = PeerReport(name, StopPeerProcess(port, &message), message);
    } else if (args[0] == "run") {
        Peer peer;
        *rc = RunPeerForeground(peer);
    } else {
        return false;
    }
    return true;
}

}  // namespace bbsim
