/*
 * Cuts parcels into new parcels and collects the boundary points this creates. podziel picks the
 * cutters, joined into chains if asked, and hands each polygon to ciecie, which lists its
 * crossings with the cutters and then cuts it recursively; both lists gather in one shared result.
 * The cutters' own vertices come after the parcels, since they are tested against the pieces
 * already cut. Sorting, dropping undivided parcels and numbering come last. Shapes hold the
 * easting in x and the northing in y, while new and stored boundary points hold them the other way
 * round, hence the swapped arguments throughout.
 */
#include "topology/podzial.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "common/geometria_plaska.h"
#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/kontekst.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/gis/topology.h"
#include "kit/io/codepage.h"
#include "model/geometria_obj.h"
#include "model/nazwy_gml2021.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace dira {

namespace gis = kit::gis;

namespace {

constexpr const char* klasa_dzialki = "EGB_DzialkaEwidencyjna";
/// A new point this close to a listed one is that point; this close to a stored one, no new point.
constexpr double tol_nowy = 0.02, tol_istniejacy = 0.03;

int64_t id_obj(const gis::shape& s) { return int_or0(s.get_field("id_obj")); }

bool tnie(const gis::shape& s) { return s.type() == gis::shape_type::line || s.type() == gis::shape_type::polygon; }

// The last member of a parcel identifier, without what stands before it; the search for the
// highest temporary number and the point notes both rest on it.
std::string numer(const std::string& id) { return id_dz_czesc(id, czesc_id::numer, false); }

/// A whole number written as it is, nothing else.
std::optional<long long> liczba_calkowita(std::string_view t) {
  // Text with anything after the digits, such as "12a", an empty text and a value too big for long
  // long all give nothing. A leading minus is accepted, a leading plus or space is not.
  if (t.empty()) return std::nullopt;
  long long v = 0;
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc{} || p != t.data() + t.size()) return std::nullopt;
  return v;
}

// One run of the cut. It keeps references to the options and project data and pointers to the
// shapes of the cutting layer, so these must outlive it and the layer must not change meanwhile.
class ciecie {
 public:
  ciecie(const gis::vector_layer& tnace, const opcje_podzialu& o, const dane_podzialu& d) : m_o(o), m_d(d) {
    m_topo.tolerance = 0.0001;
    tnace.for_each([&](const gis::shape& s) {
      if (tnie(s)) m_tnace.push_back(&s);
    });
  }

  // The points are taken from the whole parcel before it is cut, so they lie on its original
  // boundary and not on edges made by earlier cuts. The parcel is passed to dziel twice: as the
  // piece to cut and as the original that later pieces are compared with.
  void dzialka(const gis::shape& p) {
    const int64_t id = id_obj(p);
    const std::string idd = m_d.identyfikator ? m_d.identyfikator(id) : std::string();
    punkty_przeciecia(p, idd);
    dziel(p, idd, pole(p, 0), p);
  }

  // Walks the inner vertices of line cutters and lists those lying on the boundary of a new piece.
  // A vertex usually borders two pieces; the second time nowy finds it already listed and it is
  // skipped. Such points keep their segment at 0, because they come from a cutter and not from a
  // parcel boundary.
  void punkty_zalaman() {
    for (const auto& n : m_w.dzialki)
      for (const gis::shape* l : m_tnace) {
        if (l->type() != gis::shape_type::line || !l->bounds().meets(n.ksztalt->bounds().grown(0.001))) continue;
        for (int part = 0; part < l->part_count(); ++part) {
          const int k = l->part_size(part);
          // The first and last vertex are left out: a line of two points has no inner vertex and
          // gives nothing here.
          for (int i = 1; i + 1 < k; ++i) {
            const gis::point q = l->get_point(part, i);
            // Touching the new parcel: on its boundary, within the engine's tolerance.
            if (!na_brzegu(*n.ksztalt, q)) continue;
            if (nowy(q.y, q.x) != stan::nowy) continue;
            const std::string nr = numer(n.id_old);
            if (nr.empty()) continue;
            nowy_punkt t;
            t.x = zaokraglij(q.y, 2);
            t.y = zaokraglij(q.x, 2);
            t.uwagi = t.idd_dz = nr;
            m_w.punkty.push_back(std::move(t));
          }
        }
      }
  }

