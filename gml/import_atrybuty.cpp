#include "gml/import_atrybuty.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"
#include "model/rekordy.h"

namespace dira {

namespace {

// Names whose repeated values are also kept joined under the plain name, for the register
// panels that show one line per attribute.
bool nazwa_laczona(std::string_view n) {
  return n == kodek_obj::wspolna(czlon_rej::numer_operatu) || n == kodek_obj::wspolna(czlon_rej::dokument_wlasnosci) || n == kodek_obj::schemat_2015().nazwa(czlon_rej::numer_kw) ||
         n == "przeznaczenieWMPZP";
}

// Steps 1 and 2 of the numbering: embankment ends and the land-use blocks of a parcel carry
// their block number on every member that belongs to the block.
void numeruj_bloki(std::span<czlon_attr> czlony, std::string_view klasa) {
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
      } else if (c.nazwa == kodek_obj::schemat_2021().nazwa(czlon_rej::ofu) || c.nazwa == kodek_obj::schemat_2021().nazwa(czlon_rej::ozu) ||
                 c.nazwa == kodek_obj::schemat_2021().nazwa(czlon_rej::ozk) || c.nazwa == "powierzchnia" ||
                 c.nazwa == "powierzchnia#uom") {
        c.nazwa += sufiks;
      }
    }
  }
}

}  // namespace

void json_tekst(std::string& out, std::string_view text) { kit::json::append_quoted(out, text); }

void atrybuty_obiektu::dodaj(std::string_view nazwa, std::string_view wartosc) {
  if (m_ile < m_czlony.size()) {
    czlon_attr& c = m_czlony[m_ile];
    c.nazwa.assign(nazwa);
    c.wartosc.assign(wartosc);
    c.tablica = false;
    c.elementy.clear();
  } else {
    // Built before the vector grows: the texts may be views into its members.
    m_czlony.push_back({std::string(nazwa), std::string(wartosc), false, {}});
  }
  ++m_ile;
}

void atrybuty_obiektu::dodaj_do_tablicy(std::string_view nazwa, std::string_view wartosc) {
  for (size_t i = 0; i < m_ile; ++i) {
    czlon_attr& c = m_czlony[i];
    if (c.tablica && kit::json::same_name(c.nazwa, nazwa)) {
      c.elementy.emplace_back(wartosc);
      return;
    }
  }
  dodaj(nazwa, {});
  czlon_attr& c = m_czlony[m_ile - 1];
  c.tablica = true;
  c.elementy.emplace_back(wartosc);
}

const czlon_attr* atrybuty_obiektu::znajdz(std::string_view nazwa) const {
  for (size_t i = 0; i < m_ile; ++i)
    if (kit::json::same_name(m_czlony[i].nazwa, nazwa)) return &m_czlony[i];
  return nullptr;
}

std::string atrybuty_obiektu::tekst(const czlon_attr& c) {
  if (!c.tablica) return c.wartosc;
  std::string out = "[";
  for (size_t i = 0; i < c.elementy.size(); ++i) {
    if (i) out += ',';
    json_tekst(out, c.elementy[i]);
  }
  out += ']';
  return out;
}

std::string atrybuty_obiektu::txt(std::string_view nazwa) const {
  const czlon_attr* c = znajdz(nazwa);
  return c ? tekst(*c) : std::string();
}

void atrybuty_obiektu::numeruj_2021(std::string_view klasa) {
  const std::span<czlon_attr> czlony(m_czlony.data(), m_ile);
  numeruj_bloki(czlony, klasa);

  // Most features repeat no name: a table of the names' hashes tells so without sorting.
  {
    size_t rozmiar = 16;
    while (rozmiar < czlony.size() * 2) rozmiar *= 2;
    m_po_nazwie.assign(rozmiar, UINT32_MAX);
    bool powtorzenie = false;
    for (uint32_t i = 0; i < czlony.size() && !powtorzenie; ++i) {
      size_t h = std::hash<std::string_view>{}(czlony[i].nazwa) & (rozmiar - 1);
      for (; m_po_nazwie[h] != UINT32_MAX && !powtorzenie; h = (h + 1) & (rozmiar - 1))
        powtorzenie = czlony[m_po_nazwie[h]].nazwa == czlony[i].nazwa;
      m_po_nazwie[h] = i;
    }
    if (!powtorzenie) return;
  }
  // Distinct names in order of first appearance; only the first 99 are counted. Found by
  // sorting the members' positions by name, ties by position (no copy of a name unless it
  // repeats).
  std::vector<uint32_t>& po_nazwie = m_po_nazwie;
  po_nazwie.resize(czlony.size());
  for (uint32_t i = 0; i < po_nazwie.size(); ++i) po_nazwie[i] = i;
  std::sort(po_nazwie.begin(), po_nazwie.end(), [&](uint32_t a, uint32_t b) {
    const int r = czlony[a].nazwa.compare(czlony[b].nazwa);
    return r < 0 || (r == 0 && a < b);
  });
  struct grupa {
    uint32_t pierwszy, ile;
  };
  std::vector<grupa> grupy;  // every distinct name: its first position and count
  for (size_t i = 0; i < po_nazwie.size();) {
    size_t j = i + 1;
    while (j < po_nazwie.size() && czlony[po_nazwie[j]].nazwa == czlony[po_nazwie[i]].nazwa) ++j;
    grupy.push_back({po_nazwie[i], static_cast<uint32_t>(j - i)});
    i = j;
  }
  std::sort(grupy.begin(), grupy.end(), [](const grupa& a, const grupa& b) { return a.pierwszy < b.pierwszy; });
  if (grupy.size() > 99) grupy.resize(99);
  std::vector<std::string> kolejnosc;
  for (const auto& g : grupy)
    if (g.ile >= 2) kolejnosc.push_back(czlony[g.pierwszy].nazwa);
  for (const auto& nazwa : kolejnosc) {
    int n = 0;
    std::string laczone;
    // The joined members added for earlier names are passed too.
    for (size_t i = 0; i < m_ile; ++i) {
      czlon_attr& c = m_czlony[i];
      if (c.nazwa != nazwa) continue;
      if (n) laczone += ", ";
      laczone += tekst(c);
      c.nazwa += "_" + std::to_string(++n);
    }
    if (nazwa_laczona(nazwa)) dodaj(nazwa, laczone);
  }
}

