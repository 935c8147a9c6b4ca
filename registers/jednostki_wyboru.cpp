/*
 * Builds the two lists of the finder from stored objects. Each public function selects its rows,
 * by class or by link, and names the member that holds the identifier; one shared helper decodes
 * the attributes and sorts the entries. Without a project both return an empty list.
 */
#include "registers/jednostki_wyboru.h"

#include <algorithm>

#include "model/rejestr.h"
#include "model/rekordy.h"
#include "kit/collate.h"

namespace dira {

namespace {

// The rows must carry the id, gml_id and attr columns, as both callers select them; idd names the
// member of attr that becomes the entry's text and its sort key.
std::vector<pozycja_wyboru> pozycje(const kodek_obj& kod, const std::vector<kit::db::record>& wiersze, czlon_rej idd) {
  std::vector<pozycja_wyboru> out;
  out.reserve(wiersze.size());
  for (const auto& r : wiersze) {
    const auto a = kol_json(r, "Attr");
    out.push_back({r.id, kol_txt(r, "GML_Id"), kod.txt(wsk(a), idd)});
  }
  // Ties keep the row order, as the select over the class index gives them.
  std::ranges::stable_sort(out, kit::less_pl{}, &pozycja_wyboru::idd);
  return out;
}

}  // namespace

std::vector<pozycja_wyboru> jednostki_gruntow(const kontekst& k) {
  if (!k.Database) return {};
  const kodek_obj& kod = kodek(k);
  return pozycje(kod,
                 obj_lista(k.Database, "(typ=?) order by id", {kit::value(std::string("EGB_JednostkaRejestrowaGruntow"))},
                           "id,gml_id,attr"),
                 czlon_rej::id_jednostki);
}

std::vector<pozycja_wyboru> dzialki_jednostki(const kontekst& k, std::string_view jednostka_gml_id) {
  // An empty GML id ends here, before it could be compared with any parcel's link.
  if (!k.Database || jednostka_gml_id.empty()) return {};
  const kodek_obj& kod = kodek(k);
  return pozycje(kod,
                 obj_po_linku(k, {"EGB_DzialkaEwidencyjna"}, {kod.nazwa(czlon_rej::jrg_dzialki)}, jednostka_gml_id,
                              "id,gml_id,attr"),
                 czlon_rej::id_dzialki);
}

}  // namespace dira
