// The geometry of a feature (its "geometria" element) in the GML form its schema property
// asks for, and the graphic presentation written after a live feature: the object's rotation
// and its labels with their leader points.

#include <cmath>
#include <numbers>

#include "common/konwersje.h"
#include "gml/gml_zapis_pisarz.h"
#include "kit/db/array_codec.h"
#include "kit/gis/shape.h"
#include "model/obj_geometry.h"

namespace dira::gml_zapis {

namespace {

// An arc run in czesci goes on while X stays below this bound. The first entry at or above it is
// left for the main loop, which then tests it as a marker.
constexpr double k_koniec_lukow = 1e15;

struct punkt {
  double x = 0, y = 0;  ///< as stored: x the northing, y the easting
  friend bool operator==(const punkt&, const punkt&) = default;
};

/// A stretch of a part between two markers of the arrays: straight, or circular arcs.
struct odcinek {
  bool luki = false;
  // In an arc run the points go start, middle, end, middle, end: each arc begins at the last point
  // of the one before, so n arcs take 2n + 1 points.
  std::vector<punkt> punkty;
};
using czesc = std::vector<odcinek>;

/// The parts of the arrays with their stretches as stored: a code 9 starts a part, codes 1
/// and 2 a new straight stretch, 3 a run of arcs. Writing the stretches back one by one gives
/// a reader the same arrays again.
std::vector<czesc> czesci(const std::vector<double>& X, const std::vector<double>& Y) {
  std::vector<czesc> out;
  // Entry 0 must be a marker and entry 1 holds the kind of geometry, so the points start at index
  // 2. Arrays that are too short or of unequal length give no parts, and zapisz_geometrie then
  // writes nothing.
  if (X.size() < 3 || X.size() != Y.size() || !is_geom_marker(X[0])) return out;
  out.emplace_back();
  out.back().emplace_back();
  for (size_t i = 2; i < X.size(); ++i) {
    if (!is_geom_marker(X[i])) {
      out.back().back().punkty.push_back({X[i], Y[i]});
      continue;
    }
    if (i + 1 >= X.size()) break;
    // A marker takes two entries, itself and its code in X; stepping over the code here keeps it
    // from being read as a coordinate. With M for a marker, X = M, 2, 10, 20, M, 3, 20, 25, 30
    // gives a straight stretch 10, 20 and an arc run 20, 25, 30.
    const double kod = X[++i];
    if (kod == 9) {
      out.emplace_back();
      out.back().emplace_back();
    } else if (kod == 3) {
      odcinek l{true, {}};
      while (i + 1 < X.size() && X[i + 1] < k_koniec_lukow) {
        ++i;
        l.punkty.push_back({X[i], Y[i]});
      }
      out.back().push_back(std::move(l));
      // Points that follow the arcs need a straight stretch of their own; if none come, it stays
      // empty and is dropped below.
      out.back().emplace_back();
    } else {
      out.back().emplace_back();
    }
  }
  // Stretches are dropped before parts, so a part left with no stretch goes too. What remains has
  // at least one point in every stretch, which the point branch of zapisz_geometrie relies on when
  // it takes front() three times.
  for (auto& c : out) std::erase_if(c, [](const odcinek& o) { return o.punkty.empty(); });
  std::erase_if(out, [](const czesc& c) { return c.empty(); });
  return out;
}

/// The vertices of a ring: arcs stroked (a ring of linear GML holds no arcs), closed.
std::vector<punkt> pierscien(const czesc& c) {
  std::vector<punkt> out;
  for (const auto& o : c) {
    if (!o.luki) {
      out.insert(out.end(), o.punkty.begin(), o.punkty.end());
      continue;
    }
    // Steps by two because neighbouring arcs share a point: five points give the arcs 0-1-2 and
    // 2-3-4.
    for (size_t i = 0; i + 2 < o.punkty.size(); i += 2) {
      // The kit's points have the easting as x, the reverse of the stored order, so the axes are
      // swapped on the way in and again on the way out.
      auto p = [&](size_t k) { return kit::gis::point{o.punkty[k].y, o.punkty[k].x}; };
      if (auto luk = kit::gis::arc_through(p(i), p(i + 1), p(i + 2)))
        for (const auto& q : *luk) out.push_back({q.y, q.x});
    }
  }
  if (!out.empty() && out.front() != out.back()) out.push_back(out.front());
  return out;
}

// A circle as a closed ring of 64 chords, 65 positions in all. It starts due east of the centre
// (sine 0, cosine 1) and reaches due north at i = 16, since x is the northing. The first point is
// copied to the end rather than computed again, so both ends are exactly equal.
std::vector<punkt> okrag(punkt srodek, double r) {
  std::vector<punkt> out;
  constexpr int n = 64;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    out.push_back({srodek.x + r * std::sin(a), srodek.y + r * std::cos(a)});
  }
  out.push_back(out.front());
  return out;
}

// Coordinates of a label column. A value that is no blob or does not decode gives an empty array,
// which the callers' size checks turn into "no position".
std::vector<double> tablica(const kit::value& v) {
  const auto* b = std::get_if<kit::blob>(&v);
  if (!b) return {};
  auto d = kit::db::decode_doubles(*b);
  return d ? std::move(*d) : std::vector<double>{};
}

/// Angles of GESUT and BDOT500 presentations may not be negative: a turn by a whole circle
/// gives the same picture.
double kat_dodatni(double a) {
  // Only negative angles change: -30 becomes 330, and -390 is first reduced to -30 and then
  // becomes 330. An angle of 400 stays 400.
  if (a >= 0) return a;
  a = std::fmod(a, 360);
  return a < 0 ? a + 360 : a;
}

}  // namespace

