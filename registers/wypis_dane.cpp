/*
 * Gathers the data of a printed land-register extract and then answers its values by name, as
 * text. zbierz_wypis loads the object and fills the tables of dane_wypisu for one of three kinds:
 * a parcel, a registration unit with its parcels, or a graphic extract built from the shape's
 * vertices. wartosc_wypisu then reads the current row of those tables, so collecting has to come
 * first, and stepping through rows is done by moving the cursors between calls. dane_wypisu is the
 * state both halves share; some of its tables also serve as work space while a unit is collected.
 */
#include "registers/wypis_dane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "common/geometria_plaska.h"
#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "kit/civil.h"
#include "kit/gis/shape.h"
#include "kit/memtable/sql.h"
#include "kit/utf8.h"
#include "model/budynki.h"
#include "model/czlony_wlasne.h"
#include "model/dokumenty.h"
#include "model/dzialki.h"
#include "model/geometria_obj.h"
#include "model/kody_punktow.h"
#include "model/kw.h"
#include "model/operat_linki.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "model/teryt.h"
#include "model/udzialy.h"
#include "model/uzytki.h"

namespace dira {

namespace {

// Compared with Typ to turn other objects away and bound in the query for a unit's parcels, so it
// has to equal the stored class name exactly.
constexpr const char* klasa_dzialki = "EGB_DzialkaEwidencyjna";
// Separates lines within one value. usun_ostatni_crlf cuts two characters and so depends on this
// length.
constexpr const char* crlf = "\r\n";

// Parses the whole Attr document on every call; code that needs many attributes of one record
// parses it once and calls json_txt itself, as dodaj_punkt does.
std::string attr(const kit::db::record& o, std::string_view name) {
  const auto a = kol_json(o, "Attr");
  return json_txt(name, wsk(a));
}

// Reads the row the cursor stands on. The count is checked first, so a table left unfilled by this
// kind of extract gives empty text.
std::string txt(const kit::mem::table& t, std::string_view col) {
  return t.record_count() == 0 ? std::string() : t.as_text(col);
}

// Lists are built by adding the separator after every item, which leaves one too many at the end:
// A CRLF B CRLF becomes A CRLF B.
void usun_ostatni_crlf(std::string& s) {
  if (s.size() >= 2 && s.ends_with(crlf)) s.resize(s.size() - 2);
}

// Today in the local time zone without a time of day: the clock is formatted as a bare ISO date
// and parsed back. A failed parse gives a default date_time.
kit::date_time dzis() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  const auto c = kit::parse_iso(buf);
  return c ? kit::to_date_time(*c) : kit::date_time{};
}

// The import entry (time;file;export date;first id;last id) that wrote the row id.
std::vector<std::string> wpis_importu(std::string_view zakres_id, int64_t id) {
  size_t start = 0;
  // With "t1;a.gml;d1;1;500|t2;b.gml;d2;501;900" and id 620, the first entry's range 1 to 500
  // fails and the second, 501 to 900, is returned. The last entry has no '|' after it, so end
  // becomes the text's length and start then passes it, which ends the loop.
  while (start <= zakres_id.size()) {
    const size_t end = std::min(zakres_id.find('|', start), zakres_id.size());
    std::vector<std::string> pola;
    std::string_view wpis = zakres_id.substr(start, end - start);
    size_t p = 0;
    while (true) {
      const size_t q = wpis.find(';', p);
      pola.emplace_back(wpis.substr(p, q == std::string_view::npos ? std::string_view::npos : q - p));
      if (q == std::string_view::npos) break;
      p = q + 1;
    }
    // Shorter entries are skipped, so a non-empty answer has at least five fields and callers may
    // index 1 and 2. The range includes both ends, and the first entry that fits wins.
    if (pola.size() >= 5) {
      const int64_t od = txt_int_wiodacy(pola[3]), do_ = txt_int_wiodacy(pola[4]);
      if (od <= id && id <= do_) return pola;
    }
    start = end + 1;
  }
  return {};
}

// Joins the fixed text and the source file name, each switched by its own option: "T" and "a.gml"
// give "T; a.gml". The file name is that of the import entry covering the object's id, or plik_gml
// when no entry does.
std::string stopka(const dane_wypisu& d, const opcje_wypisu& o) {
  std::string s;
  if (o.stopka_tak) s = o.stopka_txt;
  if (o.stopka_naz_plik) {
    if (!s.empty()) s += "; ";
    // Without an object the id is -1, which lies outside every range of non-negative row ids.
    const auto w = wpis_importu(o.zakres_id, d.o ? d.o->id : -1);
    s += w.empty() ? o.plik_gml : w[1];
  }
  return s;
}

std::string kw_tekst(const kit::db::record& o) {
  const auto a = kol_json(o, "Attr");
  std::string s = kw_txt(wsk(a));
  std::string dok = json_txt(kodek_obj::wspolna(czlon_rej::dokument_wlasnosci), wsk(a));
  // With no plain attribute the numbered ones _1, _2 and so on are joined up to the first empty
  // one, so values in _1 and _3 without a _2 give just the first.
  if (dok.empty())
    for (int i = 1;; ++i) {
      const std::string v = json_txt(kodek_obj::wspolna(czlon_rej::dokument_wlasnosci) + "_" + std::to_string(i), wsk(a));
      if (v.empty()) break;
      dok = dolacz_srednik(dok, v);
    }
  if (!dok.empty()) {
    if (!s.empty()) s += crlf;
    s += "Dok. własności: " + dok;
  }
  return s;
}

std::string adresy_dzialki(const kontekst& k, const kit::db::record& o) {
  const auto l = kol_json(o, "Links");
  std::string s;
  for (const auto& id : kodek(k).cele(wsk(l), czlon_rej::adres_dzialki)) s += adres_nier_txt(k, id) + crlf;
  usun_ostatni_crlf(s);
  return s;
}

std::string uwagi(const kit::db::record& o) {
  std::string s = attr(o, kodek_obj::wspolna(czlon_rej::dodatkowe_informacje));
  const std::string zab = attr(o, kodek_obj::wspolna(czlon_rej::nr_rejestru_zabytkow));
  if (!zab.empty()) {
    if (!s.empty()) s += crlf;
    s += "Nr rej. zabytków: " + zab;
  }
  return s;
}

// The building id broken after its last dot before position 15 (counting from 1).
std::string idb_tekst(std::string_view idb) {
  // i stops at 13, the fourteenth character. "141201_1.0001.123.5_BUD" has dots at 8 and 13 within
  // that reach, so the lines become "141201_1.0001." and "123.5_BUD"; the later dot in the
  // building part is not considered. With no dot in reach the id stays on one line.
  size_t kropka = std::string_view::npos;
  for (size_t i = 0; i < idb.size() && i + 1 < 15; ++i)
    if (idb[i] == '.') kropka = i;
  if (kropka == std::string_view::npos) return std::string(idb);
  return std::string(idb.substr(0, kropka + 1)) + crlf + std::string(idb.substr(kropka + 1, 100));
}

// Serves both the plain building names and those ending in _jdr; the caller picks the table and
// strips the suffix. Values come from the table's current row, and the schema matters just for the
// function description.
std::string bud(const kit::mem::table& t, std::string_view name, const kodek_obj& schemat) {
  if (t.record_count() == 0) return {};
  if (name == "idb") return idb_tekst(t.as_text("IDB"));
  if (name == "funkcja_bud") return bud_rodzaj_opis(t.as_text("FUZ"), schemat);
  // A null code gives empty text and is not looked up as if it were a number.
  if (name == "status") return t.is_null("STS") ? std::string() : bud_status_opis(static_cast<int>(t.as_int("STS")));
  if (name == "mat_scian") return t.is_null("SCN") ? std::string() : bud_material_opis(static_cast<int>(t.as_int("SCN")));
  if (name == "kw_bud") return dolacz_srednik(t.as_text("EKW"), t.as_text("NKW"));
  if (name == "LKN") return var_txt(t.get("LKN"));
  if (name == "LKP") return var_txt(t.get("LKP"));
  if (name == "RBB") return var_txt(t.get("RBB"));
  if (name == "PEB") return var_txt(t.get("PEB"));
  if (name == "PEZ") return var_txt(t.get("PEZ"));  // the built-up area
  return {};
}

// Adds PEW over all rows by index, while the precision code and the unit come from the row under
// the cursor. Null areas are passed over.
std::string suma_klu(const kontekst& k, const kit::mem::table& t) {
  if (t.record_count() == 0) return {};
  double suma = 0;
  for (int i = 0; i < t.record_count(); ++i) {
    const kit::value v = t.cell(i, t.find_field("PEW"));
    if (const auto* d = std::get_if<double>(&v)) suma += *d;
  }
  return pow_txt(k, liczba_txt(suma, 4), t.as_text("DZP"), t.as_text("UOM"), true);
}

// Two decimals hold while every row has the precision code "2"; one row with another code, or
// none, makes it four. Areas 0.12 and 0.30 thus print as 0.42 with two decimals, or with four if
// either row has code "4". With metry no decimals are printed; the sum itself is not converted
// here.
std::string suma_pow(const kit::mem::table& t, bool metry) {
  double suma = 0;
  int miejsca = 2;
  const int pew = t.find_field("pew"), dzp = t.find_field("dzp");
  for (int i = 0; i < t.record_count(); ++i) {
    const kit::value v = t.cell(i, pew);
    if (const auto* d = std::get_if<double>(&v)) suma += *d;
    if (miejsca == 2 && kit::to_text(t.cell(i, dzp)) != "2") miejsca = 4;
  }
  if (metry) miejsca = 0;
  return liczba_txt(suma, miejsca);
}

// Appends to do_ and leaves what it already holds, matching columns by name so the two tables need
// not have the same layout. Nulls and columns unknown to do_ are left unset in the new row.
void kopiuj_wiersze(kit::mem::table& z, kit::mem::table& do_) {
  for (bool ok = z.first(); ok && !z.eof(); ok = z.next()) {
    do_.append();
    // Starts at 1: the value of the first field is not carried over.
    for (int i = 1; i < z.field_count(); ++i) {
      const auto& f = z.field(i);
      const kit::value v = z.get(i);
      if (!kit::is_null(v) && do_.find_field(f.name) >= 0) do_.set(f.name, v);
    }
    do_.post();
  }
}

// Writes into the row of tdz that is being edited, so it has to run between that row's append and
// post. Symbols and areas are built in the same pass, which keeps line i of uz beside line i of
// uz_pew. It moves the cursor of kl to the end.
void podsumuj_klu(const kontekst& k, kit::mem::table& kl, kit::mem::table& tdz) {
  std::string uz, uz_pew;
  for (bool ok = kl.first(); ok && !kl.eof(); ok = kl.next()) {
    uz += klu_symbol(kl.as_text("OFU"), kl.as_text("OZU"), kl.as_text("OZK")) + crlf;
    uz_pew += pow_txt(k, kl.as_text("PEW_STR"), kl.as_text("DZP"), kl.as_text("UOM"), true) + crlf;
  }
  usun_ostatni_crlf(uz);
  usun_ostatni_crlf(uz_pew);
  tdz.set("uz", uz);
  tdz.set("uz_pew", uz_pew);
}

// Rows are the same land use when OFU, OZU and OZK all agree; then their areas are added,
// otherwise a new row is opened. An area of 0.10 with code "2" merged with 0.2534 of code "4"
// gives 0.3534 with code "4".
void scal_klu(kit::mem::table& kl, kit::mem::table& suma) {
  for (bool ok = kl.first(); ok && !kl.eof(); ok = kl.next()) {
    if (suma.locate("OFU;OZU;OZK", {kl.get("OFU"), kl.get("OZU"), kl.get("OZK")})) {
      suma.edit();
      suma.set("PEW", suma.as_float("PEW") + kl.as_float("PEW"));
      // A code other than "2" replaces the stored one and a later "2" never puts it back, so the
      // sum is not shown with fewer decimals than one of its parts needs.
      if (kl.as_text("DZP") != "2") suma.set("DZP", kl.get("DZP"));
      suma.post();
    } else {
      suma.append();
      for (const char* c : {"id", "PEW", "DZP", "OFU", "OZU", "OZK", "UOM"}) suma.set(c, kl.get(c));
      suma.post();
    }
  }
}

}  // namespace

