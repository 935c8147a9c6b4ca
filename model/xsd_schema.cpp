/*
 * Reads XML schemas into one table that holds a row per class member and per code-list value, then
 * marks the classes that have geometry. The loaders lay out and create the table, pick the files
 * from the schema folders and parse them one after another. A SAX reader collects the rows of a
 * file, which are appended after its parse, and then the files it includes are read the same way.
 * The order of files matters, because the first declaration of a class member wins. The geometry
 * marks come last, since they depend on the rows of all files.
 */
#include "model/xsd_schema.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/katalogi.h"
#include "kit/io/ini.h"
#include "kit/io/sax.h"
#include "kit/memtable/table.h"
#include "model/opcje_wpisy.h"

namespace dira {

namespace {

// Returns a view into s, so the text behind it must outlive the result; text made only of chars
// gives an empty view.
std::string_view trim_chars(std::string_view s, std::string_view chars) {
  const auto b = s.find_first_not_of(chars);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(chars) - b + 1);
}

std::string_view trim_crlf_tab(std::string_view s) { return trim_chars(s, "\r\n\t"); }

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

/// s without the first occurrence of "Type".
std::string bez_type(std::string_view s) {
  // Only the first "Type" goes, wherever it stands: "EGB_AdresType" becomes "EGB_Adres".
  std::string out(s);
  if (const auto p = out.find("Type"); p != std::string::npos) out.erase(p, 4);
  return out;
}

// Folds only A to Z; other bytes, such as those of Polish letters in UTF-8, must match exactly.
bool same_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// For a class member the fields are what the schema declares. For a code-list value, obiekt is the
// list, name the value and type its description, and the rest stays empty.
struct wiersz {
  std::string obiekt, name, type, minoccurs, maxoccurs, base;
};

/// The reader's state between SAX events; rows are collected and appended after the parse.
class czytnik_xsd : public kit::io::sax_handler {
 public:
  // The set is held by reference and extended during the parse, so it must outlive the reader.
  explicit czytnik_xsd(std::set<std::pair<std::string, std::string>>& czlonki) : m_czlonki(czlonki) {}

  std::vector<wiersz> wiersze;
  /// The schema files the file includes (its other parts, in its namespace), as written.
  std::vector<std::string> wlaczone;

  void start(std::string_view qname, std::span<const kit::io::xml_attr> attrs) override {
    const std::string_view nazwa = trim_crlf_tab(qname);
    // Remembered for text(), which has to know which element its text belongs to.
    m_ostatni = nazwa;
    // Only include is recognised under any prefix; the element names tested below must come
    // without one.
    if (nazwa == "include" || nazwa.ends_with(":include")) {
      for (const auto& a : attrs)
        if (a.qname == "schemaLocation") wlaczone.push_back(a.value);
      return;
    }
    if (nazwa == "simpleType") {
      poczatek_listy(attrs);
    } else if (nazwa == "enumeration") {
      // Enumerations outside a named code list are skipped. The value is taken from the first
      // attribute.
      if (!m_lista.empty()) wiersze.push_back({.obiekt = m_lista, .name = attrs.empty() ? "" : attrs.front().value});
    } else if (nazwa == "complexType") {
      poczatek_klasy(attrs);
    }
    // Only what stands directly in a top-level class counts: depth 0 is outside any class, and 2
    // or more is inside a nested complexType, whose elements are not members of the outer class.
    // The depth was already updated above if this element is itself a complexType.
    if (m_glebokosc != 1) return;
    if (nazwa == "choice") {
      ++m_wybor;
      return;
    }
    if (nazwa == "extension") {
      baza_klasy(attrs);
    } else if (nazwa == "element") {
      czlonek(attrs);
    }
  }

  void text(std::string_view all_text) override {
    // A description belongs to the value row made last, so there must be an open list and at least
    // one row for back() to refer to.
    if (m_lista.empty() || m_ostatni != "gml:description" || wiersze.empty()) return;
    // Indented descriptions mix line breaks and blanks at both ends: drop them all.
    const std::string_view t = trim_chars(all_text, "\r\n\t ");
    if (!t.empty()) wiersze.back().type = std::string(t);
  }

