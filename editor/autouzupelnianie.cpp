/*
 * Fills rows of the attribute grid from map overlays, database rows and the edited geometry.
 * Actions that need the object's shape or documents build a record with obiekt() from the editor's
 * current rows and geometry, not from the stored row alone. Results come back in two ways: most
 * actions edit s.wiersze in place through ustaw, dodaj_link and usun_wiersze, while
 * auto_rozlicz_kl and auto_pom_przy change the record and let przeladuj rebuild the rows from it.
 * One action depends on another: auto_bud_id needs a linked parcel and runs auto_bud_dz when the
 * first parcel row is missing or empty.
 */
#include "editor/autouzupelnianie.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/geometria_plaska.h"
#include "common/identyfikatory.h"
#include "common/import_tabeli.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "kit/gis/topology.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"
#include "model/budynki.h"
#include "model/geometria_dzialek.h"
#include "model/geometria_dzialek_mapa.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace dira {

namespace gis = kit::gis;

namespace {

bool zawiera(std::string_view s, std::string_view c) { return s.find(c) != std::string_view::npos; }

/// The object as the editor shows it, with its edited geometry.
kit::db::record obiekt(const kontekst_edycji& k, const stan_edytora& s) {
  auto o = zloz_obiekt(k, s);
  // A class without geometry in the schema still has the arrays of its row.
  if (!s.klasa.jest_geo) {
    const auto t = zbuduj_tablice(s.geometria);
    ustaw_tablice_obj(o, "X", t.x);
    ustaw_tablice_obj(o, "Y", t.y);
  }
  return o;
}

// The result can be null when no shape can be made of the object, so callers test it before
// reading points or bounds.
std::unique_ptr<gis::shape> ksztalt(const kontekst_edycji& k, const stan_edytora& s) {
  return obj_to_shp(obiekt(k, s));
}

std::unique_ptr<gis::shape> na_gis(const ksztalt_mapy& m) {
  // A shape of one part of one point is a point (an elevation, a boundary point).
  const bool punkt = m.czesci.size() == 1 && m.czesci.front().size() == 1;
  auto s = std::make_unique<gis::shape>(punkt     ? gis::shape_type::point
                                        : m.linia ? gis::shape_type::line
                                                  : gis::shape_type::polygon);
  for (const auto& c : m.czesci) {
    s->add_part();
    for (const auto& p : c) s->add_point({p.x, p.y});
  }
  return s;
}

zasieg_mapy zasieg(const gis::extent& e) { return {e.xmin, e.ymin, e.xmax, e.ymax}; }

/// The shapes of the layer that overlay the object by more than 0.5; nothing without the layer.
std::optional<std::vector<int64_t>> nakladajace(const gis::shape& obiekt, mapa_warstwy* mapa,
                                                std::string_view warstwa) {
  if (!mapa) return std::nullopt;
  const auto kandydaci = mapa->w_zasiegu(warstwa, zasieg(obiekt.bounds()));
  if (!kandydaci) return std::nullopt;
  std::vector<int64_t> out;
  gis::topology topo;
  for (const auto& c : *kandydaci) {
    const auto inny = na_gis(c.ksztalt);
    // The extent query only narrows the candidates; the area of the intersection decides. A
    // neighbour that merely shares an edge has an overlap of 0 and is dropped, and so is an
    // overlap of exactly 0.5.
    const auto czesc = topo.combine(obiekt, *inny, gis::combine_op::intersection);
    if (czesc && czesc->area() > 0.5) out.push_back(c.id_obj);
  }
  return out;
}

// An id without a row gives an empty string, which callers skip so that no link without a target
// is added.
std::string gml_id_wiersza(kit::db::store& db, int64_t id) {
  const auto r = db.retrieve("Obj", "id=?", {id}, "id,gml_id");
  return r ? var_txt((*r)["GML_Id"]) : std::string();
}

// The pointer leads into s.wiersze, so appending or erasing rows can invalidate it. Look the row
// up again after such a change.
wiersz_atrybutu* pierwszy(stan_edytora& s, std::string_view nazwa) {
  const auto w = std::find_if(s.wiersze.begin(), s.wiersze.end(), [&](const auto& r) { return r.nazwa == nazwa; });
  return w == s.wiersze.end() ? nullptr : &*w;
}

/// A link row appended at the end of the grid.
void dodaj_link(stan_edytora& s, std::string_view nazwa, const std::string& gml_id) {
  auto w = nowy_wiersz(s.klasa, nazwa);
  // These fields are set whatever nowy_wiersz derived from the class: the new row is a link and
  // its caption is not marked as required.
  w.nazwa = std::string(nazwa);
  w.link = true;
  w.wymagany = false;
  w.wartosc = gml_id;
  s.wiersze.push_back(std::move(w));
}

size_t usun_wiersze(stan_edytora& s, std::string_view nazwa) {
  return std::erase_if(s.wiersze, [&](const auto& r) { return r.nazwa == nazwa; });
}

// Writes to the first row of that name and does not create one; without such a row it returns
// false. True means that the row was written, even if it already held the same value.
bool ustaw(stan_edytora& s, std::string_view nazwa, const std::string& wartosc) {
  auto* w = pierwszy(s, nazwa);
  if (!w) return false;
  w->wartosc = wartosc;
  s.do_zmien_etykiety = true;
  return true;
}

std::string suma_txt(double suma) { return liczba_txt(zaokraglij(suma, 2), 2); }

/// The premises that name the building in "budynekZWyodrebnionymLokalem".
std::vector<kit::db::record> lokale_budynku(kit::db::store& db, const std::string& gml_id) {
  // Without a GML id the link pattern would not single out one building, so no premises are
  // returned.
  if (gml_id.empty()) return {};
  return obj_lista(&db, "(typ=?) and " + link_warunek(kodek_obj::schemat_2021().nazwa(czlon_rej::budynek_lokalu)),
                   {std::string("EGB_LokalSamodzielny"), link_wzorzec(gml_id)}, "id,typ,gml_id,attr");
}

/// The rows rebuilt from the object the action changed; the stored row stays the editor's `o`.
void przeladuj(stan_edytora& s, const kit::db::record& o) {
  // This replaces the whole list, so pointers obtained from pierwszy must not be used afterwards.
  s.wiersze = wiersze_obiektu(s.klasa, o);
  s.do_zmien_etykiety = true;
}

}  // namespace

