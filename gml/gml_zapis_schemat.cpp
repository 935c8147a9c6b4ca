#include "gml/gml_zapis_schemat.h"

#include <charconv>
#include <set>

#include "kit/memtable/table.h"

namespace dira {

namespace {

int liczba(std::string_view s, int def) {
  if (s == "unbounded") return -1;
  int v = def;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() ? v : def;
}

std::string_view bez_prefiksu(std::string_view typ) {
  const auto p = typ.find(':');
  return p == std::string_view::npos ? typ : typ.substr(p + 1);
}

/// The root class of the register a class name belongs to; "" for another name.
std::string klasa_ogolna(std::string_view klasa) {
  if (klasa.starts_with("EGB_")) return "EGB_OgolnyObiekt";
  if (klasa.starts_with("GES_")) return "GES_OgolnyObiekt";
  if (klasa.starts_with("OT_")) return "OT_ObiektBDOT500";
  return {};
}

}  // namespace

bool element_schematu::geometria() const {
  return typ.starts_with("gml:") && typ.ends_with("PropertyType") && typ != "gml:ReferenceType";
}

bool element_schematu::referencja() const { return !geometria() && typ.ends_with("PropertyType"); }

schemat_zapisu schemat_zapisu::z_txsd(const kit::mem::table& txsd) {
  schemat_zapisu s;
  const int f_obiekt = txsd.find_field("obiekt"), f_name = txsd.find_field("name"), f_type = txsd.find_field("type"),
            f_min = txsd.find_field("minoccurs"), f_max = txsd.find_field("maxoccurs"), f_base = txsd.find_field("base");
  if (f_obiekt < 0 || f_name < 0 || !txsd.active()) return s;
  auto tekst = [&](int wiersz, int pole) { return pole < 0 ? std::string() : kit::to_text(txsd.cell(wiersz, pole)); };
  for (int i = 0, n = txsd.record_count(); i < n; ++i) {
    s.m_pusty = false;
    const std::string obiekt = tekst(i, f_obiekt);
    // Code lists are kept under their type name; classes under their own name.
    if (obiekt.ends_with("Type")) {
      s.m_listy[obiekt].push_back({tekst(i, f_name), tekst(i, f_type)});
      continue;
    }
    auto& k = s.m_klasy[obiekt];
    if (k.elementy.empty()) k.baza = tekst(i, f_base);
    element_schematu e;
    e.nazwa = tekst(i, f_name);
    e.typ = tekst(i, f_type);
    e.min = liczba(tekst(i, f_min), 1);
    e.max = liczba(tekst(i, f_max), 1);
    k.elementy.push_back(std::move(e));
  }
  return s;
}

std::vector<element_schematu> schemat_zapisu::elementy(std::string_view nazwa_klasy) const {
  std::vector<const klasa*> lancuch;
  std::set<std::string, std::less<>> odwiedzone;
  std::string_view nazwa = nazwa_klasy;
  while (!nazwa.empty() && !odwiedzone.contains(nazwa)) {
    auto it = m_klasy.find(nazwa);
    if (it == m_klasy.end()) {
      if (lancuch.empty()) break;  // a class of its own must be in the table
      // An abstract class without members of its own (EGB_Podmiot, EGB_JednostkaRejestrowa) has
      // no row in the table, so its base is not known there: the general object of its register
      // stands in for it.
      const std::string ogolny = klasa_ogolna(nazwa);
      if (ogolny.empty() || odwiedzone.contains(ogolny)) break;
      it = m_klasy.find(ogolny);
      if (it == m_klasy.end()) break;
      odwiedzone.emplace(nazwa);
      nazwa = it->first;
    }
    odwiedzone.emplace(nazwa);
    lancuch.push_back(&it->second);
    nazwa = it->second.baza;
  }
  std::vector<element_schematu> out;
  for (auto it = lancuch.rbegin(); it != lancuch.rend(); ++it)
    out.insert(out.end(), (*it)->elementy.begin(), (*it)->elementy.end());
  return out;
}

const std::vector<schemat_zapisu::kod>* schemat_zapisu::lista_kodow(std::string_view typ) const {
  const auto it = m_listy.find(bez_prefiksu(typ));
  return it == m_listy.end() ? nullptr : &it->second;
}

}  // namespace dira