  // Moves the result out, so the object is spent after this call.
  wynik_podzialu wynik() && { return std::move(m_w); }

 private:
  enum class stan { nowy, wymieniony, istniejacy };

  /// The area reduced by the grid's distortion at the centroid, to `miejsc` decimals.
  double pole(const gis::shape& s, int miejsc) const {
    // With no grid given the plain area is used. The correction takes northing first, hence y
    // before x.
    const gis::point c = s.centroid();
    const double a = m_o.epsg.empty() ? s.area() : pole_korekta(m_o.epsg, s.area(), c.y, c.x);
    return zaokraglij(a, miejsc);
  }

  // Distance from q to the nearest place on each stored segment, holes included. The foot of the
  // perpendicular is clamped to the segment, so beyond an end the distance to that end counts; a
  // segment of zero length is treated as its first point. No segment is made from the last vertex
  // back to the first.
  static bool na_brzegu(const gis::shape& s, gis::point q) {
    for (int part = 0; part < s.part_count(); ++part) {
      const int k = s.part_size(part);
      for (int i = 0; i + 1 < k; ++i) {
        const gis::point a = s.get_point(part, i), b = s.get_point(part, i + 1);
        const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        double t = l2 > 0 ? ((q.x - a.x) * dx + (q.y - a.y) * dy) / l2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        if (std::hypot(a.x + t * dx - q.x, a.y + t * dy - q.y) <= 0.0001) return true;
      }
    }
    return false;
  }

  /// Where a point at northing a, easting b stands; `m_ostatni` is the listed point it met.
  stan nowy(double a, double b) {
    // Listed points are tried before stored ones, so a point met again gathers further parcels.
    // The tolerance applies to each axis separately: with a listed point at (100.00, 200.00), a
    // crossing at (100.015, 200.015) is that point, though it lies about 2.1 cm away.
    for (size_t i = 0; i < m_w.punkty.size(); ++i)
      if (std::abs(m_w.punkty[i].x - a) < tol_nowy && std::abs(m_w.punkty[i].y - b) < tol_nowy) {
        m_ostatni = i;
        return stan::wymieniony;
      }
    for (const auto& g : m_d.punkty_granicy)
      if (std::abs(g.x - a) < tol_istniejacy && std::abs(g.y - b) < tol_istniejacy) return stan::istniejacy;
    return stan::nowy;
  }

  // The caller gets a copy to work on, so lengthening never alters the cutting layer.
  std::unique_ptr<gis::shape> kopia_tnacej(const gis::shape& b) const {
    if (b.type() == gis::shape_type::line && m_o.przedluz) return przedluz_linie(b);
    return b.copy(false);
  }

  void punkty_przeciecia(const gis::shape& p, const std::string& idd) {
    // The margin of 10 cm exceeds the 5 cm a line may be lengthened by, so a line ending just
    // short of the parcel is not passed over before it is lengthened.
    const gis::extent box = p.bounds().grown(0.1);
    for (const gis::shape* b : m_tnace) {
      if (!b->bounds().meets(box)) continue;
      const auto c = kopia_tnacej(*b);
      for (const gis::point q : c->crossings(p)) {
        switch (nowy(q.y, q.x)) {
          case stan::nowy: {
            nowy_punkt t;
            t.x = zaokraglij(q.y, 2);
            t.y = zaokraglij(q.x, 2);
            t.uwagi = numer(idd);
            t.idd_dz = t.idd = idd;
            odcinek_granicy(*c, p, t);
            m_w.punkty.push_back(std::move(t));
            break;
          }
          case stan::wymieniony: {
            // The boundary shared with a neighbour is crossed at the same place, so the second
            // parcel is added to the first one's point: 215 and then 216 give the note "215, 216".
            // m_ostatni is valid only straight after nowy has returned wymieniony.
            auto& t = m_w.punkty[m_ostatni];
            t.uwagi += ", " + numer(idd);
            t.idd_dz += ", " + idd;
            t.idd += "," + idd;
            break;
          }
          case stan::istniejacy:
            break;
        }
      }
    }
  }