const std::vector<opis_akcji_auto>& akcje_autouzupelniania() {
  static const std::vector<opis_akcji_auto> a{
      {akcja_auto::dz_pkt_gra, "Powiąż z punktami granicznymi", "EGB_DzialkaEwidencyjna;EGB_ObrebEwidencyjny"},
      {akcja_auto::dz_obr, "Powiąż z obrębem (lokalizacjaDzialki)", "EGB_DzialkaEwidencyjna"},
      {akcja_auto::find_ges_rzedna, "Wyszukaj rzędną (rzednaObiektu)",
       "GES_InneUrzadzeniaTowarzyszace;GES_UrzadzeniaSiecKanalizacyjna;GES_UrzadzeniaTowarzyszczaceLiniowe;"
       "GES_UrzadzeniaSiecWodociagowa;GES_UrzadzeniaSiecElektroenergetyczna"},
      {akcja_auto::rozlicz_kl, "Oblicz powierzchnię ewidencyjną i rozlicz klasoużytki", "EGB_DzialkaEwidencyjna"},
      {akcja_auto::bud_id, "Nadaj identyfikator (pierwszy wolny numer w obrębie)", "EGB_Budynek"},
      {akcja_auto::bud_dz, "Powiąż z działkami", "EGB_Budynek"},
      {akcja_auto::bud_pow_zab, "Policz powierzchnię zabudowy", "EGB_Budynek"},
      {akcja_auto::bud_pow_lokali, "Policz powierzchnię lokali wyodrębnionych", "EGB_Budynek"},
      {akcja_auto::bud_pow_pp, "Policz powierzchnię pomieszczeń przynależnych", "EGB_Budynek"},
      {akcja_auto::pom_przy, "Policz liczbę i powierzchnię pomieszczeń przynależnych", "EGB_LokalSamodzielny"},
  };
  return a;
}