// Every table gets its columns and is opened here, so wartosc_wypisu can ask for the row count of
// a table that the chosen kind of extract never fills.
dane_wypisu::dane_wypisu() {
  using kit::mem::ftype;
  tdz_jdr.define({{"id", ftype::int32},
                  {"idd", ftype::text, 50},
                  {"nr", ftype::text, 30},
                  {"am", ftype::text, 30},
                  {"adr", ftype::text, 200},
                  {"dzp", ftype::text, 5},
                  {"pew_str", ftype::text, 50},
                  {"pew", ftype::float64},
                  {"uz", ftype::memo},
                  {"uz_pew", ftype::memo},
                  {"dok", ftype::memo},
                  {"zab", ftype::text, 200},
                  {"nos", ftype::text, 100},
                  {"wrt", ftype::text, 100},
                  {"sort", ftype::text, 100}},
                 {{"sort", "sort"}});
  tdz_jdr.create();
  // Rows are walked in the order of the sort column, which zbierz_jednostke fills with
  // klucz_sort_dz, and not in the order the parcels were read.
  tdz_jdr.set_index_name("sort");
  for (auto* t : {&t_wl, &t_wd, &twl_wd, &t_dz}) {
    def_tab_wlasc(*t);
    t->open();
  }
  for (auto* t : {&t_kl, &tklu_jdr}) {
    def_tab_uzytki(*t);
    t->open();
  }
  def_tab_dok(t_dok);
  t_dok.open();
  // The columns of a vertex row and of a boundary point; tp1 adds the areas and the side.
  const std::vector<kit::mem::field_def> punkt = {
      {"id", ftype::int32},    {"enklawa", ftype::int32}, {"nr", ftype::text, 50},  {"x", ftype::float64},
      {"y", ftype::float64},   {"ozr", ftype::text, 200}, {"kerg", ftype::text, 100}, {"bpp", ftype::text, 5},
      {"stb", ftype::text, 5}, {"zrd", ftype::text, 5},   {"rzg", ftype::text, 5},   {"spg", ftype::text, 5},
      {"isd", ftype::text, 5}, {"spd", ftype::text, 5},   {"dod", ftype::memo}};
  tp.define(punkt);
  tp.create();
  // Starts from the point columns so that zbierz_graficzny can copy a matched point into a vertex
  // row under the same names.
  auto wierzcholek = punkt;
  wierzcholek.push_back({"pow_mat", ftype::float64});
  wierzcholek.push_back({"pow_geo", ftype::float64});
  wierzcholek.push_back({"dl", ftype::float64});
  tp1.define(wierzcholek);
  tp1.create();
  tp2.define({{"enklawa", ftype::int32}});
  tp2.create();
  for (auto* t : {&t_bud, &tbud_jdr}) {
    def_tab_bud(*t);
    t->open();
  }
}

