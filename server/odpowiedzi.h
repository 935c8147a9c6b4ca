#pragma once
// Small pieces every service of the account server uses: a refusal in the REST layer's error
// form, a query parameter by name, and the owner column of a per-user record.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"

namespace dira {

inline kit::db::call_result odmowa(int status, std::string_view text) {
  return {status, kit::db::error_body(status, text)};
}

/// The query parameter of that name (ASCII-case-insensitive); "" when it is not there.
inline std::string parametr(const kit::db::request_ctx& ctx, std::string_view name) {
  for (const auto& [n, v] : ctx.query)
    if (kit::json::same_name(n, name)) return v;
  return {};
}

/// The record's User column; 0 when it is empty.
inline int64_t user_rekordu(const kit::db::record& r) {
  const auto& v = r["User"];
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  return 0;
}

}  // namespace dira
