/*
 * Works out what a list of new, moved and deleted boundary points does to parcel and contour
 * outlines, and either lists the effects in a table or carries them out. `analiza` copies the
 * marked rows of `tt`, then one `przebieg` handles new points, moved points and deleted points in
 * that order. The shapes in the scene are edited as the run goes, so a later point meets the
 * outlines its predecessors left. In analysis mode each effect becomes a row of `tz`; in the other
 * modes those rows are read back as decisions through `decyzje`. Database writes happen in mode 3
 * alone, through the `zapis_aktualizacji` passed in.
 */
#include "points/punkty_analiza.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/uslugi_programu.h"
#include "kit/gis/layer.h"
#include "kit/gis/map.h"
#include "kit/gis/topology.h"
#include "model/archiwum.h"
#include "model/etykiety.h"
#include "model/geometria_obj.h"
#include "model/kody_punktow.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "points/punkty_aktualizacja.h"

namespace dira {

namespace {

namespace gis = kit::gis;
using kit::mem::ftype;
using obrys = std::vector<std::vector<gis::point>>;  // parts of map vertices (easting, northing)

// Starting value of the nearest-edge searches: an edge farther away than this is not chosen, and
// when none is nearer the new point is left out.
constexpr double brak_krawedzi = 9999;
/// How far a contour's vertex may lie from a deleted boundary point and still be its vertex.
constexpr double blisko_usunietego = 0.1;

// The axes swap between the two point types: pkt_xy {x=5, y=7} becomes the map point {7, 5}, and
// `sp` turns it back. Mixing the types without these two mirrors the position.
gis::point mp(pkt_xy p) { return {p.y, p.x}; }
pkt_xy sp(gis::point p) { return {p.y, p.x}; }
bool rowne(gis::point a, gis::point b) { return pkt_rowne(a.y, a.x, b.y, b.x); }
bool rowne(pkt_xy a, pkt_xy b) { return pkt_rowne(a.x, a.y, b.x, b.y); }

// Distance from p to the segment, not to its endless line. For a=(0,0), b=(10,0), p=(3,4), t is
// 0.3 and the cross product gives 40/10 = 4. For p=(13,4), t is 1.3, so the nearer end counts: 5.
// A segment of zero length also falls through to the end distances.
double odl_od_odcinka(gis::point p, gis::point a, gis::point b) {
  const double dx = b.x - a.x, dy = b.y - a.y, d2 = dx * dx + dy * dy;
  if (d2 > 0) {
    const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / d2;
    if (t >= 0 && t <= 1) return std::abs((p.x - a.x) * dy - (p.y - a.y) * dx) / std::sqrt(d2);
  }
  return std::min(std::hypot(p.x - a.x, p.y - a.y), std::hypot(p.x - b.x, p.y - b.y));
}

/// The segment has the ends s and e, in either order.
bool ten_odcinek(gis::point a, gis::point b, gis::point s, gis::point e) {
  return (rowne(a, s) || rowne(b, s)) && (rowne(a, e) || rowne(b, e));
}

// Gives an independent copy of the vertices. The methods edit this copy and put it back with
// `ustaw_obrys`, so a refused or unmatched change leaves the shape as it was.
obrys obrys_z(const gis::shape& s) {
  obrys o(static_cast<size_t>(s.part_count()));
  for (int c = 0; c < s.part_count(); ++c)
    for (int i = 0; i < s.part_size(c); ++i) o[static_cast<size_t>(c)].push_back(s.get_point(c, i));
  return o;
}

// Replaces the geometry and nothing else: callers read `id_obj` from the same shape afterwards, so
// its fields have to survive.
void ustaw_obrys(gis::shape& s, const obrys& o) {
  gis::shape n(s.type());
  for (const auto& c : o) {
    n.add_part();
    for (const auto& p : c) n.add_point(p);
  }
  s.copy_geometry(n);
}

/// A ring of a copy closes again on its first vertex (a vertex left out at the start would
/// leave it open).
void zamknij_czesci(obrys& o) {
  for (auto& c : o)
    if (c.size() >= 2 && !rowne(c.front(), c.back())) c.push_back(c.front());
}

// The database id of the object, which is not the shape's own `uid` that `delete_shape` takes.
int64_t id_obj(const gis::shape& s) { return var_int(s.get_field("id_obj")); }

// Null for a missing layer and for one that is not a vector layer; callers then skip that class of
// objects.
gis::vector_layer* warstwa(gis::map& m, std::string_view n) {
  auto* l = m.get(QString::fromUtf8(n.data(), static_cast<qsizetype>(n.size())));
  return l && l->is_vector() ? static_cast<gis::vector_layer*>(l) : nullptr;
}

// The box merely narrows the candidates. Callers still compare the vertices themselves before they
// change a shape.
std::vector<gis::shape*> w_pudelku(gis::vector_layer& l, gis::extent e) {
  gis::shape_query q;
  q.box = e;
  return l.query(q);
}

gis::extent wokol(gis::point p, double d) { return gis::extent{p.x - d, p.y - d, p.x + d, p.y + d}; }

/// A point object's position, when its arrays hold a point.
std::optional<pkt_xy> punkt_obj(const kit::db::record& r) {
  // In these arrays a marker and a kind come before the coordinates, so the first coordinate
  // stands at index 2 and a point needs at least three entries.
  const auto x = tablica_obj(r, "X"), y = tablica_obj(r, "Y");
  if (x.size() < 3 || y.size() < 3) return std::nullopt;
  return pkt_xy{x[2], y[2]};
}

std::optional<double> liczba(const kit::mem::table& t, std::string_view pole) { return pole_liczbowe(t, pole); }
bool logiczna(const kit::mem::table& t, std::string_view pole) { return pole_logiczne(t, pole); }

/// The decisions of `tz` by (point row, object, kind): the rows in table order.
class decyzje {
 public:
  // One decision with the positions it was listed for. The positions tell apart several rows with
  // the same key, such as two vertices of one contour shifted by the same moved point.
  struct wiersz {
    bool ok = true;
    std::optional<pkt_xy> nowy, stary;
  };
  // Walks the table and so moves its current row; `analiza` takes the bookmark first. A position
  // is kept only when both of its coordinates are non-null.
  void wczytaj(kit::mem::table& tz) {
    m_w.clear();
    for (bool ok = tz.first(); ok && !tz.eof(); ok = tz.next()) {
      wiersz w;
      w.ok = logiczna(tz, "ok");
      if (const auto x = liczba(tz, "x"), y = liczba(tz, "y"); x && y) w.nowy = pkt_xy{*x, *y};
      if (const auto x = liczba(tz, "xold"), y = liczba(tz, "yold"); x && y) w.stary = pkt_xy{*x, *y};
      m_w[{tz.as_int("idp"), tz.as_int("ido"), tz.as_text("typ")}].push_back(w);
    }
  }
  /// An effect without a row, or without a row at its position, is applied.
  bool czy_wykonac(int64_t idp, int64_t ido, std::string_view typ, pkt_xy p, bool old) const {
    // During the analysis there are no decisions yet, so each effect is carried out on the scene
    // and gets its row.
    if (m_tryb1) return true;
    const auto it = m_w.find({idp, ido, std::string(typ)});
    if (it == m_w.end()) return true;
    // The first row at the position decides. With rows for old positions P (ok) and Q (not ok)
    // under one key, a question about Q gives false and one about a third position gives true.
    for (const auto& w : it->second)
      if (const auto& q = old ? w.stary : w.nowy; q && rowne(*q, p)) return w.ok;
    return true;
  }
  // Tells a listed effect from an unlisted one, which `czy_wykonac` cannot do because it answers
  // true for both an accepted and an absent row.
  bool ma(int64_t idp, int64_t ido, std::string_view typ) const { return m_w.contains({idp, ido, std::string(typ)}); }
  bool m_tryb1 = true;

