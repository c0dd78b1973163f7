// Simulated devices on the board's serial ports. A peer holds the master of
// a pseudo-terminal; the port's link BB_ROOT/dev/PORT leads to its slave and
// BB_ROOT/sim/serial/PORT.owner names the peer ("PID /dev/pts/N"), which is
// all the port seam opens in host mode (serial_port.h, sim_serial.h).
//
// The peer presents the line as its device does (canonical or raw; no echo,
// CR kept, nothing translated), sends only while the unit holds the port
// (what it would send meanwhile is dropped), appends what the unit writes to
// sim/serial/PORT.rx in hex, and takes bytes to send from its FIFO
// sim/PEER/in. It runs in a process of its own (bbsim PEER start|stop) or on
// a thread of a test, so that a driver thread and its peer meet in one test.
// A device is a subclass: its periodic work (Tick), what it makes of the
// unit's bytes (Received) and of the FIFO's (Injected).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace bbsim {

// Replaces a sandbox file (a unit path) in one step, so that a peer reading
// its state file never sees half of it.
bool WriteFileAtomic(const std::string& unitPath, const std::string& text);
// A peer's state file, sim/PEER/state: read (false when there is none), and
// replaced in one step (its folder made first).
bool ReadPeerState(const std::string& peer, std::string* text);
bool WritePeerState(const std::string& peer, const std::string& text);
// A peer's state: `State`'s defaults with what `parse` takes of its state
// file, when there is one.
template <class State>
State LoadPeerState(const std::string& peer, bool (*parse)(const std::string&, State*))
{
    State state;
    std::string text;
    if (ReadPeerState(peer, &text)) parse(text, &state);
    return state;
}

// The board's ports and the peers that sit on them.
struct SerialPortDef {
    const char* port;  // "ttyS4"
    const char* peer;  // "gps"
};
extern const SerialPortDef kSerialPorts[3];

enum class SerialLine {
    kCanonical,  // a line a read on the unit's side
    kRaw,        // bytes as they come
};

class SerialPeer {
public:
    SerialPeer(std::string peer, std::string port, SerialLine line);
    virtual ~SerialPeer();
    SerialPeer(const SerialPeer&) = delete;
    SerialPeer& operator=(const SerialPeer&) = delete;

    // Creates the pseudo-terminal, the owner file, the link and the FIFO;
    // false with a message when another live peer of the sandbox holds the
    // port or a file cannot be made.
    bool Open(std::string* error);
    // Removes the link, the owner file and the FIFO when they are still
    // this peer's, and closes the pseudo-terminal.
    void Close();
    // The peer's loop, until RequestStop, or until the sandbox or the owner
    // file is gone (another peer took the port).
    void Run();
    // Ends Run; safe in a signal handler.
    void RequestStop();
    // Open and Run on a thread of this process; Stop ends it and Closes.
    bool Start(std::string* error);
    void Stop();

    // True while the unit holds the port open.
    bool DeviceOpen() const { return deviceOpen_.load(); }
    // Sends to the unit: false (dropped) while the port is not open.
    bool Send(const void* data, size_t size);
    bool Send(const std::string& text) { return Send(text.data(), text.size()); }

    const std::string& Port() const { return port_; }
    const std::string& Peer() const { return peer_; }
    const std::string& Slave() const { return slave_; }
    // Unit paths of the peer's state file, FIFO and capture.
    std::string StatePath() const { return "/sim/" + peer_ + "/state"; }
    std::string FifoPath() const { return "/sim/" + peer_ + "/in"; }
    std::string CapturePath() const;

protected:
    // Called first when Run starts and then when due: the milliseconds to
    // the next call (< 0: no further call).
    virtual int Tick(int64_t nowMs) { return -1; }
    // What the unit wrote; the default captures each read as one line.
    virtual void Received(const uint8_t* data, size_t size) { Capture(data, size); }
    // What arrived on the FIFO; the default sends it on.
    virtual void Injected(const uint8_t* data, size_t size) { Send(data, size); }
    // Appends one line of hex to the capture.
    void Capture(const uint8_t* data, size_t size);
    // Monotonic milliseconds, the clock of Tick.
    static int64_t NowMs();

private:
    bool CheckStillOurs() const;
    void FlushDeviceInput();
    void CloseFds();

    std::string peer_;
    std::string port_;
    SerialLine line_;
    std::string slave_;
    std::string ownerText_;
    int master_ = -1;
    int fifo_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::atomic<bool> deviceOpen_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The peer processes of bbsim. StartPeerProcess forks a process of its own
// session that opens `make()`'s peer and runs it until SIGTERM (its output
// goes to BB_ROOT/log/PEER-peer.log); it returns once the peer holds the
// port: 0, 1 with a message on failure. StopPeerProcess ends the peer that
// holds `port` and removes its link: 0, 1 when none ran.
int StartPeerProcess(const std::function<std::unique_ptr<SerialPeer>()>& make, std::string* message);
int StopPeerProcess(const std::string& port, std::string* message);
// Runs the peer in this process until SIGTERM or SIGINT: the exit status.
// The process is listed in sim/outside.pids while it runs: a simulated
// reboot or power cut of the unit leaves the board's devices running.
int RunPeerForeground(SerialPeer& peer);
// Writes `data` into the FIFO of the running peer `peer` (sim/PEER/in):
// false with a message when no such peer runs or the write falls short.
bool InjectToPeer(const std::string& peer, const std::string& data, std::string* message);

}  // namespace bbsim
