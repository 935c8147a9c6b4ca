/*
 * Moves, scales or rotates stored objects by one mouse drag. The active tool gives the kind, the
 * kind and the drag give an affine transform, and that transform is applied to the X and Y arrays
 * of each object. The database work is one operation with an undo group: objects first, then the
 * leader lines of labelled points, then the refresh of a small selection. A failure at one stage
 * stops the later ones. Apart from this, a helper keeps a list of boxes within a size limit.
 */
#include "map/przeksztalcenia.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/gis/topology.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"
#include "model/czlony_wlasne.h"
#include "model/etykiety.h"
#include "model/archiwum.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/odczyty_obiektow.h"
#include "model/obj_geometry.h"

namespace dira {

namespace gis = kit::gis;

std::optional<rodzaj_przeksztalcenia> rodzaj_z_narzedzi(Tgis_tool_set t) {
  // The tests run in rising priority: if the set holds several of these tools, rotation wins over
  // scaling and scaling over moving. With none of them the result stays empty.
  std::optional<rodzaj_przeksztalcenia> r;
  if (t.has(Tgis_tool::gtObjMove)) r = rodzaj_przeksztalcenia::przesuniecie;
  if (t.has(Tgis_tool::gtObjScale)) r = rodzaj_przeksztalcenia::skalowanie;
  if (t.has(Tgis_tool::gtObjRotate)) r = rodzaj_przeksztalcenia::obrot;
  return r;
}

const char* nazwa_grupy(rodzaj_przeksztalcenia r) {
  switch (r) {
    case rodzaj_przeksztalcenia::przesuniecie: return "Przesunięcie obiektu(ów)";
    case rodzaj_przeksztalcenia::skalowanie: return "Przeskalowanie obiektu(ów)";
    case rodzaj_przeksztalcenia::obrot: return "Obrót obiektu(ów)";
  }
  return "";
}

const char* pytanie_przeksztalcenia(rodzaj_przeksztalcenia r) {
  switch (r) {
    case rodzaj_przeksztalcenia::przesuniecie: return "Przesunąć obiekt?";
    case rodzaj_przeksztalcenia::skalowanie: return "Przeskalować obiekt?";
    case rodzaj_przeksztalcenia::obrot: return "Obrócić obiekt?";
  }
  return "";
}

// One pixel column of drag is one degree, returned in radians: from column 100 to 190 is 90
// degrees, about 1.571.
double kat_obrotu(const przeciagniecie& d) { return (d.koniec_px - d.start_px) * std::numbers::pi / 180; }

std::optional<gis::affine> afinicznie(rodzaj_przeksztalcenia r, const przeciagniecie& d) {
  switch (r) {
    case rodzaj_przeksztalcenia::przesuniecie:
      return gis::affine::translation(d.koniec.x - d.start.x, d.koniec.y - d.start.y);
    case rodzaj_przeksztalcenia::skalowanie:
      // The ratio of columns is undefined for a press on the viewer's first column.
      if (d.start_px == 0) return std::nullopt;
      // Dragging from column 200 to 300 gives a factor of 1.5.
      return gis::affine::scaling(static_cast<double>(d.koniec_px) / d.start_px);
    case rodzaj_przeksztalcenia::obrot:
      // Whole degrees: a quarter turn stays exact.
      return gis::affine::rotation_degrees(d.koniec_px - d.start_px);
  }
  return std::nullopt;
}

// Changes the arrays in place about the point o. Slots 0 and 1 are a header and stay as they are,
// so arrays with fewer than three values hold no point and are left alone.
void przeksztalc_tablice(std::vector<double>& x, std::vector<double>& y, gis::point o, const gis::affine& a) {
  const size_t n = std::min(x.size(), y.size());
  if (n < 3) return;
  const auto obraz = [&](size_t i) {
    // The arrays keep northings in X and eastings in Y; the map's x is the easting.
    const auto p = a.apply(o, {y[i], x[i]});
    y[i] = p.x;
    x[i] = p.y;
  };
  // In this kind slot 2 is a point and slot 3 holds lengths: scaled by 1.5, a radius of 10 becomes
  // 15, while a move leaves it at 10.
  if (std::lround(x[1]) == 5) {
    obraz(2);
    // A radius is a length, not a point.
    const double s = a.length_scale();
    if (n > 3 && !is_geom_marker(x[3])) x[3] *= s;
    if (n > 3 && !is_geom_marker(y[3])) y[3] *= s;
    return;
  }
  for (size_t i = 2; i < n; ++i) {
    if (is_geom_marker(x[i])) {
      // A marker takes two slots; without this extra step its code would be transformed as if it
      // were a coordinate.
      ++i;  // the marker's code
      continue;
    }
    obraz(i);
  }
}

namespace {

bool zaczyna(const std::string& s, std::string_view p) {
  return s.size() >= p.size() && kit::same_name(std::string_view(s).substr(0, p.size()), p);
}

}  // namespace

wynik_przeksztalcenia przeksztalc_obiekty(const kontekst& k, const std::vector<int64_t>& ids,
                                          rodzaj_przeksztalcenia r, const przeciagniecie& d, int dodi,
                                          const odczyty_obiektow* odczyty) {
  wynik_przeksztalcenia w;
  auto* db = k.Database;
  const auto a = afinicznie(r, d);
  if (!db || !a || ids.empty()) return w;
  const std::string stamp = znacznik_czasu();
  const double kat = kat_obrotu(d);

  operacja_wierszy op(*db, nazwa_grupy(r), k.lokalnie);
  w.grupa = op.grupa().klucz();
  std::vector<std::pair<int64_t, std::string>> kody;
  std::vector<int64_t> z_etykieta;  // labelled points: their leader lines follow
  // If an id is repeated, its second pass meets a row this run has already written, so the stamp
  // is compared only the first time.
  std::set<int64_t> sprawdzone;     // stamps checked before the first write of each
  for (const int64_t id : ids) {
    if (odczyty && sprawdzone.insert(id).second && !obiekt_jak_odczytany(*db, id, odczyty->czas(id))) {
      w.zmieniony = id;
      op.blad();
      break;
    }
    auto o = db->retrieve("Obj", id);
    // An object that no longer exists is passed over and does not fail the operation.
    if (!o) continue;
    // The undo group must take the row before any change to it is written.
    if (!op.grupa().przed("Obj", id)) {
      op.blad();
      break;
    }
    auto x = tablica_obj(*o, "X"), y = tablica_obj(*o, "Y");
    // The first change keeps the geometry as it came.
    if (tablica_obj(*o, "Xp").size() < 2) {
      // x and y still hold the untransformed geometry here. Later runs find Xp filled and leave it
      // alone, so it keeps the first state and not the previous one.
      ustaw_tablice_obj(*o, "Xp", x);
      ustaw_tablice_obj(*o, "Yp", y);
    }
    // Archiving comes before the new X and Y are set, so the record handed over still carries the
    // old geometry.
    if (!archiwizuj_obj(k, *o, static_cast<int>(int_or0((*o)["zGML"])), tryb_archiwum::zmiana, stamp)) {
      op.blad();
      break;
    }
    przeksztalc_tablice(x, y, d.start, *a);
    ustaw_tablice_obj(*o, "X", x);
    ustaw_tablice_obj(*o, "Y", y);
    const std::string typ = var_txt((*o)["Typ"]);
    const bool punkt = x.size() >= 3 && std::lround(x[1]) == 0;
    // The direction of points and labels is not in their coordinates, so it is turned separately.
    // Angle is in radians and falls by the drag angle, while the atlas attribute below counts
    // whole degrees and grows: 90 columns give -1.571 here and +90 there.
    if (r == rodzaj_przeksztalcenia::obrot && (punkt || zaczyna(typ, "Etykieta")))
      (*o)["Angle"] = var_float((*o)["Angle"]) - kat;
    if (zaczyna(typ, "ATLAS_")) {
      auto doc = kit::json::doc::parse(var_txt((*o)["Attr"]));
      // Missing, unreadable or non-object attributes are replaced with an empty object so that the
      // values below can be set.
      if (!doc || doc->root().type() != kit::json::kind::object) doc = kit::json::doc::object();
      json_ustaw(czl::data_zmiany, &*doc, stamp);
      if (r == rodzaj_przeksztalcenia::obrot)
        json_ustaw(czl::obrot, &*doc,
                   std::to_string(json_int(czl::obrot, &*doc) + (d.koniec_px - d.start_px)));
      (*o)["Attr"] = doc->write();
    }
    (*o)["Redakcja"] = kit::value{};
    if (!db->update("Obj", *o)) {
      op.blad();
      break;
    }
    w.przeksztalcone.push_back(id);
    kody.emplace_back(id, var_txt((*o)["Kod"]));
    if (punkt && !var_txt((*o)["Etykieta"]).empty()) z_etykieta.push_back(id);
  }
  // After every object moved: a leader selected with its label has its own anchor moved first.
  if (op.ok())
    for (const int64_t id : z_etykieta) {
      auto odn = db->retrieve("Obj", "(redakcja=?) and ((typ=?) or (typ=?))",
                              {id, std::string("Odnosnik"), std::string("Odnosnik_ATLAS")});
      if (!odn) continue;
      const auto x = tablica_obj(*odn, "X"), y = tablica_obj(*odn, "Y");
      if (x.size() < 3 || y.size() < 3) continue;
      if (!op.grupa().przed("Obj", odn->id)) {
        op.blad();
        break;
      }
      // The leader's own first point is passed on in stored order, northing before easting.
      odnosnik_geometria(k, *odn, x[2], y[2]);
      if (!db->update("Obj", *odn)) {
        op.blad();
        break;
      }
      w.odnosniki.push_back(odn->id);
    }
  // Each regeneration rebuilds layers: only for a few objects.
  if (op.ok() && kody.size() < 10)
    for (const auto& [id, kod] : kody) {
      if (kod.empty()) continue;
      if (!redakcja_obj_odswiez(k, op, id, kod, dodi)) {
        op.blad();
        break;
      }
    }
  w.zapisane = op.zakoncz();
  if (!w.zapisane) {
    // The lists name only stored changes, so they are emptied when the operation did not go
    // through; zmieniony is kept, so the caller can tell which object stopped the run.
    w.przeksztalcone.clear();
    w.odnosniki.clear();
  }
  return w;
}

// Until the limit is reached each box is simply appended. After that a newcomer lying inside every
// kept box is dropped, and any other can only take the place of an existing entry.
void dodaj_do_konturu(std::vector<pozycja_konturu>& lista, pozycja_konturu p, size_t limit) {
  p.pole = p.zasieg.empty() ? 0 : (p.zasieg.xmax - p.zasieg.xmin) * (p.zasieg.ymax - p.zasieg.ymin);
  if (lista.size() < limit) {
    lista.push_back(p);
    return;
  }
  const auto zawiera = [](const kit::gis::extent& a, const kit::gis::extent& b) {
    return a.xmin <= b.xmin && a.ymin <= b.ymin && a.xmax >= b.xmax && a.ymax >= b.ymax;
  };
  if (std::all_of(lista.begin(), lista.end(), [&](const pozycja_konturu& q) { return zawiera(q.zasieg, p.zasieg); }))
    return;
  kit::gis::extent u;
  for (const auto& q : lista) u = u.united(q.zasieg);
  pozycja_konturu* cel = nullptr;
  for (auto& q : lista) {
    // Only a box strictly inside the union on all four sides may be replaced, so the joint extent
    // never shrinks. With squares spanning 0 to 2, 4 to 6 and 8 to 10 on both axes, only the
    // middle one qualifies. Among several the smallest goes; with none the list stays unchanged.
    const bool wewnatrz =
        q.zasieg.xmin > u.xmin && q.zasieg.ymin > u.ymin && q.zasieg.xmax < u.xmax && q.zasieg.ymax < u.ymax;
    if (wewnatrz && (!cel || q.pole < cel->pole)) cel = &q;
  }
  // The new shape's own area goes with it, so the next one does not take the same place again.
  if (cel) *cel = p;
}

}  // namespace dira
