/*
 * Edits whole map layers and derives new shapes from those on a layer or in a selection. A change
 * of drawing order is made in the map first and then stored as options, while a layer is copied by
 * a single SQL statement on the Obj table. Joining and cut length work in memory: vertices go into
 * a deque that can grow at both ends, and new shapes come back with the sources unchanged. The
 * outline and fill functions share one helper that turns a shape into an Obj row.
 */
#include "map/warstwy_operacje.h"

#include <cmath>
#include <deque>

#include "common/geometria_plaska.h"
#include "kit/gis/topology.h"
#include "map/opcje_wpisy.h"
#include "model/geometria_obj.h"

namespace dira {

namespace gis = kit::gis;

wynik_kolejnosci przesun_warstwe(magazyn_opcji& opcje, gis::map& m, gis::layer* l, bool wyzej) {
  if (!l || l->name.isEmpty()) return wynik_kolejnosci::brak_warstwy;
  if (wyzej && l->z_order <= 1) return wynik_kolejnosci::na_gorze;
  // A z-order is a place in the drawing order: the layer takes the next place, and a layer that
  // held it takes the place left (both stored, so that the next load draws them so).
  const int stara = l->z_order, nowa = stara + (wyzej ? -1 : 1);
  const auto zapisz = [&opcje](const gis::layer& w) { opcje.ustaw(opc::zorder, w.z_order, w.name.toStdString()); };
  // With the layer at 3 moving up, the holder of 2 goes to 3 and the layer to 2; if 2 is vacant,
  // nothing else moves. A displaced layer without a name is moved in the map but not stored,
  // because the option is keyed by name.
  for (auto* inna : m.layers())
    if (inna != l && inna->z_order == nowa) {
      m.set_z_order(inna, stara);
      if (!inna->name.isEmpty()) zapisz(*inna);
    }
  m.set_z_order(l, nowa);
  zapisz(*l);
  return wynik_kolejnosci::przesunieta;
}

bool klasa_uzywana(kit::db::store& db, const QString& typ) {
  return db.one_field_value("Obj", "id", "typ=?", {typ.toStdString()}).has_value();
}

std::optional<int64_t> kopiuj_warstwe(kit::db::store& db, const QString& stara, const QString& nowa, bool lokalnie) {
  const auto* t = db.new_record("Obj").def;
  if (!t) return std::nullopt;
  // One statement copies the rows inside SQLite, so every column arrives exactly as stored.
  std::string kolumny, wybor;
  // The two lists must stay in step, column for column. The class is the one value replaced:
  // GML_Id, Typ, Ref gives select "GML_Id",?,"Ref", so the new name binds to the first placeholder
  // and the old one to the where clause.
  for (const auto& c : t->columns) {
    const std::string q = "\"" + c.name + "\"";
    kolumny += (kolumny.empty() ? "" : ",") + q;
    wybor += (wybor.empty() ? "" : ",") + (c.name == "Typ" ? std::string("?") : q);
  }
  // Declared before the transaction, so the guard is in force when it begins and is released after
  // the transaction object is gone.
  std::optional<kit::db::sync_guard> sync;
  if (lokalnie) sync.emplace(db);
  auto tx = db.db().begin();
  if (!tx.active()) return std::nullopt;
  if (!db.execute("insert into \"Obj\" (" + kolumny + ") select " + wybor + " from \"Obj\" where \"Typ\"=? order by id",
                  {nowa.toStdString(), stara.toStdString()}))
    return std::nullopt;
  // Read straight after the insert, since the count belongs to the latest statement that changed
  // rows.
  const int64_t n = db.db().changes();
  if (!tx.commit()) return std::nullopt;
  return n;
}

namespace {

gis::point pierwszy(const gis::shape& s) { return s.get_point(0, 0); }
// The first part must hold a vertex, or the index would be -1; callers check the part's size
// before asking.
gis::point ostatni(const gis::shape& s) { return s.get_point(0, s.part_size(0) - 1); }
bool rowne(gis::point a, gis::point b) { return pkt_rowne(a.x, a.y, b.x, b.y); }

std::vector<gis::point> punkty(const gis::shape& s) {
  std::vector<gis::point> p;
  for (int i = 0; i < s.part_size(0); ++i) p.push_back(s.get_point(0, i));
  return p;
}

std::unique_ptr<gis::shape> z_punktow(gis::shape_type t, const std::deque<gis::point>& p) {
  auto s = std::make_unique<gis::shape>(t);
  s->add_part();
  for (const auto& q : p) s->add_point(q);
  return s;
}

}  // namespace

std::vector<std::unique_ptr<gis::shape>> polacz_odcinki(const std::vector<const gis::shape*>& zrodlo) {
  std::vector<const gis::shape*> linie;
  // The size test also protects the joining below: front() and back() need a vertex, and the
  // inserts step one past the first.
  for (const auto* s : zrodlo)
    if (s && s->type() == gis::shape_type::line && s->part_count() > 0 && s->part_size(0) > 0) linie.push_back(s);
  std::vector<bool> uzyty(linie.size(), false);
  std::vector<std::unique_ptr<gis::shape>> wynik;
  for (size_t i = 0; i < linie.size(); ++i) {
    if (uzyty[i]) continue;
    uzyty[i] = true;
    // The first part of the polyline grows at either end; further parts of a source ride along.
    const auto p0 = punkty(*linie[i]);
    std::deque<gis::point> p(p0.begin(), p0.end());
    // Passes repeat until one attaches nothing, as a line skipped earlier may touch the end gained
    // later. With 0-1, 2-3 and 1-2 along an axis, the first pass skips 2-3 and takes 1-2, and the
    // second takes 2-3.
    for (bool dolaczono = true; dolaczono;) {
      dolaczono = false;
      for (size_t j = 0; j < linie.size(); ++j) {
        if (uzyty[j]) continue;
        auto q = punkty(*linie[j]);
        const gis::point a = p.front(), b = p.back();
        // The end of the polyline is tried before its start, and a line that runs the wrong way is
        // inserted reversed. The shared vertex is left out each time: (0,0),(1,0) with (2,0),(1,0)
        // becomes (0,0),(1,0),(2,0).
        if (rowne(b, q.front()))
          p.insert(p.end(), q.begin() + 1, q.end());
        else if (rowne(b, q.back()))
          p.insert(p.end(), q.rbegin() + 1, q.rend());
        else if (rowne(a, q.back()))
          p.insert(p.begin(), q.begin(), q.end() - 1);
        else if (rowne(a, q.front()))
          p.insert(p.begin(), q.rbegin(), q.rend() - 1);
        else
          continue;
        uzyty[j] = true;
        dolaczono = true;
      }
    }
    wynik.push_back(z_punktow(gis::shape_type::line, p));
  }
  return wynik;
}

raport_ciecia policz_ciecie(const std::vector<const gis::shape*>& zrodlo) {
  // Less than a millimetre; the margin keeps 10.001 - 10 (0.00099999... in binary) out.
  constexpr double eps = 0.001 - 1e-9;
  // The axes are compared separately, so points 0.0009 apart in both x and y meet although their
  // distance is about 0.0013.
  const auto rowne_c = [](gis::point a, gis::point b) { return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps; };
  const auto kandydat = [](const gis::shape* s) {
    return s && s->type() == gis::shape_type::line && s->part_count() == 1 && s->part_size(0) >= 2;
  };
  std::vector<bool> uzyty(zrodlo.size(), false);
  std::vector<std::deque<gis::point>> lancuchy;
  for (size_t i = 0; i < zrodlo.size(); ++i) {
    const auto* S = zrodlo[i];
    if (!kandydat(S) || uzyty[i]) continue;
    // It stays unmarked in uzyty, which is how the later loops recognise it.
    if (rowne_c(pierwszy(*S), ostatni(*S))) continue;  // a closed line: made an area below
    const auto ps = punkty(*S);
    std::deque<gis::point> ch(ps.begin(), ps.end());
    uzyty[i] = true;
    for (bool dodano = true; dodano;) {
      dodano = false;
      // The scan ends at the first join and starts over from index 0, so when several segments
      // touch the chain the earliest in the layer wins.
      for (size_t j = 0; j < zrodlo.size() && !dodano; ++j) {
        const auto* T = zrodlo[j];
        if (uzyty[j] || !kandydat(T)) continue;
        const gis::point t0 = pierwszy(*T), tn = ostatni(*T);
        // Without this test (0,0)-(1,0) and its copy would chain into (1,0),(0,0),(1,0), which
        // counts as closed and would become an area without surface. The copy stays free and can
        // seed a chain of its own.
        if (rowne_c(t0, pierwszy(*S)) && rowne_c(tn, ostatni(*S))) continue;  // a copy of S
        const auto q = punkty(*T);
        const gis::point start = ch.front(), koniec = ch.back();
        // The loops leave out the vertex that meets the chain. The descending ones start at size -
        // 1 but decrement before use: for three vertices they push q[1], then q[0].
        if (rowne_c(t0, start))
          for (size_t k = 1; k < q.size(); ++k) ch.push_front(q[k]);
        else if (rowne_c(tn, start))
          for (size_t k = q.size() - 1; k-- > 0;) ch.push_front(q[k]);
        else if (rowne_c(t0, koniec))
          for (size_t k = 1; k < q.size(); ++k) ch.push_back(q[k]);
        else if (rowne_c(tn, koniec))
          for (size_t k = q.size() - 1; k-- > 0;) ch.push_back(q[k]);
        else
          continue;
        uzyty[j] = true;
        dodano = true;  // the scan starts again from the first segment
      }
    }
    lancuchy.push_back(std::move(ch));
  }
  raport_ciecia r;
  // What was neither chained nor is a closed single line is copied unchanged, multi-part lines and
  // points included. A two-vertex line whose ends meet also lands here, because an area is made
  // from more than two vertices.
  for (size_t i = 0; i < zrodlo.size(); ++i)
    if (zrodlo[i] && !uzyty[i] &&
        !(zrodlo[i]->type() == gis::shape_type::line && zrodlo[i]->part_count() == 1 && zrodlo[i]->part_size(0) > 2 &&
          rowne_c(pierwszy(*zrodlo[i]), ostatni(*zrodlo[i]))))
      r.ksztalty.push_back(zrodlo[i]->copy());
  for (auto& ch : lancuchy) {
    // Three segments round a triangle give four vertices, the last meeting the first; dropping it
    // leaves the three corners.
    const bool zamkniety = ch.size() > 2 && rowne_c(ch.front(), ch.back());
    if (zamkniety) ch.pop_back();  // the ring closes by itself
    r.ksztalty.push_back(z_punktow(zamkniety ? gis::shape_type::polygon : gis::shape_type::line, ch));
  }
  for (size_t i = 0; i < zrodlo.size(); ++i) {
    const auto* s = zrodlo[i];
    if (s && !uzyty[i] && s->type() == gis::shape_type::line && s->part_count() == 1 && s->part_size(0) > 2 &&
        rowne_c(pierwszy(*s), ostatni(*s))) {
      auto p = punkty(*s);
      p.pop_back();
      r.ksztalty.push_back(z_punktow(gis::shape_type::polygon, std::deque<gis::point>(p.begin(), p.end())));
    }
  }
  // Areas that were already in the source are copied above, so they count as closed and add their
  // perimeter too.
  for (const auto& s : r.ksztalty) {
    r.dlugosc += s->length();
    if (s->type() == gis::shape_type::polygon) ++r.zamkniete;
  }
  return r;
}

QString tekst_ciecia(const raport_ciecia& r, QChar separator) {
  // QString::number writes a point whatever the locale, so the replacement below always finds it.
  QString d = QString::number(r.dlugosc, 'f', 2);
  d.replace(QLatin1Char('.'), separator);
  return QStringLiteral("Długość cięcia: %1, liczba zamkniętych: %2").arg(d).arg(r.zamkniete);
}

namespace {

// Returns 0 without writing when the shape cannot be turned into a row, so callers take an id
// above 0 as success.
int64_t zapisz_ksztalt(kit::db::store& db, const gis::shape& k, const std::string& typ, int dodi) {
  auto o = db.new_record("Obj");
  o["Typ"] = typ;
  o["Visible"] = true;
  o["Dira"] = int64_t{dodi};
  if (!shp_to_obj(k, o)) return 0;
  return db.add("Obj", o);
}

std::string klasa_pomocnicza(const char* n, int dodi) { return std::string(n) + (dodi > 0 ? "_ATLAS" : ""); }

}  // namespace

int64_t dodaj_obwodke(kit::db::store& db, const std::vector<const gis::shape*>& wybrane, int dodi) {
  if (wybrane.empty()) return 0;
  gis::topology t;
  // A lone shape needs no overlay and is copied; it must not be null, as it is dereferenced here.
  auto u = wybrane.size() == 1 ? wybrane[0]->copy(false) : t.union_all(wybrane);
  if (!u) return 0;
  return zapisz_ksztalt(db, *u, klasa_pomocnicza("Obwodka_dzialki", dodi), dodi);
}

// Areas are written one after another, and one that fails is left out while the rest go on, so the
// result may hold fewer ids than there were areas.
std::vector<int64_t> dodaj_wypelnienia(kit::db::store& db, const std::vector<const gis::shape*>& wybrane, int dodi) {
  std::vector<int64_t> r;
  for (const auto* s : wybrane)
    if (s && s->type() == gis::shape_type::polygon)
      if (const int64_t id = zapisz_ksztalt(db, *s, klasa_pomocnicza("Wypelnienie_dzialki", dodi), dodi); id > 0)
        r.push_back(id);
  return r;
}

}  // namespace dira
