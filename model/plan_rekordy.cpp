/*
 * Copies named members of a plan object's attributes into plain text records, one reader per
 * record type.
 */
#include "model/plan_rekordy.h"

#include "common/json_attr.h"

namespace dira {

rysunek_planu_rek czytaj_rysunek_planu(const kit::json::doc* attr) {
  return {json_txt("lacze", attr), json_txt("legenda", attr)};
}

dokument_planu_rek czytaj_dokument_planu(const kit::json::doc* attr) {
  dokument_planu_rek d{json_txt("tytul", attr), json_txt("dataWejsciaWZycie", attr), json_txt("organUstanawiajacy", attr), {}};
  if (std::string l = json_txt("lacze", attr); !l.empty()) d.lacza.push_back(std::move(l));
  for (int i = 1; i < 100; ++i) {
    // Given "lacze_1" and "lacze_3" without "lacze_2", only "lacze_1" is kept; numbering ends at
    // "lacze_99".
    std::string l = json_txt("lacze_" + std::to_string(i), attr);
    if (l.empty()) break;
    d.lacza.push_back(std::move(l));
  }
  return d;
}

}  // namespace dira
