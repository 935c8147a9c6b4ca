/*
 * Reads the row id and storey text of the buildings with one query; a failed query gives the same
 * empty list as a project without buildings, so the caller cannot tell them apart.
 */
#include "model/kondygnacje.h"

#include "common/konwersje.h"

namespace dira {

std::vector<std::pair<int64_t, std::string>> kondygnacje_nadziemne(kit::db::store& db) {
  std::vector<std::pair<int64_t, std::string>> w;
  // The member has this name in both schemas.
  const auto r = db.execute_list("select id, jsonget(attr,'liczbaKondygnacjiNadziemnych') lk from obj where typ=?",
                                 {std::string("EGB_Budynek")});
  if (!r) return w;
  w.reserve(r->rows.size());
  for (const auto& row : r->rows) w.emplace_back(var_int(row[0]), var_txt(row[1]));
  return w;
}

}  // namespace dira
