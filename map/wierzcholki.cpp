/*
 * Records vertex changes while a shape is edited, then saves them to the project together with the
 * neighbours and points they affect. zmiany_punktow::zapamietaj collects the changes;
 * zapisz_edycje_wierzcholkow, called once the map holds the edited geometry, opens one operation
 * and drives a zapis through it. The edited row goes first, then the changes in recorded order,
 * and the edited object's redaction last. The steps share the undo group, the result record and
 * the list of points added so far. A step returning false ends the save, and przywroc_mape then
 * puts the neighbours back on the map.
 */
#include "map/wierzcholki.h"

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/mapa_uslugi.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"
#include "model/czlony_wlasne.h"
#include "model/etykiety.h"
#include "map_service/warstwy_pomoc.h"
#include "model/archiwum.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_dzialek_mapa.h"
#include "model/geometria_obj.h"
#include "model/kody_punktow.h"
#include "model/odczyty_obiektow.h"
#include "model/rekordy.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace gis = kit::gis;

namespace {

constexpr const char* dzialki = "EGB_DzialkaEwidencyjna";
// Serves both as the map layer's name and as the Typ value of the rows, so the two must stay
// equal.
constexpr const char* punkty_graniczne = "EGB_PunktGraniczny";

/// Two map points are one vertex when they agree to the centimetre.
bool rowne(gis::point a, gis::point b) { return pkt_rowne(a.x, a.y, b.x, b.y); }

/// The distinct vertices of a part: a closing vertex that repeats the first is left out.
int rozne_wierzcholki(const gis::shape& s, int c) {
  // The closing test is exact, not to the centimetre: a square stored as 5 points with the first
  // repeated counts 4, while a part with a single point keeps its count of 1.
  const int n = s.part_size(c);
  if (n >= 2 && s.get_point(c, 0) == s.get_point(c, n - 1)) return n - 1;
  return n;
}

bool ma_wierzcholek(const gis::shape& s, gis::point p) {
  for (int c = 0; c < s.part_count(); ++c)
    for (int i = 0, n = rozne_wierzcholki(s, c); i < n; ++i)
      if (rowne(s.get_point(c, i), p)) return true;
  return false;
}

// Uids are compared only within one layer; the same uid on another layer is a different shape.
bool inny_ksztalt(const gis::vector_layer& l, const gis::shape& s, const QString& warstwa, int64_t uid) {
  return l.name != warstwa || s.uid() != uid;
}

// The vector test comes first because warstwy_z_punktem casts the accepted layer to vector_layer
// without testing it again.
bool warstwa_kandydat(const gis::layer& l) {
  if (!l.is_vector() || l.hide_from_legend) return false;
  if (l.name.endsWith(QLatin1String("_ATLAS")) || wiersz_redakcji(l.name.toStdString())) return false;
  return !war_systemowa(l.name.toStdString()) || l.name == QLatin1String("Moje notatki");
}

// Keeps the order of first insertion and drops empty names, so a row without a Typ adds no layer
// to rebuild.
void dodaj_raz(std::vector<std::string>& v, const std::string& s) {
  if (!s.empty() && std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
}

/// The point (X[2], Y[2]) of a point row.
std::optional<gis::point> punkt_wiersza(const kit::db::record& o) {
  // The first two entries are a part marker and its kind, so the coordinate sits at index 2 and
  // shorter arrays hold no point. Rows keep X as north and the map keeps x as east, hence the
  // swap: X {1e20, 0, 500} with Y {1e20, 0, 700} gives the map point (700, 500).
  const auto x = tablica_obj(o, "X"), y = tablica_obj(o, "Y");
  if (x.size() < 3 || y.size() < 3) return std::nullopt;
  return gis::point{y[2], x[2]};
}

// Text that does not parse, or whose root is not an object, yields an empty object, so callers can
// look up and set members without testing the result.
kit::json::doc dokument(const kit::value& v) {
  auto d = kit::json::doc::parse(var_txt(v));
  if (!d || d->root().type() != kit::json::kind::object) return kit::json::doc::object();
  return std::move(*d);
}

/// The save: one operation of the project with its undo group.
class zapis {
 public:
  // Keeps references to the context, map, operation and result, so these must outlive the object;
  // the result is filled in as the steps run. The one stamp is used for the archive versions and
  // for the date of a removed point.
  zapis(const kontekst& k, gis::map& m, operacja_wierszy& op, wynik_edycji_wierzcholkow& w, std::string stamp, int dodi)
      : k(k), db(*k.Database), m(m), op(op), w(w), stamp(std::move(stamp)), dodi(dodi) {}

  /// The map's stamps of the objects it shows: an object stored by someone else since is not
  /// overwritten (nullptr: no check).
  const odczyty_obiektow* odczyty = nullptr;

  /// The edited object's own row.
  bool obiekt(const gis::shape& s, int64_t id) {
    // Checked before anything is stored, so a refusal here ends the save with nothing to take back
    // for this object.
    if (!jak_odczytany(id)) return false;
    auto o = db.retrieve("Obj", id);
    if (!o) return true;  // no row: the map shape alone changed
    // The undo copy has to be taken while the row is still unchanged, before the new geometry is
    // put into it and stored.
    if (!op.grupa().przed("Obj", id)) return false;
    if (!archiwizuj_obj(k, *o, static_cast<int>(int_or0((*o)["zGML"])), tryb_archiwum::zmiana, stamp)) return false;
    shp_to_obj(s, *o);
    if (var_txt((*o)["Typ"]) != "Odnosnik") (*o)["Redakcja"] = kit::value{};
    if (!db.update("Obj", *o)) return false;
    w.zmienione.push_back(id);
    // Set only after the row is stored; redakcja_edytowanego relies on them and does nothing while
    // they are empty.
    m_kod = var_txt((*o)["Kod"]);
    m_id = id;
    return true;
  }

  /// The edited object's redaction drawn anew - last, since it rebuilds the object's shape on
  /// the map, which the other steps still read.
  bool redakcja_edytowanego() {
    // Nothing is redrawn for an edit off the main map, a shape without a row or an object without
    // a Kod; these count as success.
    if (dodi != 0 || m_kod.empty() || m_id <= 0) return true;
    if (!redakcja_przed(m_id)) return false;
    redakcja_obj_odswiez(k, m_id, m_kod, 0);
    return true;
  }

  /// A moved vertex in the other objects of the chosen layers.
  bool przesun(const zmiana_punktu& z, const std::vector<QString>& wybrane) {
    for (const auto& n : wybrane) {
      auto* l = m.get(n);
      if (!l || !l->is_vector()) continue;
      auto* v = static_cast<gis::vector_layer*>(l);
      // The hits are gathered before any of them is altered, so no shape is moved while the query
      // result is still being walked.
      std::vector<gis::shape*> trafione;
      for (auto* s : v->query({.box = ramka_punktu(z.pold)}))
        if (inny_ksztalt(*v, *s, z.warstwa, z.uid) && ma_wierzcholek(*s, z.pold)) trafione.push_back(s);
      for (auto* s : trafione) {
        // Must precede set_point below, since a rollback restores the neighbour from this copy.
        zapamietaj_ksztalt(*v, *s);
        // Every vertex at the old place moves: a closed ring's first and last alike.
        for (int c = 0; c < s->part_count(); ++c)
          for (int i = 0; i < s->part_size(c); ++i)
            if (rowne(s->get_point(c, i), z.pold)) s->set_point(c, i, z.pnew);
        if (!zapisz_sasiada(*s, z)) return false;
      }
    }
    // Runs after the neighbours, and only once they have all been stored.
    return punkt_edytowany(z);
  }

  /// A vertex added to a parcel: its boundary point and the parcel's links.
  bool dodany(const zmiana_punktu& z) {
    auto* s = ksztalt(z);
    if (!s) return true;
    // A negative answer means no boundary point stands here. An existing one, or one added earlier
    // in this save, is reused, and only the parcel's links are rebuilt.
    if (pkt_graniczny_w_miejscu(z.pnew) < 0) {
      auto p = db.new_record("Obj");
      p["Typ"] = punkty_graniczne;
      p["Visible"] = true;
      p["Attr"] = std::string("{}");
      nowy_gml_id(k, p);
      // North goes into X and east into Y, behind the marker and kind that punkt_wiersza skips.
      ustaw_tablice_obj(p, "X", {1e20, 0, z.pnew.y});
      ustaw_tablice_obj(p, "Y", {1e20, 0, z.pnew.x});
      if (const int64_t sp = pkt_pomiarowy_w_miejscu(z.pnew); sp > 0)
        if (auto r = db.retrieve("Obj", sp)) {
          // The survey point at the same place supplies the code, number and the other point
          // attributes. They are read under the survey point's own keys and written under the
          // register schema's names.
          const auto a = dokument((*r)["Attr"]);
          const std::string stb = json_txt(czl::stb, &a);
          p["Kod"] = kod_znaku_ze_stabilizacji(kodek(k), stb);
          auto pa = dokument(p["Attr"]);
          json_ustaw(kodek_obj::schemat_2021().nazwa(czlon_rej::id_punktu), &pa, json_txt(czl::numer, &a));
          json_ustaw(kodek_obj::wspolna(czlon_rej::sposob_pozyskania), &pa, json_txt(czl::spd, &a));
          json_ustaw(kodek_obj::wspolna(czlon_rej::spelnienie_warunkow), &pa, json_txt(czl::isd, &a));
          json_ustaw(kodek_obj::schemat_2021().nazwa(czlon_rej::stabilizacja), &pa, json_txt(czl::stb, &a));
          p["Attr"] = pa.write();
        }
      const int64_t id = db.add("Obj", p);
      if (id <= 0) return false;
      w.nowe.push_back(id);
      dodaj_raz(w.warstwy, punkty_graniczne);
      if (const std::string kod = var_txt(p["Kod"]); !kod.empty()) redakcja_obj_odswiez(k, id, kod, dodi);
      // Remembered by place so that a later change at the same spot finds this point and does not
      // add a second one.
      m_nowe_punkty.emplace_back(z.pnew, id);
      // On the map at once: the parcel's links are read off the map's boundary points.
      if (auto* mp = k.mapa) mp->refresh_one_obj(id);
      // Noted for przywroc_mape, which takes the shape off the map if the operation is not
      // committed.
      m_nowe_na_mapie.push_back(id);
    }
    return linki_dzialki(*s);
  }

  /// A vertex removed from a parcel: the boundary point there loses its link.
  bool usuniety(const zmiana_punktu& z) {
    auto* s = ksztalt(z);
    if (!s) return true;
    const int64_t id = var_int(s->get_field("id_obj"));
    auto o = db.retrieve("Obj", id);
    if (!o) return true;
    auto linki = dokument((*o)["Links"]);
    // A parcel without a list of boundary points has no link to drop, which counts as success.
    const auto tab = linki.root().find(kodek_obj::schemat_2021().nazwa(czlon_rej::punkty_granicy));
    if (!tab || tab->type() != kit::json::kind::array) return true;
    std::optional<kit::db::record> punkt;
    for (size_t i = 0; i < tab->size(); ++i) {
      const auto g = tab->at(i).str();
      if (!g) continue;
      // The links hold gml_id values, so each is resolved to its row and compared by position.
      // Links that resolve to no row, or to a row without a point, are passed over and stay in the
      // list.
      auto r = db.retrieve("Obj", "(gml_id=?)", {std::string(*g)});
      const auto q = r ? punkt_wiersza(*r) : std::nullopt;
      if (!q || !rowne(*q, z.pnew)) continue;
      // The list is rebuilt without entry i: links a, b, c with the match at i = 1 become a, c.
      // The search stops after this first match.
      kit::json::doc nowa = kit::json::doc::array();
      for (size_t j = 0; j < tab->size(); ++j)
        if (j != i) nowa.root().push_back(tab->at(j));
      linki.root().set(kodek_obj::schemat_2021().nazwa(czlon_rej::punkty_granicy), nowa.root());
      punkt = std::move(r);
      break;
    }
    // No linked point stood at the removed vertex, so neither the parcel nor a survey point is
    // touched.
    if (!punkt) return true;
    if (!op.grupa().przed("Obj", id)) return false;
    (*o)["Links"] = linki.write();
    if (!db.update("Obj", *o)) return false;
    w.zmienione.push_back(id);
    return punkt_usuniety(*punkt, z.pnew);
  }

  /// A save rolled back: the map shows again what the project holds - the neighbours' shapes
  /// as they were, no shape of a boundary point that was never stored.
  void przywroc_mape() {
    // Shapes are looked up again by layer and uid, and one that is no longer on the map is
    // skipped. Each was copied once before its first change, so a single copy back undoes several
    // moves.
    for (auto& [warstwa, uid, stary] : m_stare)
      if (auto* l = m.get(warstwa); l && l->is_vector())
        if (auto* s = static_cast<gis::vector_layer*>(l)->get_shape(uid)) s->copy_geometry(*stary);
    if (auto* l = m.get(QString::fromLatin1(punkty_graniczne)); l && l->is_vector())
      for (const int64_t id : m_nowe_na_mapie) {
        auto* v = static_cast<gis::vector_layer*>(l);
        if (auto* s = v->find_first({.where = "id_obj=" + std::to_string(id)})) v->delete_shape(s->uid());
      }
  }

  // Ids whose stamp has already been compared in this save.
  std::set<int64_t> m_sprawdzone;
  /// Boundary points added by this save, by their place.
  std::vector<std::pair<gis::point, int64_t>> m_nowe_punkty;
  std::string m_kod;
  int64_t m_id = 0;

 private:
  /// Checked once, before this save first writes it (its own writes change the stamp).
  bool jak_odczytany(int64_t id) {
    // The conditions run left to right: without stamps nothing is checked, an id seen before
    // passes at once, and only a new id is compared with the project. A mismatch leaves the id in
    // w.zmieniony, which the rollback does not clear, and the callers pass the false on to end the
    // save.
    if (!odczyty || !m_sprawdzone.insert(id).second || obiekt_jak_odczytany(db, id, odczyty->czas(id))) return true;
    w.zmieniony = id;
    return false;
  }

  /// A map shape about to change, kept once as it was.
  void zapamietaj_ksztalt(const gis::vector_layer& l, const gis::shape& s) {
    // A neighbour moved by several changes keeps the copy from before the first of them; a later
    // copy would restore a half-edited shape.
    for (const auto& [warstwa, uid, stary] : m_stare)
      if (warstwa == l.name && uid == s.uid()) return;
    auto kopia = std::make_unique<gis::shape>(s.type());
    kopia->copy_geometry(s);
    m_stare.emplace_back(l.name, s.uid(), std::move(kopia));
  }

  gis::shape* ksztalt(const zmiana_punktu& z) {
    auto* l = m.get(z.warstwa);
    if (!l || !l->is_vector()) return nullptr;
    return static_cast<gis::vector_layer*>(l)->get_shape(z.uid);
  }

  /// The redaction drawings of the object kept before they are drawn anew.
  bool redakcja_przed(int64_t id) { return zapamietaj_redakcje(db, op, id, dodi); }

  /// Shifts the redaction drawings of an object by the vertex's displacement.
  bool przesun_redakcje(int64_t id, double dn, double de) {
    // All rows are read and the cursor is closed before the first update, so the updates do not
    // run against an open query on the same table.
    std::vector<kit::db::record> rows;
    {
      auto c = db.fill_prepare("Obj", "redakcja=?", {id});
      kit::db::record r;
      while (c.fill_one(r)) rows.push_back(r);
    }
    for (auto& r : rows) {
      if (!op.grupa().przed("Obj", r.id)) return false;
      auto x = tablica_obj(r, "X"), y = tablica_obj(r, "Y");
      // Starts past the leading marker and kind; a later marker skips itself and its kind. With dn
      // = 5, X {1e20, 0, 100, 110, 1e20, 0, 200} becomes {1e20, 0, 105, 115, 1e20, 0, 205}.
      for (size_t i = 2; i < x.size() && i < y.size(); ++i) {
        if (x[i] > 1e19) {
          ++i;  // a part marker and its kind
          continue;
        }
        x[i] += dn;
        y[i] += de;
      }
      ustaw_tablice_obj(r, "X", x);
      ustaw_tablice_obj(r, "Y", y);
      if (!db.update("Obj", r)) return false;
      dodaj_raz(w.warstwy, var_txt(r["Typ"]));
    }
    return true;
  }

  // Expects the map shape to be moved already, since the row's new geometry is taken from it. A
  // shape without an id or a row stays a change on the map only.
  bool zapisz_sasiada(const gis::shape& s, const zmiana_punktu& z) {
    const int64_t id = var_int(s.get_field("id_obj"));
    if (id > 0 && !jak_odczytany(id)) return false;
    auto o = id > 0 ? db.retrieve("Obj", id) : std::nullopt;
    if (!o) return true;  // changed on the map only
    if (!op.grupa().przed("Obj", id)) return false;
    const bool graniczny = var_txt((*o)["Typ"]) == punkty_graniczne;
    // Fewer than 3 entries means no first position is kept yet. It is copied from X and Y before
    // shp_to_obj replaces them, and a second move leaves it alone.
    if (graniczny && tablica_obj(*o, "Xp").size() < 3) {
      ustaw_tablice_obj(*o, "Xp", tablica_obj(*o, "X"));
      ustaw_tablice_obj(*o, "Yp", tablica_obj(*o, "Y"));
    }
    if (!przesun_redakcje(id, z.pnew.y - z.pold.y, z.pnew.x - z.pold.x)) return false;
    if (!archiwizuj_obj(k, *o, static_cast<int>(int_or0((*o)["zGML"])), tryb_archiwum::zmiana, stamp)) return false;
    shp_to_obj(s, *o);
    if (!db.update("Obj", *o)) return false;
    w.zmienione.push_back(id);
    // Passes on the row after its geometry was replaced, so the survey point receives the new
    // position.
    if (graniczny) return punkt_pomiarowy(*o);
    return true;
  }

  /// The edited object itself when it is a point: its first position and its redaction.
  bool punkt_edytowany(const zmiana_punktu& z) {
    // Applies only to point shapes. Their row was already rewritten by obiekt, so the old position
    // has to come from the recorded change and not from X and Y.
    auto* s = ksztalt(z);
    if (!s || s->type() != gis::shape_type::point) return true;
    const int64_t id = var_int(s->get_field("id_obj"));
    auto o = id > 0 ? db.retrieve("Obj", id) : std::nullopt;
    if (!o) return true;
    if (!op.grupa().przed("Obj", id)) return false;
    if (var_txt((*o)["Typ"]) == punkty_graniczne && tablica_obj(*o, "Xp").size() < 3) {
      ustaw_tablice_obj(*o, "Xp", {1e20, 0, z.pold.y});
      ustaw_tablice_obj(*o, "Yp", {1e20, 0, z.pold.x});
      if (!db.update("Obj", *o)) return false;
    }
    return przesun_redakcje(id, z.pnew.y - z.pold.y, z.pnew.x - z.pold.x);
  }

  /// The survey point of a boundary point follows it (kept in the undo group too, so that
  /// the undo of the edit leaves the two in step).
  bool punkt_pomiarowy(const kit::db::record& graniczny) {
    const auto a = dokument(graniczny["Attr"]);
    const std::string nr = json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_punktu), &a);
    if (nr.empty()) return true;
    // Matched by number and not by position, because the survey point still stands at the old
    // place. A missing number or a missing survey point is no failure.
    auto sp = db.retrieve("Obj", "(typ='Punkty') and (jsonget(attr,'Numer')=?)", {nr});
    if (!sp) return true;
    if (!op.grupa().przed("Obj", sp->id)) return false;
    auto sa = dokument((*sp)["Attr"]);
    json_ustaw(czl::kat, &sa, std::string("Punkty zmodyfikowane w ramach realizacji prac geodezyjnych"));
    (*sp)["Attr"] = sa.write();
    ustaw_tablice_obj(*sp, "X", tablica_obj(graniczny, "X"));
    ustaw_tablice_obj(*sp, "Y", tablica_obj(graniczny, "Y"));
    if (!db.update("Obj", *sp)) return false;
    w.zmienione.push_back(sp->id);
    w.punkty_pomiarowe = true;
    dodaj_raz(w.warstwy, "Punkty");
    return true;
  }

