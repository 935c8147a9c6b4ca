/*
 * Stores a finished parcel division in the project database, either as a full replacement of the
 * divided parcels or as plain objects on a chosen layer. The full path adds points, then parcels,
 * then adjusts neighbours, ends the old parcels and relinks buildings, all inside one row
 * operation. A failing step marks that operation as failed, later steps test it and stand back,
 * and its closing call decides whether anything stays. Ids, changed objects and layers to rebuild
 * collect in one result passed from step to step. Stored X is the northing, while map points have
 * x as the easting, so coordinates swap wherever the two meet.
 */
#include "topology/podzial_zapis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "common/geometria_plaska.h"
#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/kontekst.h"
#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "kit/db/store.h"
#include "kit/gis/topology.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"
#include "model/etykiety.h"
#include "model/archiwum.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_dzialek.h"
#include "model/geometria_dzialek_mapa.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace dira {

namespace gis = kit::gis;

namespace {

constexpr const char* klasa_dzialki = "EGB_DzialkaEwidencyjna";
constexpr const char* klasa_punktu = "EGB_PunktGraniczny";

/// Columns a new parcel does not take from the divided one: the row's identity, geometry,
/// history and the references that tie a row to another.
constexpr std::array<std::string_view, 19> bez_kopii{
    "ID",     "Created", "Time", "GML_Id", "Ref",  "Redakcja",    "X",            "Y",     "Idp",           "Xp",
    "Yp",     "Z",       "M",    "zGML",   "idOb", "startObiekt", "koniecObiekt", "Tag",   "startWerObiekt"};

// Tests a column against the list above and against koniecWerObiekt, which is kept outside the
// array. A column that must stay with the divided row has to be named in one of the two, or each
// part inherits its value.
bool pomijana(std::string_view c) {
  if (kit::same_name(c, "koniecWerObiekt")) return true;
  return std::any_of(bez_kopii.begin(), bez_kopii.end(), [&](std::string_view b) { return kit::same_name(b, c); });
}

std::string numer(const std::string& id) { return id_dz_czesc(id, czesc_id::numer, false); }

/// One point part: the marker, kind 0, the point (x northing).
void punkt_obj(kit::db::record& r, double x, double y) {
  ustaw_tablice_obj(r, "X", {1e20, 0, x});
  ustaw_tablice_obj(r, "Y", {1e20, 0, y});
}

/// The stored geometry of a new parcel.
bool geometria(const gis::shape& s, kit::db::record& r, bool zaok) {
  // The rounding asked for by zaok is applied to a separate shape, so the caller's shape stays as
  // computed. A false result means the record has no usable geometry and must not be added.
  const auto g = ksztalt_do_zapisu(s, zaok);
  return shp_to_obj(*g, r);
}

double dl(double ax, double ay, double bx, double by) { return std::hypot(bx - ax, by - ay); }

/// p lies on the segment a-b within `tol` metres.
bool na_odcinku(double px, double py, double ax, double ay, double bx, double by, double tol = 0.005) {
  // The point is projected on the line and t is its position along the segment. Both ends are
  // excluded, so callers that accept an end test it separately with pkt_rowne. For a segment from
  // (0,0) to (10,0), the point (4,0.003) gives t = 0.4 and a distance of 0.003, which passes the
  // default 0.005; the point (10,0) gives t = 1 and fails. A zero-length segment holds no point,
  // which also avoids dividing by zero.
  const double l = dl(ax, ay, bx, by);
  if (l <= 0) return false;
  const double t = ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / (l * l);
  if (t <= 0 || t >= 1) return false;
  return dl(ax + t * (bx - ax), ay + t * (by - ay), px, py) < tol;
}

}  // namespace

// Adds one boundary point row and returns the id from the store; callers take zero or less as a
// failure. It opens no operation of its own, so it has to be called inside the caller's. A null
// ozr leaves that attribute unset, and x is the northing.
int64_t dodaj_punkt_graniczny(const kontekst& k, const std::string& przestrzen, const std::string& nr,
                              const std::string* ozr, double x, double y) {
  auto& db = *k.Database;
  const kodek_obj& kod = kodek(k);
  auto r = db.new_record("Obj");
  r["Typ"] = std::string(klasa_punktu);
  r["Kod"] = std::string("EGPGN");
  r["Visible"] = true;
  r["Attr"] = std::string("{}");
  // The namespace has to be in the row before nowy_gml_id runs, as this is how the point receives
  // that of the divided parcel.
  if (!przestrzen.empty()) r["GML_Id"] = przestrzen + "_";
  nowy_gml_id(k, r);
  // Attributes are read back from the row after the identity call, so anything that call put there
  // is kept when they are written again.
  auto attr = kol_json(r, "Attr");
  if (!attr) attr = kit::json::doc::object();
  kod.ustaw(*attr, czlon_rej::id_punktu, nr);
  attr->root().set_text(kodek_obj::wspolna(czlon_rej::sposob_pozyskania), "1");
  attr->root().set_text(kodek_obj::wspolna(czlon_rej::spelnienie_warunkow), "1");
  kod.ustaw(*attr, czlon_rej::stabilizacja, "2");
  if (ozr) kod.ustaw(*attr, czlon_rej::ozn_w_materiale, *ozr);
  r["Attr"] = attr->write();
  punkt_obj(r, x, y);
  return db.add("Obj", r);
}