 private:
  std::map<std::tuple<int64_t, int64_t, std::string>, std::vector<wiersz>> m_w;
};

// A row of the point list copied out of the table. Which positions are set decides its treatment:
// only `nowy` is a new point, both a moved one, only `stary` a deleted one.
struct wiersz_pkt {
  int64_t id = 0, ido = 0;
  std::string idpkt1, idpkt2, spd2, isd2, stb2;
  std::optional<pkt_xy> stary, nowy;
};

// State of one run over the points. It keeps references to the caller's context, analysis state
// and scene, so it must not outlive the call that made it.
class przebieg {
 public:
  przebieg(const kontekst& k, stan_analizy& s, gis::map& scena, tryb_analizy tryb, zapis_aktualizacji* zapis)
      : m_k(k), m_s(s), m_scena(scena), m_tryb(tryb), m_zapis(zapis) {}

  // A failed write sets `ok` to false and nothing here sets it back. The run goes on after a
  // failure, so the caller has to look at the flag before committing.
  wynik_analizy wynik;
  decyzje dec;

  // --- result rows ---
  void wiersz_tz(const wiersz_pkt& w, int64_t ido, std::string_view typ, const std::string& nr, const std::string& opis,
                 std::optional<pkt_xy> nowy, std::optional<pkt_xy> stary, int64_t iddz = 0, int point = -1,
                 int part = -1) {
    // Outside the analysis the table holds the decisions being applied, so adding rows would spoil
    // it. Returning here lets the same methods serve every mode.
    if (m_tryb != tryb_analizy::analiza) return;
    auto& tz = m_s.tz;
    tz.append();
    tz.set("ido", ido);
    tz.set("ok", true);
    tz.set("idp", w.id);
    tz.set("typ", std::string(typ));
    tz.set("idpkt1", nr);
    tz.set("opis", opis);
    if (nowy) tz.set("x", nowy->x), tz.set("y", nowy->y);
    if (stary) tz.set("xold", stary->x), tz.set("yold", stary->y);
    // Zero for `iddz` and -1 for `point` and `part` mean "not given", and the column is then not
    // set. Index 0 is a valid vertex or part, hence the different test.
    if (iddz) tz.set("iddz", iddz);
    if (point >= 0) tz.set("point", int64_t{point});
    if (part >= 0) tz.set("part", int64_t{part});
    tz.post();
  }

  bool zapisuje() const { return m_tryb == tryb_analizy::zastosuj && m_zapis; }

  // In mode 3 the whole row is read whatever `pola` asks for, because the record is changed and
  // written back. The other modes read just the columns they need.
  std::optional<kit::db::record> czytaj(int64_t id, std::string_view pola = "*") {
    if (!m_k.Database || id <= 0) return std::nullopt;
    return m_k.Database->retrieve("Obj", id, zapisuje() ? std::string_view("*") : pola);
  }

  /// Writes the shape's outline into its object (mode 3).
  void zapisz_ksztalt(const gis::shape& s) {
    if (!zapisuje()) return;
    // The record is read again for each write: one outline can be changed by several points in a
    // run, and an older copy would carry earlier values back.
    auto r = czytaj(id_obj(s));
    if (!r) return;
    shp_to_obj(s, *r);
    if (!m_zapis->zapisz(*r)) wynik.ok = false;
  }

  std::string nr_dzialki(const kit::db::record& r) const {
    const auto a = kol_json(r, "Attr");
    return kodek(m_k).txt(wsk(a), czlon_rej::id_dzialki);
  }

  // Used after vertices were removed, since joining the two neighbours directly can make an
  // outline cross itself. It runs before the write, so the repaired outline is the one stored.
  void kontrola_topologii(gis::shape& s) {
    if (m_topo.check(s) != gis::check_result::ok) m_topo.fix_in_place(s);
  }

