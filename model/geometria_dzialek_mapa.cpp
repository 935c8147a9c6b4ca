/*
 * Works out a parcel's land-use classes and boundary-point links from the layers of the main map.
 * Both paths turn the row into its map shape, ask the map's layers for the objects within that
 * shape's extent, and read the attributes behind them from the project database.
 * dz_klasy_z_konturow does the overlay and returns the classes, and dz_rozlicz_klu writes them
 * into the row's Attr. dz_przypisz_pkt_gr matches vertices to points and rewrites the row's Links.
 * Map shapes hold x as easting, object arrays hold X as northing, so the axes cross wherever the
 * two meet.
 */
#include "model/geometria_dzialek_mapa.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "kit/db/array_codec.h"
#include "kit/gis/shape.h"
#include "kit/gis/topology.h"
#include "kit/json/doc.h"
#include "model/geometria_dzialek.h"
#include "model/klasouzytki.h"
#include "model/ksztalt_gis.h"
#include "model/rejestr.h"

namespace dira {

namespace {

namespace gis = kit::gis;

// The three codes together are the key of a class; an empty ozu and ozk mean ground that no
// classification contour covers.
struct klasa {
  std::string ofu, ozu, ozk;
  double pew = 0;  // square metres
};

class klasy {
 public:
  // Adds to the row with the same three codes, or opens a new one at the end, so the classes keep
  // the order in which they were first met. Two pieces of 300 and 200 under one key end as one row
  // of 500.
  void dodaj(const std::string& ofu, const std::string& ozu, const std::string& ozk, double pole) {
    for (auto& k : m_wiersze)
      if (k.ofu == ofu && k.ozu == ozu && k.ozk == ozk) {
        k.pew += pole;
        return;
      }
    m_wiersze.push_back({ofu, ozu, ozk, pole});
  }
  std::vector<klasa>& wiersze() { return m_wiersze; }

