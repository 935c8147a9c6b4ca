/*
 * Loads an object's labels and derives what a default label needs: a place and angle from the
 * shape, and a text from the label rules. Each loaded label keeps its text twice, as shown and as
 * loaded. When attributes change, the caller derives the old and new texts with wylicz_etykiete,
 * and zmien_etykiety replaces the text where the loaded one equals the old. Shapes have the
 * easting in x, while labels have the northing there, so coordinates are swapped on the way.
 */
#include "editor/etykiety_edycji.h"

#include <cmath>

#include "common/geometria_plaska.h"
#include "common/konwersje.h"
#include "model/etykiety.h"
#include "model/geometria_obj.h"

namespace dira {

namespace {

// Grads in one radian; dividing by it turns 100 grads into 1.5707963 radians.
constexpr double grady_na_radiany = 63.66197723675813;

/// Distance from p to the segment a-b (the perpendicular when its foot falls inside).
double odleglosc_od_odcinka(kit::gis::point p, kit::gis::point a, kit::gis::point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double d2 = dx * dx + dy * dy;
  // Two equal ends give zero here; the division is then skipped and the distance to the ends is
  // used.
  if (d2 > 0) {
    // The foot's position along the segment: 0 at a, 1 at b. Outside that range the nearer end
    // counts.
    const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / d2;
    if (t > 0 && t < 1) return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / std::sqrt(d2);
  }
  return std::min(std::hypot(p.x - a.x, p.y - a.y), std::hypot(p.x - b.x, p.y - b.y));
}

}  // namespace

std::vector<etykieta_edycji> wczytaj_etykiety(kit::db::store& db, std::string_view gml_id) {
  std::vector<etykieta_edycji> out;
  if (gml_id.empty()) return out;
  auto c = db.fill_prepare("Obj", "(typ=?) and (ref=?) order by id", {std::string("Etykieta"), std::string(gml_id)},
                           "id,angle,align,size,kolor,x,y,etykieta");
  kit::db::record r;
  while (c.fill_one(r)) {
    etykieta_edycji e;
    e.id = r.id;
    e.angle = var_float(r["Angle"]);
    e.align = static_cast<int>(var_float(r["Align"]));
    e.size = static_cast<int>(var_float(r["Size"]));
    e.kolor = static_cast<int>(var_float(r["Kolor"]));
    const auto x = tablica_obj(r, "X"), y = tablica_obj(r, "Y");
    // The arrays begin with a marker and a kind, so the label's point is at index 2. Shorter
    // arrays leave the place empty.
    if (x.size() >= 3 && y.size() >= 3) {
      e.x = x[2];
      e.y = y[2];
    }
    e.etykieta = e.etykieta_old = var_txt(r["Etykieta"]);
    out.push_back(std::move(e));
  }
  // Done in a second pass, once the cursor has been read to its end, because each lookup is a
  // query of its own.
  for (auto& e : out) e.odn = red_obj_id(db, e.id) > 0;
  return out;
}

int64_t red_obj_id(kit::db::store& db, int64_t id) {
  const auto v = db.one_field_value("Obj", "ID", "(redakcja=?) order by id", {id});
  return v ? static_cast<int64_t>(var_float(*v)) : -1;
}

polozenie_etykiety domyslne_polozenie(const kit::db::record& o) {
  polozenie_etykiety p;
  const auto s = obj_to_shp(o);
  if (!s || s->point_count() == 0) return p;
  if (s->type() == kit::gis::shape_type::line) p.align = 4;
  const auto P = s->point_on_shape();
  p.x = P.y;
  p.y = P.x;
  if (s->part_count() > 0)
    for (int i = 0; i + 1 < s->part_size(0); ++i) {
      const auto a = s->get_point(0, i), b = s->get_point(0, i + 1);
      // A segment counts when the point is its end b or lies less than 1 cm away. The loop goes on
      // after a match, so the last matching segment sets the angle.
      if (!pkt_rowne(P.y, P.x, b.y, b.x) && odleglosc_od_odcinka(P, a, b) >= 0.01) continue;
      // Subtracting 100 makes a line running east read as 0. Directions that would turn the text
      // upside down are folded: azimuth 250 gives 150, then -50 grads.
      double g = azymut(a.y, a.x, b.y, b.x) - 100;
      if (g > 100 && g < 300) g -= 200;
      p.angle = g / grady_na_radiany;
    }
  return p;
}

etykieta_wyliczona wylicz_etykiete(const ustawienia_etykiet& u, const kit::db::record& o, kit::mem::table* rzedne) {
  pola_etykiety e{std::string(), 25, 0};
  const auto attr = kit::json::doc::parse(var_txt(o["Attr"]));
  etykieta_obj_ustal(u, var_txt(o["GML_Id"]), var_txt(o["Typ"]), var_txt(o["Kod"]), attr ? &*attr : nullptr, rzedne, e);
  return {e.etykieta, e.size, e.kolor};
}

int zmien_etykiety(std::vector<etykieta_edycji>& etykiety, const std::string& stary, const std::string& nowy) {
  if (stary == nowy) return 0;
  int n = 0;
  for (auto& e : etykiety)
    if (e.etykieta_old == stary) {
      // The loaded text stays as it was, so a second attribute change still finds this label by
      // the same old text.
      e.etykieta = nowy;
      ++n;
    }
  return n;
}

}  // namespace dira
