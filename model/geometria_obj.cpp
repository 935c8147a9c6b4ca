/*
 * Turns the coordinate arrays of an object row into a map shape and back, and puts rows on map
 * layers with their attribute fields. wczytaj_shp is the full path: obj_to_shp reads the arrays
 * and strokes arcs and circles, the layer takes the shape, and fill_dod_fields sets its fields,
 * which dodaj_pola_warstwy must have declared on the layer. The way back, shp_to_tablice, sees
 * only vertices, so a stroked arc does not become an arc again. Rows keep northing in X and
 * easting in Y while shapes take easting first, so each crossing swaps the two.
 */
#include "model/geometria_obj.h"

#include <array>
#include <cmath>

#include "common/geometria_plaska.h"
#include "common/konwersje.h"
#include "common/mapa_uslugi.h"
#include "kit/db/array_codec.h"
#include "model/obj_geometry.h"

namespace dira {

namespace {

// The position in this table plus one is the justification number, so the order must stay: UPRIGHT
// is 1, MIDDLELEFT 6, DOWNLEFT 9.
constexpr std::array<std::string_view, 9> just_nazwy{"UPRIGHT",   "UPCENTER",   "UPLEFT",
                                                     "MIDDLERIGHT", "MIDDLECENTER", "MIDDLELEFT",
                                                     "DOWNRIGHT", "DOWNCENTER", "DOWNLEFT"};

}  // namespace

std::string just_nazwa(int nr) {
  if (nr < 1 || nr > 9) return {};
  return std::string(just_nazwy[static_cast<size_t>(nr - 1)]);
}

void shp_just_ustaw(kit::gis::shape& shp, int nr) {
  if (nr < 1 || nr > 9) return;
  shp.set_field("just", just_nazwa(nr));
}

int just_nr(std::string_view nazwa) {
  std::string n(nazwa);
  // Only what follows the first colon is compared, without its spaces: "a: MIDDLELEFT" gives 6. A
  // name without a colon is compared as it stands, spaces included.
  if (auto c = n.find(':'); c != std::string::npos) n = obetnij_spacje(n.substr(c + 1));
  for (size_t i = 0; i < just_nazwy.size(); ++i)
    if (n == just_nazwy[i]) return static_cast<int>(i) + 1;
  return 1;
}


namespace gis = kit::gis;

std::vector<double> tablica_obj(const kit::db::record& o, std::string_view kolumna) {
  // A row read without this column counts as one with an empty array.
  if (o.index_of(kolumna) < 0) return {};
  const auto* b = std::get_if<kit::blob>(&o[kolumna]);
  if (!b) return {};
  auto v = kit::db::decode_doubles(*b);
  return v ? std::move(*v) : std::vector<double>{};
}

void ustaw_tablice_obj(kit::db::record& o, std::string_view kolumna, const std::vector<double>& v) {
  o[kolumna] = kit::db::encode(std::span<const double>(v));
}

namespace {

gis::point map_pt(const geom_vertex& v) { return {v.y, v.x}; }

// A shape with Z or M takes four values for each vertex, so a missing z or m goes in as 0.
void add_vertex(gis::shape& s, const geom_vertex& v, bool trojwymiar) {
  if (trojwymiar)
    s.add_point4({v.y, v.x, v.z.value_or(0), v.m.value_or(0)});
  else
    s.add_point(map_pt(v));
}

/// Chained arcs through points 1-2-3, 3-4-5, ...; a triple with no arc adds nothing.
void stroke_run(gis::shape& s, const geom_run& run) {
  const auto& p = run.points;
  // The step of 2 makes the end of one arc the start of the next. Five points give arcs 0-1-2 and
  // 2-3-4; a sixth point has no arc and is left out.
  for (size_t i = 0; i + 2 < p.size(); i += 2) {
    auto pts = gis::arc_through(map_pt(p[i]), map_pt(p[i + 1]), map_pt(p[i + 2]), segmenty_luku);
    if (!pts) continue;
    for (const auto& q : *pts) s.add_point(q);
  }
}

}  // namespace

std::unique_ptr<gis::shape> obj_to_shp(const std::vector<double>& x, const std::vector<double>& y,
                                       const std::vector<double>& z, const std::vector<double>& m) {
  // The shortest drawable array is the marker, the kind and one coordinate, and X and Y must run
  // in step.
  if (x.size() < 3 || y.size() != x.size()) return nullptr;
  const double kod = std::round(x[1]);
  if (kod == 5) {
    if (x.size() < 4) return nullptr;
    auto s = std::make_unique<gis::shape>(gis::shape_type::line);
    s->add_part();
    // A circle keeps its centre at index 2 of both arrays and its radius at index 3 of X; Y at
    // index 3 is not read. The sweep is a full turn in radians.
    gis::stroke_arc(*s, {y[2], x[2]}, x[3], x[3], 0, 6.283185307179586, 0, segmenty_luku);
    return s;
  }
  gis::shape_type typ;
  if (kod == 0)
    typ = gis::shape_type::point;
  else if (kod == 1)
    typ = gis::shape_type::polygon;
  else if (kod == 2)
    typ = gis::shape_type::line;
  else
    return nullptr;

  // A point row may hold several parts; it is walked like a line.
  std::vector<double> xs = x;
  xs[1] = kod == 0 ? 2 : kod;
  const obj_geometry g = read_geometry(xs, y, z, m);
  if (g.kind == geom_kind::none) return nullptr;
  // Decided once for the whole shape, so all straight vertices are added in the same form even
  // where a single one lacks z or m.
  const bool trojwymiar = g.has_z || g.has_m;

  auto s = std::make_unique<gis::shape>(typ);
  for (const auto& part : g.parts) {
    s->add_part();
    for (const auto& run : part.runs) {
      if (run.arcs)
        stroke_run(*s, run);
      else
        for (const auto& v : run.points) add_vertex(*s, v, trojwymiar);
    }
  }
  // A part made only of arc points that formed no arc stays empty: drop such shapes.
  if (s->point_count() == 0) return nullptr;
  return s;
}

std::unique_ptr<gis::shape> obj_to_shp(const kit::db::record& o) {
  return obj_to_shp(tablica_obj(o, "X"), tablica_obj(o, "Y"), tablica_obj(o, "Z"), tablica_obj(o, "M"));
}

// A polygon of two rings becomes 1e20, 1, the vertices of the first, 1e20, 9, the vertices of the
// second. Marker and code go into both arrays at the same index, which keeps them equally long.
void shp_to_tablice(const gis::shape& s, std::vector<double>& x, std::vector<double>& y) {
  x.clear();
  y.clear();
  double kind = -1;
  switch (s.type()) {
    case gis::shape_type::point:
    case gis::shape_type::multipoint: kind = 0; break;
    case gis::shape_type::line: kind = 2; break;
    case gis::shape_type::polygon: kind = 1; break;
  }
  for (int p = 0; p < s.part_count(); ++p) {
    x.push_back(geom_marker);
    y.push_back(geom_marker);
    // Only the first part names the kind; a multipoint therefore starts as kind 0 and goes on with
    // 9 like any other shape.
    const double code = p > 0 ? 9 : kind;
    x.push_back(code);
    y.push_back(code);
    for (int i = 0; i < s.part_size(p); ++i) {
      const auto pt = s.get_point(p, i);
      x.push_back(pt.y);
      y.push_back(pt.x);
    }
  }
}

bool shp_to_obj(const gis::shape& s, kit::db::record& o) {
  std::vector<double> x, y;
  shp_to_tablice(s, x, y);
  ustaw_tablice_obj(o, "X", x);
  ustaw_tablice_obj(o, "Y", y);
  return true;
}

// The two conditional fields depend on the layer's name, so the name must be set before this is
// called.
void dodaj_pola_warstwy(gis::vector_layer& l) {
  l.add_field("id_obj", gis::field_type::number, 10);
  l.add_field("etykieta", gis::field_type::text, 100);
  l.add_field("kod", gis::field_type::text, 20);
  l.add_field("kolor", gis::field_type::number, 10);
  l.add_field("obrot", gis::field_type::floating, 0);
  l.add_field("pozycja", gis::field_type::number, 10);
  l.add_field("rozmiar", gis::field_type::number, 10);
  l.add_field("style", gis::field_type::number, 10);
  l.add_field("linestyle", gis::field_type::number, 10);
  l.add_field("just", gis::field_type::text, 30);
  if (l.name == QLatin1String("EGB_DzialkaEwidencyjna")) l.add_field("grupa_rej", gis::field_type::text, 30);
  if (l.name.startsWith(QLatin1String("Etykieta"))) l.add_field("ref", gis::field_type::text, 100);
}

namespace {

const kit::value& kol(const kit::db::record& o, std::string_view name) {
  static const kit::value null;
  return o.index_of(name) < 0 ? null : o[name];
}

}  // namespace

int64_t int_or0(const kit::value& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (const auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
  if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  return 0;
}

void fill_dod_fields(gis::shape& shp, const kit::db::record& o) {
  const std::string etykieta = var_txt(kol(o, "Etykieta"));
  int64_t kolor = int_or0(kol(o, "Kolor"));
  // A label in pure white would not show on a white background, so it is set to black; an object
  // without a label keeps its colour.
  if (!etykieta.empty() && kolor == 0xFFFFFF) kolor = 0;
  shp.set_field("kolor", kolor);
  shp.set_field("kod", var_txt(kol(o, "Kod")));
  shp.set_field("obrot", var_float(kol(o, "Angle")));
  shp.set_field("rozmiar", int_or0(kol(o, "Size")));
  shp.set_field("style", int_or0(kol(o, "Style")));
  shp.set_field("linestyle", int_or0(kol(o, "LineStyle")));
  if (!etykieta.empty()) {
    shp.set_field("etykieta", etykieta);
    const int64_t align = int_or0(kol(o, "Align"));
    // Zero, negative or missing leaves "just" unset, and shp_just_ustaw ignores numbers above 9.
    if (align > 0) shp_just_ustaw(shp, static_cast<int>(align));
  }
  // The labels of one object are kept from covering each other by this identity.
  if (shp.layer() && shp.layer()->find_field("ref") >= 0) shp.set_field("ref", var_txt(kol(o, "Ref")));
  if (shp.layer() && shp.layer()->name == QLatin1String("EGB_DzialkaEwidencyjna")) {
    const std::string grupa = var_txt(kol(o, "TagStr"));
    if (!grupa.empty()) shp.set_field("grupa_rej", grupa);
  }
}

int64_t wczytaj_shp(const kit::db::record& o, gis::vector_layer& l, bool ukryty) {
  auto s = obj_to_shp(o);
  if (!s) return -1;
  s->set_hidden(ukryty);
  gis::shape* w = l.add_shape(*s, false);
  if (!w) return -1;
  // The fields are set on the shape the layer handed back, not on s: fill_dod_fields asks the
  // shape for its layer to decide on ref and grupa_rej.
  w->set_field("id_obj", o.id);
  fill_dod_fields(*w, o);
  return w->uid();
}

bool shp_ma_pkt(const gis::shape& shp, TPoint_d p) {
  for (int part = 0; part < shp.part_count(); ++part)
    for (int i = 0; i < shp.part_size(part); ++i) {
      const auto q = shp.get_point(part, i);
      // The shape's y is the northing and pairs with p.x; any one matching vertex is enough.
      if (pkt_rowne(q.y, q.x, p.x, p.y)) return true;
    }
  return false;
}

bool pkt_w_shp(TPoint_d p, const gis::shape& shp) {
  // The kit tests a shape against a shape, so the point is wrapped in one of its own, easting
  // first.
  gis::shape pt(gis::shape_type::point);
  pt.add_part();
  pt.add_point({p.y, p.x});
  return shp.contains(pt);
}

}  // namespace dira