  // --- new points ---
  void nowy(const wiersz_pkt& w) {
    // Finds the parcel edge nearest to the point, then the same edge in a neighbouring parcel, and
    // puts the vertex into both. Contours that share this edge get it as well.
    auto* dz = warstwa(m_scena, warstwa_dzialek_gra);
    if (!dz || !w.nowy || w.nowy->y < 0.0001) return;
    const gis::point p = mp(*w.nowy);
    // An edge found in the scene: its shape, the part `k`, the index `j` of its first vertex, and
    // copies of both ends.
    struct krawedz {
      gis::shape* s = nullptr;
      int k = 0, j = 0;
      gis::point a, b;
    } A, B;
    double best = brak_krawedzi;
    dz->for_each([&](const gis::shape& s) {
      for (int c = 0; c < s.part_count(); ++c)
        for (int j = 0; j + 1 < s.part_size(c); ++j) {
          const auto a = s.get_point(c, j), b = s.get_point(c, j + 1);
          // With `<=` the later of two equally distant edges wins, so on a border shared by two
          // parcels either may become A; the second search looks for the other one.
          if (const double d = odl_od_odcinka(p, a, b); d <= best) {
            best = d;
            // The cast drops the const that `for_each` adds. The shape is changed only after both
            // searches have ended, never while the layer is being walked.
            A = {const_cast<gis::shape*>(&s), c, j, a, b};
          }
        }
    });
    if (!A.s) return;
    // A point already at a vertex of the edge is no new vertex: it would stand twice in the ring.
    if (rowne(p, A.a) || rowne(p, A.b)) return;
    best = brak_krawedzi;
    // Leaves out A's parcel. An edge becomes B only when it has the same two ends as A, so a
    // parcel that merely lies close by does not receive the vertex.
    dz->for_each([&](const gis::shape& s) {
      if (&s == A.s) return;
      for (int c = 0; c < s.part_count(); ++c)
        for (int j = 0; j + 1 < s.part_size(c); ++j) {
          const auto a = s.get_point(c, j), b = s.get_point(c, j + 1);
          if (const double d = odl_od_odcinka(p, a, b); d <= best) {
            best = d;
            if (ten_odcinek(a, b, A.a, A.b)) B = {const_cast<gis::shape*>(&s), c, j, a, b};
          }
        }
    });
    // Inserting into A cannot shift B's indices, because B is another shape. The contours are
    // matched by the copied ends A.a and A.b, which the insertions leave untouched.
    wstaw_do_dzialki(w, A.s, A.k, A.j);
    if (B.s) wstaw_do_dzialki(w, B.s, B.k, B.j);
    wstaw_do_konturow(w, warstwa_konturow_kl, efekt::pkt_new_kl, A.a, A.b);
    wstaw_do_konturow(w, warstwa_konturow_uz, efekt::pkt_new_uz, A.a, A.b);
  }

  void wstaw_do_dzialki(const wiersz_pkt& w, gis::shape* s, int k, int j) {
    const int64_t id = id_obj(*s);
    auto r = czytaj(id, "id,attr,gml_id");
    if (!r) return;
    // Each parcel has its own decision, so the vertex can be accepted in one and refused in its
    // neighbour.
    if (!dec.czy_wykonac(w.id, id, efekt::pkt_new, *w.nowy, false)) return;
    obrys o = obrys_z(*s);
    if (k >= static_cast<int>(o.size()) || j >= static_cast<int>(o[static_cast<size_t>(k)].size())) return;
    auto& c = o[static_cast<size_t>(k)];
    // The vertex goes between j and j+1. In the ring P0, P1, P2, P0 with j = 1 the result is P0,
    // P1, N, P2, P0, still closed.
    c.insert(c.begin() + j + 1, mp(*w.nowy));
    if (zapisuje()) {
      // The link is set before the outline is stored, so one write of the parcel carries both. An
      // empty identifier means there is nothing to link.
      const std::string gml = punkt_w(w, *r);
      if (!gml.empty()) {
        auto links = kol_json(*r, "Links");
        if (!links) links = kit::json::doc::object();
        auto cele = kodek(m_k).cele(&*links, czlon_rej::punkty_granicy);
        cele.push_back(gml);
        kodek(m_k).ustaw_cele(*links, czlon_rej::punkty_granicy, cele);
        (*r)["Links"] = links->write();
      }
    }
    wiersz_tz(w, id, efekt::pkt_new, w.idpkt2, "Nowy punkt graniczny dz. " + nr_dzialki(*r), w.nowy, std::nullopt, id,
              j, k);
    ustaw_obrys(*s, o);
    if (zapisuje()) {
      shp_to_obj(*s, *r);
      if (!m_zapis->zapisz(*r)) wynik.ok = false;
    }
  }