bool akcja_oferowana(const opis_akcji_auto& a, std::string_view klasa) {
  // The empty class needs its own test because an empty string is found in every list.
  if (!klasa.empty() && zawiera(a.klasy, klasa)) return true;
  return a.akcja == akcja_auto::find_ges_rzedna && klasa.starts_with("GES_") && klasa != "GES_Rzedna";
}

bool auto_bud_dz(const kontekst_edycji& k, stan_edytora& s, mapa_warstwy* mapa) {
  const std::string& dzialki_budynku = kodek(k).nazwa(czlon_rej::dzialki_budynku);
  // The old links go before the shape and the map are consulted. If either is unavailable, the
  // building is left without parcel links, and the result tells only whether any were removed.
  bool zmiana = usun_wiersze(s, dzialki_budynku) > 0;
  const auto bud = ksztalt(k, s);
  if (!bud) return zmiana;
  const auto dzialki = nakladajace(*bud, mapa, "EGB_DzialkaEwidencyjna");
  if (!dzialki) return zmiana;
  for (const int64_t id : *dzialki)
    if (const std::string g = gml_id_wiersza(k.db, id); !g.empty()) {
      dodaj_link(s, dzialki_budynku, g);
      zmiana = true;
    }
  return zmiana;
}

bool auto_bud_id(const kontekst_edycji& k, stan_edytora& s, mapa_warstwy* mapa,
                 const std::function<bool(const std::string&, const std::string&)>& zastap) {
  if (const auto* w = pierwszy(s, kodek(k).nazwa(czlon_rej::dzialki_budynku)); !w || w->wartosc.empty())
    auto_bud_dz(k, s, mapa);
  // The row is looked up again because auto_bud_dz may have erased and appended rows since the
  // first lookup.
  const auto* dz = pierwszy(s, kodek(k).nazwa(czlon_rej::dzialki_budynku));
  if (!dz || dz->wartosc.empty()) return false;
  const std::string idd = attr_po_gml_id(&k.db, dz->wartosc, kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki));
  if (idd.empty()) return false;
  // Thirteen characters reach to the end of the precinct part: "123456_1.0001.25/3" gives
  // "123456_1.0001". A shorter identifier is taken whole.
  const std::string prefiks = idd.substr(0, 13);
  int n = 0;
  // The prefix contains "_", which LIKE would read as any single character, so it is escaped to
  // match literally. The loop keeps the highest number found among the stored buildings of the
  // precinct.
  for (const auto& r : obj_lista(&k.db,
                                 "(typ=?) and (" + kodek_obj::schemat_2021().sql(czlon_rej::id_budynku) + " like ? escape '\\')",
                                 {std::string("EGB_Budynek"), like_escape(prefiks) + "%"}, "id,attr"))
    n = std::max(n,
                 txt_int_wiodacy(id_dz_czesc(json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_budynku), wsk(kol_json(r, "Attr"))),
                                             czesc_id::numer, false)));
  // Zero means that no stored building with this prefix gave a positive number. The row is then
  // left as it is; numbering does not start at 1 by itself.
  if (n == 0) return false;
  // Gaps below the highest number are not reused: with 3 and 17 taken in precinct 123456_1.0001
  // the result is "123456_1.0001.18_BUD".
  const std::string nowy = prefiks + "." + std::to_string(n + 1) + "_BUD";
  auto* w = pierwszy(s, kodek_obj::schemat_2021().nazwa(czlon_rej::id_budynku));
  if (!w || w->wartosc == nowy) return false;
  // An empty row is filled without asking, while a missing callback counts as a refusal to replace
  // a filled one. An identical identifier has already returned above, so the question is not asked
  // for it.
  if (!w->wartosc.empty() && !(zastap && zastap(w->wartosc, nowy))) return false;
  return ustaw(s, kodek_obj::schemat_2021().nazwa(czlon_rej::id_budynku), nowy);
}