  // Points added in this save are tried first, then the map layer within the search box. Returns
  // -1 when nothing stands there.
  int64_t pkt_graniczny_w_miejscu(gis::point p) {
    for (const auto& [q, id] : m_nowe_punkty)
      if (rowne(q, p)) return id;
    auto* l = m.get(QString::fromLatin1(punkty_graniczne));
    if (!l || !l->is_vector()) return -1;
    for (auto* s : static_cast<gis::vector_layer*>(l)->query({.box = ramka_punktu(p)}))
      if (s->point_count() > 0 && rowne(s->get_point(0, 0), p)) return var_int(s->get_field("id_obj"));
    return -1;
  }

  // Walks the survey point rows until one matches to the centimetre, so its cost grows with their
  // number. Only id, x and y are read; callers needing attributes must retrieve the full row.
  int64_t pkt_pomiarowy_w_miejscu(gis::point p) {
    auto c = db.fill_prepare("Obj", "typ='Punkty'", {}, "id,x,y");
    kit::db::record r;
    while (c.fill_one(r))
      if (const auto q = punkt_wiersza(r); q && rowne(*q, p)) return r.id;
    return -1;
  }

  // Relies on new boundary points already being on the map, which is why dodany refreshes them
  // before calling this.
  bool linki_dzialki(const gis::shape& s) {
    const int64_t id = var_int(s.get_field("id_obj"));
    auto o = db.retrieve("Obj", id);
    if (!o) return true;
    if (!op.grupa().przed("Obj", id)) return false;
    dz_przypisz_pkt_gr(k, *o);
    if (!db.update("Obj", *o)) return false;
    w.zmienione.push_back(id);
    return true;
  }