// Looks at the first two characters, case-sensitively; any other text, an empty one too, means a
// parcel extract.
rodzaj_wypisu rodzaj_z_opisu(std::string_view opis) {
  if (opis.starts_with("GR")) return rodzaj_wypisu::graficzny;
  if (opis.starts_with("JR")) return rodzaj_wypisu::jednostka;
  return rodzaj_wypisu::dzialka;
}

namespace {

/// One boundary point (a register point, or a survey point of "Punkty") appended to tp.
void dodaj_punkt(const kontekst& k, const kit::db::record& p, kit::mem::table& tp) {
  const auto attr = kol_json(p, "Attr");
  const auto* a = wsk(attr);
  // The two classes keep the same facts under different attributes: "Punkty" has its own names,
  // while register points go through the schema's codec.
  const bool punkty = kol_txt(p, "Typ") == "Punkty";
  tp.append();
  tp.set("id", p.id);
  tp.set("kerg", operaty_txt(k, p, false));
  tp.set("nr", json_txt(punkty ? std::string("Numer") : kodek(k).nazwa(czlon_rej::id_punktu), a));
  tp.set("ozr", punkty ? json_txt(czl::ozr, a) : pkt_ozr(k, a));
  if (!punkty) tp.set("zrd", json_txt(kodek_obj::wspolna(czlon_rej::zrodlo_danych), a));
  tp.set("stb", punkty ? json_txt(czl::stb, a) : pkt_stb(k, a));
  tp.set("spd", punkty ? json_txt(czl::spd, a) : pkt_spd(k, a));
  tp.set("isd", punkty ? json_txt(czl::isd, a) : pkt_isd(k, a));
  std::string spg;
  const kodek_obj& kod = kodek(k);
  // The presence of the position-error member in the schema decides for all three fields. Without
  // it bpp and rzg stay unset and spg is written as empty text.
  if (kod.ma(czlon_rej::blad_polozenia)) {
    tp.set("bpp", kod.txt(a, czlon_rej::blad_polozenia));
    tp.set("rzg", kod.txt(a, czlon_rej::rzad_granicy));
    spg = kod.txt(a, czlon_rej::sporna_granica);
  }
  const std::string male = kit::ascii_lower(spg);
  // "True" or "FALSE" in any letter case becomes TAK or NIE; other text is kept as stored.
  tp.set("spg", male == "true" ? std::string("TAK") : male == "false" ? std::string("NIE") : spg);
  tp.set("dod", json_txt(kodek_obj::wspolna(czlon_rej::dodatkowe_informacje), a));
  const auto x = tablica_obj(p, "X"), y = tablica_obj(p, "Y");
  // The position is read from index 2 of the arrays. With fewer elements x and y stay null, and
  // the vertex search in zbierz_graficzny passes over such a row.
  if (x.size() >= 3 && y.size() >= 3) {
    tp.set("x", x[2]);
    tp.set("y", y[2]);
  }
  tp.post();
}

/// The points of "Punkty" and of the register's boundary points standing inside the box.
void punkty_w_obszarze(const kontekst& k, const kit::gis::extent& box, kit::mem::table& tp) {
  // The order matters: the vertex search takes the first row that fits, so where both classes have
  // a point at one place the "Punkty" one wins. A point inside the box need not lie on the
  // boundary; the later comparison with the vertices sorts that out.
  for (const char* typ : {"Punkty", "EGB_PunktGraniczny"})
    for (const auto& p : obj_lista(k.Database, "(typ=?)", {std::string(typ)})) {
      const auto x = tablica_obj(p, "X"), y = tablica_obj(p, "Y");
      if (x.size() < 3 || y.size() < 3) continue;
      // A stored X is the northing, the map's x the easting.
      if (y[2] >= box.xmin && y[2] <= box.xmax && x[2] >= box.ymin && x[2] <= box.ymax) dodaj_punkt(k, p, tp);
    }
}

}  // namespace