  void end(std::string_view qname) override {
    const std::string_view nazwa = trim_crlf_tab(qname);
    // Counted under the same depth condition as in start(), so that opening and closing a choice
    // balance.
    if (nazwa == "choice" && m_glebokosc == 1 && m_wybor > 0) --m_wybor;
    if (nazwa == "complexType") {
      // The test for a positive depth matters for link wrappers: they never raised it, so their
      // closing tag must not lower it. Class data is cleared only when the outermost type closes.
      if (m_glebokosc > 0 && --m_glebokosc == 0) {
        m_klasa.clear();
        m_baza.clear();
        m_wybor = 0;
      }
    } else if (nazwa == "simpleType") {
      m_lista.clear();
    }
  }

 private:
  // A named simple type whose attributes mention "Type" is a code list; its name is the
  // last attribute.
  void poczatek_listy(std::span<const kit::io::xml_attr> attrs) {
    std::string lista;
    // Joining the attributes lets "Type" be found in any of their names or values. The name kept
    // in m_lista retains its "Type", unlike class names.
    for (const auto& a : attrs) lista += a.qname + "=" + a.value + "\r\n";
    if (contains(lista, "Type") && contains(lista, "name=")) m_lista = attrs.back().value;
  }

  void poczatek_klasy(std::span<const kit::io::xml_attr> attrs) {
    // A nested type only deepens the count; the outer class stays the current one.
    if (m_glebokosc != 0) {
      ++m_glebokosc;
      return;
    }
    const std::string pierwszy = attrs.empty() ? std::string() : attrs.front().qname + "=" + attrs.front().value;
    if (contains(pierwszy, "PropertyType")) return;  // link wrappers are no classes
    // The first attribute supplies the class name: name="EGB_AdresType" becomes "name=EGB_Adres",
    // then "EGB_Adres". Without attributes the name is empty, but the depth still rises to 1 so
    // that the closing tag matches.
    const std::string bez = bez_type(pierwszy);
    const auto eq = bez.find('=');
    m_klasa = eq == std::string::npos ? bez : bez.substr(eq + 1);
    m_glebokosc = 1;
  }

  void baza_klasy(std::span<const kit::io::xml_attr> attrs) {
    for (const auto& a : attrs) {
      if (a.qname != "base") continue;
      const auto colon = a.value.find(':');
      // The prefix and "Type" are dropped so that the base reads like a class name:
      // "egb:EGB_ObiektType" gives "EGB_Obiekt". A base without a prefix is recorded as empty.
      m_baza = colon == std::string::npos ? std::string() : bez_type(std::string_view(a.value).substr(colon + 1));
    }
  }

  void czlonek(std::span<const kit::io::xml_attr> attrs) {
    // An anonymous type at the top level names no class; nothing to record under it.
    if (m_klasa.empty()) return;
    // The base is copied here, so the extension must have been met before its elements.
    wiersz w{m_klasa, {}, {}, {}, {}, m_baza};
    for (const auto& a : attrs) {
      if (same_ascii_nocase(a.qname, "name")) w.name = a.value;
      else if (same_ascii_nocase(a.qname, "type")) w.type = a.value;
      else if (same_ascii_nocase(a.qname, "minOccurs")) w.minoccurs = a.value;
      else if (same_ascii_nocase(a.qname, "maxOccurs")) w.maxoccurs = a.value;
    }
    // One member of a choice is not required on its own (a parcel has lokalizacjaDzialki1 or 2).
    if (m_wybor > 0 && w.minoccurs.empty()) w.minoccurs = "0";
    // A pair of class and member already known, from this file or an earlier one, is dropped.
    if (!m_czlonki.emplace(w.obiekt, w.name).second) return;
    wiersze.push_back(std::move(w));
  }

  std::set<std::pair<std::string, std::string>>& m_czlonki;
  // m_klasa and m_baza describe the open class, m_lista names the open code list and m_ostatni is
  // the element started last.
  std::string m_klasa, m_baza, m_lista, m_ostatni;
  // Open complexType elements counted from the top-level class; 0 means no class is open.
  int m_glebokosc = 0;
  int m_wybor = 0;  ///< choices open at the class level
};

// Judges one row; a single accepted row is enough to mark its class. Names without "_" or with one
// of the listed parts are refused, which also excludes code lists whose names keep "Type".
// "GES_Przewod" itself is refused, but a longer name containing it is accepted whatever the member
// is called.
bool klasa_z_geometria(std::string_view obiekt, std::string_view name) {
  if (!contains(obiekt, "_") || obiekt == "GES_Przewod") return false;
  for (std::string_view bez : {"ObiektBDO", "ObiektGES", "IIP", "Etykieta", "OgolnyObiekt", "Type"})
    if (contains(obiekt, bez)) return false;
  return name == "geometria" || contains(obiekt, "GES_Przewod") || contains(obiekt, "GES_Urzadzenia");
}

}  // namespace