// The presentations draw their numbers from the same counter, so geometry ids and presentation ids
// ("geom.7", "geom.P8") advance together.
std::string pisarz::nowy_id() { return "geom." + std::to_string(++m_licznik); }

std::string pisarz::srs() const { return "urn:ogc:def:crs:EPSG::" + koduj_atrybut(m_o.epsg); }

// Keeps the stored order, northing first. The number of decimals is held within 0 to 10 whatever
// the options say.
std::string pisarz::pozycja(double x, double y) const {
  const int d = std::clamp(m_o.dokladnosc, 0, 10);
  return liczba_txt(x, d) + " " + liczba_txt(y, d);
}

// Writes the whole geometry element and returns true, or returns false with nothing written: each
// refusal comes before the first line goes out. A new check must keep to that, or a refused
// geometry would leave an open element in the document.
bool pisarz::zapisz_geometrie(const element_schematu& e) {
  const auto& X = m_ob.X;
  const auto& Y = m_ob.Y;
  if (X.size() < 3 || Y.size() != X.size()) return false;
  // The kinds taken are 0 a point, 1 an area, 2 a line and 5 a circle, which is written as an
  // area.
  const long rodzaj = std::lround(X[1]);
  if (rodzaj != 0 && rodzaj != 1 && rodzaj != 2 && rodzaj != 5) return false;
  const auto cz = czesci(X, Y);
  if (cz.empty()) return false;
  // The kinds of geometry the element's type takes (a type the schema table leaves empty takes any).
  const std::string_view t = e.typ;
  const bool dowolna = t.empty() || t == "gml:GeometryPropertyType";
  const bool pasuje = rodzaj == 0   ? dowolna || t == "gml:PointPropertyType"
                      : rodzaj == 2 ? dowolna || t == "gml:CurvePropertyType" || t == "gml:MultiCurvePropertyType"
                                    : dowolna || t == "gml:SurfacePropertyType" || t == "gml:MultiSurfacePropertyType";
  if (!pasuje) {
    // Set only when the element's type does not take this kind, which tells that case from missing
    // or malformed arrays.
    m_zla_wartosc = rodzaj == 0 ? "punkt" : rodzaj == 2 ? "linia" : "powierzchnia";
    return false;
  }
  const std::string atr_srs = " srsName=\"" + srs() + "\" srsDimension=\"2\"";
  auto lista = [&](const std::vector<punkt>& pts) {
    std::string s;
    for (const auto& p : pts) {
      if (!s.empty()) s += ' ';
      s += pozycja(p.x, p.y);
    }
    return s;
  };

  if (rodzaj == 0) {
    linia("<" + m_prefiks + "geometria>");
    const punkt p = cz.front().front().punkty.front();
    linia("<gml:Point gml:id=\"" + nowy_id() + "\"" + atr_srs + ">");
    linia("<gml:pos>" + pozycja(p.x, p.y) + "</gml:pos>");
    linia("</gml:Point>");
    linia("</" + m_prefiks + "geometria>");
    return true;
  }

  if (rodzaj == 1 || rodzaj == 5) {
    // Rings: closed, at least four positions (a ring of fewer is no area and is left out).
    std::vector<std::vector<punkt>> ringi;
    if (rodzaj == 5) {
      // A circle is read straight from the arrays: the centre at index 2 and the radius in X[3],
      // hence four entries.
      if (X.size() < 4) return false;
      ringi.push_back(okrag({X[2], Y[2]}, X[3]));
    } else {
      for (const auto& c : cz)
        if (auto r = pierscien(c); r.size() >= 4) ringi.push_back(std::move(r));
    }
    if (ringi.empty()) return false;
    // Holes by the kit's part status; each outer ring with the holes it holds.
    kit::gis::shape s(kit::gis::shape_type::polygon);
    // Part i of the shape must stay ring i of ringi, because the part status is looked up by that
    // index from here on.
    for (const auto& r : ringi) {
      s.add_part();
      for (const auto& p : r) s.add_point({p.y, p.x});
    }
    // Each group holds indices into ringi: the outer ring first, then its holes.
    std::vector<std::vector<size_t>> grupy;
    for (size_t i = 0; i < ringi.size(); ++i)
      if (s.part_status(static_cast<int>(i)) != -1) grupy.push_back({i});
    if (grupy.empty()) return false;
    for (size_t i = 0; i < ringi.size(); ++i) {
      if (s.part_status(static_cast<int>(i)) != -1) continue;
      // the smallest outer ring around the hole's first vertex
      const kit::gis::point q{ringi[i][0].y, ringi[i][0].x};
      // A hole for which no outer ring passes the distance test stays with the first group.
      size_t najlepsza = 0;
      double pole = -1;
      for (size_t g = 0; g < grupy.size(); ++g) {
        kit::gis::shape zew(kit::gis::shape_type::polygon);
        zew.add_part();
        for (const auto& p : ringi[grupy[g][0]]) zew.add_point({p.y, p.x});
        if (zew.distance_to(q) > 0) continue;
        const double a = zew.area();
        // With an island of area 20 inside a ring of area 100, a hole in the island lies within
        // both; the smaller area wins and the hole goes to the island.
        if (pole < 0 || a < pole) najlepsza = g, pole = a;
      }
      grupy[najlepsza].push_back(i);
    }
    auto wielokat = [&](const std::vector<size_t>& g, const std::string& znacznik, const std::string& atrybuty) {
      linia("<gml:" + znacznik + atrybuty + ">");
      // The outer ring stands first in its group, so the exterior is written before the interiors,
      // the order GML requires.
      for (size_t i : g) {
        const std::string nazwa = s.part_status(static_cast<int>(i)) == -1 ? "interior" : "exterior";
        linia("<gml:" + nazwa + ">");
        linia("<gml:LinearRing>");
        linia("<gml:posList>" + lista(ringi[i]) + "</gml:posList>");
        linia("</gml:LinearRing>");
        linia("</gml:" + nazwa + ">");
      }
      linia("</gml:" + znacznik + ">");
    };
    linia("<" + m_prefiks + "geometria>");
    // Taken even when a single Polygon follows and draws its own id, so numbers may be skipped:
    // the set would be geom.5, the polygon is geom.6.
    const std::string id_zbioru = nowy_id();
    const bool multi = e.typ == "gml:MultiSurfacePropertyType" ||
                       (e.typ.empty() && (m_ob.typ == "EGB_Budynek" || m_ob.typ == "EGB_JednostkaEwidencyjna" ||
                                          m_ob.typ == "EGB_ObrebEwidencyjny"));
    if (multi) {
      linia("<gml:MultiSurface gml:id=\"" + id_zbioru + "\"" + atr_srs + ">");
      for (const auto& g : grupy) {
        linia("<gml:surfaceMember>");
        wielokat(g, "Polygon", " gml:id=\"" + nowy_id() + "\"" + atr_srs);
        linia("</gml:surfaceMember>");
      }
      linia("</gml:MultiSurface>");
    } else if (grupy.size() == 1) {
      wielokat(grupy[0], "Polygon", " gml:id=\"" + nowy_id() + "\"" + atr_srs);
    } else {
      // Several outer rings in a property of one surface: one patch each.
      linia("<gml:Surface gml:id=\"" + id_zbioru + "\"" + atr_srs + ">");
      linia("<gml:patches>");
      for (const auto& g : grupy) wielokat(g, "PolygonPatch", "");
      linia("</gml:patches>");
      linia("</gml:Surface>");
    }
    linia("</" + m_prefiks + "geometria>");
    return true;
  }

  // Lines: one curve per part, one segment per stored stretch.
  auto krzywa = [&](const czesc& c) {
    linia("<gml:Curve gml:id=\"" + nowy_id() + "\"" + atr_srs + ">");
    linia("<gml:segments>");
    for (const auto& o : c) {
      // Arcs of a line keep their defining points instead of being stroked as in rings. An arc run
      // of only two points falls through to a straight segment, and a stretch of one point is not
      // written.
      if (o.luki && o.punkty.size() >= 3) {
        linia("<gml:ArcString>");
        linia("<gml:posList>" + lista(o.punkty) + "</gml:posList>");
        linia("</gml:ArcString>");
      } else if (o.punkty.size() >= 2) {
        linia("<gml:LineStringSegment>");
        linia("<gml:posList>" + lista(o.punkty) + "</gml:posList>");
        linia("</gml:LineStringSegment>");
      }
    }
    linia("</gml:segments>");
    linia("</gml:Curve>");
  };
  // A part needs at least one stretch of two points; otherwise its curve would have no segments.
  auto zdatna = [](const czesc& c) {
    size_t n = 0;
    for (const auto& o : c) n += o.punkty.size() >= 2 ? 1 : 0;
    return n > 0;
  };
  std::vector<czesc> linie;
  for (const auto& c : cz)
    if (zdatna(c)) linie.push_back(c);
  if (linie.empty()) return false;
  linia("<" + m_prefiks + "geometria>");
  // Two parts become a MultiCurve with two members under a general or empty type, but a single
  // Curve under gml:CurvePropertyType. One part becomes a MultiCurve only where the type demands
  // it.
  const bool multi = e.typ == "gml:MultiCurvePropertyType" || (linie.size() > 1 && e.typ != "gml:CurvePropertyType");
  if (multi) {
    linia("<gml:MultiCurve gml:id=\"" + nowy_id() + "\"" + atr_srs + ">");
    for (const auto& c : linie) {
      linia("<gml:curveMember>");
      krzywa(c);
      linia("</gml:curveMember>");
    }
    linia("</gml:MultiCurve>");
  } else {
    // A curve property holds one curve: the parts follow each other as its segments.
    czesc wszystkie;
    for (const auto& c : linie) wszystkie.insert(wszystkie.end(), c.begin(), c.end());
    krzywa(wszystkie);
  }
  linia("</" + m_prefiks + "geometria>");
  return true;
}

