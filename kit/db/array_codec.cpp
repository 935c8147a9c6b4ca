#include "kit/db/array_codec.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include "kit/civil.h"

namespace kit::db {
namespace {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

template <class U>
void put_le(blob& out, U v) {
  for (size_t i = 0; i < sizeof(U); ++i) out.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xFF));
}

template <class U>
U get_le(const std::byte* p) {
  U v = 0;
  for (size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(std::to_integer<uint8_t>(p[i])) << (8 * i);
  return v;
}

template <class T, class U>
blob encode_values(std::span<const T> values) {
  blob out;
  out.reserve(4 + values.size() * sizeof(T));
  put_le<uint32_t>(out, static_cast<uint32_t>(values.size()));
  for (T v : values) put_le<U>(out, std::bit_cast<U>(v));
  return out;
}

template <class T, class U>
std::optional<std::vector<T>> decode_values(std::span<const std::byte> bytes) {
  if (bytes.empty()) return std::vector<T>{};
  if (bytes.size() < 4) return std::nullopt;
  const auto count = static_cast<int32_t>(get_le<uint32_t>(bytes.data()));
  if (count < 0 || bytes.size() != 4 + static_cast<size_t>(count) * sizeof(T)) return std::nullopt;
  std::vector<T> out(static_cast<size_t>(count));
  for (size_t i = 0; i < out.size(); ++i) out[i] = std::bit_cast<T>(get_le<U>(bytes.data() + 4 + i * sizeof(T)));
  return out;
}

}  // namespace

blob encode(std::span<const double> values) { return encode_values<double, uint64_t>(values); }
blob encode(std::span<const int32_t> values) { return encode_values<int32_t, uint32_t>(values); }

std::optional<std::vector<double>> decode_doubles(std::span<const std::byte> bytes) {
  return decode_values<double, uint64_t>(bytes);
}
std::optional<std::vector<int32_t>> decode_int32s(std::span<const std::byte> bytes) {
  return decode_values<int32_t, uint32_t>(bytes);
}

int64_t stamp_now() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t stamp_from_date_time(date_time local) {
  const kit::civil_time t = kit::to_civil(local);
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;  // let the zone rules decide summer time
  const std::time_t secs = std::mktime(&tm);
  return static_cast<int64_t>(secs) * 1000 + t.millisecond;
}

date_time date_time_from_stamp(int64_t stamp) {
  const int64_t secs = stamp >= 0 ? stamp / 1000 : -((-stamp + 999) / 1000);
  const auto ms = static_cast<int>(stamp - secs * 1000);
  const auto tt = static_cast<std::time_t>(secs);
  std::tm tm{};
  localtime_r(&tt, &tm);
  const kit::civil_time t{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms};
  return kit::to_date_time(t);
}

}  // namespace kit::db
