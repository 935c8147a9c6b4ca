#pragma once
// One top-level member of a JSON text, read without building a document: the per-row
// worker of the SQL function jsonget.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kit::json {

/// Compact JSON text of an array or object member.
struct json_text {
  std::string text;
  friend bool operator==(const json_text&, const json_text&) = default;
};

/// monostate = JSON null.
using member_value = std::variant<std::monostate, std::string, int64_t, double, bool, json_text>;

/// The first top-level member of the object `json` whose name matches ASCII-case-insensitively.
/// nullopt when the member is absent, or the text is not JSON or not an object. Stops reading
/// at the end of the member found; integers beyond int64 come back as double.
std::optional<member_value> top_member(std::string_view json, std::string_view name);

/// top_member of each of `names` (distinct ASCII-case-insensitively), the text read once: as
/// many calls would answer, for a row whose several members a pass needs.
std::vector<std::optional<member_value>> top_members(std::string_view json, const std::vector<std::string>& names);

}  // namespace kit::json
