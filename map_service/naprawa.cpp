/*
 * Finds invalid shapes, stores their repaired copies in the project and then repairs the shapes on
 * the map. sprawdz collects the repairs without changing a shape, zapisz writes them into the
 * "Obj" rows within one operacja_wierszy, and the map's shapes change last, once zakoncz has
 * succeeded. That order keeps the map as it was when the project refuses a write. Both public
 * calls take this path and differ in the shapes they feed into it.
 */
#include "map_service/naprawa.h"

#include <memory>
#include <variant>

#include "common/kontekst.h"
#include "kit/gis/topology.h"
#include "model/archiwum.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/odczyty_obiektow.h"

namespace dira {

namespace gis = kit::gis;

namespace {

// A repair waiting to be stored. ksztalt points at the layer's own shape, which must stay alive
// until zapisz ends; nowy owns the repaired copy.
struct naprawa {
  std::string warstwa;
  gis::shape* ksztalt = nullptr;
  int64_t id = 0;
  std::unique_ptr<gis::shape> nowy;
};

// A value that yields no number gives 0, and zapisz stores nothing for such an id.
int64_t id_obj(const gis::shape& s) {
  const auto v = s.get_field("id_obj");
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
  if (const auto* t = std::get_if<std::string>(&v)) {
    try {
      return std::stoll(*t);
    } catch (...) {
      return 0;
    }
  }
  return 0;
}

void sprawdz(gis::topology& topo, const std::string& warstwa, gis::shape& s, std::vector<naprawa>& out) {
  if (s.type() == gis::shape_type::point) return;
  bool zmiana = false;
  auto nowy = topo.fix(s, &zmiana);
  if (zmiana && nowy) out.push_back({warstwa, &s, id_obj(s), std::move(nowy)});
}

/// Stores the repairs as new versions in one operation, then repairs the shapes themselves.
wynik_naprawy zapisz(const kontekst& k, std::vector<naprawa>& n, const odczyty_obiektow* odczyty) {
  wynik_naprawy w;
  if (n.empty()) return w;
  if (auto* db = k.Database) {
    const std::string stamp = znacznik_czasu();
    operacja_wierszy op(*db, nazwa_grupy_naprawy, k.lokalnie);
    for (auto& r : n) {
      if (!op.ok()) break;
      if (r.id <= 0) continue;
      if (odczyty && !obiekt_jak_odczytany(*db, r.id, odczyty->czas(r.id))) {
        w.zmieniony = r.id;
        op.blad();
        break;
      }
      auto o = db->retrieve("Obj", r.id);
      if (!o) continue;
      // The undo group takes the row before anything in it is changed.
      if (!op.grupa().przed("Obj", r.id)) {
        op.blad();
        break;
      }
      // The first change keeps the geometry as it came.
      if (tablica_obj(*o, "Xp").size() < 2) {
        ustaw_tablice_obj(*o, "Xp", tablica_obj(*o, "X"));
        ustaw_tablice_obj(*o, "Yp", tablica_obj(*o, "Y"));
      }
      // The order matters: the archive copy is made while X and Y still hold the old geometry,
      // then shp_to_obj puts the repaired one into the row and update stores it.
      if (!archiwizuj_obj(k, *o, static_cast<int>(int_or0((*o)["zGML"])), tryb_archiwum::zmiana, stamp) ||
          !shp_to_obj(*r.nowy, *o) || !db->update("Obj", *o)) {
        op.blad();
        break;
      }
      w.grupa = op.grupa().klucz();
    }
    if (!op.zakoncz()) {
      w.ok = false;
      w.grupa.clear();
      // Leaving here skips the loop below, so no shape changes and naprawione stays empty.
      return w;
    }
  }
  gis::topology topo;
  for (auto& r : n) {
    topo.fix_in_place(*r.ksztalt);
    w.naprawione.push_back({r.warstwa, r.id});
  }
  return w;
}

}  // namespace

wynik_naprawy napraw_warstwy(const kontekst& k, std::span<gis::vector_layer* const> warstwy,
                             const odczyty_obiektow* odczyty) {
  gis::topology topo;
  topo.force_fixing = true;
  std::vector<naprawa> n;
  for (gis::vector_layer* l : warstwy) {
    if (!l) continue;
    const std::string nazwa = l->name.toStdString();
    l->for_each([&](gis::shape& s) { sprawdz(topo, nazwa, s, n); });
  }
  return zapisz(k, n, odczyty);
}

wynik_naprawy napraw_ksztalt(const kontekst& k, gis::vector_layer& warstwa, gis::shape& s,
                             const odczyty_obiektow* odczyty) {
  gis::topology topo;
  topo.force_fixing = true;
  std::vector<naprawa> n;
  sprawdz(topo, warstwa.name.toStdString(), s, n);
  return zapisz(k, n, odczyty);
}

std::string linia_naprawy(const naprawiony_obiekt& n) {
  return n.warstwa + " naprawiony obiekt " + std::to_string(n.id);
}

}  // namespace dira
