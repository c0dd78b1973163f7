// The firmware file a user copies to the first card's root: a 96-byte header
// with the offset and size of up to seven images, the image bytes, and a
// 16-byte trailer (a fixed tag and a checksum byte that makes all bytes of the
// file add up to 0 modulo 256). Integers are little-endian, as on the unit
// and the host, so the header is read by copying it.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The file's name at the card's root: this prefix, a digit, a dot, two
// digits and ".dat" (the plain form), or the same with "_keep.dat" (the keep
// form), letters in any case.
constexpr char kFirmwareNamePrefix[] = "K47-R9M_1CH_firmware_v";
constexpr char kFirmwareNamePlainEnd[] = ".dat";
constexpr char kFirmwareNameKeepEnd[] = "_keep.dat";

// One image: offset in the file and size in bytes; 0 in either means none.
struct FirmwareImageEntry {
    int32_t offset;
    int32_t size;
};

// The header entries in the order they are written.
enum FirmwareEntryIndex {
    FW_ENTRY_LOGO = 0,
    FW_ENTRY_UBOOT,
    FW_ENTRY_BOOT,
    FW_ENTRY_ROOTFS,
    FW_ENTRY_BOOT0,
    FW_ENTRY_ENV,
    FW_ENTRY_MBR,
    FW_ENTRY_COUNT
};

struct FirmwareHeader {
    char id1[16];  // identification texts, NUL-padded; only printed
    char id2[16];
    FirmwareImageEntry entry[FW_ENTRY_COUNT];
    uint8_t reserved[8];
};

struct FirmwareTrailer {
    uint8_t tag[15];
    uint8_t checksum;
};

static_assert(sizeof(FirmwareImageEntry) == 8, "FirmwareImageEntry is 8 bytes");
static_assert(sizeof(FirmwareHeader) == 96, "FirmwareHeader is 96 bytes");
static_assert(offsetof(FirmwareHeader, id2) == 16, "FirmwareHeader.id2");
static_assert(offsetof(FirmwareHeader, entry) == 32, "FirmwareHeader.entry");
static_assert(offsetof(FirmwareHeader, entry) + FW_ENTRY_MBR * sizeof(FirmwareImageEntry) == 80,
              "FirmwareHeader MBR entry");
static_assert(offsetof(FirmwareHeader, reserved) == 88, "FirmwareHeader.reserved");
static_assert(sizeof(FirmwareTrailer) == 16, "FirmwareTrailer is 16 bytes");
static_assert(offsetof(FirmwareTrailer, checksum) == 15, "FirmwareTrailer.checksum");

constexpr uint8_t kFirmwareTrailerTag[15] = {0x02, 0xC0, 0x2E, 0xC7, 0xAA, 0x55, 0xAA, 0x55,
                                             0xAA, 0x55, 0xAA, 0x02, 0xC0, 0x2E, 0xC7};

// 0 minus the sum of the bytes, modulo 256.
inline uint8_t FirmwareChecksum(const uint8_t* data, size_t length)
{
    unsigned sum = 0;
    for (size_t k = 0; k < length; ++k) sum += data[k];
    return uint8_t(0u - sum);
}

// Writes the trailer over the last 16 bytes of a file image: the tag, then
// the checksum of everything before the checksum byte.
inline void FirmwareFileSeal(std::string* file)
{
    if (file->size() < sizeof(FirmwareHeader) + sizeof(FirmwareTrailer)) return;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&(*file)[0]);
    const size_t at = file->size() - sizeof(FirmwareTrailer);
    std::memcpy(bytes + at, kFirmwareTrailerTag, sizeof kFirmwareTrailerTag);
    bytes[file->size() - 1] = FirmwareChecksum(bytes, file->size() - 1);
}

// A sealed file with the given images (empty ones get no entry), laid out
// after the header in entry order.
inline std::string FirmwareFileBuild(const char* id1, const char* id2, const std::string images[FW_ENTRY_COUNT])
{
    FirmwareHeader h;
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.id1, id1, std::min(std::strlen(id1), sizeof h.id1));
    std::memcpy(h.id2, id2, std::min(std::strlen(id2), sizeof h.id2));
    size_t total = sizeof h;
    for (int k = 0; k < FW_ENTRY_COUNT; ++k) {
        if (images[k].empty()) continue;
        h.entry[k].offset = int32_t(total);
        h.entry[k].size = int32_t(images[k].size());
        total += images[k].size();
    }
    std::string file(reinterpret_cast<const char*>(&h), sizeof h);
    file.reserve(total + sizeof(FirmwareTrailer));
    for (int k = 0; k < FW_ENTRY_COUNT; ++k) file += images[k];
    file.append(sizeof(FirmwareTrailer), '\0');
    FirmwareFileSeal(&file);
    return file;
}

// The header of a file image (zeroes when it is too short).
inline FirmwareHeader FirmwareFileHeader(const std::string& file)
{
    FirmwareHeader h;
    std::memset(&h, 0, sizeof h);
    if (file.size() >= sizeof h) std::memcpy(&h, file.data(), sizeof h);
    return h;
}

// Replaces the header of a file image and seals it again.
inline void FirmwareFileSetHeader(std::string* file, const FirmwareHeader& h)
{
    if (file->size() < sizeof h) return;
    std::memcpy(&(*file)[0], &h, sizeof h);
    FirmwareFileSeal(file);
}