std::string atrybuty_obiektu::attr_json() const {
  const std::span<const czlon_attr> czlony = this->czlony();
  // One allocation for most rows: the names and values with their quotes and separators.
  size_t dlugosc = 2;
  for (const auto& c : czlony) {
    dlugosc += c.nazwa.size() + c.wartosc.size() + 6;
    for (const auto& e : c.elementy) dlugosc += e.size() + 3;
  }
  std::string out;
  out.reserve(dlugosc);
  out += '{';
  bool pierwszy = true;
  for (const auto& c : czlony) {
    if (!pierwszy) out += ',';
    pierwszy = false;
    json_tekst(out, c.nazwa);
    out += ':';
    if (c.tablica) {
      out += tekst(c);
    } else {
      json_tekst(out, c.wartosc);
    }
  }
  out += '}';
  return out;
}

void atrybuty_obiektu::dodaj_link(std::string_view rola, std::string_view cel) {
  rola_linkow* r = nullptr;
  for (size_t i = 0; i < m_ile_linkow && !r; ++i)
    if (kit::json::same_name(m_linki[i].rola, rola)) r = &m_linki[i];
  if (!r) {
    if (m_ile_linkow == m_linki.size()) m_linki.emplace_back();
    r = &m_linki[m_ile_linkow++];
    r->rola.assign(rola);
    r->ile = 0;
  }
  if (r->ile < r->cele.size()) r->cele[r->ile].assign(cel);
  else r->cele.emplace_back(cel);
  ++r->ile;
}

std::string atrybuty_obiektu::links_json() const {
  if (m_ile_linkow == 0) return {};
  size_t dlugosc = 2;
  for (size_t i = 0; i < m_ile_linkow; ++i) {
    dlugosc += m_linki[i].rola.size() + 6;
    for (size_t j = 0; j < m_linki[i].ile; ++j) dlugosc += m_linki[i].cele[j].size() + 3;
  }
  std::string out;
  out.reserve(dlugosc);
  out += '{';
  for (size_t i = 0; i < m_ile_linkow; ++i) {
    if (i) out += ',';
    json_tekst(out, m_linki[i].rola);
    out += ":[";
    for (size_t j = 0; j < m_linki[i].ile; ++j) {
      if (j) out += ',';
      json_tekst(out, m_linki[i].cele[j]);
    }
    out += ']';
  }
  out += '}';
  return out;
}

void atrybuty_obiektu::wyczysc() {
  m_ile = 0;
  m_ile_linkow = 0;
}

void normalizuj_link(std::string_view href, std::string& out, bool* urn) {
  std::string_view v = href;
  if (v.starts_with("urn:")) {
    v.remove_prefix(std::min<size_t>(13, v.size()));
    if (urn) *urn = true;
  }
  if (auto p = v.find(':'); p != std::string_view::npos) {
    out.assign(v.substr(0, p));
    out += '_';
    out.append(kit::trim(v.substr(p + 1), " "));
  } else {
    out.assign(v);
  }
  if (out.starts_with("#PL")) {
    out.erase(0, 1);
    // A gml:id of another form than namespace (with its dots), "_", local id, "_", version
    // ("PL_PZGIK_0000_EMUIA_..." of the address register) names its feature only whole.
    const size_t p = out.find('_');
    if (p != std::string::npos && out.find('.') > p) return;
  }
  const size_t p1 = out.find('_');
  if (p1 == std::string::npos) {
    out += '_';
    return;
  }
  if (const size_t p2 = out.find('_', p1 + 1); p2 != std::string::npos) out.resize(p2);
}

std::string normalizuj_link(std::string_view href, bool* urn) {
  std::string out;
  normalizuj_link(href, out, urn);
  return out;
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