// Writes the presentation as a feature member of its own, opened only at the first label with a
// position or for a rotation other than zero. An object with neither gets no member. The closing
// reference ties the presentation to its object.
void pisarz::prezentacja_graficzna() {
  const bool egib = m_slowo_bazy == "EGB";
  const std::string& p = m_prefiks;
  auto kat = [&](double a) { return liczba_txt(egib ? a : kat_dodatni(a), 14); };
  const std::string atr_srs = " srsName=\"" + srs() + "\" srsDimension=\"2\"";
  int numer = 0;
  bool rozpoczeta = false;
  auto rozpocznij = [&] {
    linia("<gml:featureMember>");
    // The number names everything inside: presentation geom.P12 has label points geom.P12_1,
    // geom.P12_2 and the leader point geom.P12_o1.
    numer = ++m_licznik;
    linia("<" + p + "PrezentacjaGraficzna gml:id=\"geom.P" + std::to_string(numer) + "\">");
    if (m_ob.angle != 0) linia("<" + p + "katObrotu>" + kat(m_ob.angle) + "</" + p + "katObrotu>");
    rozpoczeta = true;
  };

  if (m_etykiety.valid()) {
    // The statement serves one object after another, so it is reset before the next id is bound.
    m_etykiety.reset();
    m_etykiety.bind(1, m_ob.gml_id);
    int k = 0;
    while (m_etykiety.step() == kit::db::step_result::row) {
      const auto X = tablica(m_etykiety.column(4)), Y = tablica(m_etykiety.column(5));
      const double x = X.size() >= 3 ? X[2] : 0, y = X.size() >= 3 && Y.size() >= 3 ? Y[2] : 0;
      // A northing of 0 stands for no position. Such a label is passed over before k is raised and
      // before the member is opened, so it uses no number and cannot start a presentation alone.
      if (x == 0) continue;
      if (!rozpoczeta) rozpocznij();
      const auto id_v = m_etykiety.column(0);
      const int64_t id_etykiety = std::get_if<int64_t>(&id_v) ? std::get<int64_t>(id_v) : 0;
      const auto align_v = m_etykiety.column(1);
      const int64_t align = std::get_if<int64_t>(&align_v) ? std::get<int64_t>(align_v) : 0;
      const auto angle_v = m_etykiety.column(2);
      // A whole angle may come from the database as an integer, so both number types are read;
      // anything else counts as 0.
      const double angle = std::get_if<double>(&angle_v)    ? std::get<double>(angle_v)
                           : std::get_if<int64_t>(&angle_v) ? static_cast<double>(std::get<int64_t>(angle_v))
                                                            : 0.0;
      const std::string tekst = kit::to_text(m_etykiety.column(3));
      ++k;
      linia("<" + p + "etykieta>");
      linia("<" + p + "Etykieta>");
      linia("<" + p + "geometria>");
      linia("<gml:Point gml:id=\"geom.P" + std::to_string(numer) + "_" + std::to_string(k) + "\"" + atr_srs + ">");
      // Label and leader points have two decimals whatever dokladnosc is; only the geometry
      // follows that option.
      linia("<gml:pos>" + liczba_txt(x, 2) + " " + liczba_txt(y, 2) + "</gml:pos>");
      linia("</gml:Point>");
      linia("</" + p + "geometria>");
      // GESUT and BDOT500 allow the positions 1 to 9 only.
      if (egib || (align >= 1 && align <= 9))
        linia("<" + p + "justyfikacja>" + std::to_string(align) + "</" + p + "justyfikacja>");
      // The label's angle changes sign on the way out, unlike the object's rotation: a stored 30
      // is passed on as -30 for EGB and as 330 for the other bases.
      linia("<" + p + "katObrotu>" + kat(-angle) + "</" + p + "katObrotu>");
      if (m_odnosnik.valid()) {
        m_odnosnik.reset();
        m_odnosnik.bind(1, id_etykiety);
        // Only the first leader row of a label is used.
        if (m_odnosnik.step() == kit::db::step_result::row) {
          const auto OX = tablica(m_odnosnik.column(0)), OY = tablica(m_odnosnik.column(1));
          const double ox = OX.size() >= 3 ? OX[2] : 0, oy = OX.size() >= 3 && OY.size() >= 3 ? OY[2] : 0;
          if (ox != 0) {
            linia("<" + p + "odnosnik>");
            linia("<gml:Point gml:id=\"geom.P" + std::to_string(numer) + "_o" + std::to_string(k) + "\"" + atr_srs + ">");
            linia("<gml:pos>" + liczba_txt(ox, 2) + " " + liczba_txt(oy, 2) + "</gml:pos>");
            linia("</gml:Point>");
            linia("</" + p + "odnosnik>");
          }
        }
      }
      // Only the register's labels carry their text; the other schemas take it from the object.
      if (egib && !tekst.empty()) linia("<" + p + "tekst>" + koduj_xml(tekst) + "</" + p + "tekst>");
      linia("</" + p + "Etykieta>");
      linia("</" + p + "etykieta>");
    }
  }
  // An object with a rotation but no label written still gets its presentation.
  if (!rozpoczeta && m_ob.angle != 0) rozpocznij();
  if (!rozpoczeta) return;
  const std::string id = nazwa_xml(m_id_bazowy + "_" + m_wersja);
  // Remembers where this reference begins in the list, before it is added, so the group recorded
  // below starts at it and not at entries already there.
  const size_t od = m_cele_obiektu.size();
  linia("<" + p + "obiektPrzedstawiany xlink:type=\"simple\" xlink:href=\"" + koduj_atrybut(id) + "\"/>");
  // The digest is made from the plain id, while the attribute above carries its escaped form.
  m_cele_obiektu.push_back(skrot_id(id));
  grupa_odniesien(skrot_id("geom.P" + std::to_string(numer)), "obiektPrzedstawiany", 1, od, false);
  linia("</" + p + "PrezentacjaGraficzna>");
  linia("</gml:featureMember>");
}

}  // namespace dira::gml_zapis