  /// The GML_Id of the boundary-point object at the new point; one is made when none lies there.
  std::string punkt_w(const wiersz_pkt& w, const kit::db::record& dzialka) {
    // Looks for an existing object first, comparing the coordinates stored in the database and not
    // just the shape's box. Without this, a point shared by two parcels would get two objects.
    auto* pg = warstwa(m_scena, warstwa_punktow_gr);
    const gis::point p = mp(*w.nowy);
    if (pg)
      for (auto* s : w_pudelku(*pg, wokol(p, 0.01)))
        if (auto r = m_k.Database->retrieve("Obj", id_obj(*s), "id,x,y,gml_id"))
          if (const auto q = punkt_obj(*r); q && rowne(*q, *w.nowy)) return kol_txt(*r, "GML_Id");
    auto& db = *m_k.Database;
    auto r = db.new_record("Obj");
    r["Typ"] = std::string(warstwa_punktow_gr);
    r["Visible"] = true;
    r["GML_Id"] = kol_txt(dzialka, "GML_Id");
    nowy_gml_id(m_k, r);
    // A single point in the array layout: marker, kind 0, then the coordinate at index 2, where
    // `punkt_obj` reads it.
    ustaw_tablice_obj(r, "X", {brak_wartosci, 0, w.nowy->x});
    ustaw_tablice_obj(r, "Y", {brak_wartosci, 0, w.nowy->y});
    const auto& kod = kodek(m_k);
    r["Kod"] = kod_znaku_ze_stabilizacji(kod, w.stb2);
    auto a = kol_json(r, "Attr");
    if (!a) a = kit::json::doc::object();
    kod.ustaw(*a, czlon_rej::id_punktu, w.idpkt2);
    // An empty code is left out, so the attribute stays absent and is not stored as an empty text.
    if (!w.spd2.empty()) kod.ustaw(*a, czlon_rej::sposob_pozyskania, w.spd2);
    if (!w.isd2.empty()) kod.ustaw(*a, czlon_rej::spelnienie_warunkow, w.isd2);
    if (!w.stb2.empty()) kod.ustaw(*a, czlon_rej::stabilizacja, w.stb2);
    r["Attr"] = a->write();
    const int64_t id = m_zapis->dodaj(r);
    if (id <= 0) {
      wynik.ok = false;
      return {};
    }
    wynik.nowe_punkty.push_back(id);
    // Its sign on the map; a point without one is still a point of the register.
    if (m_k.uslugi && m_k.uslugi->redakcja) m_k.uslugi->redakcja(db, id, var_txt(r["Kod"]));
    // Puts the new object into the scene at once. When the second parcel of the same edge asks for
    // this point, the search above finds it and links the same object.
    if (pg) wczytaj_shp(r, *pg, false);
    return kol_txt(r, "GML_Id");
  }

  void wstaw_do_konturow(const wiersz_pkt& w, std::string_view nazwa, std::string_view typ, gis::point s, gis::point e) {
    auto* l = warstwa(m_scena, nazwa);
    if (!l) return;
    const gis::point p = mp(*w.nowy);
    const std::string fraza = nazwa == warstwa_konturow_kl ? "konturu klasyfikacyjnego" : "konturu użytku gruntowego";
    // The box spans the whole edge with a small margin at s, so contours running along it are
    // found even when the new point lies far from both ends.
    gis::extent e1 = wokol(s, 0.02).united(e);
    for (auto* k : w_pudelku(*l, e1)) {
      const int64_t id = id_obj(*k);
      if (!dec.czy_wykonac(w.id, id, typ, *w.nowy, false)) continue;
      obrys o = obrys_z(*k);
      bool jest = false;
      for (auto& c : o) {
        std::vector<gis::point> n;
        for (size_t j = 0; j < c.size(); ++j) {
          n.push_back(c[j]);
          // The point goes in after vertex j, in each part that has this edge. An edge already
          // ending at the point is passed over, otherwise the vertex would stand twice.
          if (j + 1 < c.size() && ten_odcinek(c[j], c[j + 1], s, e) && !rowne(c[j], p) && !rowne(c[j + 1], p)) {
            n.push_back(p);
            jest = true;
            wiersz_tz(w, id, typ, w.idpkt2, "Nowy punkt załamania " + fraza + opis_konturu(m_k, id, nazwa), w.nowy,
                      std::nullopt);
          }
        }
        c = std::move(n);
      }
      if (!jest) continue;
      ustaw_obrys(*k, o);
      zapisz_ksztalt(*k);
    }
  }

  // --- moved points ---
  void przesuniety(const wiersz_pkt& w) {
    // Parcels come first, so by the time the contours are handled the parcel rings may already
    // hold the new position. That is why `sasiedzi` accepts a vertex at either position.
    dzialki_przesuniete(w);
    kontury_przesuniete(w, warstwa_konturow_uz, efekt::uz_move);
    kontury_przesuniete(w, warstwa_konturow_kl, efekt::kl_move);
  }

  void dzialki_przesuniete(const wiersz_pkt& w) {
    auto* dz = warstwa(m_scena, warstwa_dzialek_gra);
    if (!dz) return;
    const pkt_xy st = *w.stary, nw = *w.nowy;
    // One decision, keyed by the point's own object, covers the move in all parcels. Contours are
    // decided separately, so refusing this does not stop them.
    if (!dec.czy_wykonac(w.id, w.ido, efekt::pkt_move, st, true) || rowne(st, nw)) return;
    for (auto* s : w_pudelku(*dz, wokol(mp(st), 0.01))) {
      obrys o = obrys_z(*s);
      bool jest = false;
      for (auto& c : o)
        for (auto& p : c)
          if (rowne(p, mp(st))) {
            // The closing vertex matches as well and moves with the first, which keeps the ring
            // closed.
            p = mp(nw);
            jest = true;
            punkty_dzialki(w, id_obj(*s));
          }
      if (!jest) continue;
      ustaw_obrys(*s, o);
      zapisz_ksztalt(*s);
    }
    // One row for the whole move, however many parcels share the point.
    wiersz_tz(w, w.ido, efekt::pkt_move, w.idpkt1, "Zmiana współrzędnych punktu granicznego", nw, st);
  }

