#include "kit/db/ref_index.h"

#include <algorithm>

#include "kit/db/sql_text.h"
#include "kit/db/store.h"
#include "kit/json/member.h"
#include "kit/utf8.h"

namespace kit::db {

namespace {

std::string lower_ascii(std::string_view s) { return kit::ascii_lower(std::string(s)); }

/// The texts between consecutive double quotes of `text`: `"x"` is a part of the text exactly
/// when x (holding no quote) is one of them.
template <class F>
void quoted_parts(std::string_view text, F&& f) {
  size_t open = text.find('"');
  while (open != std::string_view::npos) {
    const size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) return;
    f(text.substr(open + 1, close - open - 1));
    open = close;
  }
}

}  // namespace

std::shared_ptr<const ref_index> ref_index::build(store& db, std::string_view table, std::string_view type_column,
                                                  std::string_view json_column, const std::vector<std::string>& types,
                                                  const std::vector<std::string>& members) {
  auto ix = std::make_shared<ref_index>();
  for (const auto& type : types)
    for (const auto& member : members) ix->m_pairs[{lower_ascii(type), lower_ascii(member)}];
  const std::string where = "(" + quote_identifier(type_column) + "=?) and (" + quote_identifier(json_column) +
                            " is not null)";
  const std::string fields = "id," + std::string(json_column);
  for (const auto& type : types) {
    cursor c = db.fill_prepare(table, where, {value(type)}, fields);
    if (!c.valid()) return nullptr;
    record r;
    const std::string type_key = lower_ascii(type);
    std::vector<targets*> per_member;
    for (const auto& member : members) per_member.push_back(&ix->m_pairs[{type_key, lower_ascii(member)}]);
    while (c.fill_one(r)) {
      const auto* json = std::get_if<std::string>(&r[json_column]);
      if (!json) continue;
      // One reading of the text for all the members.
      const auto found = kit::json::top_members(*json, members);
      for (size_t i = 0; i < members.size(); ++i) {
        const auto& m = found[i];
        if (!m) continue;
        // jsonget gives a string member unquoted and an array or object as its JSON text.
        std::string_view text;
        if (const auto* s = std::get_if<std::string>(&*m)) text = *s;
        else if (const auto* j = std::get_if<kit::json::json_text>(&*m)) text = j->text;
        else continue;
        auto& map = *per_member[i];
        quoted_parts(text, [&](std::string_view part) {
          auto& ids = map[lower_ascii(part)];
          if (ids.empty() || ids.back() != r.id) ids.push_back(r.id);
        });
      }
    }
  }
  // Rows come in the order of the type's index, which is by id; sorted again all the same,
  // since find() promises it.
  for (auto& [pair, map] : ix->m_pairs)
    for (auto& [target, ids] : map) {
      std::sort(ids.begin(), ids.end());
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }
  return ix;
}

bool ref_index::covers(std::string_view type, std::string_view member) const {
  return m_pairs.contains({lower_ascii(type), lower_ascii(member)});
}

std::vector<int64_t> ref_index::find(std::string_view type, std::string_view member, std::string_view target) const {
  if (target.find('"') != std::string_view::npos) return {};
  const auto p = m_pairs.find({lower_ascii(type), lower_ascii(member)});
  if (p == m_pairs.end()) return {};
  const auto t = p->second.find(lower_ascii(target));
  return t == p->second.end() ? std::vector<int64_t>{} : t->second;
}

}  // namespace kit::db
