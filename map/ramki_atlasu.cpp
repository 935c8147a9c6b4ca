/*
 * Generates the sheets of an atlas as rectangles in "Obj": a main frame 0 and up to nine detail
 * frames, each sized on the ground by a window of the report template and a scale. A run checks
 * for the main window, loads the frames already there when working by parcels, then does all its
 * writing in one transaction, so one failed write undoes the whole run. The modes differ in how
 * they choose centre and scale, and all of them write through ramka. Frame 0 has to come first,
 * because its row id becomes the sheet id that the detail frames carry.
 */
#include "map/ramki_atlasu.h"

#include <cfenv>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "kit/db/array_codec.h"
#include "kit/gis/topology.h"
#include "kit/json/doc.h"
#include "model/atlas.h"
#include "map/zmiany_dzialek.h"
#include "model/czlony_wlasne.h"
#include "model/geometria_obj.h"
#include "model/ksztalt_gis.h"
#include "model/rekordy.h"

namespace dira {

namespace {

/// Halves to the even neighbour, after the product's binary noise (500 × 1.1) is cut off.
int zaokraglij_parzyscie(double v) {
  const double czysta = std::round(v * 1e6) / 1e6;
  const int tryb = std::fegetround();
  // nearbyint follows the current rounding mode, so the mode is set for this one call and then put
  // back. Ties go to the even side: 552.5 gives 552 and 553.5 gives 554.
  std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(czysta);
  std::fesetround(tryb);
  return static_cast<int>(r);
}

// Rounds up to the next scale of the series: 500 stays 500, 501 gives 1000, 1001 gives 2000. 5000
// is the top step, for 2001 and for larger values alike.
int do_szeregu(int s) { return s > 2000 ? 5000 : s > 1000 ? 2000 : s > 500 ? 1000 : 500; }

std::string mm_txt(double mm) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", mm);
  return b;
}

std::string trim(std::string s) {
  const auto a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const auto b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

/// A sheet already in the atlas for a parcel: its frame 0.
struct arkusz_dzialki {
  int64_t id_mapy = 0;
  int nr = 0;
  std::string numer;
};

// State of a single run: the counters in m_w number the sheets, so an object serves one call of
// uruchom. It holds references to the context, template and order, which must outlive it.
class generator {
 public:
  generator(const kontekst& k, const kit::report::report_template& t, const zlecenie_ramek& z)
      : m_db(*k.Database), m_k(k), m_t(t), m_z(z), m_idd(kodek_obj::schemat_2015().nazwa(czlon_rej::id_dzialki)) {}

  wynik_ramek uruchom() {
    double s = 0;
    if (!szukaj_okna(m_t, 0, s)) {
      m_w.brak_okna = true;
      return m_w;
    }
    // Only this mode skips frames that already exist; the others add new ones each time, and for
    // them both look-up tables start empty.
    if (m_z.tryb == tryb_ramek::dzialki) wczytaj_istniejace();
    auto tx = m_db.db().begin(kit::db::tx_kind::immediate);
    if (!tx.active()) return blad();
    bool ok = true;
    switch (m_z.tryb) {
      case tryb_ramek::srodek:
      case tryb_ramek::zmiana_szablonu: ok = arkusz_w({m_z.srodek.x, m_z.srodek.y}, m_z.skala, {}); break;
      case tryb_ramek::dzialki:
        for (const auto& d : m_z.dzialki)
          if (!(ok = dzialka(d))) break;
        break;
      case tryb_ramek::podzialy:
        for (const auto& z : zmiany_dzialek(m_db, m_z.podzialy_od))
          if (!(ok = zmiana(z))) break;
        break;
    }
    // The error result is built afresh, so the counts and row ids gathered before the rollback do
    // not reach the caller.
    if (!ok || !tx.commit()) {
      tx.rollback();
      return blad();
    }
    return m_w;
  }

 private:
  wynik_ramek blad() {
    wynik_ramek w;
    w.blad = true;
    return w;
  }

  void wczytaj_istniejace() {
    for (const auto& r : ramki_atlasu(m_db, m_z.atlas)) {
      // Frames of every index are remembered by parcel and window name, but only a frame 0 with a
      // parcel id gives a sheet to which missing details can be added.
      m_jest.insert({r.idd, r.ozn_ramki});
      if (r.ramka == 0 && !r.idd.empty()) {
        const auto t = m_db.retrieve("Obj", r.id, "id,attr");
        const auto a = t ? kit::json::doc::parse(var_txt((*t)["Attr"])) : std::nullopt;
        m_arkusze[r.idd] = {r.id_mapy, r.nr_mapy, a ? json_txt(czl::numer, &*a) : std::string()};
      }
    }
  }

  /// One sheet at centre c (easting, northing): frame 0 at skala (below 1: the window's own),
  /// then each detail window at its own scale.
  bool arkusz_w(punkt_mapy c, double skala, const std::string& p) {
    double s = skala;
    const auto o = szukaj_okna(m_t, 0, s);
    if (!o) return true;
    // Numbers run on from the sheets written so far: with nr_start 5 and two sheets done, the next
    // gets 7. A skipped item uses up no number.
    const int nr = m_z.nr_start + m_w.arkusze;
    int64_t id_mapy = 0;
    if (!ramka(*o, 0, s, c, p, nr, id_mapy)) return false;
    for (int i = 1; i <= 9; ++i) {
      // Zero makes szukaj_okna fill in the scale from the window's own name, so details ignore the
      // scale of the main frame.
      double si = 0;
      if (const auto oi = szukaj_okna(m_t, i, si); oi && !ramka(*oi, i, si, c, p, nr, id_mapy)) return false;
    }
    return true;
  }

  /// A sheet of a division or merger around its anchor parcel.
  bool zmiana(const zmiana_dzialek& z) {
    const auto e = z.kotwica->bounds();
    punkt_mapy c{(e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2};
    double s = m_z.skala;
    const auto o = szukaj_okna(m_t, 0, s);
    if (!o) return true;
    dopasuj(*z.kotwica, *o, s, c);
    const int nr = m_z.nr_start + m_w.arkusze;
    int64_t id_mapy = 0;
    if (!ramka(*o, 0, s, c, z.idd, nr, id_mapy)) return false;
    // The details of a division sit at its smallest new parcel within the anchor.
    punkt_mapy cd = c;
    if (z.rodzaj != rodzaj_zmiany::scalenie) {
      kit::gis::topology topo;
      double najm = 1e15;
      for (const auto& n : z.nowe) {
        const double pole = n->area();
        if (pole >= najm) continue;
        const auto w = topo.combine(*n, *z.kotwica, kit::gis::combine_op::intersection);
        // A new parcel counts as lying within the anchor when the overlay keeps its area to within
        // 0.5: of 120.0, a common part of 119.7 passes and 119.4 does not. This absorbs small
        // differences along shared borders.
        if (!w || std::fabs(w->area() - pole) >= 0.5) continue;
        najm = pole;
        const auto b = n->bounds();
        cd = {(b.xmin + b.xmax) / 2, (b.ymin + b.ymax) / 2};
      }
    }
    for (int i = 1; i <= 9; ++i) {
      double si = 0;
      if (const auto oi = szukaj_okna(m_t, i, si); oi && !ramka(*oi, i, si, cd, z.idd, nr, id_mapy)) return false;
    }
    return true;
  }

  // Returns false only when a write fails, which ends the run; a parcel that cannot be drawn
  // returns true and is passed over. A parcel listed twice gets nothing the second time, since its
  // frames are then in m_jest.
  bool dzialka(const dzialka_ramki& d) {
    const auto r = m_db.retrieve("Obj", d.id_obj, "id,typ,attr,x,y");
    if (!r) return true;
    const auto shp = obj_to_shp(*r);
    if (!shp || shp->point_count() == 0) return true;  // no shape on the map: no number used
    const auto attr = kit::json::doc::parse(var_txt((*r)["Attr"]));
    std::string p = d.idd.empty() ? kodek(m_k).txt(attr ? &*attr : nullptr, czlon_rej::id_dzialki) : d.idd;
    // A parcel divided from another stands for it, in the frames and in the check for frames made.
    if (const std::string dzielona = attr ? json_txt(czl::dzialka_dzielona, &*attr) : std::string(); !dzielona.empty())
      p = dzielona;
    const auto e = shp->bounds();
    punkt_mapy c{(e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2};
    // Every parcel starts from the scale asked for, never from the previous parcel's windows.
    double s = m_z.skala;
    const auto o = szukaj_okna(m_t, 0, s);
    if (!o) return true;
    dopasuj(*shp, *o, s, c);

    const int nr_nowy = m_z.nr_start + m_w.arkusze;
    int64_t id_mapy = 0;
    int nr = nr_nowy;
    const auto juz = m_arkusze.find(p);
    if (juz != m_arkusze.end()) {
      id_mapy = juz->second.id_mapy;
      nr = juz->second.nr;
    }
    // Without a main frame for this window a new sheet is started, even if the parcel has one from
    // another window, and the details below join it. Otherwise the sheet found above keeps its id
    // and number, and only its missing details are added.
    if (!m_jest.count({p, o->nazwa.toStdString()})) {
      id_mapy = 0;
      nr = nr_nowy;
      if (!ramka(*o, 0, s, c, p, nr, id_mapy)) return false;
      m_jest.insert({p, o->nazwa.toStdString()});
      m_arkusze[p] = {id_mapy, nr, numer(nr)};
    }
    if (id_mapy <= 0) return true;
    punkt_mapy cd = c;
    bool srodek_detali = false;
    for (int i = 1; i <= 9; ++i) {
      double si = 0;
      const auto oi = szukaj_okna(m_t, i, si);
      if (!oi || m_jest.count({p, oi->nazwa.toStdString()})) continue;
      // The search through the map layer runs at most once per parcel, and only when some detail
      // frame is really missing.
      if (!srodek_detali) {
        cd = srodek_nowej(*shp, d.id_obj).value_or(c);
        srodek_detali = true;
      }
      if (!ramka(*oi, i, si, cd, p, nr, id_mapy)) return false;
      m_jest.insert({p, oi->nazwa.toStdString()});
    }
    return true;
  }

  // Fitting to the parcel changes only the scale and leaves the centre, while fitting to points
  // also moves the centre to the middle of the matched vertices. With the template's scale both
  // stay as they came.
  void dopasuj(const kit::gis::shape& shp, const okno_atlasu& o, double& s, punkt_mapy& c) {
    switch (m_z.skala_typ) {
      case typ_skali::szablon: return;
      case typ_skali::do_dzialki:
      case typ_skali::do_dzialki_szereg:
        s = skala_dopasowana(shp.bounds(), o.szer_mm, o.wys_mm, m_z.skala_typ == typ_skali::do_dzialki_szereg);
        return;
      case typ_skali::do_punktow:
      case typ_skali::do_punktow_szereg: {
        std::optional<kit::gis::extent> e;
        const auto r2 = [](double v) { return std::round(v * 100) / 100; };
        // The last vertex of the ring is left out, as it repeats the first. Both sides are rounded
        // to hundredths before they are compared, so finer differences do not prevent a match.
        for (int i = 0; shp.part_count() > 0 && i + 1 < shp.part_size(0); ++i) {
          const auto v = shp.get_point(0, i);
          for (const auto& p : m_z.punkty)
            if (std::fabs(r2(v.x) - r2(p.x)) < 0.001 && std::fabs(r2(v.y) - r2(p.y)) < 0.001) {
              e = e ? e->united(v) : kit::gis::extent{v.x, v.y, v.x, v.y};
              break;
            }
        }
        if (!e) return;
        const double sv = std::max((e->ymax - e->ymin) / (o.wys_mm / 1000), (e->xmax - e->xmin) / (o.szer_mm / 1000));
        // A single matched vertex has an extent of zero size, so sv is 0 and the scale asked for
        // stays; only the centre moves to that vertex.
        if (sv > 1) s = skala_dopasowana(*e, o.szer_mm, o.wys_mm, m_z.skala_typ == typ_skali::do_punktow_szereg);
        c = {(e->xmin + e->xmax) / 2, (e->ymin + e->ymax) / 2};
        return;
      }
    }
  }

  /// The centre of the smallest shape of the new parcels' layer lying within the parcel.
  std::optional<punkt_mapy> srodek_nowej(const kit::gis::shape& dz, int64_t id_dz) {
    // Without map layers, or with no fitting shape, the result is empty and the caller uses the
    // centre of the main frame instead.
    auto* w = warstwy_mapy(m_k.mapa);
    if (!w) return std::nullopt;
    const auto ks = w->w_zasiegu(m_z.war_nowe_dz, zasieg_gis(dz.bounds()));
    if (!ks) return std::nullopt;
    kit::gis::topology topo;
    double najm = 1e15;
    std::optional<punkt_mapy> c;
    for (const auto& k : *ks) {
      if (k.id_obj == id_dz) continue;
      const auto s = ksztalt_gis(k.ksztalt);
      if (!s) continue;
      const double pole = s->area();
      if (pole >= najm) continue;
      const auto x = topo.combine(*s, dz, kit::gis::combine_op::intersection);
      if (!x || std::fabs(x->area() - pole) >= 0.5) continue;
      najm = pole;
      const auto e = s->bounds();
      c = punkt_mapy{(e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2};
    }
    return c;
  }

  std::string numer(int nr) const { return trim(m_z.przed_nr + std::to_string(nr) + m_z.przy_nr); }

  /// Writes frame `i` of window o at centre c; frame 0 makes the sheet id.
  bool ramka(const okno_atlasu& o, int i, double skala, punkt_mapy c, const std::string& p, int nr, int64_t& id_mapy) {
    const double w = o.szer_mm / 1000 * skala, h = o.wys_mm / 1000 * skala;
    // Corners run north-east, south-east, south-west, north-west and back to north-east to close
    // the ring. X holds northings, so it is built from c.y and the height, and Y from c.x and the
    // width. A 190 mm window at scale 1000 spans 190 m.
    const std::vector<double> x = {1e20, 2, c.y + h / 2, c.y - h / 2, c.y - h / 2, c.y + h / 2, c.y + h / 2};
    const std::vector<double> y = {1e20, 2, c.x + w / 2, c.x + w / 2, c.x - w / 2, c.x - w / 2, c.x + w / 2};
    const auto juz = m_arkusze.find(p);
    // A detail repeats the number text of its parcel's sheet, so one added to an older sheet
    // matches it even if the prefix or suffix has changed since.
    const std::string nr_txt = i > 0 && !p.empty() && juz != m_arkusze.end() ? juz->second.numer : numer(nr);
    auto a = kit::json::doc::object();
    auto root = a.root();
    root.set_text("Numer", nr_txt);
    if (skala == std::floor(skala))
      root.set_int("Skala", static_cast<int64_t>(skala));
    else
      root.set_double("Skala", skala);
    root.set_text(m_idd, p);
    root.set_int("__idSzablonu", m_z.id_sz);
    root.set_text("__oznRamki", o.nazwa.toStdString());
    root.set_text("__szRamki", mm_txt(o.szer_mm));
    root.set_text("__wyRamki", mm_txt(o.wys_mm));
    root.set_text("__dataMod", m_z.teraz);
    root.set_int("__Nr", nr);
    root.set_int("__ramka", i);
    if (i > 0) root.set_int("__idMapy", id_mapy);
    auto r = m_db.new_record("Obj");
    r["Typ"] = typ_atlasu(m_z.atlas);
    r["Dira"] = int64_t{0};
    r["Visible"] = true;
    r["Kolor"] = int64_t{m_z.kolor};
    r["Size"] = int64_t{25};
    r["LineStyle"] = int64_t{1};
    r["Style"] = int64_t{1};
    r["Etykieta"] = nr_txt;
    r["X"] = kit::db::encode(x);
    r["Y"] = kit::db::encode(y);
    r["Attr"] = a.write();
    const int64_t id = m_db.add("Obj", r);
    if (id <= 0) return false;
    // The row id is known only after the insert, so frame 0 gets its "__idMapy" by a second write
    // of Attr. The id also goes back to the caller, which passes it on to the detail frames.
    if (i == 0) {
      id_mapy = id;
      root.set_int("__idMapy", id);
      if (!m_db.update_field("Obj", id, "Attr", a.write())) return false;
      m_w.id_mapy = id;
      ++m_w.arkusze;
    }
    ++m_w.ramki;
    return true;
  }

  kit::db::store& m_db;
  const kontekst& m_k;
  const kit::report::report_template& m_t;
  const zlecenie_ramek& m_z;
  const std::string m_idd;
  wynik_ramek m_w;
  std::set<std::pair<std::string, std::string>> m_jest;  ///< (parcel, window) frames there are
  std::map<std::string, arkusz_dzialki> m_arkusze;      ///< the parcels' sheets
};

}  // namespace

// Takes the window index and scale from a picture's name: "dodi_500" gives index 0 and scale 500,
// "dodi3_1 000_x" gives 3 and 1000. "dodi0" and "dodi12" are refused. A missing or non-positive
// scale leaves the default of nazwa_okna.
std::optional<nazwa_okna> okno_z_nazwy(const QString& nazwa) {
  const int kreska = nazwa.indexOf(QLatin1Char('_'));
  const QString przed = kreska < 0 ? nazwa : nazwa.left(kreska);
  nazwa_okna o;
  if (przed == QLatin1String("dodi")) {
    o.indeks = 0;
  } else if (przed.size() == 5 && przed.startsWith(QLatin1String("dodi")) && przed[4] >= QLatin1Char('1') &&
             przed[4] <= QLatin1Char('9')) {
    o.indeks = przed[4].unicode() - '0';
  } else {
    return std::nullopt;
  }
  if (kreska >= 0) {
    QString s = nazwa.mid(kreska + 1);
    if (const int k2 = s.indexOf(QLatin1Char('_')); k2 >= 0) s = s.left(k2);
    s.remove(QLatin1Char(' '));
    bool ok = false;
    const int v = s.toInt(&ok);
    if (ok && v > 0) o.skala = v;
  }
  return o;
}

std::optional<okno_atlasu> szukaj_okna(const kit::report::report_template& t, int indeks, double& skala) {
  std::optional<okno_atlasu> o;
  for (const auto& b : t.bands)
    for (const auto& ob : b.objects) {
      if (ob.kind != kit::report::object_kind::picture) continue;
      const auto n = okno_z_nazwy(ob.name);
      if (!n || n->indeks != indeks) continue;
      // A scale of 1 or more from the caller is kept; a lower one is replaced by the scale in the
      // window's name. The break leaves only the current band, so a matching window in a later
      // band replaces this one.
      if (skala < 1) skala = n->skala;
      o = okno_atlasu{ob.name, ob.rect_mm.width(), ob.rect_mm.height()};
      break;  // the rest of this band is not looked at
    }
  return o;
}

// The tighter direction decides, with a tenth added as margin. An extent 100 m wide and 60 m high
// in a 200 by 150 mm window gives max(400, 500) = 500, then 550, or 1000 from the series. The
// result is never below 500.
int skala_dopasowana(const kit::gis::extent& e, double szer_mm, double wys_mm, bool szereg) {
  if (szer_mm <= 0 || wys_mm <= 0) return 500;
  const double s = std::max((e.ymax - e.ymin) / (wys_mm / 1000), (e.xmax - e.xmin) / (szer_mm / 1000));
  int v = std::max(500, zaokraglij_parzyscie(s * 11 / 10));
  return szereg ? do_szeregu(v) : v;
}

wynik_ramek generuj_ramki(const kontekst& k, const kit::report::report_template& t, const zlecenie_ramek& z) {
  // The generator binds a reference to the database in its constructor, so a null pointer has to
  // be turned away first.
  if (!k.Database) {
    wynik_ramek w;
    w.blad = true;
    return w;
  }
  return generator(k, t, z).uruchom();
}

}  // namespace dira