bool auto_dz_obr(const kontekst_edycji& k, stan_edytora& s, mapa_warstwy* mapa) {
  if (!pierwszy(s, "lokalizacjaDzialki")) return false;
  const auto dz = ksztalt(k, s);
  if (!dz) return false;
  const auto obreby = nakladajace(*dz, mapa, "EGB_ObrebEwidencyjny");
  if (!obreby) return false;
  // Each later precinct with a GML id overwrites the earlier one, so the order of the candidates
  // decides when the parcel overlays several.
  std::string gml;
  for (const int64_t id : *obreby)
    if (std::string g = gml_id_wiersza(k.db, id); !g.empty()) gml = std::move(g);
  if (gml.empty() || pierwszy(s, "lokalizacjaDzialki")->wartosc == gml) return false;
  return ustaw(s, "lokalizacjaDzialki", gml);
}

std::string link_punktow_granicy(std::string_view klasa) {
  return klasa == "EGB_ObrebEwidencyjny" ? "punktGranicyObrebu" : kodek_obj::schemat_2021().nazwa(czlon_rej::punkty_granicy);
}

std::vector<brak_punktu> auto_dz_pkt_gra(const kontekst_edycji& k, stan_edytora& s) {
  std::vector<brak_punktu> braki;
  const std::string L = link_punktow_granicy(s.klasa.klasa);
  usun_wiersze(s, L);
  s.do_zmien_etykiety = true;
  // The old links are already gone here. An empty result therefore means either that every vertex
  // found its point or that there was no shape to check.
  const auto sh = ksztalt(k, s);
  if (!sh) return braki;

  struct punkt {
    double x, y;  // northing, easting
    std::string gml_id;
  };
  std::vector<punkt> punkty;
  {
    // The points are read once, in id order, and the search below takes the first match, so of
    // several points at the same place the one with the lowest id is linked.
    auto c = k.db.fill_prepare("Obj", "typ=? order by id", {std::string("EGB_PunktGraniczny")}, "id,gml_id,x,y");
    kit::db::record r;
    while (c.fill_one(r)) {
      const auto x = tablica_obj(r, "X"), y = tablica_obj(r, "Y");
      // Index 2 is read below, so shorter arrays are skipped first; rows whose x[1] is not 0 are
      // left out as well.
      if (x.size() < 3 || y.size() < 3 || x[1] != 0) continue;
      punkty.push_back({x[2], y[2], var_txt(r["GML_Id"])});
    }
  }
  for (int c = 0; c < sh->part_count(); ++c) {
    const auto p0 = sh->get_point(c, 0);
    for (int i = 0; i < sh->part_size(c); ++i) {
      const auto v = sh->get_point(c, i);
      // Leaves out the vertex that repeats the part's first one: a square stored with five
      // vertices is checked at four. The test i > 0 keeps the first vertex itself.
      if (i > 0 && std::fabs(v.x - p0.x) < 0.001 && std::fabs(v.y - p0.y) < 0.001) continue;
      // The axes cross here: the shape has the easting in x, the stored points have the northing
      // in x. The tolerance holds for each axis separately. Unmatched vertices are swapped back to
      // northing first.
      const auto p = std::find_if(punkty.begin(), punkty.end(), [&](const punkt& q) {
        return std::fabs(q.x - v.y) < 0.01 && std::fabs(q.y - v.x) < 0.01;
      });
      if (p != punkty.end())
        dodaj_link(s, L, p->gml_id);
      else
        braki.push_back({v.y, v.x});
    }
  }
  return braki;
}