// Defines the fields and indexes only; the loaders call create() afterwards, before any row is
// added.
void uklad_txsd(kit::mem::table& txsd) {
  using kit::mem::ftype;
  txsd.define({{"id", ftype::autoinc},
               {"obiekt", ftype::text, 200},
               {"name", ftype::text, 200},
               {"type", ftype::text, 200},
               {"minoccurs", ftype::text, 30},
               {"maxoccurs", ftype::text, 30},
               {"base", ftype::text, 200},
               {"geometria", ftype::boolean}},
              {{"obiekt", "obiekt"}, {"name", "name"}});
}

namespace {

void wczytaj_plik_xsd(kit::mem::table& txsd, const std::filesystem::path& plik,
                      std::set<std::filesystem::path>& przeczytane) {
  // The error_code overloads keep file system errors from throwing; a missing file is simply
  // passed over.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(plik, ec)) return;
  const auto kanoniczna = std::filesystem::weakly_canonical(plik, ec);
  // Stops circular includes: if A includes B and B includes A, the second visit to A ends here.
  // The canonical path makes different spellings of one file equal.
  if (!przeczytane.insert(ec ? plik : kanoniczna).second) return;

  // Members already read (from earlier files) keep their first declaration.
  std::set<std::pair<std::string, std::string>> czlonki;
  // The set is rebuilt from the table for every file, because the table is what carries the
  // members over from one file to the next.
  const int f_obiekt = txsd.find_field("obiekt"), f_name = txsd.find_field("name");
  for (int i = 0, n = txsd.record_count(); i < n; ++i)
    czlonki.emplace(kit::to_text(txsd.cell(i, f_obiekt)), kit::to_text(txsd.cell(i, f_name)));

  czytnik_xsd czytnik(czlonki);
  kit::io::sax_parse(plik, czytnik);

  txsd.disable_controls();
  for (const auto& w : czytnik.wiersze) {
    txsd.append();
    txsd.set("obiekt", w.obiekt);
    txsd.set("name", w.name);
    txsd.set("type", w.type);
    txsd.set("minoccurs", w.minoccurs);
    txsd.set("maxoccurs", w.maxoccurs);
    txsd.set("base", w.base);
    // A placeholder until ustaw_geometrie_txsd has seen all rows.
    txsd.set("geometria", false);
    txsd.post();
  }
  txsd.enable_controls();

  // A schema in several files (the 2015 models) names its parts by includes beside it; a web
  // address or a path leaving the folder is not followed.
  for (const auto& w : czytnik.wlaczone) {
    const std::filesystem::path cel(w);
    // Includes are followed after the file's own rows are in, so its own declarations take
    // precedence over those of its parts.
    if (w.find("://") != std::string::npos || cel.is_absolute()) continue;
    // Any ".." component rules the path out, even where it would lead back into the folder, as in
    // "a/../b.xsd".
    if (std::any_of(cel.begin(), cel.end(), [](const std::filesystem::path& c) { return c == ".."; })) continue;
    // The path is resolved against the folder of the including file, not the one the reading began
    // with.
    wczytaj_plik_xsd(txsd, plik.parent_path() / cel, przeczytane);
  }
}

}  // namespace

// The table must already be laid out and created. The record of files read lasts for this call
// only, and the geometry marks are left to the caller.
void wczytaj_xsd(kit::mem::table& txsd, const std::filesystem::path& plik) {
  std::set<std::filesystem::path> przeczytane;
  wczytaj_plik_xsd(txsd, plik, przeczytane);
}

// Two passes are needed because the mark belongs to the whole class: a "geometria" member found in
// its last row must also mark the rows before it.
void ustaw_geometrie_txsd(kit::mem::table& txsd) {
  txsd.disable_controls();
  const int f_obiekt = txsd.find_field("obiekt"), f_name = txsd.find_field("name");
  std::set<std::string, std::less<>> klasy;
  for (int i = 0, n = txsd.record_count(); i < n; ++i) {
    const std::string obiekt = kit::to_text(txsd.cell(i, f_obiekt));
    if (klasa_z_geometria(obiekt, kit::to_text(txsd.cell(i, f_name)))) klasy.insert(obiekt);
  }
  // Indexes are off while the rows are edited during the walk, and are brought up to date before
  // they are switched on again.
  txsd.disable_indexes();
  for (bool ok = txsd.first(); ok && !txsd.eof(); ok = txsd.next()) {
    txsd.edit();
    txsd.set("geometria", klasy.contains(txsd.as_text("obiekt")));
    txsd.post();
  }
  txsd.update_indexes();
  txsd.enable_indexes();
  txsd.enable_controls();
}

