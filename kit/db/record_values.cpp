#include "kit/db/record_values.h"

#include "kit/civil.h"

namespace kit::db::detail {

value typed_value(value raw, col_type t) { return value_of_kind(std::move(raw), kind_of(t)); }

col_kind kind_of(col_type t) {
  switch (t) {
    case col_type::text: return col_kind::text;
    case col_type::int32:
    case col_type::int64:
    case col_type::create_stamp:
    case col_type::mod_stamp:
    case col_type::ref: return col_kind::integer;
    case col_type::boolean: return col_kind::boolean;
    case col_type::floating: return col_kind::floating;
    case col_type::date_time: return col_kind::date_time;
    case col_type::json: return col_kind::json;
    case col_type::blob: return col_kind::blob;
    case col_type::double_array:
    case col_type::int32_array: return col_kind::array;
  }
  return col_kind::text;
}

value value_of_kind(value raw, col_kind k) {
  switch (k) {
    case col_kind::boolean:
      if (const auto* i = std::get_if<int64_t>(&raw)) return *i != 0;
      if (const auto* d = std::get_if<double>(&raw)) return *d != 0;
      break;
    case col_kind::floating:
      if (const auto* i = std::get_if<int64_t>(&raw)) return static_cast<double>(*i);
      break;
    case col_kind::date_time:
      // Text that is no ISO 8601 date stays text, so nothing stored is lost.
      if (const auto* s = std::get_if<std::string>(&raw))
        if (const auto t = parse_iso(*s)) return to_date_time(*t);
      break;
    default: break;
  }
  return raw;
}

}  // namespace kit::db::detail