  // An existing survey point at the place only gets the removed category. If there is none, a new
  // one is written in that category from the boundary point's number and attributes, so the
  // removal is still recorded.
  bool punkt_usuniety(const kit::db::record& graniczny, gis::point p) {
    constexpr const char* kat = "Punkty usunięte z zasobu";
    const int64_t sp = pkt_pomiarowy_w_miejscu(p);
    if (sp > 0) {
      auto r = db.retrieve("Obj", sp);
      // The id was found a moment ago, so a row that cannot be read now fails the save.
      if (!r || !op.grupa().przed("Obj", sp)) return false;
      auto a = dokument((*r)["Attr"]);
      json_ustaw(czl::kat, &a, std::string(kat));
      (*r)["Attr"] = a.write();
      if (!db.update("Obj", *r)) return false;
      w.zmienione.push_back(sp);
    } else {
      const auto ga = dokument(graniczny["Attr"]);
      auto a = kit::json::doc::object();
      json_ustaw(czl::kat, &a, std::string(kat));
      json_ustaw(czl::numer, &a, json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_punktu), &ga));
      json_ustaw(czl::spd, &a, pkt_spd(k, &ga));
      json_ustaw(czl::isd, &a, pkt_isd(k, &ga));
      json_ustaw(czl::stb, &a, pkt_stb(k, &ga));
      json_ustaw(czl::ozr, &a, pkt_ozr(k, &ga));
      json_ustaw(czl::operat, &a, json_txt(kodek_obj::wspolna(czlon_rej::numer_operatu), &ga));
      json_ustaw(czl::data, &a, stamp);
      auto r = db.new_record("Obj");
      r["Typ"] = std::string("Punkty");
      r["Visible"] = true;
      r["Attr"] = a.write();
      ustaw_tablice_obj(r, "X", {1e20, 0, p.y});
      ustaw_tablice_obj(r, "Y", {1e20, 0, p.x});
      const int64_t id = db.add("Obj", r);
      if (id <= 0) return false;
      w.nowe.push_back(id);
    }
    w.punkty_pomiarowe = true;
    dodaj_raz(w.warstwy, "Punkty");
    return true;
  }

  // Layer, uid and owned copy of the geometry of each neighbour before its first move; read only
  // by a rollback.
  std::vector<std::tuple<QString, int64_t, std::unique_ptr<gis::shape>>> m_stare;
  std::vector<int64_t> m_nowe_na_mapie;

  const kontekst& k;
  kit::db::store& db;
  gis::map& m;
  operacja_wierszy& op;
  wynik_edycji_wierzcholkow& w;
  std::string stamp;
  int dodi;
};

}  // namespace