// Fills tp with candidate boundary points, tp2 with one row per part of the shape and tp1 with one
// row per vertex, described by the point that stands on it. Tables and areas are reset first, so
// an object without a shape leaves them empty.
void zbierz_graficzny(const kontekst& k, dane_wypisu& d, const opcje_graficzne& g) {
  for (auto* t : {&d.tp, &d.tp1, &d.tp2}) t->empty();
  d.pow_mat = d.pow_geo = 0;
  if (!d.o || !k.Database) return;
  const auto ksztalt = obj_to_shp(*d.o);
  if (!ksztalt) return;
  const std::string typ = kol_txt(*d.o, "Typ");
  // The object is itself a boundary point and becomes the first candidate for its own vertex.
  if (typ == "EGB_PunktGraniczny") dodaj_punkt(k, *d.o, d.tp);
  const auto links = kol_json(*d.o, "Links");
  const auto attr = kol_json(*d.o, "Attr");
  const kodek_obj& kod = kodek(k);
  // Three cases: with no links at all the box is searched just for an object that has a parcel id;
  // with links but no boundary-point entry, or a null one, it is searched for any object;
  // otherwise the linked points alone are taken.
  if (!links) {
    if (!kod.txt(wsk(attr), czlon_rej::id_dzialki).empty()) punkty_w_obszarze(k, ksztalt->bounds(), d.tp);
  } else if (auto n = const_cast<kit::json::doc&>(*links).root().find(kod.nazwa(czlon_rej::punkty_granicy));
             !n || n->is_null()) {
    punkty_w_obszarze(k, ksztalt->bounds(), d.tp);
  } else {
    // A link whose target is not in the database is skipped; its vertex then shows bare
    // coordinates unless another linked point stands there.
    for (const auto& cel : kod.cele(wsk(links), czlon_rej::punkty_granicy))
      if (auto p = obj_po_gml_id(k.Database, cel)) dodaj_punkt(k, *p, d.tp);
  }

  static constexpr const char* z_punktu[] = {"nr",  "x",   "y",   "ozr", "kerg", "bpp", "stb",
                                             "zrd", "rzg", "spg", "dod", "isd",  "spd"};
  bool pierwszy = true;
  for (int czesc = 0; czesc < ksztalt->part_count(); ++czesc) {
    d.tp2.append();
    d.tp2.set("enklawa", int64_t{czesc});
    d.tp2.post();
    // n is the index of the last vertex and not the count, so the loop below runs up to and
    // including it.
    const int n = ksztalt->part_size(czesc) - 1;
    const auto p0 = ksztalt->get_point(czesc, 0);
    for (int i = 0; i <= n; ++i) {
      const auto p = ksztalt->get_point(czesc, i);
      // A closed ring repeats its first vertex at the end. A triangle has four stored vertices and
      // n = 3; vertex 3 equals vertex 0 and is dropped, leaving three rows. Row 2 still gets the
      // length of the closing side, as dl is measured to vertex 3 of the shape. The test comes
      // before the append, so no half-made row is left behind.
      if (i == n && g.no_last_point && n >= 2 && std::abs(p.x - p0.x) < 0.00001 && std::abs(p.y - p0.y) < 0.00001)
        continue;
      d.tp1.append();
      // The first candidate within 0.001 on both axes is taken. The axes are crossed in the
      // comparison because tp holds the northing as x.
      int znaleziony = -1;
      for (int r = 0; r < d.tp.record_count() && znaleziony < 0; ++r) {
        const auto px = d.tp.cell(r, d.tp.find_field("x")), py = d.tp.cell(r, d.tp.find_field("y"));
        const auto* nx = std::get_if<double>(&px);
        const auto* ny = std::get_if<double>(&py);
        if (nx && ny && std::abs(*nx - p.y) <= 0.001 && std::abs(*ny - p.x) <= 0.001) znaleziony = r;
      }
      if (znaleziony >= 0) {
        // The copy includes x and y, so a matched vertex prints the point's own coordinates and
        // not those of the shape.
        for (const char* c : z_punktu) d.tp1.set(c, d.tp.cell(znaleziony, d.tp.find_field(c)));
      } else {
        // Without a point the shape's coordinates are used, swapped to the same northing-first
        // order as in tp.
        d.tp1.set("x", p.y);
        d.tp1.set("y", p.x);
      }
      d.tp1.set("enklawa", int64_t{czesc});
      // The last vertex has no following one; if it is kept, its dl stays null and the value
      // "czolowka" is empty there.
      if (i < n) {
        const auto q = ksztalt->get_point(czesc, i + 1);
        d.tp1.set("dl", std::hypot(q.x - p.x, q.y - p.y));
      }
      // Areas belong to the whole shape, not to a part, so they are worked out once and stored on
      // the first vertex row as well as in d. The centroid goes to pole_korekta northing first.
      if (pierwszy) {
        pierwszy = false;
        const double pole = ksztalt->area();
        const auto c = ksztalt->centroid();
        d.pow_mat = std::round(pole);
        d.pow_geo = std::round(pole_korekta(g.epsg, pole, c.y, c.x));
        d.tp1.set("pow_mat", d.pow_mat);
        d.tp1.set("pow_geo", d.pow_geo);
      }
      d.tp1.post();
    }
  }
  // The cursors go back to the first rows, because the values are read from the current row.
  for (auto* t : {&d.tp, &d.tp1, &d.tp2}) t->first();
}