bool auto_find_ges_rzedna(const kontekst_edycji& k, stan_edytora& s, mapa_warstwy* mapa) {
  const auto sh = ksztalt(k, s);
  if (!mapa || !sh) return false;
  const bool punkt = sh->type() == gis::shape_type::point;
  auto box = sh->bounds();
  // A point's extent has no size, so it is widened to let nearby elevations become candidates; the
  // comparison of rounded coordinates below makes the decision.
  if (punkt) box = box.grown(0.01);
  const auto rzedne = mapa->w_zasiegu("GES_Rzedna", zasieg(box));
  if (!rzedne) return false;
  bool zmiana = false;
  // The empty row goes only after the layer has answered, so a failed query leaves the grid alone.
  // Its removal already makes the result true, even if no elevation is found.
  if (const auto w = std::find_if(s.wiersze.begin(), s.wiersze.end(),
                                  [](const auto& r) { return r.nazwa == "rzednaObiektu" && r.wartosc.empty(); });
      w != s.wiersze.end()) {
    s.wiersze.erase(w);
    zmiana = true;
  }
  const auto p = sh->get_point(0, 0);
  for (const auto& r : *rzedne) {
    const auto e = na_gis(r.ksztalt);
    if (e->point_count() == 0) continue;
    bool trafia = false;
    if (punkt) {
      const auto q = e->get_point(0, 0);
      // Both points are rounded before the comparison, so 9.996 and 10.004 both become 10.00. The
      // northing is passed first, hence y before x.
      trafia = pkt_rowne(zaokraglij(p.y, 2), zaokraglij(p.x, 2), zaokraglij(q.y, 2), zaokraglij(q.x, 2));
    } else {
      gis::shape pe(gis::shape_type::point);
      pe.add_point(e->get_point(0, 0));
      trafia = sh->contains(pe);
    }
    if (!trafia) continue;
    const std::string g = gml_id_wiersza(k.db, r.id_obj);
    // Links added earlier in this loop are in s.wiersze too, so two hits with the same id give one
    // link, and running the action again does not repeat links.
    if (g.empty() || std::any_of(s.wiersze.begin(), s.wiersze.end(),
                                 [&](const auto& w) { return w.nazwa == "rzednaObiektu" && w.wartosc == g; }))
      continue;
    dodaj_link(s, "rzednaObiektu", g);
    zmiana = true;
  }
  return zmiana;
}

bool auto_rozlicz_kl(const kontekst_edycji& k, stan_edytora& s, mapa_uslugi* mapa) {
  auto o = obiekt(k, s);
  kontekst projekt;
  projekt.Database = &k.db;
  projekt.schemat = k.schemat;
  projekt.mapa = mapa;
  // Both steps work on the same record o, the land-use classes first and the area after them. The
  // grid sees the result only through przeladuj.
  dz_rozlicz_klu(projekt, o, true, k.epsg);
  dz_pow_z_geometrii(kodek(k), o, "m2", k.epsg);
  const auto przed = s.wiersze;
  przeladuj(s, o);
  // The comparison covers every field of a row, including zapisana, so a row with an unchanged
  // value but a different loaded text also counts as a change.
  return s.wiersze != przed;
}

bool auto_bud_pow_zab(const kontekst_edycji& k, stan_edytora& s) {
  const std::string& pow = kodek(k).nazwa(czlon_rej::pow_zabudowy);
  if (!pierwszy(s, pow)) return false;
  // The area is measured on the edited geometry and rounded to whole units: 123.6 becomes 124. The
  // result is true even when the figure stays the same.
  return ustaw(s, pow, liczba_txt(zaokraglij(zmierz(s.geometria, k.epsg).pow_mat, 0), 0));
}