  // Finds which boundary segment carries the point by crossing the cutter with one segment at a
  // time. The coordinates of t must already be set and rounded, as the crossings are rounded the
  // same way to be compared with them. At a vertex shared by two segments the earlier one wins;
  // with no match the segment stays 0.
  static void odcinek_granicy(const gis::shape& c, const gis::shape& p, nowy_punkt& t) {
    for (int part = 0; part < p.part_count(); ++part) {
      const int k = p.part_size(part);
      for (int i = 0; i + 1 < k; ++i) {
        const gis::point s = p.get_point(part, i), e = p.get_point(part, i + 1);
        gis::shape odc(gis::shape_type::line);
        odc.add_part();
        odc.add_point(s);
        odc.add_point(e);
        for (const gis::point q : c.crossings(odc))
          if (pkt_rowne(zaokraglij(q.y, 2), zaokraglij(q.x, 2), t.x, t.y)) {
            t.xl1 = s.y;
            t.yl1 = s.x;
            t.xl2 = e.y;
            t.yl2 = e.x;
            return;
          }
      }
    }
  }

  void zapisz(const gis::shape& kawalek, int64_t id, const std::string& idd, double pew_old) {
    nowa_dzialka n;
    n.id = static_cast<int>(m_w.dzialki.size()) + 1;
    n.id_old_dz = id;
    n.id_old = idd;
    n.pew_old = pew_old;
    n.pew_new = pole(kawalek, 0);
    n.ksztalt = kawalek.copy(false);
    m_w.dzialki.push_back(std::move(n));
  }

  // Cuts piece a of the original parcel o by the first cutter that divides it, then calls itself
  // on the resulting pieces, which start again from the first cutter. The recursion ends when no
  // cutter divides a piece any more. The old area and identifier are handed down unchanged, so
  // every row carries those of the original parcel.
  void dziel(const gis::shape& a, const std::string& idd, double pew, const gis::shape& o) {
    const int64_t id = id_obj(o);
    const bool zakonczona = m_d.zakonczona && m_d.zakonczona(id);
    bool podzielona = false;
    const gis::extent box = a.bounds();
    for (const gis::shape* b : m_tnace) {
      if (!b->bounds().meets(box.grown(0.1))) continue;
      if (b->type() == gis::shape_type::polygon) {
        auto i = m_topo.combine(a, *b, gis::combine_op::intersection);
        // An area cutter counts only if it takes more than the threshold and differs from the
        // piece by more than that. With a threshold of 2, a cutter of 1001 m² over a piece of 1000
        // m² is skipped as being practically the piece itself.
        if (!i || i->type() != gis::shape_type::polygon || i->area() <= m_o.prog ||
            std::abs(b->area() - a.area()) <= m_o.prog || zakonczona)
          continue;
        int zapisane = 0;
        for (auto& c : i->split_parts())
          if (c && c->point_count() > 0) {
            // Parts inside an area cutter are final: they become rows at once and are not cut by
            // the remaining cutters, unlike the rest outside it.
            zapisz(*c, id, idd, pew);
            ++zapisane;
          }
        if (zapisane == 0) continue;
        auto r = m_topo.combine(a, *b, gis::combine_op::difference);
        if (!r || r->type() != gis::shape_type::polygon || r->area() <= m_o.prog) continue;
        auto czesci = r->split_parts();
        if (czesci.empty()) continue;
        // Each piece of the rest (a rest with a hole is one piece) is cut on by every cutter.
        for (auto& c : czesci)
          if (c && c->point_count() > 0) dziel(*c, idd, pew, o);
        return;
      }
      auto s = m_topo.split_by_line(a, *b, true);
      // The line is tried as drawn first and lengthened only when that does not divide the piece.
      // If the first part then has practically the whole area, say 499.995 of 500 m², the
      // lengthened end merely nicked the edge and the split is discarded.
      if (s.size() < 2 && m_o.przedluz) {
        const auto dl = przedluz_linie(*b);
        s = m_topo.split_by_line(a, *dl, true);
        if (!s.empty() && std::abs(s[0]->area() - a.area()) < 0.01) s.clear();
      }
      if (!zakonczona && s.size() >= 2) {
        podzielona = true;
        for (auto& c : s)
          for (auto& cz : c->split_parts())
            if (cz && cz->point_count() > 0) dziel(*cz, idd, pew, o);
        break;
      }
    }
    // A piece no cutter divides becomes a row, except the untouched original parcel. The rounding
    // decides about slivers: 0.4 m² rounds to 0 and is dropped, but stays 0.40 and is kept when
    // dz_1m2 is set.
    if (!podzielona && !a.equals(o) && pole(a, m_o.dz_1m2 ? 2 : 0) > 0) zapisz(a, id, idd, pew);
  }

