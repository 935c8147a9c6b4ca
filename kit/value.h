#pragma once
// Scalar types shared by every kit module.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace kit {

using blob = std::vector<std::byte>;

/// A point in time as days since 1899-12-30 00:00 local time; days < 100 means "no date".
struct date_time {
  double days = 0;
  friend bool operator==(const date_time&, const date_time&) = default;
};

/// A cell or parameter value; std::monostate is SQL NULL.
using value = std::variant<std::monostate, int64_t, double, bool, std::string, date_time, blob>;

struct error {
  std::string text;
  int code = 0;
};

template <class T>
using result = std::expected<T, error>;

/// Long operations report (done, total); returning false cancels.
using progress = std::function<bool(int64_t done, int64_t total)>;

bool is_null(const value& v);

/// Text of a value: NULL gives "", numbers in plain digits / shortest round-trip form,
/// booleans "true"/"false", dates as ISO 8601 with seconds, blobs as their byte count.
std::string to_text(const value& v, char dec_sep = '.');

}  // namespace kit