bool auto_bud_pow_lokali(const kontekst_edycji& k, stan_edytora& s) {
  const std::string& pow = kodek(k).nazwa(czlon_rej::pow_lokali_wyodr);
  if (!pierwszy(s, pow)) return false;
  double suma = 0;
  // Premises without a readable area add 0. A building without premises gets a sum of zero
  // written, not an empty value.
  for (const auto& r : lokale_budynku(k.db, var_txt(s.o["GML_Id"])))
    suma += json_float(kodek_obj::wspolna(czlon_rej::pow_lokalu), wsk(kol_json(r, "Attr"))).value_or(0);
  return ustaw(s, pow, suma_txt(suma));
}

bool auto_bud_pow_pp(const kontekst_edycji& k, stan_edytora& s) {
  // The identifier comes from the grid, so one not yet saved already selects the rooms, whereas
  // the premises are found by the GML id in s.o.
  const auto* idb = pierwszy(s, kodek_obj::schemat_2021().nazwa(czlon_rej::id_budynku));
  if (!idb || !pierwszy(s, kodek(k).nazwa(czlon_rej::pow_pom_budynku))) return false;
  double suma = 0;
  for (const auto& r : obj_lista(&k.db, "(typ=?) and (ifnull(" + kodek_obj::schemat_2021().sql(czlon_rej::id_budynku) + ",'')=?)",
                                 {std::string("EGB_PomieszczeniePrzynalezneDoLokalu"), idb->wartosc}, "id,attr"))
    suma += json_float(kodek_obj::wspolna(czlon_rej::pow_pomieszczenia), wsk(kol_json(r, "Attr"))).value_or(0);
  // Rooms of the premises that name no building: those are not counted above.
  kontekst projekt;
  projekt.Database = &k.db;
  projekt.schemat = k.schemat;
  kit::mem::table pom;
  for (const auto& lok : lokale_budynku(k.db, var_txt(s.o["GML_Id"]))) {
    lok_pom_przynalezne(projekt, static_cast<int>(lok.id), pom);
    for (pom.first(); !pom.eof(); pom.next()) {
      // A room that names a building is either in the first sum already or belongs to another
      // building. If a room of 5.5 names this building and one of 3.2 names none, the first is
      // added above and the second here, 8.7 in all.
      if (!pom.as_text("idb").empty()) continue;
      suma += liczba_importu(pom.as_text("pew_str")).value_or(0);
    }
  }
  return ustaw(s, kodek(k).nazwa(czlon_rej::pow_pom_budynku), suma_txt(suma));
}

bool auto_pom_przy(const kontekst_edycji& k, stan_edytora& s) {
  auto o = obiekt(k, s);
  auto links = kol_json(o, "Links");
  int ile = 0;
  double suma = 0;
  // The links come from the record built from the rows, so rooms linked but not yet saved count
  // too. A target missing from the table is left out of both the number and the area.
  for (const auto& g : link_cele(wsk(links), "pomPrzynalezne")) {
    const auto r = obj_po_gml_id(&k.db, g, "id,attr");
    if (!r) continue;
    ++ile;
    suma += json_float(kodek_obj::wspolna(czlon_rej::pow_pomieszczenia), wsk(kol_json(*r, "Attr"))).value_or(0);
  }
  auto attr = kol_json(o, "Attr");
  // An object without a readable Attr document starts from an empty one, so that both values can
  // be set.
  if (!attr) attr = kit::json::doc::object();
  // The number of rooms decides, not the sum: two rooms without an area still give the number 2
  // and an area of zero.
  json_ustaw(kodek_obj::wspolna(czlon_rej::pow_pom_przyn), &*attr, ile > 0 ? suma_txt(suma) : std::string());
  json_ustaw(kodek_obj::wspolna(czlon_rej::liczba_pom_przyn), &*attr, ile > 0 ? std::to_string(ile) : std::string());
  // przeladuj reads the rows from the record, so the changed document has to be put back into it
  // first.
  o["Attr"] = attr->write();
  const auto przed = s.wiersze;
  przeladuj(s, o);
  return s.wiersze != przed;
}

}  // namespace dira
