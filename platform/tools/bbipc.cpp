// bbipc: acts as any program on the IPC message service of the sandbox named
// by BB_ROOT (the unit's queues when unset).
//
//   bbipc send TYPE ID [--hex HEX] [--int OFFSET:N]... [--str OFFSET:TEXT]... [--len N]
//       The payload starts with the HEX bytes; then each --int (little-endian
//       int32) and --str (text and its NUL) is placed at its byte offset, in
//       the order given. The length is the end of the highest byte written
//       unless --len says otherwise. Exit 0 when queued, 1 when not.
//   bbipc recv TYPE [--timeout SEC] [--count N]
//       Prints "id length hexpayload" per message (lower-case hex of the
//       length payload bytes). Waits up to SEC seconds in all (default 5, 0:
//       only what is waiting) for N messages (default 1, 0: as many as come).
//       Exit 0 when at least one was printed, 1 when none came.
//   bbipc clear     drops every pending message of the sandbox
//   bbipc remove    removes the sandbox's queues
// Usage errors exit 2.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ipc_service.h"
#include "trace.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: bbipc send TYPE ID [--hex HEX] [--int OFFSET:N]... [--str OFFSET:TEXT]... [--len N]\n"
                 "       bbipc recv TYPE [--timeout SEC] [--count N]\n"
                 "       bbipc clear\n"
                 "       bbipc remove\n");
    return 2;
}

int Fail(const char* what, const std::string& arg)
{
    std::fprintf(stderr, "bbipc: %s: '%s'\n", what, arg.c_str());
    return 2;
}

