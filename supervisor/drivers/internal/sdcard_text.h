// Text the SD driver reads from the kernel and the tools: the CSD register,
// the mount list and uevent messages. Plain functions over strings.
#pragma once
#include <string>

// The write-protect verdict of a CSD (or EXT_CSD) register as hex text, one
// trailing newline already dropped: the digit 4 places from the end holds
// register bits 15 to 12, of which bit 13 is permanent and bit 12 temporary
// write protection. A text of 3 characters or fewer gives 0. *digit and
// *value get the digit and its value when there is one.
int SdWriteProtectOf(const std::string& csd, char* digit, int* value);

// What `mount | grep 'DEVICE' | awk 'BEGIN{FS="("}{printf $2}'` prints: for
// each line of the mount list containing the device, the text after its first
// "(" up to the next "(" or the line end, all run together.
std::string SdMountOptionsOf(const std::string& mountList, const std::string& device);

// Whether a uevent's first string tells of a card device ("mmcblk0" or
// "mmcblk1") and holds the action word ("add@", "remove@").
bool SdUeventHas(const char* first, const char* action);
