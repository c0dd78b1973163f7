/*
 * Simulates an OBD module that answers text commands and, once given a period, sends broadcasts on
 * its own. Received rebuilds lines from the incoming bytes, captures them and passes each to
 * Command, which answers and switches the broadcast; Tick sends it when due. The state, fault and
 * broadcast files are read at each use, so an edit takes effect without a restart, while the
 * broadcast timing lives in the object.
 */
#include "obd_peer.h"

#include <cstdlib>
#include <sstream>
#include <unistd.h>

#include "bbroot.h"
#include "board_io.h"
#include "key_value.h"

namespace bbsim {

namespace {

constexpr int kTickMs = 50;
constexpr size_t kMaxLine = 4096;
const char kBroadcastPath[] = "/sim/obd/broadcast";
const char kFailPath[] = "/sim/obd/fail";

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// A value of the state: printable characters, no blank.
bool Printable(const std::string& text)
{
    for (char c : text)
        if (c <= ' ' || c > '~') return false;
    return true;
}

}  // namespace

bool ParseObdState(const std::string& text, ObdState* state)
{
    return BBEachKeyValueWord(text, [state](const std::string& key, const std::string& value, bool assigned) {
        // A blank must not get into a value: the saved text is parsed word by word, so it would
        // come back as two words.
        if (!assigned || value.size() > 64 || !Printable(value)) return false;
        if (key == "ver") {
            state->version = value;
        } else if (key == "bat") {
            state->battery = value;
        } else if (key == "silent" && (value == "0" || value == "1")) {
            state->silent = value == "1";
        } else {
            return false;
        }
        return true;
    });
}

std::string FormatObdState(const ObdState& s)
{
    return "ver=" + s.version + "\nbat=" + s.battery + "\nsilent=" + (s.silent ? "1" : "0") + "\n";
}

ObdState LoadObdState()
{
    return LoadPeerState("obd", ParseObdState);
}

bool SaveObdState(const ObdState& state)
{
    return WritePeerState("obd", FormatObdState(state));
}

std::string ObdAnswer(const std::string& command, const ObdState& state)
{
    // Commands with a free argument match by prefix and the argument is not checked here. The
    // empty string stands for an unknown command, which Command leaves unanswered.
    if (command == "OBD+SBR+BRP<0") return "OBD+SBR+BRP=OK";
    if (command == "OBD+INF+VER?") return "OBD+INF+VER=" + state.version;
    if (command == "OBD+SRR+BAT?") return "OBD+SRR+BAT=" + state.battery;
    if (StartsWith(command, "OBD+INF+PWR<")) return "OBD+INF+PWR=OK";
    if (StartsWith(command, "OBD+SBR+BMC<")) return "OBD+SBR+BMC=OK";
    if (StartsWith(command, "OBD+SBR+BRT<")) return "OBD+SBR+BRT=OK";
    return "";
}

ObdPeer::ObdPeer() : SerialPeer("obd", "ttyAMA1", SerialLine::kCanonical) {}

bool ObdPeer::Ignored(const std::string& name)
{
    std::string text;
    if (!BBReadFile(kFailPath, &text)) return false;
    std::istringstream in(text);
    std::string word;
    std::string which;
    int count = 0;
    if (!(in >> word) || word != "ignore" || !(in >> which) || which != name || !(in >> count) || count <= 0)
        return false;
    // With "ignore OBD+SRR+BAT 2" the first such command rewrites the count to 1, the second
    // removes the file and the third is answered.
    if (count == 1)
        ::unlink(BBPath(kFailPath).c_str());
    else
        WriteFileAtomic(kFailPath, "ignore " + name + " " + std::to_string(count - 1) + "\n");
    return true;
}

void ObdPeer::Command(const std::string& line)
{
    const ObdState state = LoadObdState();
    if (state.silent) return;
    // The name is the first 11 characters, without the "?" or "<" behind it. An ignored command
    // returns before it can change the broadcast, and a silent peer returns earlier still, without
    // using up the count.
    if (Ignored(line.substr(0, 11))) return;
    const std::string answer = ObdAnswer(line, state);
    if (answer.empty()) return;
    if (line == "OBD+SBR+BRP<0") broadcasting_ = false;
    if (StartsWith(line, "OBD+SBR+BRT<")) {
        // The prefix is 12 characters, so atoi starts right behind "<". A period outside 100 to
        // 60000 becomes 1000: "<500" gives 500, "<50" gives 1000.
        const int ms = std::atoi(line.c_str() + 12);
        periodMs_ = ms >= 100 && ms <= 60000 ? ms : 1000;
        broadcasting_ = true;
        nextBroadcastMs_ = NowMs() + periodMs_;
    }
    Send(answer + "\r\n");
}

int ObdPeer::Tick(int64_t nowMs)
{
    if (broadcasting_ && nowMs >= nextBroadcastMs_) {
        // Moves on even while silent, so no overdue broadcast waits for the silence to end.
        nextBroadcastMs_ = nowMs + periodMs_;
        if (!LoadObdState().silent) {
            std::string values;
            BBReadFile(kBroadcastPath, &values);
            while (!values.empty() && (values.back() == '\n' || values.back() == '\r')) values.pop_back();
            Send("OBD+SBR+MES=" + values + "\r\n");
        }
    }
    return kTickMs;
}

void ObdPeer::Received(const uint8_t* data, size_t size)
{
    pending_.append(reinterpret_cast<const char*>(data), size);
    size_t nl;
    while ((nl = pending_.find('\n')) != std::string::npos) {
        // The capture keeps the line end; Command gets the text without it, because ObdAnswer
        // compares whole strings.
        const std::string raw = pending_.substr(0, nl + 1);
        pending_.erase(0, nl + 1);
        Capture(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
        std::string line = raw.substr(0, raw.size() - 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Command(line);
    }
    // Here pending_ holds no newline, so an overlong piece is captured but not run as a command.
    if (pending_.size() > kMaxLine) {
        Capture(reinterpret_cast<const uint8_t*>(pending_.data()), pending_.size());
        pending_.clear();
    }
}

}  // namespace bbsim