// Reads the bounding box of each object of the type once, so that many points can be tested
// without querying the store again. The boxes are not refreshed when objects change later; a
// vertex put on an existing segment moves the outline by millimetres at most, well within the
// margin used when searching.
szukajka_obiektow::szukajka_obiektow(kit::db::store& db, const std::string& typ) {
  auto kursor = db.fill_prepare("Obj", "typ=?", {typ}, "id,x,y");
  kit::db::record r;
  while (kursor.fill_one(r)) {
    const auto x = tablica_obj(r, "X"), y = tablica_obj(r, "Y");
    gis::extent e;
    // The arrays mix coordinates with part headers: a marker of 1e19 or more, then the part's
    // kind. In {1e20, 0, 5, 7} only indexes 2 and 3 are coordinates. Letting the kind through
    // would stretch the box towards zero and make the object a candidate almost everywhere.
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
      if (x[i] < 1e19 && !(i >= 1 && x[i - 1] >= 1e19)) e = e.united(gis::point{y[i], x[i]});
    if (!e.empty()) m_pudla.emplace_back(r.id, e);
  }
}

// Gives candidates only: the point is in the box grown by 0.1 m, not necessarily on the outline.
// The exact test is left to wstaw_wierzcholek.
std::vector<int64_t> szukajka_obiektow::przy(double x, double y) const {
  std::vector<int64_t> w;
  for (const auto& [id, e] : m_pudla)
    if (e.grown(0.1).contains({y, x})) w.push_back(id);
  return w;
}

// The qualified call reaches the free function; without dira:: the name would resolve to this
// method.
std::optional<ksztalt_mapy> mapa_zapisu::obj_to_shp(const kit::db::record& obj) {
  const auto s = dira::obj_to_shp(obj);
  if (!s) return std::nullopt;
  return ksztalt(*s);
}

// A layer is read from the store on its first request and answered from memory afterwards. Rows
// added to it later stay unseen until the layer is dropped with zapomnij, as the writer does after
// adding boundary points. A layer without any shape gives nullopt, while one with shapes but none
// meeting the box gives an empty vector.
std::optional<std::vector<ksztalt_warstwy>> mapa_zapisu::w_zasiegu(std::string_view layer, const zasieg_mapy& box) {
  auto it = m_warstwy.find(std::string(layer));
  if (it == m_warstwy.end()) it = m_warstwy.emplace(std::string(layer), wczytaj(std::string(layer))).first;
  if (!it->second) return std::nullopt;
  const gis::extent b{box.xmin, box.ymin, box.xmax, box.ymax};
  std::vector<ksztalt_warstwy> w;
  for (const auto& o : *it->second)
    if (o.zasieg.meets(b)) w.push_back(o.k);
  return w;
}

// Copies the shape part by part in map order, x easting, with no swap. Only the line type is
// flagged.
ksztalt_mapy mapa_zapisu::ksztalt(const gis::shape& s) {
  ksztalt_mapy k;
  k.linia = s.type() == gis::shape_type::line;
  for (int c = 0; c < s.part_count(); ++c) {
    auto& czesc = k.czesci.emplace_back();
    for (int i = 0; i < s.part_size(c); ++i) czesc.push_back({s.get_point(c, i).x, s.get_point(c, i).y});
  }
  return k;
}

// Rows whose geometry makes no shape are left out. An empty result becomes nullopt, and that too
// is cached, so an empty layer is not queried again.
std::optional<std::vector<mapa_zapisu::obiekt>> mapa_zapisu::wczytaj(const std::string& typ) {
  std::vector<obiekt> w;
  auto kursor = m_db.fill_prepare("Obj", "typ=?", {typ}, "id,typ,x,y");
  kit::db::record r;
  while (kursor.fill_one(r))
    if (const auto s = dira::obj_to_shp(r)) w.push_back({s->bounds(), {r.id, ksztalt(*s)}});
  if (w.empty()) return std::nullopt;
  return w;
}

