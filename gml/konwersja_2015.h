#pragma once
// The objects of a project read from 2015 data (stored by the import under the 2015 names) in
// the form of the 2021 schemas, one object at a time, by the rules of the 2015 to 2021
// converter: the class and the attribute rules of the 2015 codes and class rows, the value
// dictionary, the renamed members (nazwa_gml2021), the land-use classes taken into their
// parcels, the party addresses, the register group a unit's shares carry. The GML export uses
// it so that a 2015 project is written under the 2021 schemas instead of being left out.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gml/konwerter_tabele.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"

namespace dira {

/// One stored object as the export reads it.
struct obiekt_projektu {
  int64_t id = 0;
  std::string typ, gml_id;
  std::optional<kit::json::doc> attr;
  std::optional<kit::json::doc> links;
  std::vector<double> X, Y;
};

/// The 2015 classes outside the 2021 prefixes that the tables take into a base ("EGB_", "GES_",
/// "OT_"): as conditions of Typ for a query ("typ like ?" patterns).
std::vector<std::string> wzorce_klas_2015(std::string_view prefiks_bazy);

class konwersja_2015 {
 public:
  /// Reads what the rules need of the whole project (who names each address, the groups the
  /// shares give their units, the land-use classes the parcels name).
  static kit::result<konwersja_2015> dla_projektu(kit::db::store& db, const tabele_konwersji& tabele);

  /// The object in its 2021 form, in place. False when it is taken into another object (a
  /// land-use class written inside its parcel) and is not written on its own.
  bool przenies(obiekt_projektu& o);

 private:
  konwersja_2015(kit::db::store& db, const tabele_konwersji& tabele) : m_db(&db), m_t(&tabele) {}
  const wiersz_tt* regula(const obiekt_projektu& o, std::string& kod) const;
  void klasouzytki(obiekt_projektu& o);
  /// The 2021 group of a land unit whose shares carry none: its owners' group, as the extract
  /// reads it (an institution's status, a natural person...); "" when they give none or several.
  std::string grupa_wlascicieli(const std::string& gml_id) const;

  kit::db::store* m_db;
  const tabele_konwersji* m_t;
  std::set<std::string> m_adresy_podmiotow;  ///< addresses only parties name
  std::unordered_map<std::string, std::string> m_grupy;  ///< unit -> the one 2021 group its shares give
  std::set<std::string> m_klasouzytki_w_dzialkach;  ///< land-use classes some parcel names
  kit::db::statement m_klasouzytek;  ///< a land-use class by its GML_Id
};

}  // namespace dira
