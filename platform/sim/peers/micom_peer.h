// The simulated power-management microcontroller on "ttyAMA2", a raw line.
// It answers valid 8-byte frames (the checksum the NOT of the 8-bit sum of
// bytes 0-6, cmd 1 to 12) with the same uniqueID and cmd: the version in
// d1-d3; a register read with the stored value, register 3 with the status
// bits (bit 0 dc, 1 acc, 2 reset, 3 key, 4 up) and the temperature in d1; a
// register write stored and echoed; the power commands echoed. Invalid frames
// go unanswered. After answering MICOM_CMD_UPGRADE_RESET it is the ROM
// bootloader (sync 0x7F, Get, Write Memory, Go; ACK 0x79, NACK 0x1F) until
// a Go to 0x8900; written blocks land in sim/micom/flash at their address
// less 0x8900.
//
//   sim/micom/state  dc=1 acc=1 reset=0 key=0 up=0 temp=40 version=1.0.7
//                    silent=0 (read at every frame; silent answers nothing)
//   sim/micom/fail   "nack-address N" or "nack-data N": the N-th block of a
//                    write gets one NACK (the line goes once it has fired)
//   sim/micom/in     FIFO of "debug TEXT" lines: a debug frame (uniqueID 0,
//                    cmd 12, up to six characters, no checksum)
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "serial_peer.h"

namespace bbsim {

struct MicomState {
    int dc = 1;
    int acc = 1;
    int reset = 0;
    int key = 0;
    int up = 0;
    int temp = 40;
    int version[3] = {1, 0, 7};
    bool silent = false;
};

// KEY=VALUE words, separated by blanks or lines: dc, acc, reset, key, up
// (0 or 1), temp (0-255), version (A.B.C, each 0-255), silent (0 or 1).
// False for a word it does not take; `state` keeps what was taken.
bool ParseMicomState(const std::string& text, MicomState* state);
std::string FormatMicomState(const MicomState& state);
MicomState LoadMicomState();
bool SaveMicomState(const MicomState& state);

// The bootloader's Get answer: ACK, 5, version 0x10, Get, Read, Go, Write,
// Erase, ACK.
extern const uint8_t kMicomGetAnswer[9];
constexpr uint32_t kMicomFlashBase = 0x8900;
constexpr uint32_t kMicomFlashSize = 0x20000;

class MicomPeer : public SerialPeer {
public:
    MicomPeer();
    bool InBootloader() const { return bootloader_.load(); }

protected:
    int Tick(int64_t nowMs) override;
    void Received(const uint8_t* data, size_t size) override;
    void Injected(const uint8_t* data, size_t size) override;

private:
    enum class Boot { kSync, kCommand, kWriteAddress, kWriteData, kGoAddress };

    void Frames();
    void Answer(const uint8_t* frame, const MicomState& state);
    void Bootloader();
    // One NACK for this block when sim/micom/fail asks for it ("nack-address"
    // or "nack-data"); the line is removed once it fired.
    bool FaultFires(const char* kind);
    bool WriteFlash(uint32_t address, const uint8_t* data, size_t size);
    void Byte(uint8_t b) { Send(&b, 1); }

    std::vector<uint8_t> pending_;
    int64_t lastByteMs_ = 0;
    std::string injected_;
    uint8_t registers_[256] = {};
    std::atomic<bool> bootloader_{false};
    Boot boot_ = Boot::kSync;
    int block_ = 0;
    uint32_t writeAddress_ = 0;
};

}  // namespace bbsim
