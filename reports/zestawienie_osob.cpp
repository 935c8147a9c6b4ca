/*
 * Reads the parties of a project from its object table and lays them out as a report table, one
 * row per party. podmioty_projektu does the reading: a query picks the three kinds of party, the
 * JSON attributes of each give its name, the JSON links lead to its addresses, and a Polish
 * collation sorts the result. zestawienie_osob rebuilds s.trap and copies that list into it, so
 * the row order is the list's own.
 */
#include "reports/zestawienie_osob.h"

#include <algorithm>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"
#include "model/adresy.h"
#include "model/nazwy_gml2021.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "kit/collate.h"

namespace dira {

namespace {

// Empty parts take no separator with them: "Nowak", "" and "Jan" joined with a space give "Nowak
// Jan".
std::string zlacz(const std::vector<std::string>& czesci, std::string_view sep) {
  std::string out;
  for (const auto& c : czesci)
    if (!c.empty()) out += (out.empty() ? "" : std::string(sep)) + c;
  return out;
}

/// The addresses the party's links of these names point to, in link order, each once.
std::string adresy(const kontekst& k, const kit::json::doc* links, const std::vector<std::string>& nazwy) {
  std::vector<std::string> out;
  for (const auto& n : nazwy)
    for (const auto& cel : link_cele(links, n)) {
      std::string a = adres_podmiotu(k, cel, "", nullptr);
      // Repeats are told by the finished text, so two address objects that read alike appear once.
      if (!a.empty() && std::find(out.begin(), out.end(), a) == out.end()) out.push_back(std::move(a));
    }
  return zlacz(out, "; ");
}

}  // namespace

std::optional<std::vector<podmiot_listy>> podmioty_projektu(const kontekst& k) {
  if (!k.Database) return std::nullopt;
  // The order by id matters after the sort too: the sort is stable, so parties of one name stay in
  // this order.
  const auto wiersze = k.Database->execute_list(
      "select id, gml_id, attr, links from obj where typ in ('EGB_OsobaFizyczna','EGB_PodmiotGrupowy',"
      "'EGB_Instytucja') order by id");
  if (!wiersze) return std::nullopt;
  const kodek_obj& kod = kodek(k);
  const std::vector<std::string> koresp = {kod.nazwa(czlon_rej::adres_koresp_osoby), kod.nazwa(czlon_rej::adres_stalego_pobytu),
                                           kod.nazwa(czlon_rej::adres_koresp_instytucji)};
  const std::vector<std::string> glowne = {"adresInstytucji", "adresOsobyFizycznej", "adresZameldowania",
                                           "adresSiedziby", "adresPodmiotu"};
  const auto n = [&](czlon_rej c) { return kodek(k).nazwa(c); };
  std::vector<podmiot_listy> osoby;
  for (const auto& w : wiersze->rows) {
    const auto attr = kit::json::doc::parse(var_txt(w.at(2)));
    const auto links = kit::json::doc::parse(var_txt(w.at(3)));
    const kit::json::doc* a = attr ? &*attr : nullptr;
    const kit::json::doc* l = links ? &*links : nullptr;
    podmiot_listy o;
    o.id = var_int(w.at(0));
    o.gml_id = var_txt(w.at(1));
    // The full name comes first, then both surnames and the first name; whichever of them are
    // missing drop out.
    o.nazwa = zlacz({obetnij_spacje(json_txt(kodek_obj::wspolna(czlon_rej::nazwa_pelna), a)), obetnij_spacje(json_txt(n(czlon_rej::nazwisko_1), a)),
                     obetnij_spacje(json_txt(n(czlon_rej::nazwisko_2), a)),
                     obetnij_spacje(json_txt(n(czlon_rej::pierwsze_imie), a))},
                    " ");
    o.ojma = zlacz({obetnij_spacje(json_txt(kodek_obj::wspolna(czlon_rej::imie_ojca), a)), obetnij_spacje(json_txt(kodek_obj::wspolna(czlon_rej::imie_matki), a))}, " ");
    o.adres = adresy(k, l, glowne);
    o.adres_kor = adresy(k, l, koresp);
    osoby.push_back(std::move(o));
  }
  std::stable_sort(osoby.begin(), osoby.end(), [](const podmiot_listy& x, const podmiot_listy& y) {
    return kit::compare_pl(x.nazwa, y.nazwa) < 0;
  });
  return osoby;
}

bool zestawienie_osob(const kontekst& k, stan_raportu& s) {
  using kit::mem::ftype;
  s.trap.close();
  s.trap.define({{"id", ftype::int64}, {"nazwa", ftype::text, 250}, {"adres", ftype::text, 250},
                 {"adres_kor", ftype::text, 250}},
                {{.name = "nazwa", .fields = "nazwa"}});
  s.trap.create();
  // The table is already rebuilt here, so a failed read leaves the new columns without rows, not
  // the rows of an earlier report.
  const auto osoby = podmioty_projektu(k);
  if (!osoby) return false;
  s.trap.disable_indexes();
  for (const auto& o : *osoby) {
    s.trap.append();
    s.trap.set("id", o.id);
    s.trap.set("nazwa", o.nazwa);
    s.trap.set("adres", o.adres);
    s.trap.set("adres_kor", o.adres_kor);
    s.trap.post();
  }
  s.trap.enable_indexes();
  s.trap.first();
  return true;
}

}  // namespace dira