std::filesystem::path plik_xsd_egib(const std::filesystem::path& dir_xsd, std::string_view opcja_xsd) {
  // The option has to be a bare file name, which keeps the path inside dir_xsd: "abc" may give
  // abc.xsd, while "../abc" falls back to egib.xsd.
  const bool prosta_nazwa = !opcja_xsd.empty() && opcja_xsd != "." && opcja_xsd != ".." &&
                            opcja_xsd.find_first_of("/\\:") == std::string_view::npos;
  if (prosta_nazwa) {
    std::filesystem::path wybrany = dir_xsd / (std::string(opcja_xsd) + ".xsd");
    std::error_code ec;
    if (std::filesystem::is_regular_file(wybrany, ec)) return wybrany;
  }
  // The fallback is returned without checking that it exists; the caller has to test it.
  return dir_xsd / "egib.xsd";
}

namespace {

/// The file at `wzgledna` in the first folder that has it; none when no folder has it.
std::optional<std::filesystem::path> znajdz(const std::vector<std::filesystem::path>& foldery,
                                            const std::filesystem::path& wzgledna) {
  // The error is not looked at: a folder that cannot be read counts as one without the file.
  std::error_code ec;
  for (const auto& f : foldery)
    if (std::filesystem::is_regular_file(f / wzgledna, ec)) return f / wzgledna;
  return std::nullopt;
}

void wczytaj_jesli_jest(kit::mem::table& txsd, const std::vector<std::filesystem::path>& foldery,
                        const std::filesystem::path& wzgledna) {
  // A file found in no folder leaves the table as it is.
  if (const auto p = znajdz(foldery, wzgledna)) wczytaj_xsd(txsd, *p);
}

}  // namespace

void wczytaj_all_xsd(kit::mem::table& txsd, const std::filesystem::path& folder_uzytkownika,
                     const std::vector<std::filesystem::path>& foldery_xsd) {
  txsd.disable_controls();
  uklad_txsd(txsd);
  txsd.create();

  const std::string xsd = opcje_z_ini(folder_uzytkownika / "opcje.ini").czytaj(opc::xsd);
  // The first folder with an EGiB schema gives it: the file the option names, else egib.xsd.
  for (const auto& f : foldery_xsd) {
    // The fallback applies within a folder before the next one is tried: if the first folder has
    // only egib.xsd and the second has the named file, egib.xsd of the first is used.
    const auto egib = plik_xsd_egib(f, xsd);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(egib, ec)) continue;
    wczytaj_xsd(txsd, egib);
    break;
  }
  wczytaj_jesli_jest(txsd, foldery_xsd, "gesut.xsd");
  wczytaj_jesli_jest(txsd, foldery_xsd, "bdot.xsd");

  // Must follow the last file, because rows added later would keep geometria false.
  ustaw_geometrie_txsd(txsd);
  txsd.enable_controls();
}

void wczytaj_all_xsd(kit::mem::table& txsd, const std::filesystem::path& folder_uzytkownika,
                     const std::filesystem::path& folder_wspolny) {
  wczytaj_all_xsd(txsd, folder_uzytkownika, std::vector<std::filesystem::path>{folder_wspolny / "xsd"});
}

void wczytaj_xsd_2015(kit::mem::table& txsd, const std::vector<std::filesystem::path>& foldery_xsd) {
  txsd.disable_controls();
  uklad_txsd(txsd);
  txsd.create();
  // The order of the list decides which file's declaration of a repeated member is kept.
  for (const char* plik : pliki_xsd_2015) wczytaj_jesli_jest(txsd, foldery_xsd, plik);
  ustaw_geometrie_txsd(txsd);
  txsd.enable_controls();
}

// The order sets the precedence: a file under dir_common hides one of the same name under
// dir_dane. The folders are not checked for existence, and the result is empty when neither
// directory is set.
std::vector<std::filesystem::path> foldery_xsd() {
  std::vector<std::filesystem::path> f;
  if (!dir_common.empty()) f.push_back(std::filesystem::path(dir_common) / "xsd");
  if (!dir_dane.empty()) f.push_back(std::filesystem::path(dir_dane) / "xsd");
  return f;
}
}  // namespace dira