  /// The boundary-point object that the parcel links at the old position follows the move.
  void punkty_dzialki(const wiersz_pkt& w, int64_t id) {
    // May be called several times for one point, from the closing vertex and from each parcel.
    // Once the object is written at the new position it no longer matches the old one, so it is
    // not shifted twice.
    auto r = czytaj(id, "id,links");
    if (!r) return;
    dodaj_do_listy(m_s.s_arch, id);
    const auto links = kol_json(*r, "Links");
    if (!links) return;
    for (const auto& gml : kodek(m_k).cele(&*links, czlon_rej::punkty_granicy)) {
      auto p = m_k.Database->retrieve("Obj", "(gml_id=?)", {gml}, zapisuje() ? "*" : "id,x,y");
      if (!p) continue;
      const auto q = punkt_obj(*p);
      if (!q || !rowne(*q, *w.stary)) continue;
      dodaj_do_listy(m_s.s_arch, p->id);
      if (zapisuje()) {
        // The former coordinates go to Xp and Yp before X and Y change. Index 2 exists, because
        // `punkt_obj` has already found a point in both arrays.
        auto x = tablica_obj(*p, "X"), y = tablica_obj(*p, "Y");
        ustaw_tablice_obj(*p, "Xp", x);
        ustaw_tablice_obj(*p, "Yp", y);
        x[2] = w.nowy->x;
        y[2] = w.nowy->y;
        ustaw_tablice_obj(*p, "X", x);
        ustaw_tablice_obj(*p, "Y", y);
        if (!m_zapis->zapisz(*p)) wynik.ok = false;
        przesun_redakcje(p->id, w.nowy->x - w.stary->x, w.nowy->y - w.stary->y);
      }
      break;
    }
  }

  void przesun_redakcje(int64_t id, double dx, double dy) {
    // The rows are collected first and the cursor is closed before any of them is written, so the
    // query is not read while its rows change.
    std::vector<kit::db::record> red;
    {
      auto kursor = m_k.Database->fill_prepare("Obj", "(redakcja=?)", {id});
      kit::db::record r;
      while (kursor.fill_one(r)) red.push_back(r);
    }
    for (auto& r : red) {
      for (const auto& [kol, d] : {std::pair{"X", dx}, {"Y", dy}}) {
        // Example with d = 2: {1e20, 0, 5, 7, 1e20, 1, 9} becomes {1e20, 0, 7, 9, 1e20, 1, 11}.
        // The loop starts at 2 to pass the first marker and kind.
        auto v = tablica_obj(r, kol);
        // A part's marker (1e20) and the kind after it stay.
        for (size_t i = 2; i < v.size(); ++i) {
          if (v[i] > 1e19) {
            ++i;
            continue;
          }
          v[i] += d;
        }
        ustaw_tablice_obj(r, kol, v);
      }
      if (!m_zapis->zapisz(r)) wynik.ok = false;
    }
  }

  // Collects the vertices next to the point in the parcel rings, before and after it. These are
  // the far ends of the boundary lines that swing when the point moves.
  std::vector<gis::point> sasiedzi(const wiersz_pkt& w) {
    std::vector<gis::point> out;
    auto* dz = warstwa(m_scena, warstwa_dzialek_gra);
    if (!dz) return out;
    const gis::point st = mp(*w.stary), nw = mp(*w.nowy);
    gis::shape kw(gis::shape_type::polygon);
    kw.add_part();
    for (const auto& p : {gis::point{st.x - 0.5, st.y - 0.5}, gis::point{st.x + 0.5, st.y - 0.5},
                          gis::point{st.x + 0.5, st.y + 0.5}, gis::point{st.x - 0.5, st.y + 0.5},
                          gis::point{st.x - 0.5, st.y - 0.5}})
      kw.add_point(p);
    gis::shape_query q;
    q.box = kw.bounds();
    q.relation_shape = &kw;
    q.pattern = "T";
    // Two parcels sharing a border give the same neighbour, which is kept once.
    const auto dodaj = [&out](gis::point p) {
      for (const auto& o : out)
        if (rowne(o, p)) return;
      out.push_back(p);
    };
    for (auto* s : dz->query(q))
      for (int c = 0; c < s->part_count(); ++c) {
        const int n = s->part_size(c);
        if (n < 2) continue;
        const gis::point pierwszy = s->get_point(c, 0);
        for (int i = 0; i < n; ++i) {
          const gis::point v = s->get_point(c, i);
          // Skips the closing copy of the first vertex, whose neighbours are taken at i = 0.
          if (i > 0 && rowne(v, pierwszy)) continue;
          if (!rowne(v, st) && !rowne(v, nw)) continue;
          if (i == 0) {
            dodaj(s->get_point(c, 1));
            const gis::point ost = s->get_point(c, n - 1);
            const bool zamkniety = std::abs(ost.x - pierwszy.x) < 0.001 && std::abs(ost.y - pierwszy.y) < 0.001;
            // In a closed ring the last vertex repeats the first, so the one before it is the real
            // neighbour. For P0, P1, P2, P0 and the point at P0, the neighbours are P1 and P2.
            dodaj(zamkniety && n >= 2 ? s->get_point(c, n - 2) : ost);
          } else if (i == n - 1) {
            // Reached only in an open part, as the closing vertex of a ring was skipped above; the
            // part is then treated as if it were closed.
            dodaj(s->get_point(c, n - 2));
            dodaj(pierwszy);
          } else {
            dodaj(s->get_point(c, i - 1));
            dodaj(s->get_point(c, i + 1));
          }
        }
      }
    return out;
  }

