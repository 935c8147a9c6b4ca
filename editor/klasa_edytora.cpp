/*
 * Walks a class's chain of base classes in the schema table, merges the rows into one member list,
 * and decides from a member's name, type and occurrence limits how the grid treats it.
 * czytaj_klase builds the list; edytor_dla, czlonek_wymagany and miejsca_liczby keep no state and
 * can be called in any order. Types are stored without their namespace prefix, and the exact
 * comparisons in edytor_dla rely on that.
 */
#include "editor/klasa_edytora.h"

#include <algorithm>
#include <set>

#include "kit/memtable/table.h"
#include "model/rekordy.h"

namespace dira {

namespace {

bool zawiera(std::string_view s, std::string_view czesc) { return s.find(czesc) != std::string_view::npos; }

// Identity and version members are the program's, never the user's.
bool pomijany(std::string_view n) {
  for (std::string_view p : {"geometria", "idIIP", "startObiekt", "startWersjaObiekt", "koniecWersjaObiekt",
                             "koniecObiekt"})
    if (n == p) return true;
  return false;
}

// Cuts up to the first colon: "gml:AreaType" becomes "AreaType"; a type without a colon stays
// whole.
std::string bez_prefiksu(std::string_view t) {
  const auto dwukropek = t.find(':');
  return std::string(dwukropek == std::string_view::npos ? t : t.substr(dwukropek + 1));
}

struct wiersz_klasy {
  std::string name, type, min, max;
};

/// The rows of one class in table order and its base ("" when txsd has no row of the class).
std::vector<wiersz_klasy> wiersze_klasy(const kit::mem::table& t, std::string_view klasa, std::string& baza) {
  std::vector<wiersz_klasy> out;
  const int f_obiekt = t.find_field("obiekt"), f_name = t.find_field("name"), f_type = t.find_field("type");
  const int f_min = t.find_field("minoccurs"), f_max = t.find_field("maxoccurs"), f_base = t.find_field("base");
  baza.clear();
  // Without these three columns no row can be matched or described, so the class counts as having
  // none. A missing minoccurs, maxoccurs or base column merely reads as empty text.
  if (f_obiekt < 0 || f_name < 0 || f_type < 0) return out;
  const auto tekst = [&](int w, int f) { return f < 0 ? std::string() : kit::to_text(t.cell(w, f)); };
  for (int w = 0, n = t.record_count(); w < n; ++w) {
    if (tekst(w, f_obiekt) != klasa) continue;
    if (out.empty()) baza = tekst(w, f_base);
    out.push_back({tekst(w, f_name), tekst(w, f_type), tekst(w, f_min), tekst(w, f_max)});
  }
  return out;
}

}  // namespace

// The pointer leads into czlonki, so it is not to be kept once that vector changes or the object
// is gone.
const czlonek_klasy* klasa_edytora::czlonek(std::string_view nazwa) const {
  for (const auto& c : czlonki)
    if (c.name == nazwa) return &c;
  return nullptr;
}

klasa_edytora czytaj_klase(const kit::mem::table& txsd, std::string_view klasa) {
  klasa_edytora k;
  k.klasa = std::string(klasa);
  if (!txsd.active()) return k;

  // The chain from the class up to the first class without rows of its own.
  std::vector<std::vector<wiersz_klasy>> lancuch;
  std::set<std::string, std::less<>> odwiedzone;
  std::string nazwa(klasa);
  // The set of visited names ends the walk if the base column leads back to a class already read.
  while (!nazwa.empty() && odwiedzone.insert(nazwa).second) {
    std::string baza;
    auto wiersze = wiersze_klasy(txsd, nazwa, baza);
    if (wiersze.empty()) break;
    lancuch.push_back(std::move(wiersze));
    nazwa = baza;
  }

  for (const auto& wiersze : lancuch)
    for (const auto& w : wiersze)
      if (w.name == "geometria" && k.typ_geo.empty()) {
        k.typ_geo = w.type;
        k.jest_geo = true;
      }

  std::set<std::string, std::less<>> dodane;
  // The chain was collected from derived to base, so it is read backwards here. A name already in
  // dodane is skipped, which means a redeclared member keeps the type and limits of the base
  // class's row too.
  for (auto it = lancuch.rbegin(); it != lancuch.rend(); ++it)
    for (const auto& w : *it) {
      if (pomijany(w.name) || !dodane.insert(w.name).second) continue;
      k.czlonki.push_back({w.name, bez_prefiksu(w.type), w.min, w.max, typ_powiazania(w.type)});
    }
  return k;
}

// The first test that hits wins, so their order matters: "AreaType" becomes a number before the
// code-list test can see its "Type". The code-list test looks at the type in its original case,
// the others at the lowered copy.
edytor_czlonka edytor_dla(const czlonek_klasy& c) {
  std::string t;
  for (char ch : c.type) t += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
  if (zawiera(t, "boolean")) return edytor_czlonka::tak_nie;
  if (zawiera(t, "area") || t == "double") return edytor_czlonka::liczba;
  if (zawiera(c.type, "Type") && !zawiera(c.type, "PropertyType") && c.name != "zasobSieciowy")
    return edytor_czlonka::lista_kodow;
  if (c.name == "wladajacy") return edytor_czlonka::wladajacy;
  if (c.link) return edytor_czlonka::link;
  for (std::string_view s : {"klasouzytek", "poliliniaKierunkowa", "poczatekGorySkarpy", "koniecGorySkarpy"})
    if (zawiera(c.name, s)) return edytor_czlonka::specjalny;
  if (zawiera(t, "datetime")) return edytor_czlonka::data_czas;
  if (t == "date") return edytor_czlonka::data;
  if (zawiera(t, "integer")) return edytor_czlonka::calkowita;
  return edytor_czlonka::tekst;
}

// An empty minimum counts as required, in line with the XML Schema default of one occurrence.
bool czlonek_wymagany(const czlonek_klasy& c) {
  return (c.min.empty() && c.name != "wiazka") || (c.link && (c.min == "1" || c.min == "3"));
}

std::vector<std::string> czlonki_do_dodania(const klasa_edytora& k) {
  std::vector<std::string> out;
  for (const auto& c : k.czlonki)
    if (c.max == "unbounded") out.push_back(c.name);
  return out;
}

int miejsca_liczby(std::string_view czlonek, std::string_view dokladnosc) {
  if (czlonek == kodek_obj::schemat_2015().nazwa(czlon_rej::pole_ewidencyjne) ||
      czlonek == kodek_obj::schemat_2021().nazwa(czlon_rej::pole_ewidencyjne) || czlonek == "powierzchnia")
    return dokladnosc == "2" ? 2 : 4;
  if (czlonek == kodek_obj::wspolna(czlon_rej::pow_zabudowy)) return 0;
  return 2;
}

}  // namespace dira
