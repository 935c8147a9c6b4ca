#pragma once
// Binary forms of the array columns (double_array, int32_array) and of the time stamps
// (create_stamp, mod_stamp). The layouts are described in data/README.md.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kit/value.h"

namespace kit::db {

/// The array layout: `own` is a little-endian int32 count followed by the values
/// (little-endian float64 or int32).
enum class codec { own };

blob encode(std::span<const double> values);
blob encode(std::span<const int32_t> values);
/// nullopt for a malformed blob (negative count, length not matching the count);
/// an empty blob is an empty array.
std::optional<std::vector<double>> decode_doubles(std::span<const std::byte> bytes);
std::optional<std::vector<int32_t>> decode_int32s(std::span<const std::byte> bytes);

// --- time stamps: milliseconds since 1970-01-01T00:00:00 UTC ---

int64_t stamp_now();
/// A local date-time as a stamp (the zone rules of this machine apply).
int64_t stamp_from_date_time(date_time local);
/// A stamp as local date-time, to the millisecond.
date_time date_time_from_stamp(int64_t stamp);

}  // namespace kit::db