// Rebuilds the coordinate arrays with the point (px, py) added in each segment that runs along the
// old segment a-b and passes through the point. Returns false and leaves x and y untouched when no
// segment qualifies, so callers can skip the object. Arrays of different length or with fewer than
// two entries are refused.
bool wstaw_wierzcholek(std::vector<double>& x, std::vector<double>& y, double px, double py, double ax, double ay,
                       double bx, double by, bool rzut) {
  if (x.size() != y.size() || x.size() < 2) return false;
  std::vector<double> nx{x[0]}, ny{y[0]};
  bool wstawiony = false;
  for (size_t i = 1; i < x.size(); ++i) {
    // An entry is a vertex when it is neither a part marker nor the kind value following one. Both
    // neighbours must be vertices, or the end of one part would be joined to the header of the
    // next.
    const bool poprzedni = x[i - 1] < 1e19 && !(i >= 2 && x[i - 2] >= 1e19);
    const bool biezacy = x[i] < 1e19 && !(x[i - 1] >= 1e19);
    if (poprzedni && biezacy) {
      // The segment is (a part of) the old one: both its ends on the line a-b.
      const double ux = x[i - 1], uy = y[i - 1], vx = x[i], vy = y[i];
      // Segment ends are compared with the old segment's line rather than with its ends alone,
      // because an earlier point may already have split it. With an old segment from 0 to 10 and a
      // vertex added at 4, a point at 7 meets the piece 4-10: 4 lies on the old segment and 10 is
      // its end, so 7 goes between them.
      const auto na_starym = [&](double qx, double qy) {
        return pkt_rowne(qx, qy, ax, ay) || pkt_rowne(qx, qy, bx, by) || na_odcinku(qx, qy, ax, ay, bx, by);
      };
      // A new point is rounded to 1 cm, which moves it up to 7 mm off the segment it lies on.
      if (na_starym(ux, uy) && na_starym(vx, vy) && na_odcinku(px, py, ux, uy, vx, vy, 0.01) && !pkt_rowne(px, py, ux, uy) &&
          !pkt_rowne(px, py, vx, vy)) {
        // With rzut the foot of the point on this object's own segment is inserted, so its outline
        // keeps its course; otherwise the point itself goes in and the outline bends slightly to
        // it. The division by l2 is sound because na_odcinku has already rejected a zero-length
        // segment.
        if (rzut) {
          const double l2 = (vx - ux) * (vx - ux) + (vy - uy) * (vy - uy);
          const double t = ((px - ux) * (vx - ux) + (py - uy) * (vy - uy)) / l2;
          nx.push_back(ux + t * (vx - ux));
          ny.push_back(uy + t * (vy - uy));
        } else {
          nx.push_back(px);
          ny.push_back(py);
        }
        wstawiony = true;
      }
    }
    // The original entry is copied in every case, headers included, so a new vertex lands just
    // before the segment's end.
    nx.push_back(x[i]);
    ny.push_back(y[i]);
  }
  if (wstawiony) {
    x = std::move(nx);
    y = std::move(ny);
  }
  return wstawiony;
}

namespace {

/// The survey points into the caller's operation.
void punkty_do_zakladki(const kontekst& k, operacja_wierszy& op, const std::vector<nowy_punkt>& punkty,
                        const std::string& stamp, wynik_punktow_podzialu& w) {
  auto* db = k.Database;
  std::set<std::string> w_tej;  // numbers of this batch: the same number twice goes in once
  for (const auto& p : punkty) {
    if (!op.ok()) break;
    // Rows with the same number decide the point's fate. One at the same place means the point is
    // already stored, and it is skipped silently; if all of them lie elsewhere, the number is
    // reported in zajete and nothing is added. A match in place wins over others elsewhere.
    auto kursor = db->fill_prepare("Obj", "(typ=?) and (attr is not null) and (jsonget(attr,'Numer')=?)",
                                   {std::string("Punkty"), p.nr}, "id,x,y");
    kit::db::record r;
    bool jest = false, gdzie_indziej = false;
    while (kursor.fill_one(r)) {
      const auto x = tablica_obj(r, "X"), y = tablica_obj(r, "Y");
      // Index 2 is the first coordinate, after the part marker and the kind.
      if (x.size() >= 3 && y.size() >= 3 && pkt_rowne(x[2], y[2], p.x, p.y))
        jest = true;
      else
        gdzie_indziej = true;
    }
    if (jest) continue;
    if (gdzie_indziej || (!p.nr.empty() && !w_tej.insert(p.nr).second)) {
      w.zajete.push_back(p.nr);
      continue;
    }
    auto n = db->new_record("Obj");
    n["Typ"] = std::string("Punkty");
    n["Kod"] = std::string("EGPGN");
    n["TagStr"] = p.uwagi;
    n["Visible"] = true;
    punkt_obj(n, p.x, p.y);
    auto a = kit::json::doc::object();
    auto root = a.root();
    root.set_text("Numer", p.nr);
    root.set_text("OZR", p.ozr);
    root.set_text("Data", stamp);
    root.set_text("SPD", "1");
    root.set_text("ISD", "1");
    root.set_text("STB", "2");
    root.set_text("KAT", "Punkty projektowane i nowo utworzone w ramach realizacji prac geodezyjnych");
    root.set_text("IDD", p.idd_dz);
    n["Attr"] = a.write();
    // The point counts as added before the operation is closed, so a caller must discard the count
    // if the closing fails.
    if (db->add("Obj", n) <= 0)
      op.blad();
    else
      ++w.dodane;
  }
}

}  // namespace

