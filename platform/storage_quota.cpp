/*
 * Works in unsigned 64-bit bytes. The reserve grows through BBQuotaAddCounted, BBQuotaFreeBytes
 * takes it off the card size, and BBQuotaRatioCount turns a share of the rest into files.
 */
#include "storage_quota.h"

#include <limits>

namespace {

// Sticking at the maximum makes an oversized reserve leave 0 bytes free; a wrapped sum would look
// small.
uint64_t SatAdd(uint64_t a, uint64_t b)
{
    uint64_t r;
    return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<uint64_t>::max() : r;
}

uint64_t SatMul(uint64_t a, uint64_t b)
{
    uint64_t r;
    return __builtin_mul_overflow(a, b, &r) ? std::numeric_limits<uint64_t>::max() : r;
}

}  // namespace

uint64_t BBQuotaAddCounted(uint64_t reserve, int64_t count, uint64_t fileSize, uint64_t margin)
{
    if (count <= 0) return reserve;
    return SatAdd(SatAdd(reserve, SatMul(uint64_t(count), fileSize)), margin);
}

uint64_t BBQuotaFreeBytes(uint64_t cardSize, uint64_t reserve)
{
    return cardSize > reserve ? cardSize - reserve : 0;
}

int64_t BBQuotaRatioCount(int32_t percent, uint64_t freeBytes, uint64_t fileSize)
{
    if (fileSize == 0 || percent <= 0) return 0;
    // Both factors are exact in a double for any real card, so this rounds
    // the exact product once, as a 64-bit product converted would.
    double share = double(percent) * double(freeBytes) / 100.0;
    constexpr double kTwo64 = 18446744073709551616.0;
    // Converting a double of 2^64 or more to uint64_t is undefined, hence the test first.
    uint64_t shareBytes = share >= kTwo64 ? std::numeric_limits<uint64_t>::max() : uint64_t(share);
    uint64_t files = shareBytes / fileSize;
    if (files == 0) return 0;
    // 50 percent of 1000 bytes with 100-byte files: the share is 500, five files fit, four are
    // kept.
    files -= 1;
    constexpr uint64_t kMax = uint64_t(std::numeric_limits<int64_t>::max());
    return int64_t(files > kMax ? kMax : files);
}
