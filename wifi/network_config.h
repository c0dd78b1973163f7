// Network configuration store of the link manager: network_ap.cfg read into a
// table of values and into NETWORK_INFO, the report of that block to the
// supervisor, the user copy written on the phone's request and the channel
// file.
#pragma once
#include <string>

#include "network_info.h"

// Keys of network_ap.cfg, in the order of the value table.
enum NetConfigKey {
    NET_KEY_INTERFACE,
    NET_KEY_DRIVER,
    NET_KEY_AP_DRIVER,
    NET_KEY_IP,
    NET_KEY_PORT,
    NET_KEY_STREAM_IP,
    NET_KEY_STREAM_PORT,
    NET_KEY_STREAM_MNT,
    NET_KEY_STREAM_VIDEO,
    NET_KEY_STREAM_ENC,
    NET_KEY_STREAM_WIDTH,
    NET_KEY_STREAM_HEIGHT,
    NET_KEY_STREAM_BITRATE,
    NET_KEY_STREAM_FPS,
    NET_KEY_UUID,
    NET_KEY_APIP,
    NET_KEY_AUTHMODE,
    NET_KEY_ENCRYPTYPE,
    NET_KEY_SSID,
    NET_KEY_WPAPSK,
    NET_KEY_COUNT
};

#define NET_CONFIG_SLOT_SIZE 128
#define NET_CONFIG_LINE_MAX 255
#define NET_CONFIG_IFNAME_SIZE 64

// Unit paths of the three copies and of the channel file.
#define NET_CONFIG_CARD_PATH "/mnt/mmc/network_ap.cfg"
#define NET_CONFIG_USER_PATH "/mnt/userdata/network_ap.cfg"
#define NET_CONFIG_INTERNAL_PATH "/mnt/blackbox/bin/network_ap.cfg"
#define NET_CHANNEL_PATH "/mnt/userdata/network_ap_channel.cfg"

// Marker in an SSID value replaced by "_" and the model string.
#define NET_SSID_MODEL_MARKER "##_##MODEL_NAME"
#define NET_MODEL_NAME "K47-R9M_1CH"

struct NetworkConfig {
    char values[NET_KEY_COUNT][NET_CONFIG_SLOT_SIZE];  // as read; SSID/WPAPSK quoted
    char interfaceName[NET_CONFIG_IFNAME_SIZE];
    bool cardConfig;
    NETWORK_INFO info;
};

const char* NetConfigKeyName(int key);

// Pure steps, usable on any instance.
// Zeroes everything; interface name "ra0"; NETWORK_INFO stream defaults.
void NetworkConfigReset(NetworkConfig* c);
// Applies the lines of one copy. `keyMask` selects the keys taken from it
// (bit = 1 << key); the others are skipped. `logIt` logs each key at level 3.
void NetworkConfigParse(NetworkConfig* c, const std::string& text, unsigned keyMask, bool logIt);
// Quoting rules of the SSID and WPAPSK slots.
std::string NetQuoteValue(const std::string& value);
std::string NetStripQuotes(const std::string& value);  // drops a leading quote, cuts at the next
std::string NetApplyModelMarker(const std::string& value);
// The base SSID of the internal copy's text ("" when it has none).
std::string NetBaseSsid(const std::string& internalText);
// Checks the phone's request against the rules of the user copy; false with
// the reason when it is refused. `baseSsid` is NetBaseSsid of the internal copy.
bool NetValidateRequest(const NET_CONFIG& req, const std::string& baseSsid, std::string* why);
// The text of the user copy for a request (already validated).
std::string NetComposeUserConfig(const NetworkConfig& c, const std::string& baseSsid, const NET_CONFIG& req);
// Length of the suffix "_" + six hex digits added to a non-card SSID.
constexpr size_t kNetMacSuffixLength = 7;
// Longest SSID an access point can carry.
constexpr size_t kNetSsidMax = 32;

// Whether a loaded copy can drive the access point: an SSID and a pass
// phrase by the rules of the phone's request (the SSID with the MAC suffix
// unless it is the card's copy) and an APIP that is an IPv4 address. False
// with the reason otherwise.
bool NetConfigCopyValid(const NetworkConfig& c, bool cardCopy, std::string* why);

// The process's configuration (one instance).
NetworkConfig& NetConfig(void);

// Loads the first copy (card, user, internal) that holds a valid
// configuration (NetConfigCopyValid); a copy that does not is logged and
// passed over. 0 when no copy exists or none is valid, otherwise 1.
int NetworkConfigLoad(void);
// Sends NETWORK_INFO to the supervisor (1175).
void SendNetworkInfo(void);
// Writes the user copy for the request: 1 written, -1 refused or failed (the
// old copy then stays as it was).
int SaveUserNetworkConfig(const NET_CONFIG* req);
// Channel file: true with the channel when it exists and holds a usable one.
bool ReadApChannelFile(int* channel);

// Read access for the access point side.
const char* NetInterfaceName(void);
const char* NetApDriverList(void);
const char* NetApIp(void);
const char* NetSsidSlot(void);
const char* NetWpaPskSlot(void);
bool NetIsCardConfig(void);
