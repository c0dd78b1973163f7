// Network records. NETWORK_INFO carries the link manager's stream and access
// point configuration to the supervisor and on to the recorder, and the
// phone's stream requests (folder, file, audio) the other way; NET_CONFIG is
// the phone's new access-point name and pass phrase. Texts are NUL-terminated
// within their fields; bytes without a field are zero.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#define NETWORK_INFO_SIZE 480
#define NET_CONFIG_SIZE 96
#define NET_CONFIG_TEXT 48

typedef struct NETWORK_INFO {
    char streamIp[32];  // stream (or client) address
    int32_t streamPort;
    char interfaceName[16];
    char mountName[16];
    char folder[96];    // stream requests only: folder of a recorded file
    char fileName[96];  // stream requests only: name of a recorded file
    uint8_t reserved260[12];
    int32_t videoChannel;
    char encoder[32];  // e.g. "H264"
    int32_t width;
    int32_t height;
    int32_t bitrate;  // bits per second
    int32_t frameRate;
    int32_t audio;  // stream requests only
    uint8_t reserved328[52];
    int32_t fileListHandle;  // stream requests only; nothing in this system sets it
    char ssid[NET_CONFIG_TEXT];
    char wpaPsk[NET_CONFIG_TEXT];
} NETWORK_INFO;

static_assert(sizeof(NETWORK_INFO) == NETWORK_INFO_SIZE, "NETWORK_INFO is 480 bytes");
static_assert(offsetof(NETWORK_INFO, streamIp) == 0, "NETWORK_INFO.streamIp");
static_assert(offsetof(NETWORK_INFO, streamPort) == 32, "NETWORK_INFO.streamPort");
static_assert(offsetof(NETWORK_INFO, interfaceName) == 36, "NETWORK_INFO.interfaceName");
static_assert(offsetof(NETWORK_INFO, mountName) == 52, "NETWORK_INFO.mountName");
static_assert(offsetof(NETWORK_INFO, folder) == 68, "NETWORK_INFO.folder");
static_assert(offsetof(NETWORK_INFO, fileName) == 164, "NETWORK_INFO.fileName");
static_assert(offsetof(NETWORK_INFO, videoChannel) == 272, "NETWORK_INFO.videoChannel");
static_assert(offsetof(NETWORK_INFO, encoder) == 276, "NETWORK_INFO.encoder");
static_assert(offsetof(NETWORK_INFO, width) == 308, "NETWORK_INFO.width");
static_assert(offsetof(NETWORK_INFO, height) == 312, "NETWORK_INFO.height");
static_assert(offsetof(NETWORK_INFO, bitrate) == 316, "NETWORK_INFO.bitrate");
static_assert(offsetof(NETWORK_INFO, frameRate) == 320, "NETWORK_INFO.frameRate");
static_assert(offsetof(NETWORK_INFO, audio) == 324, "NETWORK_INFO.audio");
static_assert(offsetof(NETWORK_INFO, fileListHandle) == 380, "NETWORK_INFO.fileListHandle");
static_assert(offsetof(NETWORK_INFO, ssid) == 384, "NETWORK_INFO.ssid");
static_assert(offsetof(NETWORK_INFO, wpaPsk) == 432, "NETWORK_INFO.wpaPsk");

typedef struct NET_CONFIG {
    char ssid[NET_CONFIG_TEXT];
    char pw[NET_CONFIG_TEXT];
} NET_CONFIG;

static_assert(sizeof(NET_CONFIG) == NET_CONFIG_SIZE, "NET_CONFIG is 96 bytes");
static_assert(offsetof(NET_CONFIG, ssid) == 0, "NET_CONFIG.ssid");
static_assert(offsetof(NET_CONFIG, pw) == 48, "NET_CONFIG.pw");

// What the link manager writes into the access point's configuration: a
// name or pass phrase of printable ASCII without '"' or '\\', which the
// quoted values of that file cannot hold.
inline bool NetConfigTextAllowed(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
    }
    return true;
}

// A text field of a record from another program: printable ASCII up to its
// end (a NUL, or the end of a field it fills), so it can be kept, compared
// and logged as it is.
inline bool NetFieldTextValid(const char* field, size_t size)
{
    const void* end = std::memchr(field, 0, size);
    const size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - field) : size;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

template <size_t N>
inline bool NetFieldTextValid(const char (&field)[N])
{
    return NetFieldTextValid(field, N);
}

// Every text field of a NETWORK_INFO.
inline bool NetworkInfoTextsValid(const NETWORK_INFO& n)
{
    return NetFieldTextValid(n.streamIp) && NetFieldTextValid(n.interfaceName) && NetFieldTextValid(n.mountName) &&
           NetFieldTextValid(n.folder) && NetFieldTextValid(n.fileName) && NetFieldTextValid(n.encoder) &&
           NetFieldTextValid(n.ssid) && NetFieldTextValid(n.wpaPsk);
}

#define NET_CONFIG_PASSPHRASE_MIN 8  // WPA2 pass phrase length
#define NET_CONFIG_PASSPHRASE_MAX 63