// The result tells whether the object is missing, is no parcel though the kind requires one, or
// was collected. Both failing cases return before d is changed.
wynik_wypisu zbierz_wypis(const kontekst& k, int id, rodzaj_wypisu rodzaj, dane_wypisu& d,
                          const opcje_graficzne& g) {
  auto* db = k.Database;
  if (!db) return wynik_wypisu::brak_obiektu;
  auto o = db->retrieve("Obj", id);
  if (!o) return wynik_wypisu::brak_obiektu;
  if (rodzaj == rodzaj_wypisu::graficzny) {
    // A redaction object stands for the object it was drawn for.
    if (const int64_t r = int_or0((*o)["Redakcja"]); r > 0) {
      // If the source row is gone, the redaction object itself is shown.
      if (auto zrodlo = db->retrieve("Obj", r)) o = std::move(zrodlo);
    }
    d.id = static_cast<int>(o->id);
    d.o = std::move(*o);
    d.gml_id = kol_txt(*d.o, "GML_Id");
    zbierz_graficzny(k, d, g);
    return wynik_wypisu::obiekt;
  }
  if (kol_txt(*o, "Typ") != klasa_dzialki) return wynik_wypisu::nie_dzialka;
  d.id = id;
  d.o = std::move(*o);
  d.gml_id = kol_txt(*d.o, "GML_Id");
  d.jr_gml_id.clear();
  // jrg is assigned again just when a unit link exists; without the clearing, a parcel with no
  // unit would show the number of the one collected before.
  d.jrg.clear();
  const auto l = kol_json(*d.o, "Links");
  d.jr_gml_id = link_pierwszy(wsk(l), kodek(k).nazwa(czlon_rej::jrg_dzialki));
  if (!d.jr_gml_id.empty()) d.jrg = jrg_nr(k, d.jr_gml_id);
  if (rodzaj == rodzaj_wypisu::jednostka) {
    zbierz_jednostke(k, d);
    return wynik_wypisu::dzialka;
  }
  def_tab_wlasc(d.t_wl);
  def_tab_wlasc(d.t_wd);
  d.t_wl.open();
  d.t_wd.open();
  // Owners and holders come from the same routine, told apart by the flag, and are kept in
  // separate tables for a parcel; a unit puts them together in twl_wd.
  jr_wl_wd(k, d.jr_gml_id, {.wlasciciele = true, .z_adresami = true}, d.t_wl);
  jr_wl_wd(k, d.jr_gml_id, {.wlasciciele = false, .z_adresami = true}, d.t_wd);
  dz_klu(k, id, d.t_kl);
  ob_dokumenty(k, id, d.jr_gml_id, d.t_dok);
  dz_budynki(k, d.gml_id, d.t_bud, "");
  for (auto* t : {&d.t_wl, &d.t_wd, &d.t_kl, &d.t_dok, &d.t_bud}) t->first();
  return wynik_wypisu::dzialka;
}

// Expects k.Database and the d.jr_gml_id that zbierz_wypis has read from the parcel. The tables
// with _jdr and twl_wd hold the result, while t_wd, t_bud, t_kl and t_dok are work space for one
// step or one parcel at a time.
void zbierz_jednostke(const kontekst& k, dane_wypisu& d) {
  auto* db = k.Database;
  d.tdz_jdr.empty();
  for (auto* t : {&d.twl_wd, &d.t_wd}) {
    def_tab_wlasc(*t);
    t->open();
  }
  def_tab_uzytki(d.tklu_jdr);
  d.tklu_jdr.open();
  def_tab_bud(d.tbud_jdr);
  d.tbud_jdr.open();
  // A parcel without a unit leaves the unit tables empty; the query below is not run with an empty
  // id.
  if (d.jr_gml_id.empty()) {
    def_tab_dok(d.t_dok);
    d.t_dok.open();
    return;
  }
  jr_wl_wd(k, d.jr_gml_id, {.wlasciciele = true, .z_adresami = true}, d.twl_wd);
  jr_wl_wd(k, d.jr_gml_id, {.wlasciciele = false, .z_adresami = true}, d.t_wd);
  // Holders follow the owners in one table; the "wlasnosc" column still tells which is which when
  // "forma" is asked for.
  kopiuj_wiersze(d.t_wd, d.twl_wd);
  // Whole ids in the link array: a unit ...1 must not take the parcels of a unit ...12.
  const auto dzialki = obj_lista(db, "(typ=?) and " + link_warunek(kodek(k).nazwa(czlon_rej::jrg_dzialki)),
                                 {std::string(klasa_dzialki), link_wzorzec(d.jr_gml_id)});
  bool pierwsza = true;
  for (const auto& dz : dzialki) {
    const auto a = kol_json(dz, "Attr");
    const std::string idd = kodek(k).txt(wsk(a), czlon_rej::id_dzialki);
    // The row stays open until the post at the end of the loop, so that podsumuj_klu can write its
    // two columns into it.
    d.tdz_jdr.append();
    d.tdz_jdr.set("id", dz.id);
    d.tdz_jdr.set("idd", idd);
    d.tdz_jdr.set("sort", klucz_sort_dz(idd));
    d.tdz_jdr.set("nr", idd_czesc(idd, 1));
    d.tdz_jdr.set("am", idd_czesc(idd, 3));
    const auto l = kol_json(dz, "Links");
    std::string adr;
    for (const auto& a_id : link_cele(wsk(l), "lokalizacjaDzialki2")) adr = dolacz_srednik(adr, adres_nier_txt(k, a_id));
    d.tdz_jdr.set("adr", adr);
    const std::string pew = dz_pow_txt(k, dz);
    d.tdz_jdr.set("pew_str", pew);
    // Read back from the printed text, so the total adds the same figures that the parcel rows
    // show.
    d.tdz_jdr.set("pew", txt_float_wiodacy(pew));
    // The precision code under the name of either schema generation.
    std::string dzp = json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::dokladnosc_pola), wsk(a));
    if (dzp.empty()) dzp = json_txt(kodek_obj::schemat_2015().nazwa(czlon_rej::dokladnosc_pola), wsk(a));
    d.tdz_jdr.set("dzp", dzp);
    const std::string nr = idd_czesc(idd, 1);
    // The first parcel's land uses and buildings go straight into the unit's tables. Later parcels
    // are read into the work tables and then merged.
    if (pierwsza) {
      dz_klu(k, static_cast<int>(dz.id), d.tklu_jdr);
      podsumuj_klu(k, d.tklu_jdr, d.tdz_jdr);
      dz_budynki(k, kol_txt(dz, "GML_Id"), d.tbud_jdr, nr);
      pierwsza = false;
    } else {
      dz_budynki(k, kol_txt(dz, "GML_Id"), d.t_bud, nr);
      // Buildings are appended without looking for duplicates, so t_bud must hold this parcel's
      // rows and no others at this point.
      kopiuj_wiersze(d.t_bud, d.tbud_jdr);
      dz_klu(k, static_cast<int>(dz.id), d.t_kl);
      podsumuj_klu(k, d.t_kl, d.tdz_jdr);
      // Runs after podsumuj_klu, which needs the parcel's own areas; the merge adds them to the
      // unit's totals. If the first parcel has 0.10 of a use and the second 0.25, tklu_jdr ends
      // with 0.35.
      scal_klu(d.t_kl, d.tklu_jdr);
    }
    ob_dokumenty(k, static_cast<int>(dz.id), d.jr_gml_id, d.t_dok);
    std::string dok = kw_txt(wsk(a));
    const std::string wl = json_txt(kodek_obj::wspolna(czlon_rej::dokument_wlasnosci), wsk(a));
    if (!wl.empty()) dok = dok.empty() ? wl : dok + crlf + wl;
    // The signatures of the documents are a fallback, used when the parcel has neither a
    // land-register number nor an ownership document.
    if (dok.empty()) {
      for (bool ok = d.t_dok.first(); ok && !d.t_dok.eof(); ok = d.t_dok.next())
        if (!d.t_dok.as_text("SYG").empty()) dok += d.t_dok.as_text("SYG") + crlf;
      usun_ostatni_crlf(dok);
    }
    d.tdz_jdr.set("dok", dok);
    d.tdz_jdr.set("zab", json_txt(kodek_obj::wspolna(czlon_rej::nr_rejestru_zabytkow), wsk(a)));
    d.tdz_jdr.set("nos", json_txt(kodek_obj::wspolna(czlon_rej::id_rejonu_stat), wsk(a)));
    d.tdz_jdr.set("wrt", json_txt(kodek_obj::wspolna(czlon_rej::wartosc_gruntu), wsk(a)));
    d.tdz_jdr.post();
  }
  for (auto* t : {&d.tdz_jdr, &d.twl_wd, &d.tklu_jdr, &d.tbud_jdr}) t->first();
}

