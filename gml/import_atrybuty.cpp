#include "gml/import_atrybuty.h"

#include <algorithm>
#include <cstdint>

#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "model/rekordy.h"

namespace dira {

namespace {

// Names whose repeated values are also kept joined under the plain name, for the register
// panels that show one line per attribute.
bool nazwa_laczona(std::string_view n) {
  return n == "numerOperatuTechnicznego" || n == "dokumentWlasnosci" || n == nazwa_rej(czlon_rej::numer_kw, false) ||
         n == "przeznaczenieWMPZP";
}

std::string tekst_czlonu(const czlon_attr& c) {
  if (!c.tablica) return c.wartosc;
  std::string out = "[";
  for (size_t i = 0; i < c.elementy.size(); ++i) {
    if (i) out += ',';
    json_tekst(out, c.elementy[i]);
  }
  out += ']';
  return out;
}

// Steps 1 and 2 of the numbering: embankment ends and the land-use blocks of a parcel carry
// their block number on every member that belongs to the block.
void numeruj_bloki(std::vector<czlon_attr>& czlony, std::string_view klasa) {
  int k = 0;
  std::string sufiks;
  if (klasa == "OT_Skarpa") {
    for (auto& c : czlony) {
      if (c.nazwa == "poczatekGorySkarpy" || c.nazwa == "koniecGorySkarpy") {
        sufiks = "_" + std::to_string(++k);
      } else if (c.nazwa == "pos") {
        c.nazwa += sufiks;
      }
    }
  } else if (klasa == "EGB_DzialkaEwidencyjna") {
    for (auto& c : czlony) {
      if (c.nazwa == "EGB_Klasouzytek") {
        sufiks = "_" + std::to_string(++k);
        c.nazwa += sufiks;
      } else if (c.nazwa == nazwa_rej(czlon_rej::ofu, true) || c.nazwa == nazwa_rej(czlon_rej::ozu, true) ||
                 c.nazwa == nazwa_rej(czlon_rej::ozk, true) || c.nazwa == "powierzchnia" ||
                 c.nazwa == "powierzchnia#uom") {
        c.nazwa += sufiks;
      }
    }
  }
}

}  // namespace

void json_tekst(std::string& out, std::string_view text) { kit::json::append_quoted(out, text); }

void atrybuty_obiektu::dodaj(std::string nazwa, std::string wartosc) {
  m_czlony.push_back({std::move(nazwa), std::move(wartosc), false, {}});
}

void atrybuty_obiektu::dodaj_do_tablicy(std::string_view nazwa, std::string wartosc) {
  for (auto& c : m_czlony) {
    if (c.tablica && kit::json::same_name(c.nazwa, nazwa)) {
      c.elementy.push_back(std::move(wartosc));
      return;
    }
  }
  m_czlony.push_back({std::string(nazwa), {}, true, {std::move(wartosc)}});
}

const czlon_attr* atrybuty_obiektu::znajdz(std::string_view nazwa) const {
  for (const auto& c : m_czlony)
    if (kit::json::same_name(c.nazwa, nazwa)) return &c;
  return nullptr;
}

std::string atrybuty_obiektu::txt(std::string_view nazwa) const {
  const czlon_attr* c = znajdz(nazwa);
  return c ? tekst_czlonu(*c) : std::string();
}

void atrybuty_obiektu::numeruj_2021(std::string_view klasa) {
  numeruj_bloki(m_czlony, klasa);

  // Distinct names in order of first appearance; only the first 99 are counted. Found by
  // sorting the members' positions by name (no copy of a name unless it repeats): most
  // features repeat none.
  std::vector<uint32_t> po_nazwie(m_czlony.size());
  for (uint32_t i = 0; i < po_nazwie.size(); ++i) po_nazwie[i] = i;
  std::stable_sort(po_nazwie.begin(), po_nazwie.end(),
                   [&](uint32_t a, uint32_t b) { return m_czlony[a].nazwa < m_czlony[b].nazwa; });
  struct grupa {
    uint32_t pierwszy, ile;
  };
  std::vector<grupa> grupy;  // every distinct name: its first position and count
  bool powtorzenie = false;
  for (size_t i = 0; i < po_nazwie.size();) {
    size_t j = i + 1;
    while (j < po_nazwie.size() && m_czlony[po_nazwie[j]].nazwa == m_czlony[po_nazwie[i]].nazwa) ++j;
    grupy.push_back({po_nazwie[i], static_cast<uint32_t>(j - i)});
    powtorzenie = powtorzenie || j - i > 1;
    i = j;
  }
  if (!powtorzenie) return;
  std::sort(grupy.begin(), grupy.end(), [](const grupa& a, const grupa& b) { return a.pierwszy < b.pierwszy; });
  if (grupy.size() > 99) grupy.resize(99);
  std::vector<std::string> kolejnosc;
  for (const auto& g : grupy)
    if (g.ile >= 2) kolejnosc.push_back(m_czlony[g.pierwszy].nazwa);
  for (const auto& nazwa : kolejnosc) {
    int n = 0;
    std::string laczone;
    for (auto& c : m_czlony) {
      if (c.nazwa != nazwa) continue;
      if (n) laczone += ", ";
      laczone += tekst_czlonu(c);
      c.nazwa += "_" + std::to_string(++n);
    }
    if (nazwa_laczona(nazwa)) dodaj(nazwa, std::move(laczone));
  }
}

std::string atrybuty_obiektu::attr_json() const {
  // One allocation for most rows: the names and values with their quotes and separators.
  size_t dlugosc = 2;
  for (const auto& c : m_czlony) {
    dlugosc += c.nazwa.size() + c.wartosc.size() + 6;
    for (const auto& e : c.elementy) dlugosc += e.size() + 3;
  }
  std::string out;
  out.reserve(dlugosc);
  out += '{';
  bool pierwszy = true;
  for (const auto& c : m_czlony) {
    if (!pierwszy) out += ',';
    pierwszy = false;
    json_tekst(out, c.nazwa);
    out += ':';
    if (c.tablica) {
      out += tekst_czlonu(c);
    } else {
      json_tekst(out, c.wartosc);
    }
  }
  out += '}';
  return out;
}

void atrybuty_obiektu::dodaj_link(std::string_view rola, std::string cel) {
  for (auto& [nazwa, cele] : m_linki) {
    if (kit::json::same_name(nazwa, rola)) {
      cele.push_back(std::move(cel));
      return;
    }
  }
  m_linki.push_back({std::string(rola), {std::move(cel)}});
}

std::string atrybuty_obiektu::links_json() const {
  if (m_linki.empty()) return {};
  size_t dlugosc = 2;
  for (const auto& [rola, cele] : m_linki) {
    dlugosc += rola.size() + 6;
    for (const auto& c : cele) dlugosc += c.size() + 3;
  }
  std::string out;
  out.reserve(dlugosc);
  out += '{';
  for (size_t i = 0; i < m_linki.size(); ++i) {
    if (i) out += ',';
    json_tekst(out, m_linki[i].first);
    out += ":[";
    for (size_t j = 0; j < m_linki[i].second.size(); ++j) {
      if (j) out += ',';
      json_tekst(out, m_linki[i].second[j]);
    }
    out += ']';
  }
  out += '}';
  return out;
}

void atrybuty_obiektu::wyczysc() {
  m_czlony.clear();
  m_linki.clear();
}

std::string normalizuj_link(std::string_view href, bool* urn) {
  std::string v(href);
  if (v.starts_with("urn:")) {
    v.erase(0, std::min<size_t>(13, v.size()));
    if (urn) *urn = true;
  }
  if (auto p = v.find(':'); p != std::string::npos) v = v.substr(0, p) + "_" + obetnij_spacje(v.substr(p + 1));
  if (v.starts_with("#PL")) {
    v.erase(0, 1);
    // A gml:id of another form than namespace (with its dots), "_", local id, "_", version
    // ("PL_PZGIK_0000_EMUIA_..." of the address register) names its feature only whole.
    const size_t p = v.find('_');
    if (p != std::string::npos && v.substr(0, p).find('.') == std::string::npos) return v;
  }
  const size_t p1 = v.find('_');
  if (p1 == std::string::npos) return v + "_";
  const size_t p2 = v.find('_', p1 + 1);
  return p2 == std::string::npos ? v : v.substr(0, p2);
}

std::string normalizuj_link_rcw(std::string_view href, bool* urn) {
  std::string v(href);
  if (v.starts_with("#")) {
    v.erase(0, 1);
  } else if (v.starts_with("urn:")) {
    v.erase(0, std::min<size_t>(13, v.size()));
    if (urn) *urn = true;
  }
  return v;
}

}  // namespace dira