// Builds the row of one part from the divided parcel's row wzor without adding it; that is left to
// the caller. Plain context k serves for identities and attributes, while km, which carries the
// in-memory map, serves the calls that need surrounding objects. Returns nullopt when the shape
// can't be stored.
std::optional<kit::db::record> rekord_nowej_dzialki(const kontekst& k, const kontekst& km, const kit::db::record& wzor,
                                                    const std::string& id_new, const std::string& id_old,
                                                    const gis::shape& s, bool zaok, const std::string& epsg) {
  auto* db = k.Database;
  const kodek_obj& kod = kodek(k);
  auto r = db->new_record("Obj");
  for (size_t i = 0; i < wzor.def->columns.size() && i < wzor.v.size(); ++i) {
    // Values are matched by column name, not position, so the two records may order their columns
    // differently, and a column unknown to the new record is dropped.
    const std::string& c = wzor.def->columns[i].name;
    if (pomijana(c)) continue;
    if (const int j = r.index_of(c); j >= 0) r.v[static_cast<size_t>(j)] = wzor.v[i];
  }
  // GML_Id is excluded from the copy but placed here on purpose, ahead of nowy_gml_id, in the same
  // way as a boundary point is given its namespace.
  r["GML_Id"] = var_txt(wzor["GML_Id"]);
  auto attr = kol_json(wzor, "Attr");
  if (!attr) attr = kit::json::doc::object();
  // End dates of the source would otherwise make the new parcel start out as ended.
  for (const char* z : {"koniecWersjaObiekt", "koniecObiekt"}) attr->root().remove(z);
  r["Attr"] = attr->write();
  nowy_gml_id(k, r);
  attr = kol_json(r, "Attr");
  kod.ustaw(*attr, czlon_rej::id_dzialki, id_new);
  attr->root().set_text("idDzialkiDzielonej", id_old);
  r["Attr"] = attr->write();
  r["Etykieta"] = numer(id_new);
  // Geometry has to be in the row before the boundary points, the area and the land-use areas are
  // worked out from it below.
  if (!geometria(s, r, zaok)) return std::nullopt;
  dz_przypisz_pkt_gr(km, r);
  dz_pow_z_geometrii(kod, r, "ha", epsg);
  dz_rozlicz_klu(km, r, true, epsg);
  return r;
}