// "141201_1.0001.123/4" gives "123/4". Text without a dot comes back whole, and the tail is
// limited to 100 characters.
std::string po_ostatniej_kropce(std::string_view s) {
  const size_t p = s.rfind('.');
  return std::string(p == std::string_view::npos ? s : s.substr(p + 1, 100));
}

// The counterpart of po_ostatniej_kropce. The dot stays with this part, so the two join to the
// full number again: "141201_1.0001." and "G12".
std::string do_ostatniej_kropki(std::string_view s) {
  const size_t p = s.rfind('.');
  return std::string(p == std::string_view::npos ? s : s.substr(0, p + 1));
}

std::string oznaczenie_jednostki(std::string_view id_jednostki) {
  std::string nr = po_ostatniej_kropce(id_jednostki);
  std::string prefiks;
  if (nr.starts_with('G')) {
    // The letter has to go before the leading zeros can be dropped, since they stand behind it:
    // "G00012" leaves "00012" for bez_zer_wiodacych, and the prefix is put in front afterwards.
    prefiks = "G.";
    nr.erase(0, 1);
  }
  return prefiks + bez_zer_wiodacych(nr);
}

namespace {

/// The graphic extract's description of its object: a parcel, a land-use or a classification
/// contour by its identifier and codes, with a second line naming the units of that identifier;
/// any other object by its two areas.
std::string opis_graficzny(const kontekst& k, const kit::db::record& ob, const std::string& idd, const dane_wypisu& d) {
  // Both areas were set by zbierz_graficzny, already rounded to whole numbers, so they are
  // formatted without decimals.
  const std::string m = pow_txt(k, liczba_txt(d.pow_mat, 0), "1", "m2", true);
  const std::string g = pow_txt(k, liczba_txt(d.pow_geo, 0), "1", "m2", true);
  const std::string typ = kol_txt(ob, "Typ");
  std::string opis, id;
  if (typ == klasa_dzialki) {
    id = idd;
    opis = "Identyfikator działki: " + idd + ";  pow. ewidencyjna: " + dz_pow_txt(k, ob) + " (pow. mat.: " + m +
           "; pow. geo.: " + g + ")";
  } else if (typ == "EGB_KonturUzytkuGruntowego") {
    id = attr(ob, kodek(k).nazwa(czlon_rej::id_uzytku));
    opis = "Identyfikator użytku: " + id + ";  rodzaj użytku (OFU): " + attr(ob, kodek(k).nazwa(czlon_rej::ofu)) + "; pow. mat.: " + m +
           "; pow. geo.: " + g;
  } else if (typ == "EGB_KonturKlasyfikacyjny") {
    id = attr(ob, kodek(k).nazwa(czlon_rej::id_konturu));
    opis = "Identyfikator konturu: " + id + ";  rodzaj użytku (OZU): " + attr(ob, kodek(k).nazwa(czlon_rej::ozu)) +
           ";  klasa bonitacyjna (OZK): " + attr(ob, kodek(k).nazwa(czlon_rej::ozk)) + "; pow. mat.: " + m + "; pow. geo.: " + g;
  } else {
    return "pow. matematyczna: " + m + "; pow. geodezyjna (zredukowana): " + g;
  }
  // A shorter identifier, an empty one too, names no units and leaves the description on one line.
  if (id.size() > 5) {
    const auto nazwy = nazwy_jednostek(id, k.Database);
    opis += std::string(crlf) + "woj.: " + nazwy.woj + ";  powiat: " + nazwy.pow + ";  gmina: " + nazwy.gmi +
            ";  obręb: " + nazwy.obr;
  }
  return opis;
}

}  // namespace