  const opcje_podzialu& m_o;
  const dane_podzialu& m_d;
  gis::topology m_topo;
  std::vector<const gis::shape*> m_tnace;
  wynik_podzialu m_w;
  size_t m_ostatni = 0;
};

}  // namespace

std::unique_ptr<gis::shape> przedluz_linie(const gis::shape& linia) {
  auto w = linia.copy(false);
  if (linia.part_count() < 1 || linia.part_size(0) < 2) return w;
  const int n = linia.part_size(0);
  const gis::point p0 = linia.get_point(0, 0), p1 = linia.get_point(0, 1);
  const gis::point pm = linia.get_point(0, n - 2), pn = linia.get_point(0, n - 1);
  // Moves a away from b by 5 cm along their direction: for a at (0, 0) and b at (10, 0) it gives
  // (-0.05, 0). Coinciding points have no direction, so a stays where it is.
  const auto dalej = [](gis::point a, gis::point b) {
    const double d = std::hypot(b.x - a.x, b.y - a.y);
    if (d <= 0) return a;
    return gis::point{a.x - (b.x - a.x) / d * 0.05, a.y - (b.y - a.y) / d * 0.05};
  };
  w->set_point(0, 0, dalej(p0, p1));
  w->set_point(0, n - 1, dalej(pn, pm));
  return w;
}

// Builds chains greedily: where several lines meet at one end, the first unused one in layer order
// is taken. Only the first part of a line is used, and lines with fewer than two points are left
// out.
std::unique_ptr<gis::vector_layer> polacz_linie(const gis::vector_layer& tnace) {
  auto w = std::make_unique<gis::vector_layer>();
  std::vector<const gis::shape*> linie;
  tnace.for_each([&](const gis::shape& s) {
    if (s.type() == gis::shape_type::line && s.part_count() > 0 && s.part_size(0) >= 2)
      linie.push_back(&s);
    else if (s.type() == gis::shape_type::polygon)
      w->add_shape(s, false);  // areas cut as they are, joined or not
  });
  const auto konce = [](const gis::shape& s) {
    return std::pair{s.get_point(0, 0), s.get_point(0, s.part_size(0) - 1)};
  };
  const auto rowne = [](gis::point a, gis::point b) { return pkt_rowne(a.y, a.x, b.y, b.x); };
  std::vector<bool> uzyta(linie.size(), false);
  for (size_t i = 0; i < linie.size(); ++i) {
    if (uzyta[i]) continue;
    uzyta[i] = true;
    // The chain's vertices, grown at either end by the lines that meet it there.
    std::vector<gis::point> lan;
    for (int j = 0; j < linie[i]->part_size(0); ++j) lan.push_back(linie[i]->get_point(0, j));
    // Passes are repeated until one adds nothing, because a line passed over earlier may meet the
    // chain's new end.
    for (bool dolaczono = true; dolaczono;) {
      dolaczono = false;
      for (size_t j = 0; j < linie.size(); ++j) {
        if (uzyta[j]) continue;
        std::vector<gis::point> v;
        for (int q = 0; q < linie[j]->part_size(0); ++q) v.push_back(linie[j]->get_point(0, q));
        const auto [s, e] = konce(*linie[j]);
        // The four cases orient the new line so that its meeting point falls on the chain's end,
        // and leave that point out to avoid doubling it. A chain B-C meeting a line B-A at B takes
        // the line reversed without B, giving A-B-C.
        if (rowne(lan.front(), s)) {
          lan.insert(lan.begin(), v.rbegin(), v.rend() - 1);
        } else if (rowne(lan.front(), e)) {
          lan.insert(lan.begin(), v.begin(), v.end() - 1);
        } else if (rowne(lan.back(), s)) {
          lan.insert(lan.end(), v.begin() + 1, v.end());
        } else if (rowne(lan.back(), e)) {
          lan.insert(lan.end(), v.rbegin() + 1, v.rend());
        } else {
          continue;
        }
        uzyta[j] = true;
        dolaczono = true;
      }
    }
    auto* s = w->create_shape(gis::shape_type::line);
    s->add_part();
    for (const auto& p : lan) s->add_point(p);
  }
  return w;
}