 private:
  std::vector<klasa> m_wiersze;
};

/// Scales the classes to the parcel's area b, in whole square metres.
void wyrownaj_do(std::vector<klasa>& w, double b) {
  std::vector<double> pola;
  for (const auto& k : w) pola.push_back(k.pew);
  // The areas go through a plain vector and come back by index, so neither the order nor the
  // number of rows may change in between.
  wyrownaj_proporcjonalnie(pola, b, 0);
  for (size_t i = 0; i < w.size(); ++i) w[i].pew = pola[i];
}

}  // namespace

std::optional<std::vector<klasa_uzytku>> dz_klasy_z_konturow(const kontekst& kon, const kit::db::record& rec,
                                                             bool wyrownaj, std::string_view epsg) {
  auto* map = kon.mapa;
  auto* warstwy = warstwy_mapy(map);
  if (!map || !warstwy) return std::nullopt;
  const auto ksztalt = map->obj_to_shp(rec);
  // A shape drawn as a line has no area to divide, so it ends here like a missing one.
  if (!ksztalt || ksztalt->linia) return std::nullopt;
  const auto dzialka = ksztalt_gis(*ksztalt);
  if (dzialka->point_count() == 0) return std::nullopt;
  const auto box = zasieg_gis(dzialka->bounds());
  const auto uzytki = warstwy->w_zasiegu("EGB_KonturUzytkuGruntowego", box);
  // Without the land-use layer there is no result at all; without the classification layer the
  // work goes on and gives classes with OFU only.
  if (!uzytki) return std::nullopt;
  const auto klasyfikacyjne = warstwy->w_zasiegu("EGB_KonturKlasyfikacyjny", box);

  gis::topology topo;
  klasy tab;
  std::vector<std::unique_ptr<gis::shape>> kontury_kl;
  if (klasyfikacyjne)
    for (const auto& k : *klasyfikacyjne) kontury_kl.push_back(ksztalt_gis(k.ksztalt));

  for (const auto& u : *uzytki) {
    const auto kontur = ksztalt_gis(u.ksztalt);
    auto p = powierzchnia_nakladki(topo.combine(*dzialka, *kontur, gis::combine_op::intersection));
    if (!p) continue;
    const std::string ofu = attr_po_id(kon.Database, u.id_obj, "OFU");
    if (!klasyfikacyjne) {
      tab.dodaj(ofu, "", "", pole_skorygowane(*p, epsg));
      continue;
    }
    // p is the part of the land-use contour not yet given to a class. Of 1000 square metres, a
    // contour covering 600 takes them and leaves 400 for the contours after it, so overlapping
    // contours do not count the same ground twice. The loop ends early once nothing is left.
    for (size_t i = 0; i < kontury_kl.size() && p; ++i) {
      const auto czesc = powierzchnia_nakladki(topo.combine(*p, *kontury_kl[i], gis::combine_op::intersection));
      // Slivers of the digitised outlines are no class.
      if (!czesc || czesc->area() <= 0.49) continue;
      // Cut off only after the piece has passed the size test: a skipped sliver stays in p and is
      // counted with the rest.
      p = powierzchnia_nakladki(topo.combine(*p, *kontury_kl[i], gis::combine_op::difference));
      const int64_t id = (*klasyfikacyjne)[i].id_obj;
      tab.dodaj(ofu, attr_po_id(kon.Database, id, "OZU"), attr_po_id(kon.Database, id, "OZK"),
               pole_skorygowane(*czesc, epsg));
    }
    // What no classification contour took is entered under the land use alone, unless it is half a
    // square metre or less.
    if (p && p->area() > 0.5) tab.dodaj(ofu, "", "", pole_skorygowane(*p, epsg));
  }
  auto& w = tab.wiersze();
  if (w.empty()) return std::nullopt;
  // The parcel's area gets the same grid reduction as the pieces, so both sides of the scaling are
  // in one measure.
  if (wyrownaj) wyrownaj_do(w, pole_skorygowane(*dzialka, epsg));
  std::vector<klasa_uzytku> klasy;
  // Square metres to hectares: 12345 becomes 1.2345.
  for (const auto& k : w) klasy.push_back({.ofu = k.ofu, .ozu = k.ozu, .ozk = k.ozk, .pole = k.pew / 10000});
  return klasy;
}

bool dz_rozlicz_klu(const kontekst& kon, kit::db::record& rec, bool wyrownaj, std::string_view epsg) {
  const auto klasy = dz_klasy_z_konturow(kon, rec, wyrownaj, epsg);
  if (!klasy) return false;
  auto attr = kol_json(rec, "Attr");
  if (!attr) attr = kit::json::doc::object();
  zapisz_klasouzytki(*attr, *klasy, {.pole = zapis_pola_klasy::ha4});
  rec["Attr"] = attr->write();
  return true;
}

std::string dz_przypisz_pkt_gr(const kontekst& k, kit::db::record& rec) {
  std::string wynik;
  auto* map = k.mapa;
  if (!map) return wynik;
  const auto ksztalt = map->obj_to_shp(rec);
  if (!ksztalt) return wynik;

  struct punkt {
    double x, y;  // northing, easting
    std::string gml_id;
  };
  std::vector<punkt> punkty;
  if (auto* warstwy = warstwy_mapy(map); warstwy) {
    gis::extent e;
    for (const auto& czesc : ksztalt->czesci)
      for (const auto& p : czesc) e = e.united(gis::point{p.x, p.y});
    if (!e.empty()) {
      auto* db = k.Database;
      // The extent is widened by 1 on each side so that points lying on its edge, or just outside
      // within the matching tolerance, are still found.
      const auto pg = warstwy->w_zasiegu("EGB_PunktGraniczny", zasieg_gis(e.grown(1)));
      if (pg && db)
        for (const auto& s : *pg) {
          const auto r = db->retrieve("Obj", "(id=?)", {kit::value(s.id_obj)}, "id,x,y,gml_id");
          if (!r) continue;
          const auto* bx = std::get_if<kit::blob>(&(*r)["X"]);
          const auto* by = std::get_if<kit::blob>(&(*r)["Y"]);
          if (!bx || !by) continue;
          const auto x = kit::db::decode_doubles(*bx);
          const auto y = kit::db::decode_doubles(*by);
          // Index 0 holds the marker, 1 the kind and 2 the first coordinate; a row that is shorter
          // or not of kind 0 is no point.
          if (!x || !y || x->size() < 3 || y->size() < 3 || (*x)[1] != 0) continue;
          punkty.push_back({(*x)[2], (*y)[2], kol_txt(*r, "GML_Id")});
        }
    }
  }

  auto links = kol_json(rec, "Links");
  if (!links) links = kit::json::doc::object();
  auto root = links->root();
  // The list is emptied first, so a parcel without a single match ends with an empty list and not
  // with its former links.
  root.set("punktGranicyDzialki", kit::json::doc::array().root());
  auto lista = *root.find("punktGranicyDzialki");
  for (const auto& czesc : ksztalt->czesci) {
    for (size_t i = 0; i < czesc.size(); ++i) {
      const auto& v = czesc[i];
      // A ring's closing vertex repeats its first one; without this skip that point would be
      // linked, or reported missing, twice.
      if (i > 0 && std::fabs(v.x - czesc[0].x) < 0.001 && std::fabs(v.y - czesc[0].y) < 0.001) continue;
      const punkt* znaleziony = nullptr;
      // The point's x is a northing and is compared with the vertex's y. The first point within 1
      // cm on both axes wins; its address stays valid because punkty no longer grows.
      for (const auto& p : punkty)
        if (std::fabs(p.x - v.y) < 0.01 && std::fabs(p.y - v.x) < 0.01) {
          znaleziony = &p;
          break;
        }
      if (znaleziony)
        lista.push_back_text(znaleziony->gml_id);
      else
        wynik += "Brak punktu granicznego (" + liczba_txt(v.y, 2) + ", " + liczba_txt(v.x, 2) + ")\r\n";
    }
  }
  rec["Links"] = links->write();
  return wynik;
}

}  // namespace dira