// Names are compared case-sensitively, one test after another, and the first that fits answers; a
// name whose condition fails may run on to the end and give empty text. d is mostly read, but
// "dzierzawa" refills d.t_dz and walks through it.
std::string wartosc_wypisu(const kontekst& projekt, dane_wypisu& d, const opcje_wypisu& o, std::string_view n) {
  // The extract's own schema generation and area unit stand for the queries too.
  kontekst k = projekt;
  // Set on a copy, so the caller's project keeps its own settings. It has to come before the first
  // kodek(k), because the parcel id below is read under the schema chosen here.
  k.schemat = o.schemat;
  k.opcje_usera.metry = o.metry;
  auto* db = k.Database;
  const kit::db::record* ob = d.o ? &*d.o : nullptr;
  const std::string idd = ob ? attr(*ob, kodek(k).nazwa(czlon_rej::id_dzialki)) : std::string();
  // The rest of the name is taken as the attribute's name: "o_abc" prints the attribute "abc".
  // Names such as "obreb" or "opis" lack the underscore and are not caught.
  if (n.starts_with("o_")) return ob ? attr(*ob, n.substr(2)) : std::string();
  if (n.starts_with("adr_")) {
    if (idd.size() <= 5) return {};
    if (n.find("g5wjd") != std::string_view::npos) return jednostka_adm_nazwa(idd, poziom_teryt::wojewodztwo, db);
    if (n.find("g5pwj") != std::string_view::npos) return jednostka_adm_nazwa(idd, poziom_teryt::powiat, db);
    if (n.find("g5jew") != std::string_view::npos) return teryt_nazwa(idd.substr(0, 8));
    if (n.find("g5gmn") != std::string_view::npos) return jednostka_adm_nazwa(idd, poziom_teryt::gmina, db);
    return {};
  }
  if (n == "g5idd") return idd;
  if (n == "am") return idd_czesc(idd, 3);
  if (n == "naz_pliku") return stopka(d, o);
  if (n == "id_pracy") return o.id_pracy;
  if (n == "tyt_dz") return o.tyt_dz;
  if (n == "tyt_jed") return o.tyt_jed;
  // The first 8 characters name the registration unit's area and the first 13 the precinct within
  // it: "141201_1" and "141201_1.0001" from "141201_1.0001.123". When no name is found, the code
  // itself is printed.
  if (n == "jedn_ew") {
    const std::string s = idd.substr(0, 8);
    const std::string nazwa = jew_nazwa(s, db);
    return nazwa.empty() ? s : nazwa;
  }
  if (n == "obreb") {
    const std::string s = idd.substr(0, 13);
    const std::string nazwa = obr_nazwa(s, db);
    return nazwa.empty() ? s : nazwa;
  }
  if (n == "g5pew") return ob ? dz_pow_txt(k, *ob) : std::string();
  if (n == "kw") return ob ? kw_tekst(*ob) : std::string();
  if (n == "dz_adr") return ob ? adresy_dzialki(k, *ob) : std::string();
  if (n == "jedn_rej") return d.jrg;
  if (n == "data") {
    // The current date, unless the export date of the import entry covering the object is asked
    // for; with no such entry the value is empty.
    if (!o.data_gml) return data_txt(dzis(), 9);
    const auto w = wpis_importu(o.zakres_id, ob ? ob->id : -1);
    return w.size() > 2 ? data_txt(txt_data_iso(w[2]), 9) : std::string();
  }
  if (n == "uwagi") return ob ? uwagi(*ob) : std::string();
  if (n == "ozn_nr_rej") {
    if (!o.dod_ozn || d.jr_gml_id.empty()) return {};
    const auto jr = obj_klasy_po_gml_id(db, "EGB_JednostkaRejestrowaGruntow", d.jr_gml_id);
    return jr ? oznaczenie_jednostki(attr(*jr, kodek(k).nazwa(czlon_rej::id_jednostki))) : std::string();
  }
  if (n == "ozn_nr_dz") return o.dod_ozn ? po_ostatniej_kropce(idd) : std::string();
  if (n == "jedn_rej1") return d.jrg.empty() ? std::string() : do_ostatniej_kropki(d.jrg);
  if (n == "jedn_rej2") return d.jrg.empty() ? std::string() : po_ostatniej_kropce(d.jrg);
  // owners and holders
  if (n == "wlasciciel") return txt(d.t_wl, "nazwa");
  if (n == "adres") return txt(d.t_wl, "adres");
  if (n == "udzial") return txt(d.t_wl, "ud");
  if (n == "rwl") return d.t_wl.record_count() ? rodzaj_prawa_opis(d.t_wl.as_text("rp")) : std::string();
  // pgr takes precedence, and grr is printed when it is empty; the holders' value below follows
  // the same rule.
  if (n == "grupa_rej") return txt(d.t_wl, "pgr").empty() ? txt(d.t_wl, "grr") : txt(d.t_wl, "pgr");
  if (n == "wladajacy") return txt(d.t_wd, "nazwa");
  if (n == "adres_wlad") return txt(d.t_wd, "adres");
  if (n == "udzial_wlad") return txt(d.t_wd, "ud");
  if (n == "rwd") return d.t_wd.record_count() ? rodzaj_wladania_opis(d.t_wd.as_text("rp")) : std::string();
  if (n == "grupa_rej_rwd") return txt(d.t_wd, "pgr").empty() ? txt(d.t_wd, "grr") : txt(d.t_wd, "pgr");
  if (n == "gr_rej") return d.id > 0 ? grupa_rejestrowa_dzialki(k, d.id) : std::string();
  // land uses
  if (n == "kl_g5ofu") return txt(d.t_kl, "OFU");
  if (n == "kl_g5ozu") return txt(d.t_kl, "OZU");
  if (n == "kl_g5ozk") return txt(d.t_kl, "OZK");
  if (n == "kl_g5pew")
    return d.t_kl.record_count() ? pow_txt(k, d.t_kl.as_text("PEW_STR"), d.t_kl.as_text("DZP"), d.t_kl.as_text("UOM"), true)
                                 : std::string();
  if (n == "kl_suma_g5pew") return suma_klu(k, d.t_kl);
  // documents
  if (n == "dok_typ") return d.t_dok.record_count() ? (d.t_dok.as_int("operat") ? "Operat" : "Dokument") : std::string();
  if (n == "dok_rodzaj")
    return d.t_dok.record_count() && !d.t_dok.is_null("KDK") ? dok_rodzaj_opis(static_cast<int>(d.t_dok.as_int("KDK")))
                                                            : std::string();
  if (n == "dok_g5nsr") return txt(d.t_dok, "NSR");
  if (n == "dok_g5opd") return txt(d.t_dok, "OPD");
  if (n == "dok_g5syg") {
    if (!d.t_dok.record_count()) return {};
    // A survey document is named by its IDO alone; other documents print the signature with IDM,
    // if there is one, on a second line.
    if (d.t_dok.as_int("operat")) return d.t_dok.as_text("IDO");
    std::string s = d.t_dok.as_text("SYG");
    if (!d.t_dok.as_text("IDM").empty()) s += crlf + d.t_dok.as_text("IDM");
    return s;
  }
  if (n == "dok_g5dtd") {
    if (!d.t_dok.record_count()) return {};
    const char* c = d.t_dok.as_int("operat") ? "DPO" : "DTD";
    const kit::value v = d.t_dok.get(c);
    const auto* dt = std::get_if<kit::date_time>(&v);
    // A date with a day count of 100 or less is treated as not given, as is a value that is no
    // date.
    return dt && dt->days > 100 ? data_txt(*dt, 9) : std::string();
  }
  // buildings
  if (n == "idb" || n == "funkcja_bud" || n == "status" || n == "mat_scian" || n == "kw_bud" || n == "LKN" ||
      n == "LKP" || n == "RBB" || n == "PEB" || n == "PEZ")
    return bud(d.t_bud, n, kodek(k));
  // Just building names are answered here. Others with this suffix, such as "udzial_jdr" or
  // "nr_jdr", drop through to the unit tests below, so this block must not return for an unknown
  // base.
  if (n.ends_with("_jdr")) {
    const std::string_view base = n.substr(0, n.size() - 4);
    if (base == "idb" || base == "funkcja_bud" || base == "status" || base == "mat_scian" || base == "kw_bud" ||
        base == "LKN" || base == "LKP" || base == "RBB" || base == "PEB" || base == "PEZ")
      return bud(d.tbud_jdr, base, kodek(k));
  }
  if (n == "dzierzawa") {
    std::string opis;
    auto& t_dz = d.t_dz;
    // Queried anew each time the name is asked for. An empty description means no lease, and then
    // nothing is printed.
    dz_dzierzawy(k, opis, d.gml_id, t_dz);
    if (opis.empty()) return {};
    std::string linie;
    for (bool ok = t_dz.first(); ok && !t_dz.eof(); ok = t_dz.next())
      linie += t_dz.as_text("nazwa") + "; " + t_dz.as_text("adres") + "; udział: " + t_dz.as_text("ud") + crlf;
    usun_ostatni_crlf(linie);
    return opis + crlf + linie;
  }
  // registration-unit kind
  if (n == "nazwa") return txt(d.twl_wd, "nazwa");
  if (n == "udzial_jdr") return txt(d.twl_wd, "ud");
  if (n == "adres_jdr") return txt(d.twl_wd, "adres");
  if (n == "forma") {
    // twl_wd mixes owners and holders, and their "rp" codes belong to different dictionaries;
    // "wlasnosc" picks the right one for the row.
    if (!d.twl_wd.record_count()) return {};
    return d.twl_wd.as_int("wlasnosc") == 1 ? rodzaj_prawa_opis(d.twl_wd.as_text("rp"))
                                            : rodzaj_wladania_opis(d.twl_wd.as_text("rp"));
  }
  // Maps a value's name to its column in tdz_jdr, for values that are printed as stored.
  static const std::pair<const char*, const char*> dz_jdr[] = {
      {"nr_jdr", "nr"},         {"am_jdr", "am"},          {"ident_jdr", "idd"},       {"adres_dz_jdr", "adr"},
      {"pow_jdr", "pew_str"},   {"uz_dz_jdr", "uz"},       {"uz_pew_dz_jdr", "uz_pew"}, {"dz_dok_jdr", "dok"},
      {"nos", "nos"},           {"wrt", "wrt"}};
  for (auto [v, c] : dz_jdr)
    if (n == v) return txt(d.tdz_jdr, c);
  if (n == "dz_rej_zab") return txt(d.tdz_jdr, "zab").empty() ? std::string() : "Rejestr zabytków: " + txt(d.tdz_jdr, "zab");
  if (n == "ile_dz") return std::to_string(d.tdz_jdr.record_count());
  if (n == "ile_bud") return std::to_string(d.tbud_jdr.record_count());
  if (n == "suma_pow") return suma_pow(d.tdz_jdr, o.metry);
  // graphic kind
  if (n == "czolowka") return d.tp1.record_count() && !d.tp1.is_null("dl") ? liczba_txt(d.tp1.as_float("dl"), 2) : std::string();
  if (n == "numer") return d.tp1.record_count() ? po_ostatniej_kropce(d.tp1.as_text("nr")) : std::string();
  // With no vertex row, or a null coordinate, the name matches no later test and ends as empty
  // text.
  if ((n == "x" || n == "y") && d.tp1.record_count() && !d.tp1.is_null(std::string(n))) {
    // Coordinates to the centimetre with a point, as surveyors write them.
    char t[40];
    std::snprintf(t, sizeof t, "%.2f", d.tp1.as_float(std::string(n)));
    return t;
  }
  if (n == "kerg_dod") {
    if (!d.tp1.record_count()) return {};
    std::string t;
    for (const char* c : {"kerg", "dod"})
      if (!d.tp1.as_text(c).empty()) t += d.tp1.as_text(c) + crlf;
    usun_ostatni_crlf(t);
    return t;
  }
  // Parts are counted from 0, and the first one prints nothing; the second is "Enklawa 1".
  if (n == "enklawa")
    return d.tp2.record_count() && d.tp2.as_int("enklawa") >= 1 ? "Enklawa " + std::to_string(d.tp2.as_int("enklawa"))
                                                                : std::string();
  if (n == "pow_geo" || n == "pow_mat") {
    const std::string t = pow_txt(k, liczba_txt(n == "pow_geo" ? d.pow_geo : d.pow_mat, 0), "1", "m2", true);
    // Square metres are printed bare, while hectares get their unit here.
    return o.metry ? t : t + " ha";
  }
  if (n == "opis" && ob) return opis_graficzny(k, *ob, idd, d);
  if (n == "lp") return d.tp1.record_count() ? std::to_string(d.tp1.rec_no()) : std::string();
  // The parcel's identifier and the units it names; all empty for an object that is no parcel.
  if (!idd.empty()) {
    if (n == "dz_nr") return po_ostatniej_kropce(idd);
    if (n == "id_dz") return idd;
    if (n == "id_jew") return idd.substr(0, 8);
    if (n == "id_obr") return idd.substr(0, 13);
    // Skips the 8 characters and the dot in front: "141201_1.0001.123" gives "0001". The length
    // test also keeps substr from starting past the end, which would throw.
    if (n == "id_obr4") return idd.size() > 9 ? idd.substr(9, 4) : std::string();
    if (n == "nazwa_jew" || n == "nazwa_obr" || n == "woj" || n == "pow" || n == "gmi") {
      const auto nazwy = nazwy_jednostek(idd, db);
      if (n == "nazwa_jew") return nazwy.jew;
      if (n == "nazwa_obr") return nazwy.obr;
      return n == "woj" ? nazwy.woj : n == "pow" ? nazwy.pow : nazwy.gmi;
    }
  }
  if (n == "pew_uz_jdr")
    return d.tklu_jdr.record_count() ? pow_txt(k, liczba_txt(d.tklu_jdr.as_float("PEW"), 4), d.tklu_jdr.as_text("DZP"),
                                               d.tklu_jdr.as_text("UOM"), true)
                                     : std::string();
  // An unknown name is no error; it gives empty text like a value that is missing.
  return {};
}

}  // namespace dira