// Puts each new point into the outlines of nearby objects of one type. The box search gives
// candidates, and an object is changed only if wstaw_wierzcholek finds a fitting segment. Ids of
// changed objects are appended to zmienione, once per call. The result is false only on failure;
// true does not mean that something changed, so callers compare the size of zmienione before and
// after.
bool wstaw_do_sasiadow(const kontekst& k, const kontekst& km, operacja_wierszy& op, const std::vector<nowy_punkt>& punkty,
                       const std::string& typ, bool dzialki_typ, const std::set<std::string>& pomin,
                       std::vector<int64_t>& zmienione, bool rzut) {
  auto* db = k.Database;
  const kodek_obj& kod = kodek(k);
  const std::string stamp = znacznik_czasu();
  szukajka_obiektow s(*db, typ);
  std::set<int64_t> zarchiwizowane;
  for (const auto& p : punkty) {
    if (!op.ok()) return false;
    // Four zeros mean the point has no known old segment, so there is nothing to match it against.
    if (p.xl1 == 0 && p.yl1 == 0 && p.xl2 == 0 && p.yl2 == 0) continue;
    for (int64_t id : s.przy(p.x, p.y)) {
      // The row is fetched anew for each point, so vertices added by earlier points are present.
      // Reusing an older copy would overwrite them at the update.
      auto r = db->retrieve("Obj", id);
      if (!r) continue;
      if (dzialki_typ) {
        const auto a = kol_json(*r, "Attr");
        // Parcels being divided keep their outline, since they are to be replaced by their parts.
        if (pomin.contains(kod.txt(a ? &*a : nullptr, czlon_rej::id_dzialki))) continue;
      }
      auto x = tablica_obj(*r, "X"), y = tablica_obj(*r, "Y");
      if (!wstaw_wierzcholek(x, y, p.x, p.y, p.xl1, p.yl1, p.xl2, p.yl2, rzut)) continue;
      // The undo group must take the row's state before the update, or undoing could not bring the
      // old outline back.
      if (!op.grupa().przed("Obj", id)) {
        op.blad();
        return false;
      }
      // An object touched by several points gets one archive version. It is made on the first hit,
      // while r still holds the old coordinates, so the archive shows the outline before any new
      // vertex.
      if (zarchiwizowane.insert(id).second) {
        if (!archiwizuj_obj(k, *r, rodzaj_wersji(*r), tryb_archiwum::zmiana, stamp)) {
          op.blad();
          return false;
        }
        zmienione.push_back(id);
      }
      ustaw_tablice_obj(*r, "X", x);
      ustaw_tablice_obj(*r, "Y", y);
      // A parcel with a new vertex also needs its boundary points assigned again, as that vertex
      // has a point of its own. Contours skip this.
      if (dzialki_typ) dz_przypisz_pkt_gr(km, *r);
      if (!db->update("Obj", *r)) {
        op.blad();
        return false;
      }
    }
  }
  return true;
}

// Removes one divided parcel within the caller's operation, adding the layers touched to warstwy.
// A row that no longer exists counts as done and gives true.
bool usun_dzielona(const kontekst& k, operacja_wierszy& op, int64_t id, std::string& warstwy) {
  auto* db = k.Database;
  const auto r = db->retrieve("Obj", id, "id,gml_id");
  if (!r) return true;
  // Dependent ids are collected first and the cursor is closed by the inner block before any row
  // is changed.
  std::vector<int64_t> zalezne;
  {
    auto kur = db->fill_prepare("Obj", "(redakcja=?) or (ref=?)", {id, var_txt((*r)["GML_Id"])}, "id");
    kit::db::record q;
    while (kur.fill_one(q)) zalezne.push_back(q.id);
  }
  for (int64_t z : zalezne)
    if (!op.grupa().przed("Obj", z)) op.blad();
  // The parcel and its dependants must be in the undo group before usun_obj_red runs, since
  // afterwards their earlier state is gone.
  if (!op.grupa().przed("Obj", id)) op.blad();
  const auto u = usun_obj_red(k, id, warstwy);
  // A removal whose archive copy failed is treated as a failure of the whole operation, so no
  // parcel disappears without its history.
  if (!u || u.archiwum_nieudane) op.blad();
  return op.ok();
}

// Stores the survey points alone, in an operation of their own. An empty list is a success without
// opening one, whereas a missing database leaves zapisano false.
wynik_punktow_podzialu zapisz_punkty(const kontekst& k, const std::vector<nowy_punkt>& punkty, const std::string& stamp) {
  wynik_punktow_podzialu w;
  auto* db = k.Database;
  if (!db) return w;
  if (punkty.empty()) {
    w.zapisano = true;
    return w;
  }
  operacja_wierszy op(*db, nazwa_grupy_podzialu, k.lokalnie);
  punkty_do_zakladki(k, op, punkty, stamp, w);
  w.zapisano = op.zakoncz();
  // Nothing stays after a failed closing, so the count is cleared; the list of taken numbers is
  // kept.
  if (!w.zapisano) w.dodane = 0;
  return w;
}

