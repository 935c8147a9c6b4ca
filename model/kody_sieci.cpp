/*
 * Turns an object's class name and JSON attributes into a symbol code, turns a code back into a
 * class by its leading letters, and fills the table that leads from elevation links to utility
 * objects. In the first direction kod_obj_ustal parses Attr once and kod_klasy tries the three
 * lookup tables before the classes that need a rule of their own. In the other, klasa_z_kodu
 * searches two stem arrays, the longer stems first. A class added to one direction needs its stem
 * in the other, or its codes will not lead back to it.
 */
#include "model/kody_sieci.h"

#include <array>
#include <map>
#include <span>

#include "common/json_attr.h"
#include "common/konwersje.h"

namespace dira {
namespace {

// Changes ASCII a to z only and does not depend on the locale, so the bytes of Polish letters in
// UTF-8 pass through as they are.
std::string wielkie(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Owns the parsed attributes while a code is worked out. With no document, json_txt gets a null
// pointer, so the rules in kod_klasy need no test of their own for a missing Attr.
struct atrybuty {
  std::optional<kit::json::doc> d;
  std::string operator()(std::string_view name) const { return json_txt(name, d ? &*d : nullptr); }
  std::string wielkimi(std::string_view name) const { return wielkie((*this)(name)); }
};

/// The stem followed by the upper-cased attribute.
struct rodzaj_z_atrybutu {
  std::string_view rdzen;
  std::string_view atrybut;
};

// The special network's device class is named as in the 2021 GESUT schema.
const std::map<std::string_view, rodzaj_z_atrybutu>& kody_z_atrybutu() {
  // Built on the first call and only read afterwards; the views point at string literals, so they
  // stay valid. A water device whose rodzajUrzadzenia is "x" gets "SUW" + "X" = "SUWX", and an
  // empty attribute leaves the bare stem.
  static const std::map<std::string_view, rodzaj_z_atrybutu> m{
      {"GES_UrzadzeniaSiecWodociagowa", {"SUW", "rodzajUrzadzenia"}},
      {"GES_UrzadzeniaSiecKanalizacyjna", {"SUK", "rodzajUrzadzenia"}},
      {"GES_UrzadzeniaSiecElektroenergetyczna", {"SUE", "rodzajUrzadzenia"}},
      {"GES_UrzadzeniaSiecGazowa", {"SUG", "rodzajUrzadzenia"}},
      {"GES_UrzadzeniaSiecCieplownicza", {"SUC", "rodzajUrzadzenia"}},
      {"GES_UrzadzeniaSiecTelekomunikacyjna", {"SUT", "rodzajUrzadzenia"}},
      {"GES_UrzadzeniaTechniczneSieciSpecjalnej", {"SUS", "rodzajUrzadzenia"}},
      {"GES_UrzadzeniaTowarzyszczaceLiniowe", {"SUL", "rodzajUrzadzenia"}},
      {"EGB_BlokBudynku", {"EGB", "rodzajBloku"}},
      {"OT_BlokBudynku", {"OTB", "rodzajBloku"}},
      {"EGB_ObiektTrwaleZwiazanyZBudynkiem", {"EGB", "rodzajObiektuZwiazanegoZBudynkiem"}},
      {"OT_ObiektTrwaleZwiazanyZBudynkami", {"OTB", "rodzajObiektu"}},
      {"OT_Budowle", {"OTD", "rodzajBudowli"}},
      {"OT_Ogrodzenia", {"OTO", "rodzajOgrodzenia"}},
      {"OT_Komunikacja", {"OTK", "rodzajObiektu"}},
      {"OT_ZagospodarowanieTerenu", {"OTZ", "rodzajObiektu"}},
      {"OT_Wody", {"OTW", "rodzajObiektu"}},
      {"OT_Skarpa", {"OTR", "rodzajSkarpy"}},
      {"OT_Rzedna", {"OTR", "rodzajRzednej"}},
  };
  return m;
}

// Classes whose code does not depend on their attributes.
const std::map<std::string_view, std::string_view>& kody_stale() {
  static const std::map<std::string_view, std::string_view> m{
      {"GES_UrzadzenieNiezidentyfikowane", "SUNU"}, {"GES_PrzewodNiezidentyfikowany", "SUNP"},
      {"EGB_JednostkaEwidencyjna", "EGJE"},        {"EGB_ObrebEwidencyjny", "EGOE"},
      {"EGB_DzialkaEwidencyjna", "EGDE"},          {"EGB_KonturUzytkuGruntowego", "EGUG"},
      {"EGB_KonturKlasyfikacyjny", "EGKK"},
  };
  return m;
}

/// Pipes whose code is the stem and "_P" when projected.
const std::map<std::string_view, std::string_view>& przewody() {
  static const std::map<std::string_view, std::string_view> m{
      {"GES_PrzewodWodociagowy", "SUWP"}, {"GES_PrzewodKanalizacyjny", "SUKP"}, {"GES_PrzewodGazowy", "SUGP"},
      {"GES_PrzewodCieplowniczy", "SUCP"}, {"GES_PrzewodSpecjalny", "SUSP"},
  };
  return m;
}

/// "..UP" for a building with no storey above ground and some below, else "..U".
std::string budynek(const atrybuty& a, std::string_view rdzen) {
  // Both counts are compared as text: "0" above and "2" below give "EGBUP" for the stem "EGB". A
  // missing count above ground is not "0", and a missing one below is not greater than "0", so
  // either leaves the plain "U".
  const bool podziemny = a("liczbaKondygnacjiNadziemnych") == "0" && a("liczbaKondygnacjiPodziemnych") > "0";
  return std::string(rdzen) + (podziemny ? "UP" : "U");
}

// Returns nullopt for a class without a rule, which the caller takes as "leave Kod alone". For the
// two accompanying-device classes it also writes Kolor straight into obj.
std::optional<std::string> kod_klasy(const std::string& typ, const atrybuty& a, kit::db::record& obj) {
  if (auto it = kody_z_atrybutu().find(typ); it != kody_z_atrybutu().end()) {
    const std::string rodzaj = a.wielkimi(it->second.atrybut);
    // rodzajSieci is passed as stored, not upper-cased, because kolor_sieci matches lower-case
    // letters only.
    if (typ == "GES_UrzadzeniaTowarzyszczaceLiniowe") obj["Kolor"] = int64_t{kolor_sieci(a("rodzajSieci"))};
    return std::string(it->second.rdzen) + rodzaj;
  }
  if (auto it = kody_stale().find(typ); it != kody_stale().end()) return std::string(it->second);
  // Read only after the two lookups above, whose classes take no "_P"; a projected gas pipe, for
  // example, becomes "SUGP_P" below.
  const bool projektowany = a("status") == "p";
  if (auto it = przewody().find(typ); it != przewody().end())
    return std::string(it->second) + (projektowany ? "_P" : "");
  if (typ == "OT_SportIRekreacja") {
    // The member may be spelled with a small or a capital first letter; the second spelling is
    // tried only when the first gives no text.
    std::string rodzaj = a.wielkimi("rodzajObiektu");
    if (rodzaj.empty()) rodzaj = a.wielkimi("RodzajObiektu");
    return "OTS" + rodzaj;
  }
  if (typ == "GES_InneUrzadzeniaTowarzyszace") {
    const std::string ksztalt = a.wielkimi("ksztaltUrzadzenia");
    obj["Kolor"] = int64_t{kolor_sieci(a("rodzajSieci"))};
    // Only the shapes "K" and "P" add a letter, so kind "x" with shape "k" gives "SUPXK", while
    // another shape or none gives "SUPX".
    return "SUP" + a.wielkimi("rodzajUrzadzenia") + (ksztalt == "K" || ksztalt == "P" ? ksztalt : "");
  }
  // The cable type counts only when przebieg is "n": type "a" and status "p" then give "SUEPA_P",
  // but with another przebieg the same line is "SUEP_P".
  if (typ == "GES_PrzewodElektroenergetyczny")
    return "SUEP" + (a("przebieg") == "n" ? a.wielkimi("typPrzewodu") : std::string()) + (projektowany ? "_P" : "");
  if (typ == "GES_PrzewodTelekomunikacyjny")
    return std::string(a("przebieg") == "n" ? "SUTPN" : "SUTP") + (projektowany ? "_P" : "");
  if (typ == "EGB_Budynek") return budynek(a, "EGB");
  // Status "b" takes precedence over the storey counts, which are not looked at then.
  if (typ == "OT_BudynekNiewykazanyWEGIB") return a("status") == "b" ? "OTBB" : budynek(a, "OTB");
  if (typ == "EGB_PunktGraniczny") {
    // An empty or unknown stabilisation counts as not stabilised and gives "EGPGN".
    const std::string stb = a("rodzajStabilizacji");
    return stb == "3" || stb == "4" || stb == "5" || stb == "6" ? "EGPGS" : "EGPGN";
  }
  return std::nullopt;
}

struct rdzen_klasy {
  std::string_view rdzen;
  std::string_view klasa;
};

// Stems that must be tried before the three-letter ones, since they share their first letters with
// another class: "EGBU" is a building but "EGB" alone a block, and "OTRS" is an elevation but
// "OTR" a slope. Several stems may lead to one class.
constexpr auto rdzenie_4 = std::to_array<rdzen_klasy>({
    {"SUEP", "GES_PrzewodElektroenergetyczny"},
    {"SUTP", "GES_PrzewodTelekomunikacyjny"},
    {"SUWP", "GES_PrzewodWodociagowy"},
    {"SUKP", "GES_PrzewodKanalizacyjny"},
    {"SUGP", "GES_PrzewodGazowy"},
    {"SUCP", "GES_PrzewodCieplowniczy"},
    {"SUSP", "GES_PrzewodSpecjalny"},
    {"SUNP", "GES_PrzewodNiezidentyfikowany"},
    {"EGJE", "EGB_JednostkaEwidencyjna"},
    {"EGOE", "EGB_ObrebEwidencyjny"},
    {"EGDE", "EGB_DzialkaEwidencyjna"},
    {"EGPG", "EGB_PunktGraniczny"},
    {"EGUG", "EGB_KonturUzytkuGruntowego"},
    {"EGKK", "EGB_KonturKlasyfikacyjny"},
    {"EGBU", "EGB_Budynek"},
    {"EGBT", "EGB_ObiektTrwaleZwiazanyZBudynkiem"},
    {"EGBW", "EGB_ObiektTrwaleZwiazanyZBudynkiem"},
    {"EGBI", "EGB_ObiektTrwaleZwiazanyZBudynkiem"},
    {"EGBS", "EGB_ObiektTrwaleZwiazanyZBudynkiem"},
    {"EGBO", "EGB_ObiektTrwaleZwiazanyZBudynkiem"},
    {"EGBR", "EGB_ObiektTrwaleZwiazanyZBudynkiem"},
    {"EGBJ", "EGB_ObiektTrwaleZwiazanyZBudynkiem"},
    {"EGBD", "EGB_ObiektTrwaleZwiazanyZBudynkiem"},
    {"OTBU", "OT_BudynekNiewykazanyWEGIB"},
    {"OTBB", "OT_BudynekNiewykazanyWEGIB"},
    {"OTBT", "OT_ObiektTrwaleZwiazanyZBudynkami"},
    {"OTBW", "OT_ObiektTrwaleZwiazanyZBudynkami"},
    {"OTBI", "OT_ObiektTrwaleZwiazanyZBudynkami"},
    {"OTBS", "OT_ObiektTrwaleZwiazanyZBudynkami"},
    {"OTBO", "OT_ObiektTrwaleZwiazanyZBudynkami"},
    {"OTBR", "OT_ObiektTrwaleZwiazanyZBudynkami"},
    {"OTBJ", "OT_ObiektTrwaleZwiazanyZBudynkami"},
    {"OTBD", "OT_ObiektTrwaleZwiazanyZBudynkami"},
    {"OTRS", "OT_Rzedna"},
    {"OTRN", "OT_Rzedna"},
});

// The fallback for codes whose fourth letter varies with an attribute. A stem here also catches
// each longer code that the four-letter array does not list.
constexpr auto rdzenie_3 = std::to_array<rdzen_klasy>({
    {"SUW", "GES_UrzadzeniaSiecWodociagowa"},
    {"SUK", "GES_UrzadzeniaSiecKanalizacyjna"},
    {"SUE", "GES_UrzadzeniaSiecElektroenergetyczna"},
    {"SUG", "GES_UrzadzeniaSiecGazowa"},
    {"SUC", "GES_UrzadzeniaSiecCieplownicza"},
    {"SUT", "GES_UrzadzeniaSiecTelekomunikacyjna"},
    {"SUS", "GES_UrzadzeniaTechniczneSieciSpecjalnej"},
    {"SUN", "GES_UrzadzenieNiezidentyfikowane"},
    {"SUP", "GES_InneUrzadzeniaTowarzyszace"},
    {"SUL", "GES_UrzadzeniaTowarzyszczaceLiniowe"},
    {"EGB", "EGB_BlokBudynku"},
    {"OTB", "OT_BlokBudynku"},
    {"OTD", "OT_Budowle"},
    {"OTO", "OT_Ogrodzenia"},
    {"OTK", "OT_Komunikacja"},
    {"OTZ", "OT_ZagospodarowanieTerenu"},
    {"OTS", "OT_SportIRekreacja"},
    {"OTW", "OT_Wody"},
    {"OTR", "OT_Skarpa"},
});

// The result views a string literal, so it outlives the call; an empty view means no match. The
// arrays are short enough to be searched in turn and need no sorting.
std::string_view szukaj(std::span<const rdzen_klasy> rdzenie, std::string_view poczatek) {
  for (const auto& r : rdzenie)
    if (r.rdzen == poczatek) return r.klasa;
  return {};
}

}  // namespace

// In this byte order 0xFF0000 is blue and 0x0000FF red. The fallback 0 is also the value of black.
int32_t kolor_sieci(std::string_view kod) {
  if (kod == "w") return 0xFF0000;
  if (kod == "t") return 0x0091FF;
  if (kod == "k") return 0x003380;
  if (kod == "e") return 0x0000FF;
  if (kod == "g") return 0x00BFBF;
  if (kod == "c") return 0xD200D2;
  return 0;
}

void kod_obj_ustal(kit::db::record& obj) {
  // A record without a definition, or without one of these two fields, is left untouched.
  if (!obj.def || obj.index_of("Typ") < 0 || obj.index_of("Kod") < 0) return;
  const std::string typ = var_txt(obj["Typ"]);
  const atrybuty a{obj.index_of("Attr") >= 0 ? kit::json::doc::parse(var_txt(obj["Attr"])) : std::nullopt};
  // Kod is replaced only when a rule gave a code, so a code set by other means survives for the
  // remaining classes.
  if (auto kod = kod_klasy(typ, a, obj)) obj["Kod"] = std::move(*kod);
}

std::string klasa_z_kodu(std::string_view kod) {
  // "SUEPA_P" is found by "SUEP"; "SUWX" has no four-letter stem and falls through to "SUW". A
  // code of three letters goes straight to the second array.
  if (kod.size() >= 4) {
    if (const auto k = szukaj(rdzenie_4, kod.substr(0, 4)); !k.empty()) return std::string(k);
  }
  if (kod.size() >= 3) return std::string(szukaj(rdzenie_3, kod.substr(0, 3)));
  return {};
}

// Closes the table before laying out its columns, so it can be called again on a table already in
// use. The order by rzedna is the one a search for an elevation relies on.
void tab_rzednych_pusta(kit::mem::table& table) {
  table.close();
  table.define({{"id", kit::mem::ftype::autoinc},
                {"typ", kit::mem::ftype::text, 100},
                {"rzedna", kit::mem::ftype::text, 100},
                {"attr", kit::mem::ftype::memo}},
               {{"rzedna", "rzedna"}});
  table.create();
  table.set_index_name("rzedna");
}

bool tab_rzednych_ges(kit::db::store& db, kit::mem::table& table) {
  // Emptied before the select runs, so a failure leaves no rows of an earlier project behind.
  tab_rzednych_pusta(table);
  const auto wynik =
      db.execute_list("select typ, attr, jsonget(links,'rzednaObiektu') as rzedna from obj "
                      "where (typ like 'GES_%') and (jsonget(links,'rzednaObiektu')<>'') order by id");
  if (!wynik) return false;
  // The index is switched off while rows are appended and rebuilt once at the end, instead of
  // being kept up row by row.
  table.disable_indexes();
  for (const auto& w : wynik->rows) {
    // The link is a JSON array text: ["#PL.R_1","PL.R_2"].
    std::string lista = kit::to_text(w[2]);
    // Too short to hold both brackets; without this test the substr below would throw on an empty
    // text. A "[]" passes, becomes empty and adds no row.
    if (lista.size() < 2) continue;
    lista = lista.substr(1, lista.size() - 2);
    // The loop ends because wytnij_token takes each token off the front of lista.
    while (!lista.empty()) {
      std::string token = obetnij_spacje(wytnij_token(lista, ','));
      // Drops the quotes: "#PL.R_1" in quotes has 9 characters, of which the middle 7 are kept.
      if (token.size() >= 2) token = token.substr(1, token.size() - 2);
      else token.clear();
      // Links with and without "#" end up as the same gml_id, so one search value finds both.
      if (token.starts_with('#')) token.erase(0, 1);
      // An object linked to two elevations gets two rows, each repeating its typ and attr.
      table.append();
      table.set("typ", w[0]);
      table.set("rzedna", token);
      table.set("attr", w[1]);
      table.post();
    }
  }
  table.update_indexes();
  table.enable_indexes();
  table.set_index_name("rzedna");
  return true;
}

}  // namespace dira
