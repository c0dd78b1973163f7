// How a card's space divides between the recording types: the arithmetic the
// storage allocation report (sdquota) prints and the recorded-file manager
// keeps to, so that what the report says a card holds is what it holds.
//
// A card keeps a reserve free (200 MiB on the first card). Every type kept as
// a number of files (manual recordings with a count, snapshots) takes its
// files plus a margin out of the rest first: one more file for a video type,
// 5 MiB for a snapshot type. What is left is shared by percentage between the
// types kept by share (continuous, event, park), each keeping as many whole
// files as its share holds, less one for the file being written.
//
// Pure functions over plain numbers; every sum saturates instead of wrapping.
#pragma once
#include <cstdint>

// Space kept free on the first card, and the margin of each snapshot type.
constexpr uint64_t BB_QUOTA_RESERVE_BYTES = 200ull << 20;
constexpr uint64_t BB_QUOTA_JPEG_MARGIN_BYTES = 5ull << 20;

// reserve + count x fileSize + margin, for a type kept as `count` files of
// `fileSize` bytes; a count of 0 or below leaves the reserve as it is.
uint64_t BBQuotaAddCounted(uint64_t reserve, int64_t count, uint64_t fileSize, uint64_t margin);

// The space the shares divide: card size less the reserve, 0 when the
// reserve does not fit.
uint64_t BBQuotaFreeBytes(uint64_t cardSize, uint64_t reserve);

// Files of `fileSize` bytes a share of `percent` percent of `freeBytes`
// keeps: the whole files in the share, less one (the file being written).
// 0 when none fits, the percentage is 0 or below, or the size is unknown (0).
int64_t BBQuotaRatioCount(int32_t percent, uint64_t freeBytes, uint64_t fileSize);