// Decimal, or hexadecimal with 0x; the whole text must be the number.
bool ParseInt(const std::string& text, long long lo, long long hi, long long* out)
{
    if (text.empty()) return false;
    const char* p = text.c_str();
    bool neg = false;
    if (*p == '-' || *p == '+') neg = *p++ == '-';
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    const unsigned char first = static_cast<unsigned char>(*p);
    if (base == 16 ? !std::isxdigit(first) : !std::isdigit(first)) return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long mag = std::strtoull(p, &end, base);
    if (*end || errno == ERANGE || mag > (1ULL << 62)) return false;
    const long long v = neg ? -(long long)mag : (long long)mag;
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int Send(int argc, char** argv)
{
    if (argc < 2) return Usage();
    long long type = 0, id = 0;
    if (!ParseInt(argv[0], 1, INT32_MAX, &type)) return Fail("bad type", argv[0]);
    if (!ParseInt(argv[1], INT32_MIN, INT32_MAX, &id)) return Fail("bad id", argv[1]);

    IPC_MSG msg;
    IPCMessageFill(&msg, int(type), int(id), nullptr, 0);
    std::string hex;
    bool haveHex = false;
    long long len = -1;
    // Placements are applied after the hex bytes, in command-line order.
    struct Place {
        bool isInt;
        long long offset;
        long long value;
        std::string text;
    };
    std::vector<Place> places;
    for (int i = 2; i < argc; ++i) {
        const std::string opt = argv[i];
        if (i + 1 >= argc) return Fail("missing value after", opt);
        const std::string val = argv[++i];
        if (opt == "--hex") {
            hex = val;
            haveHex = true;
        } else if (opt == "--len") {
            if (!ParseInt(val, 0, IPC_MSG_PAYLOAD_SIZE, &len)) return Fail("bad length", val);
        } else if (opt == "--int" || opt == "--str") {
            const size_t colon = val.find(':');
            if (colon == std::string::npos) return Fail("expected OFFSET:VALUE", val);
            Place p{opt == "--int", 0, 0, std::string()};
            if (!ParseInt(val.substr(0, colon), 0, IPC_MSG_PAYLOAD_SIZE, &p.offset)) return Fail("bad offset", val);
            const std::string rest = val.substr(colon + 1);
            if (p.isInt) {
                if (!ParseInt(rest, INT32_MIN, UINT32_MAX, &p.value)) return Fail("bad int32", val);
                if (p.offset + 4 > IPC_MSG_PAYLOAD_SIZE) return Fail("int32 beyond the payload", val);
            } else {
                p.text = rest;
                if (p.offset + (long long)rest.size() + 1 > IPC_MSG_PAYLOAD_SIZE)
                    return Fail("text beyond the payload", val);
            }
            places.push_back(p);
        } else {
            return Fail("unknown option", opt);
        }
    }

    long long highest = 0;
    if (haveHex) {
        if (hex.size() % 2 != 0) return Fail("odd number of hex digits", hex);
        if (hex.size() / 2 > IPC_MSG_PAYLOAD_SIZE) return Fail("hex beyond the payload", hex);
        for (size_t k = 0; k < hex.size(); k += 2) {
            const int hi = HexDigit(hex[k]), lo = HexDigit(hex[k + 1]);
            if (hi < 0 || lo < 0) return Fail("bad hex", hex);
            msg.payload[k / 2] = uint8_t(hi * 16 + lo);
        }
        highest = (long long)hex.size() / 2;
    }
    for (const Place& p : places) {
        if (p.isInt) {
            const uint32_t v = uint32_t(p.value);
            for (int b = 0; b < 4; ++b) msg.payload[p.offset + b] = uint8_t(v >> (8 * b));
            highest = std::max(highest, p.offset + 4);
        } else {
            std::memcpy(msg.payload + p.offset, p.text.c_str(), p.text.size() + 1);
            highest = std::max(highest, p.offset + (long long)p.text.size() + 1);
        }
    }
    msg.length = int(len >= 0 ? len : highest);
    if (IPCMessageSend(&msg) <= 0) {
        std::fprintf(stderr, "bbipc: message %d to type %d not queued\n", msg.id, msg.type);
        return 1;
    }
    return 0;
}

int Recv(int argc, char** argv)
{
    if (argc < 1) return Usage();
    long long type = 0, count = 1;
    if (!ParseInt(argv[0], 1, INT32_MAX, &type)) return Fail("bad type", argv[0]);
    double timeout = 5.0;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        if (i + 1 >= argc) return Fail("missing value after", opt);
        const std::string val = argv[++i];
        if (opt == "--timeout") {
            char* end = nullptr;
            timeout = std::strtod(val.c_str(), &end);
            if (val.empty() || *end || !std::isfinite(timeout) || timeout < 0 || timeout > 86400 * 365)
                return Fail("bad timeout", val);
        } else if (opt == "--count") {
            if (!ParseInt(val, 0, INT32_MAX, &count)) return Fail("bad count", val);
        } else {
            return Fail("unknown option", opt);
        }
    }

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::microseconds((long long)(timeout * 1e6));
    long long printed = 0;
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    for (;;) {
        if (count > 0 && printed >= count) break;
        const long long leftMs = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        IPC_MSG msg;
        const int r = leftMs > 0 ? IPCMessageReceiveTimed(&msg, int(type), int(std::min<long long>(leftMs, INT_MAX)))
                                 : IPCMessageReceive(&msg, int(type), 1);
        if (r < 0) {
            std::fprintf(stderr, "bbipc: cannot receive on type %lld\n", type);
            return printed > 0 ? 0 : 1;
        }
        if (r == 0) {
            if (leftMs <= 0) break;
            continue;
        }
        hex.clear();
        for (int k = 0; k < msg.length; ++k) {
            hex += digits[msg.payload[k] >> 4];
            hex += digits[msg.payload[k] & 15];
        }
        std::printf("%d %d %s\n", msg.id, msg.length, hex.c_str());
        std::fflush(stdout);
        ++printed;
    }
    return printed > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Our stdout is the messages; the service's own log lines go elsewhere.
    BBLogSetStream(stderr);
    if (argc < 2) return Usage();
    const std::string cmd = argv[1];
    IPCMessageInit(0, "bbipc");
    int rc;
    if (cmd == "send")
        rc = Send(argc - 2, argv + 2);
    else if (cmd == "recv")
        rc = Recv(argc - 2, argv + 2);
    else if (cmd == "clear" && argc == 2) {
        IPCMessageClear(0);
        rc = 0;
    } else if (cmd == "remove" && argc == 2) {
        IPCMessageRemove();
        rc = 0;
    } else {
        rc = Usage();
    }
    IPCMessageDeinit();
    return rc;
}