wynik_podzialu podziel(const gis::vector_layer& dzialki, const gis::vector_layer& tnace, const opcje_podzialu& o,
                       const dane_podzialu& d) {
  // Owns the joined layer, and must live as long as the cutting object that points into it.
  std::unique_ptr<gis::vector_layer> polaczone;
  const gis::vector_layer* t = &tnace;
  if (o.polacz) {
    polaczone = polacz_linie(tnace);
    t = polaczone.get();
  }
  ciecie c(*t, o, d);
  dzialki.for_each([&](const gis::shape& p) {
    if (p.type() == gis::shape_type::polygon) c.dzialka(p);
  });
  if (o.pkt_wew) c.punkty_zalaman();
  wynik_podzialu w = std::move(c).wynik();
  auto& dz = w.dzialki;
  // The sort is stable, so pieces of one parcel stay in cut order and get their temporary numbers
  // in that order.
  std::stable_sort(dz.begin(), dz.end(), [](const nowa_dzialka& a, const nowa_dzialka& b) {
    return klucz_sort_dz(a.id_old) < klucz_sort_dz(b.id_old);
  });
  // A parcel left in one piece is not divided.
  std::map<std::string, int> ile;
  for (const auto& n : dz) ++ile[n.id_old];
  std::erase_if(dz, [&](const nowa_dzialka& n) { return ile[n.id_old] == 1; });
  // Numbering follows the removal of undivided parcels, so these use up no numbers. With 12 as the
  // highest in use, the first new parcel gets X13.
  int nr = d.max_nr;
  for (auto& n : dz) n.id_new = id_dz_czesc(n.id_old, czesc_id::prefiks, false) + "X" + std::to_string(++nr);
  return w;
}

dane_podzialu dane_z_projektu(const kontekst& k) {
  dane_podzialu d;
  auto* db = k.Database;
  // Without a database both functions stay empty; the cutting code checks them before calling, and
  // then treats identifiers as empty and no version as ended.
  if (!db) return d;
  struct dz {
    std::string idd;
    bool koniec = false;
  };
  // Shared by the two functions returned below, so it lives on after this call for as long as
  // either of them does.
  auto mapa = std::make_shared<std::map<int64_t, dz>>();
  const std::string idd = kodek(k).nazwa(czlon_rej::id_dzialki);
  {
    auto kursor = db->fill_prepare("Obj", "typ=?", {std::string(klasa_dzialki)}, "id,attr");
    kit::db::record r;
    while (kursor.fill_one(r)) {
      const auto attr = kol_json(r, "Attr");
      const kit::json::doc* a = attr ? &*attr : nullptr;
      dz x{json_txt(idd, a), !json_txt(kodek_obj::wspolna(czlon_rej::koniec_wersji), a).empty()};
      // The highest temporary number: "X" and a whole number after the last dot.
      const std::string n = numer(x.idd);
      if (n.size() > 1 && n[0] == 'X')
        if (const auto v = liczba_calkowita(std::string_view(n).substr(1)))
          d.max_nr = std::max(d.max_nr, static_cast<int>(*v));
      (*mapa)[r.id] = std::move(x);
    }
  }
  d.identyfikator = [mapa](int64_t id) {
    const auto it = mapa->find(id);
    return it == mapa->end() ? std::string() : it->second.idd;
  };
  d.zakonczona = [mapa](int64_t id) {
    const auto it = mapa->find(id);
    return it != mapa->end() && it->second.koniec;
  };
  auto kursor = db->fill_prepare("Obj", "typ=?", {std::string("EGB_PunktGraniczny")}, "id,x,y");
  kit::db::record r;
  while (kursor.fill_one(r)) {
    const auto x = tablica_obj(r, "X"), y = tablica_obj(r, "Y");
    // Rows with fewer than three entries in either array, or a nonzero second X entry, are
    // skipped. The pair is stored northing first, as nowy compares it.
    if (x.size() >= 3 && y.size() >= 3 && x[1] == 0) d.punkty_granicy.push_back({x[2], y[2]});
  }
  return d;
}

