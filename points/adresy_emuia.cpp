/*
 * Fetches address points, street names and square names from a WFS service and stores them in the
 * project as label objects. warstwy_emuia builds the layers, wczytaj_warstwy_emuia loads them for
 * an extent, and zapisz_adresy writes the chosen kinds in a single transaction. There each feature
 * is moved into the main map's system, compared with what the project already holds, and added if
 * new. The record of what is held grows with each addition, so repeats within one run are skipped
 * as well. Label angles come from the nearest suitable building wall or from the street's longest
 * segment.
 */
#include "points/adresy_emuia.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"
#include "model/geometria_obj.h"

namespace dira {

namespace gis = kit::gis;

std::string emuia_adres = "https://mapy.geoportal.gov.pl";

namespace {

constexpr double pi = std::numbers::pi;
// The members of the label objects that a rerun compares: the service's field names.
constexpr std::string_view pole_nazwa = "nazwa", pole_miejscowosc = "miejscowosc";
// Goes first in the X and Y arrays of a label row, ahead of a 0 and the coordinate, which is read
// back from index 2.
constexpr double znacznik = 1e20;

// Two positions are one point when they agree to the centimetre.
bool rowne(gis::point a, gis::point b) { return pkt_rowne(a.x, a.y, b.x, b.y); }

// Projects p on the segment's line and clamps the foot to its ends. For p (3,4) and the segment
// (0,0) to (2,0), t is 1.5, cut to 1, so the distance is measured to (2,0): about 4.12. A segment
// of zero length gives the distance to a.
double odleglosc_od_odcinka(gis::point p, gis::point a, gis::point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double d2 = dx * dx + dy * dy;
  double t = d2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / d2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

std::string pole(const gis::shape& s, std::string_view nazwa) {
  const gis::vector_layer* l = s.layer();
  // A field the layer lacks reads as empty text, so a label is still stored without it.
  if (l && l->find_field(nazwa) < 0) return {};
  return kit::to_text(s.get_field(nazwa));
}

bool ma_pole(const gis::layer* l, std::string_view nazwa) {
  // The kind must be tested first, since the static_cast checks nothing.
  return l->is_vector() && static_cast<const gis::vector_layer*>(l)->find_field(nazwa) >= 0;
}

gis::layer* warstwa(const std::vector<gis::layer*>& w, const char* nazwa) {
  for (auto* l : w)
    if (l && l->name == QLatin1String(nazwa)) return l;
  // podwarstwy turns a null layer into an empty list, so a kind whose layer is absent adds nothing
  // and does not fail the run.
  return nullptr;
}

/// The vector sub-layers of a service layer that carry `pole`.
std::vector<gis::vector_layer*> podwarstwy(gis::layer* l, std::string_view p) {
  std::vector<gis::vector_layer*> w;
  if (!l) return w;
  // A plain vector layer stands for itself.
  if (l->sub_layers().empty() && ma_pole(l, p)) w.push_back(static_cast<gis::vector_layer*>(l));
  for (auto* s : l->sub_layers())
    if (ma_pole(s, p)) w.push_back(static_cast<gis::vector_layer*>(s));
  return w;
}

/// The attribute document of a label object: each member the feature's field of the same name,
/// "teryt" the field "tery".
std::string atrybuty(const gis::shape& s, std::initializer_list<const char*> nazwy) {
  std::string j = "{";
  bool pierwszy = true;
  for (const char* n : nazwy) {
    if (!pierwszy) j += ",";
    pierwszy = false;
    kit::json::append_quoted(j, n);
    j += ":";
    // Every value goes in as quoted text, numbers too: house number 12 becomes "12".
    kit::json::append_quoted(j, pole(s, std::string_view(n) == "teryt" ? "tery" : n));
  }
  return j + "}";
}

class zapis {
 public:
  zapis(kit::db::store& db, const zadanie_adresow& z) : m_db(db) {
    // The service's positions are in EPSG:2180, so a map in that system, or one with no system
    // given, needs no transformer and do_mapy returns positions unchanged.
    if (z.uklad && z.uklad->epsg() != 2180)
      if (auto c = gis::coord_system::by_epsg(2180)) m_do_mapy = std::make_unique<gis::transformer>(*c, *z.uklad);
  }
  /// A position of the service in the main map's system.
  std::optional<gis::point> do_mapy(gis::point p) const {
    if (!m_do_mapy) return p;
    // Callers skip a feature whose position cannot be converted; it is not an error.
    if (!m_do_mapy->valid()) return std::nullopt;
    return m_do_mapy->forward(p);
  }
  bool dodaj(std::string_view typ, const std::string& gml_id, const std::string& attr, gis::point p, double kat,
             const std::string& etykieta) {
    auto o = m_db.new_record("Obj");
    o["Typ"] = std::string(typ);
    o["GML_Id"] = gml_id;
    o["Attr"] = attr;
    // A point row: X the northing, Y the easting.
    ustaw_tablice_obj(o, "X", {znacznik, 0, p.y});
    ustaw_tablice_obj(o, "Y", {znacznik, 0, p.x});
    o["Visible"] = true;
    o["Size"] = int64_t{20};
    o["Angle"] = kat;
    o["Etykieta"] = etykieta;
    // A result that is not positive stops the run, and zapisz_adresy then does not commit.
    return m_db.add("Obj", o) > 0;
  }
  kit::db::store& db() { return m_db; }

 private:
  kit::db::store& m_db;
  std::unique_ptr<gis::transformer> m_do_mapy;
};

/// What the project holds of the three types, read once: a rerun finds every feature it stored.
struct stan_projektu {
  std::unordered_set<std::string> gml_id;                           ///< address points
  std::unordered_multimap<std::string, gis::point> ulice;          ///< street name -> position
  std::set<std::pair<std::string, std::string>> place;             ///< (name, town) of squares

  bool czytaj(kit::db::store& db) {
    auto a = db.execute_list("select gml_id from obj where typ=?", {std::string(typ_punktow_adresowych)});
    auto u = db.execute_list("select attr, x, y from obj where typ=?", {std::string(typ_nazw_ulic)});
    auto p = db.execute_list("select attr from obj where typ=?", {std::string(typ_nazw_placow)});
    // A failed read must stop the run: with an empty record, everything already stored would be
    // added again.
    if (!a || !u || !p) return false;
    for (const auto& r : a->rows) gml_id.insert(kit::to_text(r[0]));
    for (const auto& r : u->rows) {
      // A scratch record that is never added; it only lets tablica_obj decode the two arrays as it
      // does for an object.
      kit::db::record o = db.new_record("Obj");
      o["X"] = r[1];
      o["Y"] = r[2];
      const auto x = tablica_obj(o, "X"), y = tablica_obj(o, "Y");
      if (x.size() < 3 || y.size() < 3) continue;
      const auto d = kit::json::doc::parse(kit::to_text(r[0]));
      // Swapped back to map order: the easting from Y comes first, the northing from X second.
      ulice.emplace(json_txt(pole_nazwa, d ? &*d : nullptr), gis::point{y[2], x[2]});
    }
    for (const auto& r : p->rows) {
      const auto d = kit::json::doc::parse(kit::to_text(r[0]));
      place.emplace(json_txt(pole_nazwa, d ? &*d : nullptr), json_txt(pole_miejscowosc, d ? &*d : nullptr));
    }
    return true;
  }
};

bool punkty_adresowe(zapis& zp, stan_projektu& st, gis::layer* adr, const zadanie_adresow& z, wynik_adresow& w) {
  // The service's id field: "gml:id" as the service names it, "gml_id" as the GML reader does.
  std::vector<gis::vector_layer*> subs = podwarstwy(adr, "gml_id");
  // A sub-layer with both fields is listed twice, but both passes read gml_id, so the second finds
  // its ids already taken.
  for (auto* s : podwarstwy(adr, "gml:id")) subs.push_back(s);
  for (auto* sub : subs) {
    const char* id_pola = sub->find_field("gml_id") >= 0 ? "gml_id" : "gml:id";
    bool ok = true;
    sub->for_each([&](const gis::shape& s) {
      // The callback has no way to end the loop, so after a failure the remaining features are
      // passed over here.
      if (!ok || s.point_count() == 0) return;
      const auto p = zp.do_mapy(s.get_point(0, 0));
      if (!p) return;
      const kat_w_budynku k = kat_sciany(z.budynki, *p);
      if (z.wybor.bud && !k.w_budynku) return;
      const std::string gml_id = pole(s, id_pola);
      // The insertion is also the test: it fails for an id held by the project or met earlier in
      // this run. It comes after the building filter, so a point left out there is not recorded as
      // stored.
      if (!st.gml_id.insert(gml_id).second) return;
      const std::string attr = atrybuty(s, {"miejscowosc", "ulica", "numer", "teryt", "simc", "ulic", "kod"});
      if (!zp.dodaj(typ_punktow_adresowych, gml_id, attr, *p, k.kat, pole(s, "numer"))) {
        ok = false;
        return;
      }
      ++w.punkty;
    });
    if (!ok) return false;
  }
  return true;
}

bool nazwy_ulic(zapis& zp, stan_projektu& st, gis::layer* ulc, wynik_adresow& w) {
  for (auto* sub : podwarstwy(ulc, "nazwa")) {
    bool ok = true;
    sub->for_each([&](const gis::shape& s) {
      // Each part of a street gets its own label, in the middle of its longest segment.
      for (int part = 0; ok && part < s.part_count(); ++part) {
        const int n = s.part_size(part);
        // A part needs two points to have a segment; without this check naj could stay -1.
        if (n < 2) continue;
        // The part's longest segment; of equal ones the first stays.
        int naj = -1;
        // Starting below zero lets even a segment of zero length be chosen.
        double dl = -1;
        for (int i = 0; i + 1 < n; ++i) {
          const gis::point a = s.get_point(part, i), b = s.get_point(part, i + 1);
          if (const double d = std::hypot(b.x - a.x, b.y - a.y); d > dl) {
            dl = d;
            naj = i;
          }
        }
        const gis::point a = s.get_point(part, naj), b = s.get_point(part, naj + 1);
        // The angle is taken from the service's coordinates; only the midpoint is converted to the
        // map's system.
        const double kat = kat_odcinka(a.x, a.y, b.x, b.y, false);
        const auto p = zp.do_mapy({(a.x + b.x) / 2, (a.y + b.y) / 2});
        if (!p) continue;
        const std::string nazwa = pole(s, "nazwa");
        bool jest = false;
        // A street is known by its name and its place together: the same name within 0.01 on both
        // axes is the label already stored, while farther away it is another label.
        for (auto [it, koniec] = st.ulice.equal_range(nazwa); it != koniec; ++it)
          if (std::abs(it->second.x - p->x) <= 0.01 && std::abs(it->second.y - p->y) <= 0.01) jest = true;
        if (jest) continue;
        // Recorded at once, so a later part or sub-layer with the same midpoint is recognised.
        st.ulice.emplace(nazwa, *p);
        if (!zp.dodaj(typ_nazw_ulic, {}, atrybuty(s, {"miejscowosc", "nazwa", "teryt", "simc", "ulic"}), *p, kat, nazwa)) {
          ok = false;
          return;
        }
        ++w.ulice;
      }
    });
    if (!ok) return false;
  }
  return true;
}

// Gives a square one label with angle 0. Unlike with streets, the position is not compared, so a
// square whose outline has changed since the last run is not added again.
bool nazwy_placow(zapis& zp, stan_projektu& st, gis::layer* plc, wynik_adresow& w) {
  for (auto* sub : podwarstwy(plc, "nazwa")) {
    bool ok = true;
    sub->for_each([&](const gis::shape& s) {
      if (!ok || s.point_count() == 0) return;
      const auto p = zp.do_mapy(s.point_on_shape());
      if (!p) return;
      const std::string nazwa = pole(s, pole_nazwa), miejscowosc = pole(s, pole_miejscowosc);
      // One name a town: the same name in another town is another square.
      if (!st.place.emplace(nazwa, miejscowosc).second) return;
      if (!zp.dodaj(typ_nazw_placow, {}, atrybuty(s, {"miejscowosc", "nazwa", "teryt", "simc", "ulic"}), *p, 0, nazwa)) {
        ok = false;
        return;
      }
      ++w.place;
    });
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// Turns a segment into a text angle in radians that does not run upside down. The direction from
// the second point to the first, measured from the y axis, gets a quarter turn added, and results
// strictly between pi/2 and 3pi/2 are turned back by pi. So (10,0) to (0,0) gives pi, then 0, and
// the reverse gives 2pi, the same direction. With flip, angles above 2pi lose pi: (0,10) to (10,0)
// gives 9pi/4, then 5pi/4.
double kat_odcinka(double x1, double y1, double x2, double y2, bool flip) {
  const double dn = y1 - y2, de = x1 - x2;
  // A segment of zero length has no direction; this start value gives it the angle 2pi.
  double a = 3 * pi / 2;
  if (dn != 0 || de != 0) {
    a = std::atan2(de, dn);
    if (a < 0) a += 2 * pi;
  }
  double k = a + pi / 2;
  if (k > pi / 2 && k < 3 * pi / 2) k -= pi;
  if (flip && k > 2 * pi) k -= pi;
  return k;
}

kat_w_budynku kat_sciany(gis::vector_layer* budynki, gis::point p) {
  kat_w_budynku w;
  if (!budynki) return w;
  gis::shape punkt(gis::shape_type::point);
  punkt.add_point(p);
  const gis::extent obszar{p.x - 1, p.y - 1, p.x + 1, p.y + 1};
  // The box only narrows the candidates, and the contains test decides. The loop does not stop at
  // a hit, so where buildings overlap the last one found sets the angle.
  for (gis::shape* b : budynki->query({.box = obszar})) {
    if (b->type() != gis::shape_type::polygon || b->part_count() == 0 || !b->contains(punkt)) continue;
    const int n = b->part_size(0);
    if (n < 2) continue;
    // The nearest wall of the first ring.
    double dmin = 99999;
    gis::point a1{}, a2{};
    double dl = 0;
    for (int i = 0; i + 1 < n; ++i) {
      const gis::point a = b->get_point(0, i), c = b->get_point(0, i + 1);
      if (const double d = odleglosc_od_odcinka(p, a, c); d < dmin) {
        dmin = d;
        a1 = a;
        a2 = c;
        dl = std::hypot(c.x - a.x, c.y - a.y);
      }
    }
    if (dmin < 9999) {
      // A longer wall less than 1.8 farther takes the label: a house number runs along the
      // building's long side, not along a short wall that happens to be nearer.
      const double granica = dmin + 1.8;
      // The limit stays tied to the nearest wall, while the length to beat grows with each wall
      // taken. With the nearest wall 4 long at 0.5, the limit is 2.3: a wall 12 long at 2.0 takes
      // the label, one at 2.4 does not.
      for (int i = 0; i + 1 < n; ++i) {
        const gis::point a = b->get_point(0, i), c = b->get_point(0, i + 1);
        // A wall that starts or ends where the currently chosen one does is skipped, which also
        // leaves out the chosen wall itself.
        if (odleglosc_od_odcinka(p, a, c) >= granica || rowne(a, a1) || rowne(c, a2)) continue;
        if (const double d = std::hypot(c.x - a.x, c.y - a.y); d > dl) {
          dl = d;
          a1 = a;
          a2 = c;
        }
      }
    }
    w.kat = kat_odcinka(a1.x, a1.y, a2.x, a2.y, true);
    w.w_budynku = true;
  }
  return w;
}

wybor_adresow wybor_adresow::z_tekstu(std::string_view t) {
  auto ma = [t](std::string_view s) { return t.find(s) != std::string_view::npos; };
  // A plain substring search, so separators and order do not matter: "nra,bud" turns on the first
  // and the last. The values must follow the order in which the struct declares its members.
  return {ma("nra"), ma("ulc"), ma("plc"), ma("bud")};
}

std::vector<std::unique_ptr<gis::wfs_service_layer>> warstwy_emuia(const std::string& host) {
  const QString usluga = QString::fromStdString(host + std::string(sciezka_emuia));
  const char* typy[] = {"ms:prg-adresy", "ms:prg-ulice", "ms:prg-place"};
  std::vector<std::unique_ptr<gis::wfs_service_layer>> w;
  // The two arrays run in parallel, and zapisz_adresy later finds the layers by these names.
  for (int i = 0; i < 3; ++i) {
    auto l = gis::wfs_layer(usluga + "?SERVICE=WFS&TYPENAME=" + typy[i], {}, {.text_fields = true});
    l->name = l->caption = QString::fromLatin1(warstwy_adresow[i]);
    w.push_back(std::move(l));
  }
  return w;
}

QString wczytaj_warstwy_emuia(const std::vector<gis::wfs_service_layer*>& warstwy, const gis::extent& e2180) {
  const auto uklad = gis::coord_system::by_epsg(2180);
  QString blad;
  for (auto* l : warstwy) {
    // One layer's failure does not keep the others from loading. The first error is the one
    // returned, so a non-empty text does not mean that nothing was loaded.
    if (!l || l->load(e2180, uklad)) continue;
    if (blad.isEmpty()) blad = l->last_error().isEmpty() ? QStringLiteral("Usługa nie odpowiada.") : l->last_error();
  }
  return blad;
}

wynik_adresow zapisz_adresy(kit::db::store& db, const std::vector<gis::layer*>& warstwy, const zadanie_adresow& z) {
  wynik_adresow w;
  // The building filter alone selects no kind of object, so there is nothing to write.
  if (!z.wybor.nra && !z.wybor.ulc && !z.wybor.plc) return w;
  std::unique_ptr<kit::db::sync_guard> sg;
  // Declared before the transaction, so it is released after it and still covers the commit.
  if (z.lokalnie) sg = std::make_unique<kit::db::sync_guard>(db);
  // Opened before the project's state is read, so that the comparison and the additions share one
  // transaction.
  auto tx = db.db().begin(kit::db::tx_kind::immediate);
  if (!tx.active()) {
    w.blad = QString::fromStdString(db.db().last_error());
    return w;
  }
  zapis zp(db, z);
  stan_projektu st;
  bool ok = st.czytaj(db);
  if (ok && z.wybor.nra) ok = punkty_adresowe(zp, st, warstwa(warstwy, "adr"), z, w);
  if (ok && z.wybor.ulc) ok = nazwy_ulic(zp, st, warstwa(warstwy, "ulc"), w);
  if (ok && z.wybor.plc) ok = nazwy_placow(zp, st, warstwa(warstwy, "plc"), w);
  if (!ok || !tx.commit()) {
    // Nothing was committed, so the counts gathered so far must not be reported.
    w = {};
    w.blad = QString::fromStdString(db.db().last_error());
    if (w.blad.isEmpty()) w.blad = QStringLiteral("Nie udało się zapisać obiektów.");
    return w;
  }
  // Only kinds that gained at least one object are listed.
  if (w.punkty) w.typy.emplace_back(typ_punktow_adresowych);
  if (w.ulice) w.typy.emplace_back(typ_nazw_ulic);
  if (w.place) w.typy.emplace_back(typ_nazw_placow);
  return w;
}

}  // namespace dira