  // Moves the contour vertices at the old position, and also those lying on a line from it to a
  // neighbouring boundary point, so that contours keep following the parcel border.
  void kontury_przesuniete(const wiersz_pkt& w, std::string_view nazwa, std::string_view typ) {
    if (rowne(*w.stary, *w.nowy)) return;
    auto* l = warstwa(m_scena, nazwa);
    if (!l) return;
    const auto ns = sasiedzi(w);
    const gis::point st = mp(*w.stary), nw = mp(*w.nowy);
    gis::extent e = wokol(st, 0.02);
    // The box has to reach every neighbour, because a contour may touch the border somewhere along
    // a line and have no vertex near the point itself.
    for (const auto& n : ns) e = e.united(n);
    const std::string fraza = "Punkt " + std::string(nazwa == warstwa_konturow_kl ? "konturu klasyfikacyjnego"
                                                                                    : "konturu użytku gruntowego");
    for (auto* k : w_pudelku(*l, e.grown(0.02))) {
      const int64_t id = id_obj(*k);
      // A contour the analysis did not list is passed over here, since `czy_wykonac` would accept
      // an effect that has no row.
      if (m_tryb != tryb_analizy::analiza && !dec.ma(w.id, id, typ)) continue;
      obrys o = obrys_z(*k);
      bool jest = false;
      std::string suffix;
      bool suffix_czytany = false;
      const auto opis = [&](bool na_linii) {
        // The description needs a database read, so it is fetched at the first change in a contour
        // and reused for the others.
        if (!suffix_czytany) suffix = opis_konturu(m_k, id, nazwa), suffix_czytany = true;
        return fraza + (na_linii ? " (punkt na linii granicy działki)" : "") + suffix;
      };
      for (auto& c : o) {
        const size_t n = c.size();
        const bool pierscien = n >= 2 && rowne(c.front(), c.back());
        for (size_t i = 0; i < n; ++i) {
          gis::point& p = c[i];
          // The closing vertex goes where the first went, with no row of its own.
          if (pierscien && i == n - 1) {
            p = c.front();
            continue;
          }
          // Asked with the vertex's position before the change, which is what the analysis stored
          // as `xold` and `yold`.
          if (!dec.czy_wykonac(w.id, id, typ, sp(p), true)) continue;
          if (rowne(p, st)) {
            wiersz_tz(w, id, typ, w.idpkt1, opis(false), *w.nowy, sp(p));
            p = nw;
            jest = true;
            continue;
          }
          for (const auto& sn : ns) {
            // The neighbour itself stays where it is. Another vertex counts as lying on the line
            // when it is less than 0.01 away from the segment.
            if (rowne(p, sn) || odl_od_odcinka(p, st, sn) >= 0.01) continue;
            const pkt_xy q = przesun_na_linii(sp(p), *w.stary, *w.nowy, sp(sn));
            if (rowne(q, sp(p))) continue;
            wiersz_tz(w, id, typ, w.idpkt1, opis(true), q, sp(p));
            p = mp(q);
            jest = true;
          }
        }
      }
      if (!jest) continue;
      ustaw_obrys(*k, o);
      zapisz_ksztalt(*k);
    }
  }

  // --- deleted points ---
  void usuniety(const wiersz_pkt& w) {
    auto* dz = warstwa(m_scena, warstwa_dzialek_gra);
    if (!dz) return;
    const gis::point d = mp(*w.stary);
    // Parcels for which the deletion was refused. One entry is enough to keep the point's object,
    // as that parcel still has a vertex there.
    std::vector<int64_t> dzialki_odmowy;
    bool usunac_obiekt = false;
    for (auto* s : w_pudelku(*dz, wokol(d, 0.01))) {
      obrys o = obrys_z(*s);
      std::optional<std::pair<gis::point, gis::point>> para;
      bool jest = false;
      for (auto& c : o) {
        const size_t n = c.size();
        std::vector<gis::point> kopia;
        for (size_t j = 0; j < n; ++j) {
          if (!rowne(c[j], d)) {
            kopia.push_back(c[j]);
            continue;
          }
          jest = true;
          // Takes the neighbours from the ring before the vertex is dropped; the contours are
          // matched by them. At j = 0 the ring D, P1, P2, P3, D gives P3 and P1, because c[n-1] is
          // D again.
          if (!para && n >= 3) {
            if (j > 0 && j < n - 1) para.emplace(c[j - 1], c[j + 1]);
            else if (j == 0) para.emplace(c[n - 2], c[1]);
          }
        }
        c = std::move(kopia);
      }
      if (!jest) continue;
      const int64_t id = id_obj(*s);
      auto r = czytaj(id, "id,attr");
      const std::string nr = r ? nr_dzialki(*r) : std::string();
      wiersz_tz(w, id, efekt::pkt_del, w.idpkt1, "Usunięty punkt graniczny dz. " + nr, std::nullopt, *w.stary, id);
      if (dec.czy_wykonac(w.id, id, efekt::pkt_del, *w.stary, true)) {
        zamknij_czesci(o);
        ustaw_obrys(*s, o);
        kontrola_topologii(*s);
        if (zapisuje() && r) {
          // Must come before the point's object is deleted: the link is recognised by reading that
          // object's coordinates.
          odlacz(*r, *w.stary);
          shp_to_obj(*s, *r);
          if (!m_zapis->zapisz(*r)) wynik.ok = false;
        }
        usunac_obiekt = true;
      } else {
        dzialki_odmowy.push_back(id);
      }
      // Runs for a refused parcel too, because each contour has a decision of its own.
      if (para) {
        usun_z_konturow(w, warstwa_konturow_kl, efekt::pkt_del_kl, *para);
        usun_z_konturow(w, warstwa_konturow_uz, efekt::pkt_del_uz, *para);
      }
    }
    // The object goes only when no parcel keeps a vertex there.
    if (zapisuje() && usunac_obiekt && dzialki_odmowy.empty()) usun_obiekt_punktu(*w.stary);
  }

  void odlacz(kit::db::record& dzialka, pkt_xy d) {
    auto links = kol_json(dzialka, "Links");
    if (!links) return;
    auto cele = kodek(m_k).cele(&*links, czlon_rej::punkty_granicy);
    // Removes the first link whose object lies at d and returns at once, since the iterator is no
    // longer valid after `erase`.
    for (auto it = cele.begin(); it != cele.end(); ++it) {
      const auto p = m_k.Database->retrieve("Obj", "(gml_id=?)", {*it}, "id,x,y");
      if (!p) continue;
      if (const auto q = punkt_obj(*p); q && rowne(*q, d)) {
        cele.erase(it);
        kodek(m_k).ustaw_cele(*links, czlon_rej::punkty_granicy, cele);
        dzialka["Links"] = links->write();
        return;
      }
    }
  }