namespace {

/// The namespace of the identities of the parcels divided (that of the first one that has one):
/// the new boundary points are given it, as a point without one is left out of the GML.
std::string przestrzen_dzielonych(kit::db::store& db, const std::vector<nowa_dzialka>& dzialki) {
  for (const auto& n : dzialki)
    if (const auto g = db.one_field_value("Obj", "GML_Id", "id=?", {n.id_old_dz})) {
      // The namespace is the text before the first underscore: "PL.ABC.1_x7" gives "PL.ABC.1". An
      // identity not starting with "PL" ends the search with an empty namespace; later parcels are
      // not tried.
      const std::string t = var_txt(*g);
      return t.starts_with("PL") ? t.substr(0, t.find('_')) : std::string();
    }
  return {};
}

/// The new parcels, each from its divided parcel's row; one whose divided parcel is gone is
/// listed and made of nothing.
void dodaj_nowe_dzialki(const kontekst& k, const kontekst& km, operacja_wierszy& op, std::vector<nowa_dzialka>& dzialki,
                        const opcje_zapisu_podzialu& o, wynik_zapisu_podzialu& w) {
  auto& db = *k.Database;
  std::map<int64_t, std::optional<kit::db::record>> wzory;
  for (auto& n : dzialki) {
    if (!op.ok()) break;
    // Parts of one parcel share a single fetched row. A missing row is remembered as well, so it
    // is looked up once.
    auto [it, nowy] = wzory.try_emplace(n.id_old_dz);
    if (nowy) it->second = db.retrieve("Obj", n.id_old_dz);
    if (!it->second || !n.ksztalt) {
      w.bez_wzoru.push_back(n.id_old);
      // The zero keeps nowe_dzialki in step with dzialki, index for index, when a part is skipped.
      w.nowe_dzialki.push_back(0);
      continue;
    }
    auto r = rekord_nowej_dzialki(k, km, *it->second, n.id_new, n.id_old, *n.ksztalt, o.zaok, o.epsg);
    if (!r) {
      op.blad();
      break;
    }
    const int64_t id = db.add("Obj", *r);
    if (id <= 0) op.blad();
    // The id is written back to the caller's list, where the land-use settlement and the building
    // links pick it up.
    n.id_new_dz = id;
    w.nowe_dzialki.push_back(id);
  }
}

/// Settlement by subtraction of the parts' land-use classes, for every parcel divided in two or more.
void rozlicz_klasouzytki_podzialu(const kontekst& k, const std::vector<nowa_dzialka>& dzialki, bool odjecie) {
  // Ids are gathered per divided parcel as comma-ended text: parts 17 and 18 of parcel 5 give
  // "17,18,". A parcel with a single stored part is left out, as there is nothing to share between
  // parts.
  std::map<int64_t, std::string> grupy;
  std::map<int64_t, int> ile;
  for (const auto& n : dzialki)
    if (n.id_new_dz > 0) {
      grupy[n.id_old_dz] += std::to_string(n.id_new_dz) + ",";
      ++ile[n.id_old_dz];
    }
  for (const auto& [stary, nowe] : grupy)
    if (ile[stary] >= 2) dz_podzial_1_3(k, static_cast<int>(stary), nowe, odjecie);
}

/// The divided parcels ended, each once, with their redaction objects and labels; their
/// identities, for the buildings that named them.
std::vector<std::string> zakoncz_dzielone(const kontekst& k, operacja_wierszy& op, const std::vector<nowa_dzialka>& dzialki,
                                          wynik_zapisu_podzialu& w) {
  std::vector<std::string> zakonczone;
  std::set<int64_t> usuniete;
  for (const auto& n : dzialki) {
    if (!op.ok()) break;
    // Several parts name the same divided parcel, so the set lets only the first of them trigger
    // the removal.
    if (!usuniete.insert(n.id_old_dz).second) continue;
    const auto r = k.Database->retrieve("Obj", n.id_old_dz, "id,gml_id");
    if (!r) continue;
    // The identity is saved before the row goes, because buildings are found through it later.
    zakonczone.push_back(var_txt((*r)["GML_Id"]));
    usun_dzielona(k, op, n.id_old_dz, w.warstwy);
  }
  w.warstwy += std::string(klasa_dzialki) + "|";
  return zakonczone;
}

/// Buildings on a divided parcel linked to the parcels they stand on now (more than half a
/// square metre of their footprint), each archived once; the ended parcels leave their links.
void polacz_budynki(const kontekst& k, operacja_wierszy& op, const std::vector<nowa_dzialka>& dzialki,
                    const std::vector<std::string>& zakonczone, wynik_zapisu_podzialu& w) {
  auto& db = *k.Database;
  const kodek_obj& kod = kodek(k);
  const std::string stamp = znacznik_czasu();
  std::set<int64_t> budynki;
  const std::string link = kod.nazwa(czlon_rej::dzialki_budynku);
  for (const auto& g : zakonczone) {
    // An empty identity is no link target, so it is not searched for.
    if (g.empty()) continue;
    for (const auto& b : obj_po_linku(k, {"EGB_Budynek"}, {link}, g, "id")) budynki.insert(b.id);
  }
  // Shapes are read back from the store, so buildings are compared with the outlines as saved,
  // rounding included.
  std::vector<std::pair<std::string, std::unique_ptr<gis::shape>>> nowe;
  for (size_t i = 0; i < dzialki.size(); ++i)
    if (dzialki[i].id_new_dz > 0)
      if (auto r = db.retrieve("Obj", dzialki[i].id_new_dz, "id,gml_id,x,y"))
        nowe.emplace_back(var_txt((*r)["GML_Id"]), obj_to_shp(*r));
  gis::topology topo;
  const std::set<std::string> konczone(zakonczone.begin(), zakonczone.end());
  for (int64_t id : budynki) {
    if (!op.ok()) break;
    auto r = db.retrieve("Obj", id);
    if (!r) continue;
    const auto ksztalt = obj_to_shp(*r);
    auto linki = kol_json(*r, "Links");
    if (!linki) linki = kit::json::doc::object();
    // The new link list starts from the existing targets minus the ended parcels, so links to
    // parcels outside this division survive.
    std::vector<std::string> cele;
    for (const auto& c : kod.cele(&*linki, czlon_rej::dzialki_budynku))
      if (!konczone.contains(c)) cele.push_back(c);
    if (ksztalt)
      for (const auto& [gid, s] : nowe) {
        if (!s || !s->bounds().meets(ksztalt->bounds())) continue;
        // The box test above spares the costly overlay for parts that are clearly apart. The area
        // limit drops slivers: a building overlapping one part by 119.7 m² and another by 0.3 m²
        // is linked to the first only.
        const auto c = topo.combine(*s, *ksztalt, gis::combine_op::intersection);
        if (c && c->area() > 0.5) cele.push_back(gid);
      }
    // Both the undo state and the archive version are taken before Links is replaced, while r is
    // still as stored.
    if (!op.grupa().przed("Obj", id) || !archiwizuj_obj(k, *r, rodzaj_wersji(*r), tryb_archiwum::zmiana, stamp)) {
      op.blad();
      break;
    }
    kod.ustaw_cele(*linki, czlon_rej::dzialki_budynku, cele);
    (*r)["Links"] = linki->write();
    if (!db.update("Obj", *r)) op.blad();
    w.budynki.push_back(id);
  }
  if (!w.budynki.empty()) w.warstwy += "EGB_Budynek|";
}

}  // namespace

