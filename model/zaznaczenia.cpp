/*
 * Turns what the user has selected, in lists or on the map, into marks on objects of the project.
 * List cells and map shapes become object ids; for boundary points, punkty_obiektu then resolves
 * each id through its Links or, failing that, its outline, and hands every point found to a
 * callback that either marks it or collects it. Markings of a whole selection clear the old marks
 * first, while those of one object add to what is there. The counter passed by reference carries
 * the numbering from point to point and from object to object.
 */
#include "model/zaznaczenia.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

#include "common/konwersje.h"
#include "common/mapa_uslugi.h"
#include "kit/db/array_codec.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "model/znaczniki.h"

namespace dira {
namespace {

// Tried in this order: the first one present and not null in Links decides, and the others are not
// read.
constexpr std::array<std::string_view, 3> linki_punktow{"punktGranicyDzialki", "punktGranicyJednEwid",
                                                         "punktGranicyObrebu"};
// The order of the layers is also the order in which the points get their numbers.
constexpr std::array<std::string_view, 3> warstwy_obrysow{"EGB_DzialkaEwidencyjna", "EGB_JednostkaEwidencyjna",
                                                           "EGB_ObrebEwidencyjny"};

/// A selected row's id cell read as a whole number.
std::optional<int64_t> id_wiersza(const kit::value& cell) {
  const std::string text = var_txt(cell);
  // Callers skip such a row, so a cell that is not a whole number marks nothing.
  if (!txt_jest_int(text)) return std::nullopt;
  return txt_int(text);
}

// Calling an unset std::function throws, so a list nobody provided counts as an empty selection.
std::vector<kit::value> wiersze(const std::function<std::vector<kit::value>()>& lista) {
  return lista ? lista() : std::vector<kit::value>{};
}

/// The program's list selections; none without its services.
const listy_zaznaczen& listy(const kontekst& k) {
  // Static because a reference to it is returned.
  static const listy_zaznaczen brak;
  return k.uslugi ? k.uslugi->zaznaczenia : brak;
}

/// Runs the loop with synchronous writes off for a local project.
template <class F>
void bez_synchronizacji(const kontekst& k, kit::db::store& db, F&& f) {
  // Each ustaw_znacznik commits a transaction of its own, so a long selection would otherwise wait
  // for the disk at every mark. The guard lives until f has returned.
  std::optional<kit::db::sync_guard> guard;
  if (k.lokalnie) guard.emplace(db);
  f();
}

void wyczysc(kit::db::store& db) { wyczysc_znaczniki(db); }

// A counter below 1 means plain marking: the mark is 1 and the counter stays. From 1 up it is used
// and advanced, so 5 writes mark 5 and leaves 6.
void oznacz(kit::db::store& db, int64_t id, int& licznik) {
  int64_t znak = 1;
  if (licznik >= 1) znak = licznik++;
  ustaw_znacznik(db, id, znak);
}

struct punkt_graniczny {
  int64_t id;
  double x, y;  // northing, easting
};

// Reads the boundary points of the whole project, once for each object that has to be matched by
// its outline.
std::vector<punkt_graniczny> punkty_graniczne(kit::db::store& db) {
  std::vector<punkt_graniczny> out;
  auto c = db.fill_prepare("Obj", "typ=?", {std::string("EGB_PunktGraniczny")}, "id,X,Y");
  kit::db::record r;
  while (c.fill_one(r)) {
    const auto* bx = std::get_if<kit::blob>(&r["X"]);
    const auto* by = std::get_if<kit::blob>(&r["Y"]);
    if (!bx || !by) continue;
    const auto x = kit::db::decode_doubles(*bx);
    const auto y = kit::db::decode_doubles(*by);
    // Both arrays need three numbers: the coordinate is the third, and a row whose second X number
    // is not 0 is passed over.
    if (!x || !y || x->size() < 3 || y->size() < 3 || (*x)[1] != 0) continue;
    out.push_back({r.id, (*x)[2], (*y)[2]});
  }
  return out;
}

/// The boundary points of an object: `kazdy` for each, in the order of its links or of its
/// outline's vertices (a point reached twice is given twice).
void punkty_po_obrysie(kit::db::store& db, mapa_uslugi* map, int64_t id, const std::function<void(int64_t)>& kazdy) {
  if (!map) return;
  const auto obj = db.retrieve("Obj", "id=?", {id}, "id,Typ,X,Y,Z,M");
  if (!obj) return;
  const auto shape = map->obj_to_shp(*obj);
  if (!shape) return;
  const auto punkty = punkty_graniczne(db);
  for (const auto& czesc : shape->czesci) {
    for (size_t i = 0; i < czesc.size(); ++i) {
      const auto& v = czesc[i];
      // A vertex back at the start is skipped, so a square ring of five vertices gives four
      // points.
      if (i > 0 && std::abs(v.x - czesc[0].x) <= 0.001 && std::abs(v.y - czesc[0].y) <= 0.001) continue;
      for (const auto& p : punkty) {
        // The axes cross here: a stored X is the northing, which is the y of a map vertex. The
        // first point within 0.01 on both axes is taken, and others at the same place are not
        // given.
        if (std::abs(p.x - v.y) <= 0.01 && std::abs(p.y - v.x) <= 0.01) {
          kazdy(p.id);
          break;
        }
      }
    }
  }
}

void punkty_obiektu(kit::db::store& db, mapa_uslugi* map, int64_t id, const std::function<void(int64_t)>& kazdy) {
  const auto obj = db.retrieve("Obj", "id=?", {id}, "id,Links");
  if (!obj) return;
  if (auto links = kit::json::doc::parse(var_txt((*obj)["Links"]))) {
    auto root = links->root();
    for (auto nazwa : linki_punktow) {
      const auto lista = root.find(nazwa);
      if (!lista || lista->is_null()) continue;
      for (size_t i = 0; i < lista->size(); ++i) {
        const std::string gml_id = kit::json::text_of(lista->at(i));
        if (const auto p = db.retrieve("Obj", "(gml_id=?)", {gml_id}, "id,Tag")) kazdy(p->id);
      }
      // A link that is not null settles the matter even when its list is empty or names points the
      // project does not hold; the outline is not consulted then.
      return;
    }
  }
  punkty_po_obrysie(db, map, id, kazdy);
}

void oznacz_punkty_obiektu(kit::db::store& db, mapa_uslugi* map, int64_t id, int& licznik) {
  punkty_obiektu(db, map, id, [&](int64_t p) { oznacz(db, p, licznik); });
}

void taguj_liste(const kontekst& k, const std::function<std::vector<kit::value>()>& lista) {
  auto* db = k.Database;
  if (!db) return;
  wyczysc(*db);
  bez_synchronizacji(k, *db, [&] {
    for (const auto& cell : wiersze(lista))
      if (const auto id = id_wiersza(cell)) ustaw_znacznik(*db, *id, 1);
  });
}

void taguj_punkty(const kontekst& k, const std::vector<int64_t>& ids, bool numerowane) {
  auto* db = k.Database;
  if (!db) return;
  wyczysc(*db);
  // One counter serves all the objects. Two squares sharing a side use the numbers 1 to 4 and 5 to
  // 8, and the two shared points keep the later ones.
  int licznik = numerowane ? 1 : 0;
  bez_synchronizacji(k, *db, [&] {
    for (const int64_t id : ids) oznacz_punkty_obiektu(*db, k.mapa, id, licznik);
  });
}

}  // namespace

bool dz_zaznaczona(const kontekst& k, int64_t id) {
  for (const auto& cell : wiersze(listy(k).dzialki))
    if (id_wiersza(cell) == id) return true;
  return false;
}

std::vector<int64_t> zaznaczone_dz(const kontekst& k) {
  std::vector<int64_t> out;
  for (const auto& cell : wiersze(listy(k).dzialki))
    if (const auto id = id_wiersza(cell)) out.push_back(*id);
  return out;
}

void taguj_zaz_dz(const kontekst& k) { taguj_liste(k, listy(k).dzialki); }
void taguj_zaz_pkt(const kontekst& k) { taguj_liste(k, listy(k).punkty); }

std::vector<int64_t> pkt_gran_obj(kit::db::store& db, mapa_uslugi* map, int64_t id) {
  std::vector<int64_t> out;
  punkty_obiektu(db, map, id, [&](int64_t p) {
    // Neighbouring vertices or repeated links can give a point twice; the search keeps the first
    // occurrence and the order.
    if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  });
  return out;
}

void taguj_pkt_gran_obj(const kontekst& k, int64_t id) {
  // Zero makes oznacz write 1 for every point.
  int licznik = 0;
  taguj_pkt_gran_licz(k, id, licznik);
}

void taguj_pkt_gran_licz(const kontekst& k, int64_t id, int& licznik) {
  if (auto* db = k.Database) oznacz_punkty_obiektu(*db, k.mapa, id, licznik);
}

void taguj_pkt_gran_licz(kit::db::store& db, mapa_uslugi* map, int64_t id, int& licznik) {
  oznacz_punkty_obiektu(db, map, id, licznik);
}

void taguj_pkt_zaz_dz(const kontekst& k, bool numerowane) {
  std::vector<int64_t> ids;
  for (const auto& cell : wiersze(listy(k).dzialki))
    if (const auto id = id_wiersza(cell)) ids.push_back(*id);
  taguj_punkty(k, ids, numerowane);
}

void taguj_pkt_zaz_dodi(const kontekst& k, bool numerowane) {
  std::vector<int64_t> ids;
  if (auto* map = k.mapa)
    for (auto warstwa : warstwy_obrysow)
      for (const int64_t id : map->zaznaczone(warstwa)) ids.push_back(id);
  // With no map or no selected shape the list is empty, yet the old marks are still cleared.
  taguj_punkty(k, ids, numerowane);
}

}  // namespace dira