void zmiany_punktow::zapamietaj(int op, int index, gis::point nowy, const std::vector<gis::point>& punkty,
                                int64_t uid, const QString& warstwa) {
  rodzaj_zmiany_punktu typ;
  switch (op) {
    case 0: typ = rodzaj_zmiany_punktu::przesuniecie; break;
    case 1: typ = rodzaj_zmiany_punktu::dodanie; break;
    case 2: typ = rodzaj_zmiany_punktu::usuniecie; break;
    default: return;
  }
  if (typ != rodzaj_zmiany_punktu::przesuniecie && warstwa != QLatin1String(dzialki)) return;
  const int n = static_cast<int>(punkty.size());
  // Wraps around the ring in both directions: with 4 vertices, at(-1) is vertex 3 and at(4) is
  // vertex 0. An empty part gives the new position, which also avoids a division by zero.
  const auto at = [&](int i) { return n == 0 ? nowy : punkty[static_cast<size_t>(((i % n) + n) % n)]; };
  // An addition has no old vertex: it is where the new one goes.
  const gis::point stary = typ == rodzaj_zmiany_punktu::dodanie || index < 0 || index >= n ? nowy : at(index);
  zmiana_punktu* e = nullptr;
  // Successive moves of one vertex become one entry: A to B and then B to C finds the entry whose
  // pnew is B and leaves pold A, pnew C. Dragging onward therefore keeps the place where the
  // neighbours still stand.
  for (auto& z : m_lista)
    if (z.uid == uid && z.warstwa == warstwa && (rowne(z.pnew, stary) || rowne(z.pold, stary))) {
      e = &z;
      break;
    }
  // Additions and removals get an entry of their own even where one already exists at that place.
  if (!e || typ != rodzaj_zmiany_punktu::przesuniecie) {
    e = &m_lista.emplace_back();
    e->pold = stary;
    e->warstwa = warstwa;
    e->uid = uid;
  }
  e->pnew = nowy;
  e->typ = typ;
  e->edt_pos = index;
  if (typ == rodzaj_zmiany_punktu::dodanie) {
    // The vertices are those from before the change, so the new one falls between index - 1 and
    // index. Adding at index 0 of 4 gives neighbours 3 and 0.
    e->l1 = at(index - 1);
    e->l2 = at(index);
  } else if (typ == rodzaj_zmiany_punktu::usuniecie) {
    // The removed vertex is still in the list at index, so its neighbours lie one step to either
    // side.
    e->l1 = at(index - 1);
    e->l2 = at(index + 1);
  }
}

