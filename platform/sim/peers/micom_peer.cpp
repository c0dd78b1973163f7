/*
 * Simulates a microcontroller that speaks two protocols on one raw line: checked 8-byte frames
 * and, after an upgrade reset, a flash bootloader. Received appends to pending_ and lets
 * bootloader_ choose between Frames and Bootloader; each consumes what is complete, and hands the
 * remaining bytes to the other when the mode changes. The state and fault files are read again as
 * traffic arrives, while registers, bootloader step and block count live in the object. Tick drops
 * a partial message once the line has been quiet too long.
 */
#include "micom_peer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

#include "bbroot.h"
#include "board_io.h"
#include "key_value.h"

namespace bbsim {

const uint8_t kMicomGetAnswer[9] = {0x79, 0x05, 0x10, 0x00, 0x11, 0x21, 0x31, 0x43, 0x79};

namespace {

constexpr uint8_t kSync = 0x7F;
constexpr uint8_t kAck = 0x79;
constexpr uint8_t kNack = 0x1F;
constexpr uint8_t kCmdUpgradeReset = 11;
constexpr uint8_t kCmdDebug = 12;
constexpr uint8_t kRegInputStatus = 3;
// A frame cut short is dropped after this much silence.
constexpr int64_t kGapMs = 200;
constexpr int kTickMs = 50;

const char kFailPath[] = "/sim/micom/fail";
const char kFlashPath[] = "/sim/micom/flash";

// Three digits at most, so atoi cannot overflow; *out is written only on success.
bool ParseInt(const std::string& text, int lo, int hi, int* out)
{
    if (text.empty() || text.size() > 3) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const int v = std::atoi(text.c_str());
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

uint8_t Checksum(const uint8_t* f)
{
    unsigned sum = 0;
    for (int i = 0; i < 7; ++i) sum += f[i];
    // The NOT of the sum's low byte: 01 0B and five zeros sum to 0x0C, so byte 7 must be 0xF3.
    return uint8_t(~sum);
}

uint32_t Address(const uint8_t* b)
{
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

bool AddressValid(const uint8_t* b)
{
    // The fifth byte is the XOR of the four address bytes: 00 00 89 00 needs 89.
    return uint8_t(b[0] ^ b[1] ^ b[2] ^ b[3]) == b[4];
}

}  // namespace

bool ParseMicomState(const std::string& text, MicomState* state)
{
    return BBEachKeyValueWord(text, [state](const std::string& key, const std::string& value, bool) {
        int v = 0;
        // Null for a key that is not one of the 0/1 flags. A flag with a bad value matches no
        // branch below either and ends in the final refusal.
        int* bit = key == "dc"      ? &state->dc
                   : key == "acc"   ? &state->acc
                   : key == "reset" ? &state->reset
                   : key == "key"   ? &state->key
                   : key == "up"    ? &state->up
                                    : nullptr;
        if (bit && ParseInt(value, 0, 1, &v)) {
            *bit = v;
        } else if (key == "temp" && ParseInt(value, 0, 255, &v)) {
            state->temp = v;
        } else if (key == "silent" && ParseInt(value, 0, 1, &v)) {
            state->silent = v == 1;
        } else if (key == "version") {
            int d[3];
            const size_t a = value.find('.');
            const size_t b = a == std::string::npos ? a : value.find('.', a + 1);
            // All three parts are parsed into d before any is stored, so "1.2.x" leaves the old
            // version whole. In "1.10.7" the dots are at 1 and 4, which makes the middle part 4 -
            // 1 - 1 = 2 characters.
            if (b != std::string::npos && ParseInt(value.substr(0, a), 0, 255, &d[0]) &&
                ParseInt(value.substr(a + 1, b - a - 1), 0, 255, &d[1]) &&
                ParseInt(value.substr(b + 1), 0, 255, &d[2])) {
                std::memcpy(state->version, d, sizeof d);
            } else {
                return false;
            }
        } else {
            return false;
        }
        return true;
    });
}

std::string FormatMicomState(const MicomState& s)
{
    std::ostringstream out;
    out << "dc=" << s.dc << " acc=" << s.acc << " reset=" << s.reset << " key=" << s.key << " up=" << s.up
        << " temp=" << s.temp << " version=" << s.version[0] << '.' << s.version[1] << '.' << s.version[2]
        << " silent=" << (s.silent ? 1 : 0) << "\n";
    return out.str();
}

MicomState LoadMicomState()
{
    return LoadPeerState("micom", ParseMicomState);
}

bool SaveMicomState(const MicomState& state)
{
    return WritePeerState("micom", FormatMicomState(state));
}

MicomPeer::MicomPeer() : SerialPeer("micom", "ttyAMA2", SerialLine::kRaw) {}

int MicomPeer::Tick(int64_t nowMs)
{
    // Without this, the stale start of a message would be joined to the first bytes of the next
    // one.
    if (!pending_.empty() && nowMs - lastByteMs_ > kGapMs) pending_.clear();
    return kTickMs;
}

void MicomPeer::Received(const uint8_t* data, size_t size)
{
    Capture(data, size);
    pending_.insert(pending_.end(), data, data + size);
    lastByteMs_ = NowMs();
    if (bootloader_.load())
        Bootloader();
    else
        Frames();
}

void MicomPeer::Frames()
{
    const MicomState state = LoadMicomState();
    size_t at = 0;
    // Also ends once Answer has switched to the bootloader: bytes behind the reset frame belong to
    // the other protocol and go to Bootloader below.
    while (pending_.size() - at >= 8 && !bootloader_.load()) {
        const uint8_t* f = &pending_[at];
        if (f[0] != 0 && f[1] >= 1 && f[1] <= kCmdDebug && Checksum(f) == f[7]) {
            // A silent peer still consumes the frame, but with Answer skipped neither a register
            // write nor the upgrade reset takes effect.
            if (!state.silent) Answer(f, state);
            at += 8;
        } else {
            ++at;  // out of step: look for a frame at the next byte
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + long(at));
    if (bootloader_.load()) Bootloader();
}

void MicomPeer::Answer(const uint8_t* f, const MicomState& state)
{
    // Starts as an echo with bytes 4 to 6 cleared, so a case sets only what differs. The checksum
    // goes in after the switch, when the bytes it covers are final.
    uint8_t a[8] = {f[0], f[1], f[2], f[3], 0, 0, 0, 0};
    switch (f[1]) {
        case 1:
            a[2] = 0;
            a[3] = 0;
            a[4] = uint8_t(state.version[0]);
            a[5] = uint8_t(state.version[1]);
            a[6] = uint8_t(state.version[2]);
            break;
        case 2:
            if (f[2] == kRegInputStatus) {
                // The parser lets only 0 or 1 into each flag, so the shifted bits cannot overlap:
                // the defaults give 0x03, and key=1 makes it 0x0B.
                a[3] = uint8_t(state.dc | state.acc << 1 | state.reset << 2 | state.key << 3 | state.up << 4);
                a[4] = uint8_t(state.temp);
            } else {
                a[3] = registers_[f[2]];
            }
            break;
        case 3:
            registers_[f[2]] = f[3];
            break;
        case kCmdDebug:
            a[2] = 'o';
            a[3] = 'k';
            break;
        default:
            break;  // power commands: echoed
    }
    a[7] = Checksum(a);
    Send(a, sizeof a);
    if (f[1] == kCmdUpgradeReset) {
        // Switched only after the reply went out as a frame. The block count restarts, so each
        // upgrade numbers its blocks from 1.
        bootloader_ = true;
        boot_ = Boot::kSync;
        block_ = 0;
    }
}

bool MicomPeer::FaultFires(const char* kind)
{
    std::string text;
    if (!BBReadFile(kFailPath, &text)) return false;
    std::istringstream in(text);
    std::string word;
    int n = 0;
    // Kind and number must both match; otherwise the file stays for a later block.
    if (!(in >> word) || word != kind || !(in >> n) || n != block_) return false;
    ::unlink(BBPath(kFailPath).c_str());
    return true;
}

bool MicomPeer::WriteFlash(uint32_t address, const uint8_t* data, size_t size)
{
    // The first test keeps the unsigned subtraction from wrapping. 256 bytes at 0x28800 end
    // exactly at the limit (0x1FF00 + 0x100 = 0x20000) and pass; at 0x28801 they fail.
    if (address < kMicomFlashBase || address - kMicomFlashBase + size > kMicomFlashSize) return false;
    BBMakeDirs("/sim/micom");
    // No O_TRUNC: each block goes to its own offset and the earlier ones must survive.
    const int fd = ::open(BBPath(kFlashPath).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ::pwrite(fd, data, size, off_t(address - kMicomFlashBase)) == ssize_t(size);
    ::close(fd);
    return ok;
}

void MicomPeer::Bootloader()
{
    if (LoadMicomState().silent) {
        pending_.clear();
        return;
    }
    size_t at = 0;
    // Each pass takes one whole item of the current step, or breaks to wait for more bytes; `at`
    // counts what was consumed.
    for (;;) {
        const size_t left = pending_.size() - at;
        const uint8_t* p = pending_.data() + at;
        if (left == 0) break;
        if (boot_ == Boot::kSync) {
            if (p[0] == kSync) {
                Byte(kAck);
                boot_ = Boot::kCommand;
            }
            at += 1;
        } else if (boot_ == Boot::kCommand) {
            if (p[0] == kSync) {  // a new sync from a host that started over
                Byte(kAck);
                at += 1;
                continue;
            }
            if (left < 2) break;
            at += 2;
            // A command comes with its complement: 31 CE gives 0xFF, while 31 CF gets a NACK with
            // both bytes consumed.
            if (uint8_t(p[0] ^ p[1]) != 0xFF) {
                Byte(kNack);
            } else if (p[0] == 0x00) {
                Send(kMicomGetAnswer, sizeof kMicomGetAnswer);
            } else if (p[0] == 0x31) {
                Byte(kAck);
                boot_ = Boot::kWriteAddress;
            } else if (p[0] == 0x21) {
                Byte(kAck);
                boot_ = Boot::kGoAddress;
            } else {
                Byte(kNack);
            }
        } else if (boot_ == Boot::kWriteAddress || boot_ == Boot::kGoAddress) {
            if (left < 5) break;
            at += 5;
            const uint32_t address = Address(p);
            if (boot_ == Boot::kGoAddress) {
                const bool ok = AddressValid(p) && address == kMicomFlashBase;
                Byte(ok ? kAck : kNack);
                boot_ = Boot::kCommand;
                if (ok) {
                    // The new firmware runs: frames again.
                    bootloader_ = false;
                    // Must come before Frames, which parses pending_ from its start. The return
                    // then skips the erase at the end, where `at` would no longer fit.
                    pending_.erase(pending_.begin(), pending_.begin() + long(at));
                    Frames();
                    return;
                }
                continue;
            }
            // Counts addresses since the reset, repeats included: if block 3 is refused, its
            // repeat is number 4. FaultFires compares the raised count.
            ++block_;
            // Only the start is checked here; WriteFlash checks the end, once the length is known.
            // FaultFires comes last, so a fault is used up only on an address that would have
            // passed.
            const bool ok = AddressValid(p) && address >= kMicomFlashBase &&
                            address - kMicomFlashBase < kMicomFlashSize && !FaultFires("nack-address");
            Byte(ok ? kAck : kNack);
            writeAddress_ = address;
            boot_ = ok ? Boot::kWriteData : Boot::kCommand;
        } else {  // kWriteData: N, N + 1 bytes, the XOR of N and the bytes
            // N is one less than the byte count: 0xFF announces 256 bytes, 258 with N and the
            // checksum.
            const size_t length = size_t(p[0]) + 1;
            if (left < length + 2) break;
            at += length + 2;
            uint8_t x = p[0];
            for (size_t i = 1; i <= length; ++i) x = uint8_t(x ^ p[i]);
            // FaultFires stands before WriteFlash, so a block refused on request leaves the flash
            // file untouched.
            const bool ok = x == p[length + 1] && !FaultFires("nack-data") && WriteFlash(writeAddress_, p + 1, length);
            Byte(ok ? kAck : kNack);
            boot_ = Boot::kCommand;
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + long(at));
}

void MicomPeer::Injected(const uint8_t* data, size_t size)
{
    injected_.append(reinterpret_cast<const char*>(data), size);
    size_t nl;
    while ((nl = injected_.find('\n')) != std::string::npos) {
        const std::string line = injected_.substr(0, nl);
        injected_.erase(0, nl + 1);
        if (line.compare(0, 6, "debug ") != 0) continue;
        uint8_t frame[8] = {0, kCmdDebug, 0, 0, 0, 0, 0, 0};
        // Up to six characters fill bytes 2 to 7, the checksum's place included; shorter text
        // leaves zeros. "debug " alone has size 6, where substr still returns an empty string.
        const std::string text = line.substr(6, 6);
        std::memcpy(frame + 2, text.data(), text.size());
        Send(frame, sizeof frame);
    }
    // Keeps input without a newline from growing the buffer without end.
    if (injected_.size() > 4096) injected_.clear();
}

}  // namespace bbsim
