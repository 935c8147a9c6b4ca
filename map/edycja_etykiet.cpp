/*
 * Reads a map label into an editable record and writes the edited record back together with the
 * label's leader line. Saving is one undoable operation: the rows are first compared with what the
 * caller had read, then the label is updated, and then the leader is laid anew, deleted or
 * created, depending on whether one exists and whether one is wanted. Steps after a failure are
 * skipped through the operation's state, and a failed save returns an empty result, except that a
 * row changed in the meantime is named.
 */
#include "map/edycja_etykiet.h"

#include <cctype>
#include <cmath>

#include "common/konwersje.h"
#include "kit/gis/shape.h"
#include "model/etykiety.h"
#include "map/usuwanie.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/odczyty_obiektow.h"

namespace dira {

namespace {

constexpr double znacznik = 1e20;

// A scale of 0 or less counts as 500, which also keeps the division in rozmiar_w_dialogu away from
// zero.
double skala_mapy(double skala) { return skala > 0 ? skala : 500; }

}  // namespace

bool etykieta_do_edycji(std::string_view warstwa, kit::gis::shape_type typ, std::string_view etykieta) {
  // The first eight characters are compared without regard to case, so "Etykieta_czolowki"
  // qualifies whatever its shape type; on other layers only a point with a text does.
  if (warstwa.size() >= 8) {
    std::string p(warstwa.substr(0, 8));
    for (auto& c : p) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (p == "etykieta") return true;
  }
  return typ == kit::gis::shape_type::point && !etykieta.empty();
}

int rozmiar_w_dialogu(int size, double skala) {
  // The dialog shows sizes as they would be at 1:500: a stored 20 at 1:1000 is shown as 10, and
  // rozmiar_do_zapisu turns 10 back into 20.
  return static_cast<int>(std::lround(size / (skala_mapy(skala) / 500)));
}

int rozmiar_do_zapisu(int h, double skala) { return static_cast<int>(std::lround(h * skala_mapy(skala) / 500)); }

std::optional<etykieta_edycji> czytaj_etykiete_mapy(const kontekst& k, int64_t id, double skala) {
  auto* db = k.Database;
  if (!db || id <= 0) return std::nullopt;
  const auto r = db->retrieve("Obj", id, "id,etykieta,kolor,align,size,angle,x,y");
  if (!r) return std::nullopt;
  etykieta_edycji e;
  e.id = id;
  e.etykieta = e.etykieta_old = var_txt((*r)["Etykieta"]);
  e.kolor = var_int((*r)["Kolor"]);
  e.align = var_int((*r)["Align"]);
  e.size = rozmiar_w_dialogu(var_int((*r)["Size"]), skala);
  e.angle = var_float((*r)["Angle"]);
  const auto x = tablica_obj(*r, "X"), y = tablica_obj(*r, "Y");
  // Indexes 0 and 1 hold the marker and the kind, so the first point is at 2; a label without one
  // keeps the default position.
  if (x.size() > 2 && y.size() > 2) {
    e.x = x[2];
    e.y = y[2];
  }
  e.odn = red_obj_id(k, id) > 0;
  return e;
}

namespace {

// The anchor of a new leader: the point object the label describes, else the label's own point.
std::optional<std::pair<double, double>> kotwica(kit::db::store& db, const kit::db::record& et) {
  const auto ex = tablica_obj(et, "X"), ey = tablica_obj(et, "Y");
  if (ex.size() < 3 || ey.size() < 3) return std::nullopt;
  // Ref is looked up as the gml_id of the described object. If no such row is found, or its shape
  // is not a point, the label's own point serves.
  const std::string ref = var_txt(et["Ref"]);
  if (!ref.empty())
    if (const auto o = db.retrieve("Obj", "(gml_id=?)", {ref}, "id,x,y")) {
      const auto ox = tablica_obj(*o, "X"), oy = tablica_obj(*o, "Y");
      if (const auto s = obj_to_shp(ox, oy); s && s->type() == kit::gis::shape_type::point && ox.size() > 2)
        return std::pair{ox[2], oy[2]};
    }
  return std::pair{ex[2], ey[2]};
}

}  // namespace

wynik_edycji_etykiety zapisz_etykiete_mapy(const kontekst& k, const etykieta_edycji& e, double skala, int dodi,
                                           const odczyty_obiektow* odczyty) {
  wynik_edycji_etykiety w;
  auto* db = k.Database;
  if (!db || e.id <= 0) return w;
  operacja_wierszy op(*db, "Edycja etykiety", k.lokalnie);
  auto& g = op.grupa();
  // Checked before anything is written: the label, and its leader line, which the edit lays anew
  // or deletes.
  const auto jak_odczytany = [&](int64_t id) {
    // Without recorded readings there is nothing to compare with, and the check passes.
    if (!odczyty || obiekt_jak_odczytany(*db, id, odczyty->czas(id))) return true;
    w.zmieniony = id;
    return false;
  };
  const int64_t id_red = op.ok() ? red_obj_id(k, e.id) : 0;
  if (op.ok() && (!jak_odczytany(e.id) || (id_red > 0 && !jak_odczytany(id_red)))) {
    op.blad();
    op.zakoncz();
    // Only the id of the changed row is returned, so that the caller can tell this refusal from a
    // failed write.
    return {.zmieniony = w.zmieniony};
  }
  auto et = op.ok() ? db->retrieve("Obj", e.id) : std::nullopt;
  // The label's former state has to be recorded before the update below, or undo would have only
  // the new values to restore.
  if (!et || !g.przed("Obj", e.id) || !g.od_teraz_nowe("Obj") || !g.od_teraz_nowe("ArchObj")) {
    op.blad();
    op.zakoncz();
    return w;
  }
  (*et)["Etykieta"] = e.etykieta;
  (*et)["Kolor"] = int64_t{e.kolor};
  (*et)["Align"] = int64_t{e.align};
  (*et)["Size"] = int64_t{rozmiar_do_zapisu(e.size, skala)};
  (*et)["Angle"] = e.angle;
  if (!db->update("Obj", *et, "Etykieta,Kolor,Align,Size,Angle")) op.blad();

  // From here there are three cases: a leader exists and is wanted, exists and is not wanted, or
  // is wanted and missing. With neither, nothing more is written.
  const int64_t id_odn = op.ok() ? red_obj_id(k, e.id) : -1;
  if (op.ok() && id_odn > 0 && e.odn) {
    // It keeps its anchor and ends at the label's new box.
    auto o = db->retrieve("Obj", id_odn);
    const auto ox = o ? tablica_obj(*o, "X") : std::vector<double>{};
    const auto oy = o ? tablica_obj(*o, "Y") : std::vector<double>{};
    if (!o || ox.size() < 3 || oy.size() < 3 || !g.przed("Obj", id_odn)) {
      op.blad();
    } else {
      // The old first point is passed on as the anchor, so moving or resizing the label does not
      // shift the end at the object.
      odnosnik_geometria(k, *o, ox[2], oy[2]);
      if (!db->update("Obj", *o, "X,Y")) op.blad();
      w.odnosnik = zmiana_odnosnika::przeliczony;
      w.id_odnosnika = id_odn;
    }
  } else if (op.ok() && id_odn > 0) {
    // Recorded before usun_obiekt removes the row; afterwards there would be no state left to
    // record.
    if (!g.przed("Obj", id_odn)) op.blad();
    const auto u = op.ok() ? usun_obiekt(k, id_odn, true) : wynik_usun_obiekt{};
    if (!u.ok) op.blad();
    w.warstwy = u.warstwy;
    w.odnosnik = zmiana_odnosnika::usuniety;
  } else if (op.ok() && e.odn) {
    auto o = db->new_record("Obj");
    o["Typ"] = std::string(dodi > 0 ? "Odnosnik_ATLAS" : "Odnosnik");
    if (dodi > 0) o["Dira"] = int64_t{dodi};
    o["Visible"] = true;
    o["Redakcja"] = e.id;
    o["Ref"] = (*et)["Ref"];
    const auto a = kotwica(*db, *et);
    if (!a) {
      op.blad();
    } else {
      // A first point, so that the leader has a place even when its label cannot give a box.
      ustaw_tablice_obj(o, "X", {znacznik, 2, a->first});
      ustaw_tablice_obj(o, "Y", {znacznik, 2, a->second});
      odnosnik_geometria(k, o, a->first, a->second);
      w.id_odnosnika = db->add("Obj", o);
      if (w.id_odnosnika <= 0) op.blad();
      w.odnosnik = zmiana_odnosnika::utworzony;
    }
  }
  if (op.ok() && !g.zamknij()) op.blad();
  w.ok = op.zakoncz();
  // Clears the leader's id, the layers and the kind of change set along the way, since they
  // describe writes that were not kept.
  if (!w.ok) w = {};
  return w;
}

}  // namespace dira