// Only a coarse filter for the layer queries; the match itself is decided to the centimetre
// afterwards.
gis::extent ramka_punktu(gis::point p) { return {p.x - 1, p.y - 1, p.x + 1, p.y + 1}; }

std::vector<QString> warstwy_z_punktem(gis::map& m, gis::point p, const QString& warstwa, int64_t uid) {
  std::vector<QString> out;
  for (auto* l : m.layers()) {
    if (!warstwa_kandydat(*l)) continue;
    auto* v = static_cast<gis::vector_layer*>(l);
    for (auto* s : v->query({.box = ramka_punktu(p)}))
      if (inny_ksztalt(*v, *s, warstwa, uid) && ma_wierzcholek(*s, p)) {
        // One matching shape is enough, and leaving the loop here keeps the layer from being
        // listed twice.
        out.push_back(v->name);
        break;
      }
  }
  return out;
}

wynik_edycji_wierzcholkow zapisz_edycje_wierzcholkow(const kontekst& k, gis::map& m, const QString& warstwa,
                                                      int64_t uid, const std::vector<zmiana_punktu>& zmiany,
                                                      const wybor_warstw_fn& wybor, int dodi,
                                                      const odczyty_obiektow* odczyty) {
  wynik_edycji_wierzcholkow w;
  // Without a project, a vector layer or the shape, the result comes back with zapisane false
  // before any operation is opened.
  auto* l = m.get(warstwa);
  if (!k.Database || !l || !l->is_vector()) return w;
  auto* s = static_cast<gis::vector_layer*>(l)->get_shape(uid);
  if (!s) return w;
  // Zero stands for a shape with no row in the project: obiekt is then skipped, and the operation
  // is titled with the layer's name instead of the row's Typ.
  const int64_t id = static_cast<gis::vector_layer*>(l)->find_field("id_obj") >= 0 ? var_int(s->get_field("id_obj")) : 0;
  std::string typ = warstwa.toStdString();
  if (id > 0)
    if (auto t = k.Database->one_field_value("Obj", "Typ", "id=?", {id})) typ = var_txt(*t);
  const std::string stamp = znacznik_czasu();
  operacja_wierszy op(*k.Database, "Edycja geometrii obiektu: " + typ, k.lokalnie);
  w.grupa = op.grupa().klucz();
  zapis z(k, m, op, w, stamp, dodi);
  z.odczyty = odczyty;
  // The edited object is stored first, so a refusal on its stamp prevents the neighbours from
  // being touched.
  bool ok = op.ok() && (id <= 0 || z.obiekt(*s, id));
  if (ok && dodi == 0)
    for (const auto& c : zmiany) {
      if (c.typ == rodzaj_zmiany_punktu::przesuniecie) {
        // A move the editor's steps took back, or none at all, moves nothing elsewhere.
        if (rowne(c.pold, c.pnew) || !ma_wierzcholek(*s, c.pnew)) continue;
        // Searched at the old position, because the edited shape has already moved while the
        // neighbours still stand there.
        const auto oferowane = warstwy_z_punktem(m, c.pold, c.warstwa, c.uid);
        if (oferowane.empty()) continue;
        // An unset callback counts as choosing no layer, so the neighbours stay where they are.
        const auto wybrane = wybor ? wybor(oferowane) : std::vector<QString>{};
        if (wybrane.empty()) continue;
        ok = z.przesun(c, wybrane);
      } else if (c.typ == rodzaj_zmiany_punktu::dodanie) {
        ok = z.dodany(c);
      } else {
        ok = z.usuniety(c);
      }
      if (!ok) break;
    }
  ok = ok && z.redakcja_edytowanego();
  // Marks the operation as failed before it is closed, so that zakoncz does not commit the steps
  // already written.
  if (!ok) op.blad();
  w.zapisane = op.zakoncz();
  // Covers a failed step as well as a commit that fails after every step succeeded. The id lists
  // are emptied because none of those rows were stored.
  if (!w.zapisane) {
    z.przywroc_mape();
    w.zmienione.clear();
    w.nowe.clear();
  }
  dodaj_raz(w.warstwy, warstwa_znakow_stabilizowanych(kodek(k)));
  return w;
}

// Layers A and B give "A|B|"; an empty list gives an empty text.
std::string tekst_war_snap(const std::vector<QString>& warstwy) {
  std::string t;
  for (const auto& n : warstwy) t += n.toStdString() + "|";
  return t;
}

}  // namespace dira
