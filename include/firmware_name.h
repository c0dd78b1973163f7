// The firmware file's name, as the upgrade looks for it at the first card's
// root: "K47-R9M_1CH_firmware_v", one digit, a dot, two digits and ".dat"
// (e.g. K47-R9M_1CH_firmware_v1.05.dat), or the same ending in "_keep.dat"
// (the file stays on the card after the upgrade). Letters in any case; the
// dots are literal. Anything that matches is a plain file name.
#pragma once
#include <cctype>
#include <cstring>

#define FIRMWARE_NAME_PREFIX "K47-R9M_1CH_firmware_v"
#define FIRMWARE_NAME_LENGTH 30       // K47-R9M_1CH_firmware_v1.05.dat
#define FIRMWARE_KEEP_NAME_LENGTH 35  // K47-R9M_1CH_firmware_v1.05_keep.dat

namespace firmware_name_detail {

// `text` equals `pattern` where '#' stands for a decimal digit; letters in
// any case.
inline bool Matches(const char* text, const char* pattern, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const unsigned char p = static_cast<unsigned char>(pattern[i]);
        if (p == '#') {
            if (!std::isdigit(c)) return false;
        } else if (std::tolower(c) != std::tolower(p)) {
            return false;
        }
    }
    return true;
}

}  // namespace firmware_name_detail

// 1 for the plain form, 2 for the keep form, 0 for any other name.
inline int FirmwareFileNameForm(const char* name)
{
    if (!name) return 0;
    const size_t n = std::strlen(name);
    if (n == FIRMWARE_NAME_LENGTH && firmware_name_detail::Matches(name, FIRMWARE_NAME_PREFIX "#.##.dat", n)) return 1;
    if (n == FIRMWARE_KEEP_NAME_LENGTH && firmware_name_detail::Matches(name, FIRMWARE_NAME_PREFIX "#.##_keep.dat", n))
        return 2;
    return 0;
}