  void usun_obiekt_punktu(pkt_xy d) {
    auto* pg = warstwa(m_scena, warstwa_punktow_gr);
    if (!pg) return;
    for (auto* s : w_pudelku(*pg, wokol(mp(d), 0.001))) {
      if (s->part_count() == 0 || s->part_size(0) == 0 || !rowne(s->get_point(0, 0), mp(d))) continue;
      // The id is read while the shape still exists; `delete_shape` below takes it out of the
      // scene.
      const int64_t id = id_obj(*s);
      if (!m_zapis->usun(id, wynik.warstwy)) wynik.ok = false;
      wynik.usuniete_punkty.push_back(id);
      pg->delete_shape(s->uid());
    }
  }

  void usun_z_konturow(const wiersz_pkt& w, std::string_view nazwa, std::string_view typ,
                       std::pair<gis::point, gis::point> ab) {
    auto* l = warstwa(m_scena, nazwa);
    if (!l) return;
    // A and B are the deleted vertex's neighbours in the parcel ring. A contour vertex qualifies
    // when its own neighbours are these two, in either order.
    const auto [A, B] = ab;
    const gis::point d = mp(*w.stary);
    const std::string fraza = nazwa == warstwa_konturow_kl ? "konturu klasyfikacyjnego" : "konturu użytku gruntowego";
    gis::extent e = wokol(A, 0.02).united(B);
    for (auto* k : w_pudelku(*l, e.grown(0.02))) {
      const int64_t id = id_obj(*k);
      obrys o = obrys_z(*k);
      bool jest = false;
      for (auto& c : o) {
        const size_t n = c.size();
        if (n < 3) continue;
        std::vector<gis::point> kopia;
        // Stops before the closing vertex, so the copy comes out open and `zamknij_czesci` closes
        // it later. From P0, P1, D, P2, P0 the copy is P0, P1, P2, and closing adds P0.
        for (size_t j = 0; j + 1 < n; ++j) {
          const gis::point pop = j == 0 ? c[n - 2] : c[j - 1], nast = c[j + 1];
          // Only the vertex at the point goes: another corner between the same two neighbours
          // (a contour's own corner across from the point) is no vertex of the deleted point.
          if ((rowne(pop, A) || rowne(nast, A)) && (rowne(pop, B) || rowne(nast, B)) &&
              std::hypot(c[j].x - d.x, c[j].y - d.y) < blisko_usunietego) {
            jest = true;
            wiersz_tz(w, id, typ, w.idpkt1, "Usunięty punkt załamania " + fraza + opis_konturu(m_k, id, nazwa),
                      std::nullopt, *w.stary);
            continue;
          }
          kopia.push_back(c[j]);
        }
        c = std::move(kopia);
      }
      // The decision is asked after the rows are written. A refusal drops the edited copy and
      // leaves the contour's shape unchanged.
      if (!jest || !dec.czy_wykonac(w.id, id, typ, *w.stary, true)) continue;
      zamknij_czesci(o);
      ustaw_obrys(*k, o);
      kontrola_topologii(*k);
      zapisz_ksztalt(*k);
    }
  }