std::unique_ptr<gis::vector_layer> warstwa_dzialek(const kontekst& k) {
  auto w = std::make_unique<gis::vector_layer>();
  // The cut reads this field to link each piece to its stored parcel. Without a database the layer
  // comes back empty but with the field defined.
  w->add_field("id_obj", gis::field_type::number, 10);
  if (!k.Database) return w;
  auto kursor = k.Database->fill_prepare("Obj", "typ=?", {std::string(klasa_dzialki)}, "id,x,y");
  kit::db::record r;
  while (kursor.fill_one(r))
    if (auto s = obj_to_shp(r); s && s->type() == gis::shape_type::polygon) {
      auto* n = w->add_shape(*s, false);
      n->set_field("id_obj", kit::value(r.id));
    }
  return w;
}

// Counts up the first run of digits and keeps the text around it: "12/5" gives 12/5, 13/5. An
// empty pattern counts from 1, and a run too long for long long starts from 0.
std::optional<std::vector<std::string>> zanumeruj(const std::string& wzorzec_in, size_t ile) {
  const std::string wzorzec = wzorzec_in.empty() ? std::string("1") : wzorzec_in;
  const auto p = wzorzec.find_first_of("0123456789");
  if (p == std::string::npos) return std::nullopt;
  auto q = wzorzec.find_first_not_of("0123456789", p);
  if (q == std::string::npos) q = wzorzec.size();
  std::string prefiks = wzorzec.substr(0, p), sufiks = wzorzec.substr(q, 99);
  long long start = liczba_calkowita(std::string_view(wzorzec).substr(p, q - p)).value_or(0);
  // A whole number after the last dot takes precedence over the first run of digits:
  // "146501_1.0001.7" keeps "146501_1.0001." and counts 7, 8, with nothing after the number.
  if (const auto kropka = wzorzec.rfind('.'); kropka != std::string::npos)
    if (const auto v = liczba_calkowita(std::string_view(wzorzec).substr(kropka + 1))) {
      prefiks = wzorzec.substr(0, kropka + 1);
      start = *v;
      sufiks.clear();
    }
  std::vector<std::string> w;
  w.reserve(ile);
  for (size_t i = 0; i < ile; ++i) w.push_back(prefiks + std::to_string(start + static_cast<long long>(i)) + sufiks);
  return w;
}

std::string plik_numerow(const std::vector<nowa_dzialka>& dzialki) {
  std::string t;
  for (const auto& n : dzialki)
    t += n.id_old + ";" + liczba_txt(n.pew_old, 0) + ";" + n.id_new + ";" + liczba_txt(n.pew_new, 0) + "\r\n";
  // The text is put together in UTF-8 and converted once at the end, so the returned string holds
  // Windows-1250 bytes and must not be treated as UTF-8.
  const auto b = kit::io::from_utf8(t, kit::io::codepage::cp1250);
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// Builds a new shape of the same type from the vertices alone; fields are not carried over.
std::unique_ptr<gis::shape> ksztalt_do_zapisu(const gis::shape& s, bool zaok) {
  auto w = std::make_unique<gis::shape>(s.type());
  for (int part = 0; part < s.part_count(); ++part) {
    w->add_part();
    bool jest = false;
    gis::point ost{};
    for (int i = 0; i < s.part_size(part); ++i) {
      const gis::point q = s.get_point(part, i);
      // Compares with the last kept vertex before its rounding, so small steps add up: of x
      // 1000.000, 1000.006 and 1000.012 with equal y, the second is dropped and the third kept.
      // Both axes must be within 1 cm. The first vertex of a part is always kept, since jest
      // starts anew there.
      if (jest && ost.x > 0 && std::abs(q.x - ost.x) < 0.01 && std::abs(q.y - ost.y) < 0.01) continue;
      jest = true;
      ost = q;
      w->add_point(zaok ? gis::point{zaokraglij(q.x, 2), zaokraglij(q.y, 2)} : q);
    }
  }
  return w;
}

}  // namespace dira