// Replaces the divided parcels by their parts in one operation. The input checks come before it is
// opened, so a refusal with a message leaves nothing to roll back. On success id_new_dz in dzialki
// holds the new row ids; on failure those fields are zeroed and an empty result is returned.
wynik_zapisu_podzialu zapisz_jako_gml(const kontekst& k, std::vector<nowa_dzialka>& dzialki,
                                 const std::vector<nowy_punkt>& punkty, const opcje_zapisu_podzialu& o) {
  wynik_zapisu_podzialu w;
  auto* db = k.Database;
  if (!db) return w;
  if (dzialki.empty()) {
    w.komunikat = msg_brak_dzialek_zapisu;
    return w;
  }
  // A point needs a number or the ozr text; one having neither stops the whole save.
  for (const auto& p : punkty)
    if (p.nr.empty() && p.ozr.empty()) {
      w.komunikat = msg_brak_numeru_pkt;
      w.brak_numeru_pkt = true;
      return w;
    }
  const auto krok = [&](int n) { return !o.po_kroku || o.po_kroku(n); };
  // The in-memory map lives as long as this call, and km only points at it, so km must not be kept
  // beyond it.
  mapa_zapisu mapa(*db);
  kontekst km = k;
  km.mapa = &mapa;
  operacja_wierszy op(*db, nazwa_grupy_podzialu, k.lokalnie);
  // The survey points first, as the points tab stores them.
  punkty_do_zakladki(k, op, punkty, znacznik_czasu(), w.punkty);
  // 1. The new boundary points, in the namespace of the parcels they divide: without it (a
  // project with no TERYT code) they had none, and the GML writer leaves such a point out.
  const std::string przestrzen = przestrzen_dzielonych(*db, dzialki);
  for (const auto& p : punkty) {
    if (!op.ok()) break;
    const int64_t id = dodaj_punkt_graniczny(k, przestrzen, p.nr, &p.ozr, p.x, p.y);
    if (id <= 0) op.blad();
    w.nowe_punkty.push_back(id);
  }
  if (op.ok() && !krok(1)) op.blad();
  // Any cached copy of the point layer is dropped so that the parcels made next are matched
  // against the points just added.
  mapa.zapomnij(klasa_punktu);
  if (!w.nowe_punkty.empty()) w.warstwy += std::string(klasa_punktu) + "|";

  // 2. The new parcels.
  dodaj_nowe_dzialki(k, km, op, dzialki, o, w);
  if (op.ok() && !krok(2)) op.blad();

  // 3. Settlement by subtraction of the parts' land-use classes.
  if (o.roz_kl_33 && op.ok()) rozlicz_klasouzytki_podzialu(k, dzialki, o.odjecie);

  // 4. The new points into the neighbours' boundaries and the contours: every point on an old
  // segment, each object archived once.
  std::set<std::string> dzielone;
  // These identifiers keep the divided parcels, still present at this stage, out of the neighbour
  // search.
  for (const auto& n : dzialki) dzielone.insert(n.id_old);
  const auto do_sasiadow = [&](const std::string& typ, bool dzialki_typ) {
    // The list zmienione is shared by the three object types, so growth during this call is what
    // tells whether this layer needs rebuilding.
    const size_t przed = w.zmienione.size();
    if (wstaw_do_sasiadow(k, km, op, punkty, typ, dzialki_typ, dzielone, w.zmienione) && w.zmienione.size() > przed)
      w.warstwy += typ + "|";
  };
  if (op.ok()) do_sasiadow(klasa_dzialki, true);
  if (op.ok() && o.pkt_uz) {
    do_sasiadow("EGB_KonturUzytkuGruntowego", false);
    do_sasiadow("EGB_KonturKlasyfikacyjny", false);
  }
  if (op.ok() && !krok(4)) op.blad();

  // 5. The divided parcels ended.
  const std::vector<std::string> zakonczone = zakoncz_dzielone(k, op, dzialki, w);
  // The new parcels numbered on the map as the redaction numbers parcels (after the divided
  // ones went with their labels).
  for (const int64_t id : w.nowe_dzialki) etykieta_nowego_obj(k, op, id, w.warstwy);
  if (op.ok() && !krok(5)) op.blad();

  // 6. Buildings on a divided parcel linked to the new ones.
  if (op.ok()) polacz_budynki(k, op, dzialki, zakonczone, w);
  if (op.ok() && !krok(6)) op.blad();
  w.zapisano = op.zakoncz();
  if (!w.zapisano) {
    // The rows were rolled back, so ids handed out on the way would point at nothing.
    for (auto& n : dzialki) n.id_new_dz = 0;
    w = {};
  } else {
    // Survey points were written in this same operation, so their own flag follows its success.
    w.punkty.zapisano = true;
  }
  return w;
}

