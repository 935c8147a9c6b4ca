/*
 * Gathers the data of a building's or premises' information sheet and feeds it to the report
 * engine. dane_karty_budynku or dane_karty_lokalu must fill dane_karty first; przygotuj_karte then
 * hands its three tables over as datasets and answers the template's variables through
 * wartosc_karty. The flag lokal, set while gathering, decides which names are known and how the
 * object's row is read. Owner and holder values come from the current rows of their tables, so
 * they change as those rows move.
 */
#include "registers/budynki_karty.h"

#include <QString>
#include <cmath>
#include <memory>
#include <vector>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "kit/report/dataset.h"
#include "model/budynki.h"
#include "model/dzialki.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "model/teryt.h"
#include "model/udzialy.h"

namespace dira {

namespace {

std::string poczatek(const std::string& s, size_t n) { return s.substr(0, std::min(n, s.size())); }

/// The text without its last two characters (the separator after the last item).
std::string bez_ostatnich_dwoch(std::string s) {
  // Text shorter than two characters becomes "", which covers a building with no parcels.
  s.resize(s.size() >= 2 ? s.size() - 2 : 0);
  return s;
}

std::string obreb_txt(const kontekst& k, const std::string& id) {
  // The first 13 characters of an identifier are its precinct code, printed itself when no name is
  // found for it.
  const std::string o = poczatek(id, 13);
  const std::string n = obr_nazwa(o, k.Database);
  return n.empty() ? o : n;
}

void wlasciciele(const kontekst& k, std::string_view jr, const char* rodzaj, dane_karty& d) {
  // Both tables are defined before the empty check, so a sheet without a registration unit still
  // has them, just without rows.
  def_tab_wlasc(d.t_wl);
  def_tab_wlasc(d.t_wd);
  if (jr.empty()) return;
  jr_wl_wd(k, jr, {.wlasciciele = true, .z_adresami = true, .sufiks_linku = rodzaj}, d.t_wl);
  jr_wl_wd(k, jr, {.wlasciciele = false, .z_adresami = true, .sufiks_linku = rodzaj}, d.t_wd);
  d.t_wl.first();
  d.t_wd.first();
}

// Nothing is returned for a column the row lacks, which tells an unknown variable from an empty
// value.
std::optional<std::string> pole_trap(const dane_karty& d, std::string_view nazwa) {
  if (!d.trap.active() || d.trap.find_field(nazwa) < 0) return std::nullopt;
  return var_txt(d.trap.get(nazwa));
}

/// The values both sheets share: the owners' and holders' rows.
std::optional<std::string> wartosc_osob(const dane_karty& d, std::string_view n) {
  const auto z = [](const kit::mem::table& t, const char* pole) -> std::string {
    return t.active() && !t.eof() ? t.as_text(pole) : std::string();
  };
  if (n == "wladajacy") return z(d.t_wd, "nazwa");
  if (n == "adres_wlad") return z(d.t_wd, "adres");
  if (n == "udzial_wlad") return z(d.t_wd, "ud");
  if (n == "rwd") return rodzaj_wladania_opis(z(d.t_wd, "rp"));
  if (n == "wlasciciel") return z(d.t_wl, "nazwa");
  if (n == "adres") return z(d.t_wl, "adres");
  if (n == "udzial") return z(d.t_wl, "ud");
  if (n == "rwl") return rodzaj_prawa_opis(z(d.t_wl, "rp"));
  return std::nullopt;
}

// The search goes on behind the inserted text, so a replacement that contains co is not replaced
// again. An empty co must not be passed: it matches everywhere, and the text would grow without
// end.
std::string zamien(std::string s, std::string_view co, std::string_view na) {
  for (size_t i = 0; (i = s.find(co, i)) != std::string::npos; i += na.size()) s.replace(i, co.size(), na);
  return s;
}

}  // namespace

std::string liczba_pola(const kit::mem::table& t, std::string_view pole) {
  if (t.is_null(pole)) return {};
  const double v = t.as_float(pole);
  std::string s = liczba_txt(v, 4);
  // Zeros are cut only behind a decimal point: "12.5000" becomes "12.5" and "12.0000" becomes
  // "12", while the zeros of a plain "100" stay.
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

std::string jednostka_z_dzialek(const kontekst& k, int64_t id_budynku) {
  auto* db = k.Database;
  if (!db) return {};
  auto b = db->retrieve("Obj", id_budynku, "links");
  if (!b) return {};
  auto links = kol_json(*b, "Links");
  for (const auto& g : link_cele(wsk(links), kodek(k).nazwa(czlon_rej::dzialki_budynku))) {
    auto p = obj_po_gml_id(db, g, "id,links");
    if (!p) continue;
    auto pl = kol_json(*p, "Links");
    const std::string jr = link_pierwszy(wsk(pl), kodek(k).nazwa(czlon_rej::jrg_dzialki));
    if (!jr.empty()) return jr;
  }
  return {};
}

void dane_karty_budynku(const kontekst& k, int64_t id, std::string_view jrb, dane_karty& d) {
  // Everything gathered earlier is reset first, because the caller may pass the same dane_karty
  // for several sheets.
  d.lokal = false;
  d.idd2.clear();
  d.dz.clear();
  d.jrg.clear();
  def_tab_bud(d.trap);
  // Nothing here fills the ancillary rooms of a building, but przygotuj_karte hands this table to
  // the engine for both kinds of sheet.
  def_tab_pow(d.t_pp);
  auto* db = k.Database;
  std::optional<kit::db::record> obj = db ? db->retrieve("Obj", id) : std::nullopt;
  // An id that is not stored gets a new, unsaved record, so the sheet still has a row to print
  // from.
  if (!obj && db) obj = db->new_record("Obj");
  if (obj) bud_wiersz(k, *obj, d.trap, "");
  d.trap.first();
  // The parcels the building stands on, in its link order.
  if (obj && db) {
    auto links = kol_json(*obj, "Links");
    for (const auto& g : link_cele(wsk(links), kodek(k).nazwa(czlon_rej::dzialki_budynku))) {
      auto p = obj_po_gml_id(db, g, "id,attr,links");
      if (!p) continue;
      auto pa = kol_json(*p, "Attr");
      const std::string idd = json_txt(kodek(k).nazwa(czlon_rej::id_dzialki), wsk(pa));
      d.idd2 += idd + ", ";
      // A copy goes to idd_nr_arkusz, since idd is still needed whole for the precinct below.
      std::string nr = idd;
      const std::string arkusz = idd_nr_arkusz(nr);
      // Each parcel takes two lines. The closing line break has two characters, just like ", ", so
      // bez_ostatnich_dwoch can trim all three lists.
      d.dz += obetnij_spacje(nr) + " " + arkusz + "\r\n" + obreb_txt(k, idd) + "\r\n";
      auto pl = kol_json(*p, "Links");
      const auto jr = link_cele(wsk(pl), kodek(k).nazwa(czlon_rej::jrg_dzialki));
      // Only the first unit of each parcel is taken, and repeats are not removed: two parcels of
      // one unit print its number twice.
      if (!jr.empty()) d.jrg += jrg_nr(k, jr.front()) + ", ";
    }
  }
  d.idd2 = bez_ostatnich_dwoch(d.idd2);
  d.dz = bez_ostatnich_dwoch(d.dz);
  d.jrg = bez_ostatnich_dwoch(d.jrg);
  // A land unit's shares name it by their "JRG" link.
  if (jrb.empty())
    wlasciciele(k, jednostka_z_dzialek(k, id), "G", d);
  else
    wlasciciele(k, jrb, "B", d);
}

void dane_karty_lokalu(const kontekst& k, int64_t id, std::string_view jrl, dane_karty& d) {
  d.lokal = true;
  d.idd2.clear();
  d.dz.clear();
  d.jrg.clear();
  def_tab_lok(d.trap);
  auto* db = k.Database;
  std::optional<kit::db::record> obj = db ? db->retrieve("Obj", id) : std::nullopt;
  if (!obj && db) obj = db->new_record("Obj");
  if (obj) lok_wiersz(k, *obj, d.trap);
  d.trap.first();
  // There is no fallback to the parcels' unit as for a building: with an empty jrl both tables
  // stay without rows.
  wlasciciele(k, jrl, "L", d);
  lok_pom_przynalezne(k, static_cast<int>(id), d.t_pp);
}

// The owners' and holders' names are tried first and mean the same on both sheets; after them the
// lists for premises and buildings part, and a name in neither falls through to the object's
// columns.
std::optional<std::string> wartosc_karty(const kontekst& k, const dane_karty& d, std::string_view n) {
  if (auto o = wartosc_osob(d, n)) return o;
  const auto& t = d.trap;
  const bool wiersz = t.active() && !t.eof();
  const auto pole = [&](const char* f) { return wiersz ? t.as_text(f) : std::string(); };
  if (d.lokal) {
    const std::string idl = pole("idl");
    if (n == "udz_wsp") {
      // The first table's current row holds the GML id of a share object, whose numerator and
      // denominator are printed as "1/2"; without a row or object the value is empty.
      const std::string u = d.t_wl.active() && !d.t_wl.eof() ? d.t_wl.as_text("udz_wsp") : std::string();
      auto o = obj_po_gml_id(k.Database, u, "attr");
      if (u.empty() || !o) return std::string();
      auto a = kol_json(*o, "Attr");
      return json_txt(kodek(k).nazwa(czlon_rej::licznik_udzialu), wsk(a)) + "/" +
             json_txt(kodek(k).nazwa(czlon_rej::mianownik_udzialu), wsk(a));
    }
    if (n == "adr") return pole("adr");
    // The identifier starts with the codes of the larger units: from "141201_1.0001" and whatever
    // follows, 8 characters give "141201_1" and 13 give the precinct.
    if (n == "id_jedn_ew") return poczatek(idl, 8);
    if (n == "nr_kw") return obetnij_spacje(pole("kw"));
    if (n == "rodzaj") {
      const std::string r = pole("rodzaj");
      return r == "1" ? "mieszkalny" : r == "2" ? "niemieszkalny" : "";
    }
    if (n == "id_obreb") return poczatek(idl, 13);
    if (n == "obreb") return obreb_txt(k, idl);
    return pole_trap(d, n);
  }
  const std::string idb = pole("idb");
  if (n == "dz") return d.dz;
  if (n == "idd2") return d.idd2;
  if (n == "jrg") return d.jrg;
  // The stored addresses are separated by line breaks, while the sheet prints them on one line.
  if (n == "adr") return zamien(pole("adr"), "; \r\n", ", ");
  if (n == "fuz") return bud_funkcja15_opis(pole("fuz"), kodek(k));
  // Only "jr_bud" differs from its column name, jrb; the other two are read under their own names.
  if (n == "lkn" || n == "lkp" || n == "jr_bud")
    return wiersz ? var_txt(t.get(n == "jr_bud" ? std::string_view("jrb") : n)) : std::string();
  if (n == "bgi") return wiersz ? var_tak_nie(t.get("bgi")) : std::string();
  if (n == "cwt") return txt_tak_nie(pole("czywiata"));
  if (n == "pez" || n == "puw" || n == "pun" || n == "ppb")
    return wiersz ? liczba_pola(t, n) : std::string();
  // Without a row the result is "-1", not a blank.
  if (n == "lsl") return std::to_string(wiersz ? var_int(t.get("lsl")) : -1);
  if (n == "id_jedn_ew") return poczatek(idb, 8);
  if (n == "nr_kw") return pole("kw");
  if (n == "id_obreb") return poczatek(idb, 13);
  if (n == "obreb") return obreb_txt(k, idb);
  return pole_trap(d, n);
}

std::filesystem::path szablon_karty(const std::filesystem::path& dir_dane, bool lokal) {
  return dir_dane / "raporty" / (lokal ? "karta_lokalu.rpt.xml" : "karta_budynku.rpt.xml");
}

bool przygotuj_karte(const kontekst& k, dane_karty& d, const kit::report::report_template& t,
                     kit::report::prepared_document& doc, bool append) {
  using namespace kit::report;
  // The engine is given bare pointers to these datasets, so they are declared before it and
  // outlive it.
  std::vector<std::unique_ptr<dataset>> zrodla;
  engine e;
  for (auto [nazwa, tabela] : {std::pair{"frx_wl", &d.t_wl}, {"frx_wd", &d.t_wd}, {"frx_pp", &d.t_pp}}) {
    zrodla.push_back(table_dataset(*tabela));
    e.set_dataset(QString::fromLatin1(nazwa), zrodla.back().get());
  }
  // The lambda refers to k and d and is called while the template runs, so it reads the rows as
  // they stand at that moment. A missing value is passed on as nullopt, not as empty text.
  e.set_values([&](QStringView v) -> std::optional<QString> {
    auto w = wartosc_karty(k, d, v.toString().toStdString());
    if (!w) return std::nullopt;
    return QString::fromStdString(*w);
  });
  // Each source goes back to its first row, wherever earlier reading left it.
  for (auto& z : zrodla) z->first();
  return e.prepare(t, doc, append);
}

}  // namespace dira
