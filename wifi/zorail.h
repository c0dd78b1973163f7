// Wi-Fi link manager: brings the USB dongle up as the access point the phone
// joins, watches the link and reports it to the supervisor (type 1000); takes
// the supervisor's requests on type 9000.
#pragma once
#include <string>
#include <vector>

#include "wifi_power.h"  // WIFI_POWER_GPIO

enum LinkState {
    LINK_DETECT = 0,      // waiting for the dongle
    LINK_DONGLE = 1,      // dongle found, access point to be started
    LINK_AP_STARTED = 3,  // access point started, address awaited (2 alike)
    LINK_UP = 5,          // address set, link watched (every value above 3 alike)
};

#define USB_DEVICES_PATH "/sys/kernel/debug/usb/devices"

// Process entry; returns the exit status.
int ZorailMain(void);

void SignalHandler(int sig);
void LoadApDrivers(void);
int WifiDongleDetect(int verbose);
int GetInterfaceAddress(const char* ifname, char* buf, int size);
int ReadMacAddress(char* buf, int length);
int CheckApLink(const char* quotedSsid, int length);
int StartAccessPoint(void);
void StopAccessPoint(void);
int SetupApInterface(void);
void SetWifiPower(int on);
void SendTarskMessage(int id);
int MonitorLoop(void);

// Pure helpers, testable in-process.
// Detection value of a usb device list (0 when no known dongle).
int DongleProductFromList(const std::string& usbDevices);
// The MAC suffix ("_" and six hex digits) of an address line, "" when malformed.
std::string MacSuffix(const std::string& addressLine);
// Channel range: lowest 5 when the network time zone is 22, else 1; highest
// 11; the channel file's channel, when given (> 0), sets both.
void ApChannelRange(int timeZone, int fileChannel, int* lowest, int* highest);
// The modules and their parameters of an AP DRIVER list: one argv per entry.
std::vector<std::vector<std::string>> ApDriverCommands(const std::string& list);