// Copies the parts to the layer typ as new objects. The divided parcels, neighbours and buildings
// are left alone, and the new ids come back in the result only, as dzialki is read-only here.
wynik_zapisu_warstwy_podzialu zapisz_na_warstwe(const kontekst& k, const std::vector<nowa_dzialka>& dzialki,
                                                const std::string& typ, bool zaok) {
  wynik_zapisu_warstwy_podzialu w;
  auto* db = k.Database;
  if (!db) return w;
  if (dzialki.empty()) {
    w.komunikat = msg_brak_dzialek_zapisu;
    return w;
  }
  // No layer chosen: the result says not saved, without a message.
  if (typ.empty()) return w;
  const kodek_obj& kod = kodek(k);
  // Only layers with these prefixes get a GML identity; objects on other layers are stored without
  // one.
  const bool gml = typ.starts_with("EGB_") || typ.starts_with("BDZ_") || typ.starts_with("OT_") || typ.starts_with("GES_");
  operacja_wierszy op(*db, nazwa_grupy_podzialu, k.lokalnie);
  for (const auto& n : dzialki) {
    if (!op.ok()) break;
    if (!n.ksztalt) continue;
    auto r = db->new_record("Obj");
    r["Typ"] = typ;
    r["Visible"] = true;
    r["Attr"] = std::string("{}");
    if (gml) nowy_gml_id(k, r);
    auto attr = kol_json(r, "Attr");
    if (!attr) attr = kit::json::doc::object();
    kod.ustaw(*attr, czlon_rej::id_dzialki, n.id_new);
    attr->root().set_text("idDzialkiDzielonej", n.id_old);
    r["Attr"] = attr->write();
    r["Etykieta"] = numer(n.id_new);
    // One part that can't be stored fails the whole operation, so the layer never receives an
    // incomplete division. A part with no shape at all was merely skipped above.
    if (!geometria(*n.ksztalt, r, zaok)) {
      op.blad();
      break;
    }
    const int64_t id = db->add("Obj", r);
    if (id <= 0) op.blad();
    w.nowe.push_back(id);
  }
  w.zapisano = op.zakoncz();
  // Ids of rolled-back rows are cleared so that callers can't select or draw them.
  if (!w.zapisano) w.nowe.clear();
  return w;
}

}  // namespace dira