 private:
  const kontekst& m_k;
  stan_analizy& m_s;
  gis::map& m_scena;
  tryb_analizy m_tryb;
  // Null is allowed outside mode 3; `zapisuje` has to be true before it is used.
  zapis_aktualizacji* m_zapis;
  gis::topology m_topo;
};

// A position is set only when both coordinates are non-null, so a half-filled pair counts as no
// position and changes how the row is treated.
wiersz_pkt czytaj_wiersz(const kit::mem::table& tt) {
  wiersz_pkt w;
  w.id = tt.as_int("id");
  w.ido = tt.as_int("ido");
  w.idpkt1 = tt.as_text("idpkt1");
  w.idpkt2 = tt.as_text("idpkt2");
  w.spd2 = tt.as_text("spd2");
  w.isd2 = tt.as_text("isd2");
  w.stb2 = tt.as_text("stb2");
  if (const auto x = liczba(tt, "x1"), y = liczba(tt, "y1"); x && y) w.stary = pkt_xy{*x, *y};
  if (const auto x = liczba(tt, "x2"), y = liczba(tt, "y2"); x && y) w.nowy = pkt_xy{*x, *y};
  return w;
}

}  // namespace

std::optional<double> pole_liczbowe(const kit::mem::table& t, std::string_view pole) {
  // Null is kept apart from 0, so a missing coordinate is not taken for a position at zero.
  if (t.is_null(pole)) return std::nullopt;
  return t.as_float(pole);
}

bool pole_logiczne(const kit::mem::table& t, std::string_view pole) {
  const auto v = t.get(pole);
  // Accepts a flag stored as a boolean or as an integer; null and any other type give false.
  if (const auto* b = std::get_if<bool>(&v)) return *b;
  if (const auto* i = std::get_if<int64_t>(&v)) return *i != 0;
  return false;
}

void dodaj_do_listy(std::string& lista, int64_t id) {
  // Relies on the list starting with ";". In ";15;" a search for ";5;" finds nothing, so 5 is
  // added and gives ";15;5;"; without the leading separator, 5 would be found inside 15.
  const std::string t = std::to_string(id) + ";";
  if (lista.find(";" + t) == std::string::npos) lista += t;
}

void make_tab_tz(kit::mem::table& tz) {
  // Closing and clearing first lets the table be built again for a repeated analysis; earlier rows
  // and decisions are not carried over.
  tz.close();
  tz.clear_definitions();
  tz.define({{"id", ftype::autoinc},
             {"ido", ftype::int64},
             {"ok", ftype::boolean},
             {"idp", ftype::int64},
             {"typ", ftype::text, 10},
             {"idpkt1", ftype::text, 50},
             {"opis", ftype::memo},
             {"x", ftype::float64},
             {"y", ftype::float64},
             {"xold", ftype::float64},
             {"yold", ftype::float64},
             {"dod", ftype::text, 200},
             {"iddz", ftype::int64},
             {"point", ftype::int64},
             {"part", ftype::int64}},
            {{.name = "", .fields = "id", .unique = true, .primary = true}, {.name = "itak", .fields = "idp;ido;typ"}});
  tz.create();
}

// Keeps the vertex's share of the way along the line. With the point going from (0,0) to (20,0)
// and n at (100,0), r is 80/100 = 0.8. A vertex at (50,0) is 50 along, becomes 40 from the new
// point, and lands at (60,0).
pkt_xy przesun_na_linii(pkt_xy p, pkt_xy stary, pkt_xy nowy, pkt_xy n) {
  const TPoint_d s{stary.x, stary.y}, nw{nowy.x, nowy.y}, nn{n.x, n.y};
  const double d = odl_pkt(s, nn), e = odl_pkt(nw, nn);
  // When the old position coincides with the neighbour there is no length to scale by, so the
  // ratio is 1 and no division by zero occurs.
  const double r = d > 0 ? e / d : 1;
  const TPoint_d a = pkt_wzgl_linii(s, nn, p.x, p.y, false);
  // The sideways offset is given as 0, so a vertex slightly off the old line ends up on the new
  // one, apart from the rounding to two decimals.
  const TPoint_d q = pkt_wzgl_linii(nw, nn, a.x * r, 0, true);
  return {zaokraglij(q.x, 2), zaokraglij(q.y, 2)};
}

// The separator is part of the result only when there is a designation, so callers can append it
// without a test. A missing database or object gives an empty text.
std::string opis_konturu(const kontekst& k, int64_t id, std::string_view warstwa) {
  if (!k.Database) return {};
  const auto r = k.Database->retrieve("Obj", id, "id,attr");
  if (!r) return {};
  const auto a = kol_json(*r, "Attr");
  const auto& kod = kodek(k);
  const std::string v = warstwa.find("Uzytku") != std::string_view::npos
                            ? kod.txt(wsk(a), czlon_rej::ofu)
                            : kod.txt(wsk(a), czlon_rej::ozu) + kod.txt(wsk(a), czlon_rej::ozk);
  return v.empty() ? v : " - " + v;
}

void wczytaj_scene_analizy(const kontekst& k, gis::map& scena) {
  // The scene is emptied even when there is no database, so shapes of an earlier run do not stay
  // behind.
  scena.close();
  if (!k.Database) return;
  for (const auto n : {warstwa_konturow_kl, warstwa_konturow_uz, warstwa_dzialek_gra, warstwa_punktow_gr}) {
    auto l = std::make_unique<gis::vector_layer>();
    l->name = QString::fromUtf8(n.data(), static_cast<qsizetype>(n.size()));
    dodaj_pola_warstwy(*l);
    auto kursor = k.Database->fill_prepare("Obj", "(typ=?) order by id", {std::string(n)}, "id,typ,x,y,kod,attr");
    kit::db::record r;
    while (kursor.fill_one(r)) wczytaj_shp(r, *l, false);
    scena.add(std::move(l));
  }
}

wynik_analizy analiza(const kontekst& k, kit::mem::table& tt, stan_analizy& s, gis::map& scena, tryb_analizy tryb,
                      zapis_aktualizacji* zapis) {
  // Set before the early returns, because `dodaj_do_listy` needs the leading separator and the
  // caller should not find a list from an earlier run.
  s.s_arch = ";";
  if (!tt.active() || tt.record_count() == 0) return {};
  s.czas_wersji = znacznik_czasu();
  if (tryb == tryb_analizy::analiza) make_tab_tz(s.tz);
  // The analysis has just built the table. The other modes depend on one made by an earlier
  // analysis, and without its rows there is nothing to apply.
  if (!s.tz.active() || (tryb != tryb_analizy::analiza && s.tz.record_count() == 0)) return {};
  if (tryb == tryb_analizy::zastosuj) {
    if (!zapis || !k.Database) return {.ok = false};
    // The analysis has already altered its scene, so mode 3 starts again from the stored outlines;
    // otherwise changes would be applied to shapes that already contain them.
    wczytaj_scene_analizy(k, scena);
  }
  przebieg p(k, s, scena, tryb, zapis);
  p.dec.m_tryb1 = tryb == tryb_analizy::analiza;
  // Taken before `wczytaj` walks the table, so the user's current row can be restored at the end.
  const auto biezacy_tz = s.tz.get_bookmark();
  if (!p.dec.m_tryb1) p.dec.wczytaj(s.tz);
  const auto biezacy_tt = tt.get_bookmark();
  // The marked rows are copied before any work starts, so the three passes below do not depend on
  // the current row of `tt`, which is put back at once.
  std::vector<wiersz_pkt> wiersze;
  {
    kit::mem::controls_off b(tt);
    for (bool ok = tt.first(); ok && !tt.eof(); ok = tt.next())
      if (logiczna(tt, "jest")) wiersze.push_back(czytaj_wiersz(tt));
    tt.go_to(biezacy_tt);
  }
  {
    // The order matters. New vertices must be in the rings before moved points look for their
    // neighbours, and deletions come last so that the neighbours read from parcels are already at
    // the positions the contours were moved to.
    kit::mem::controls_off b(s.tz);
    for (const auto& w : wiersze)
      if (!w.stary && w.nowy) p.nowy(w);
    for (const auto& w : wiersze)
      if (w.stary && w.nowy) p.przesuniety(w);
    for (const auto& w : wiersze)
      if (w.stary && !w.nowy && !w.idpkt1.empty()) p.usuniety(w);
    // After an analysis the table stands at its first row, ready to be looked through; otherwise
    // it returns to the row that was current before.
    if (tryb == tryb_analizy::analiza) s.tz.first();
    else s.tz.go_to(biezacy_tz);
  }
  return p.wynik;
}

}  // namespace dira
