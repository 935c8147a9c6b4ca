/*
 * Keeps the registered areas and land classes of parcels in step when a parcel is divided or its
 * area is taken from its geometry. dz_podzial_1_3 gives the largest new parcel what remains of the
 * divided one's area, then has klu_po_podziale fit that parcel's classes to the new figure. Those
 * two read parcels from the project, and dz_podzial_1_3 saves its results there.
 * dz_pow_z_geometrii and ob_usun_link change only the record handed in, so saving it is left to
 * the caller.
 */
#include "model/geometria_dzialek.h"

#include <cmath>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "kit/db/array_codec.h"
#include "kit/gis/shape.h"
#include "kit/memtable/table.h"
#include "model/klasouzytki.h"
#include "model/nazwy_gml2021.h"
#include "model/obj_geometry.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/uzytki.h"

namespace dira {

namespace {

struct klasa {
  std::string ofu, ozu, ozk;
  double pew = 0;
};

// Refills t with the classes of one parcel, so one scratch table can serve several calls; at most
// 99 classes are taken.
std::vector<klasa> klu_do_tablicy(const kontekst& k, int id, kit::mem::table& t) {
  dz_klu(k, id, t);
  t.set_index_name("");  // the parcel's own order of classes
  std::vector<klasa> out;
  for (t.first(); !t.eof() && out.size() < 99; t.next())
    out.push_back({t.as_text("OFU"), t.as_text("OZU"), t.as_text("OZK"), t.as_float("PEW")});
  return out;
}

// A value that is not a blob, or does not decode, gives an empty array.
std::vector<double> tablica(const kit::value& v) {
  if (const auto* b = std::get_if<kit::blob>(&v)) return kit::db::decode_doubles(*b).value_or(std::vector<double>{});
  return {};
}

}  // namespace

// Empty text stays empty instead of turning into a zero area.
std::string zaokraglij_txt(std::string_view text) {
  if (text.empty()) return {};
  return liczba_txt(zaokraglij(txt_float_wiodacy(text), 2), 2);
}

kit::json::doc attr_bez_klu(const kit::json::doc& attr) {
  auto out = kit::json::doc::object();
  // The cast only gets past root() not being const; the source is read and not changed.
  auto src = const_cast<kit::json::doc&>(attr).root();
  auto dst = out.root();
  for (size_t i = 0; i < src.size(); ++i)
    if (!czlon_klasouzytku(src.name(i))) {
      // set() replaces the first member of a name; repeated names are appended as they stand.
      dst.set(src.name(i), src.value(i));
    }
  return out;
}

// Rebuilds the land classes in attr, the attributes of the largest new parcel. With odejmij they
// are the divided parcel's classes less those of the other new parcels; otherwise they are the
// largest parcel's own. The new registered area must already be in attr, because the classes are
// fitted to it.
void klu_po_podziale(const kontekst& kon, int divided_id, const kit::json::doc* divided_attr, bool odejmij,
                     const std::vector<int>& new_ids, size_t largest, kit::json::doc& attr) {
  kit::mem::table scratch;
  auto d = attr_bez_klu(attr);
  std::vector<klasa> a;
  if (odejmij) {
    a = klu_do_tablicy(kon, divided_id, scratch);
    for (size_t n = 0; n < new_ids.size(); ++n) {
      if (n == largest) continue;
      for (const auto& b : klu_do_tablicy(kon, new_ids[n], scratch))
        for (auto& k : a)
          if (k.ofu == b.ofu && k.ozu == b.ozu && k.ozk == b.ozk) {
            k.pew -= b.pew;
            break;
          }
    }
  } else if (largest < new_ids.size()) {
    a = klu_do_tablicy(kon, new_ids[largest], scratch);
  }
  // Read from the copy without classes, which still holds the area the caller has just set.
  const double t = txt_float_wiodacy(json_txt(kodek(kon).nazwa(czlon_rej::pole_ewidencyjne), &d));
  {
    // Hectares to the areas' own 4 decimals.
    std::vector<double> pola;
    for (const auto& k : a) pola.push_back(k.pew);
    wyrownaj_proporcjonalnie(pola, t, 4);
    for (size_t i = 0; i < a.size(); ++i) a[i].pew = pola[i];
  }
  const zapis_klasouzytkow zapis{
      .pole = zapis_pola_klasy::po_podziale,
      .dokladnosc_2 = json_txt(kodek(kon).nazwa(czlon_rej::dokladnosc_pola), divided_attr) == "2"};
  std::vector<klasa_uzytku> klasy;
  for (const auto& k : a) {
    // The area is read back from its text, so a class that rounds away is left out.
    const double pew = k.pew > 0 ? txt_float_wiodacy(pole_klasy_txt({.pole = k.pew}, zapis)) : 0;
    if (pew > 0) klasy.push_back({.ofu = k.ofu, .ozu = k.ozu, .ozk = k.ozk, .pole = pew});
  }
  // The old class members were dropped from d at the start, so the new list does not mix with
  // them.
  zapisz_klasouzytki(d, klasy, zapis);
  attr = std::move(d);
}

void dz_podzial_1_3(const kontekst& k, int divided_id, std::string_view new_ids, bool odejmij) {
  auto* db = k.Database;
  if (!db) return;
  const std::string pow_name = kodek(k).nazwa(czlon_rej::pole_ewidencyjne);
  const std::string prec_name = kodek(k).nazwa(czlon_rej::dokladnosc_pola);
  std::vector<int> ids;
  std::vector<double> areas;
  std::string rest(new_ids);
  while (!rest.empty()) {
    // Ids that are not found are skipped, and ids and areas grow together so that one index serves
    // both.
    const int id = txt_int(wytnij_token(rest, ','));
    auto r = db->retrieve("Obj", "id=?", {kit::value(int64_t{id})}, "id,attr");
    if (!r) continue;
    auto a = kol_json(*r, "Attr");
    ids.push_back(id);
    areas.push_back(txt_float(json_txt(pow_name, wsk(a))));
  }
  if (ids.size() < 2) return;
  auto divided = db->retrieve("Obj", "id=?", {kit::value(int64_t{divided_id})}, "id,attr");
  if (!divided) return;
  auto da = kol_json(*divided, "Attr");
  size_t largest = 0;
  // Of equal areas the first in the list counts as the largest.
  for (size_t i = 1; i < areas.size(); ++i)
    if (areas[i] > areas[largest]) largest = i;
  double s = 0;
  for (size_t i = 0; i < areas.size(); ++i)
    if (i != largest) s += areas[i];
  const double a = txt_float(json_txt(pow_name, wsk(da)));
  // Goes on only when the other parcels together take at most a third of the divided one. With a =
  // 1.2 the limit is 0.4: s = 0.3 leaves 0.9 for the largest, while s = 0.5 ends here with nothing
  // written.
  if (a / 3 < s) return;
  const bool p2 = json_txt(prec_name, wsk(da)) == "2";
  // At two-decimal accuracy the sum is rounded before subtracting: 1.20 less 0.3049 gives 0.90,
  // where four decimals give 0.8951.
  const std::string new_area = p2 ? zaokraglij_txt(liczba_txt(a - zaokraglij(s, 2), 4)) : liczba_txt(a - s, 4);

  auto big = db->retrieve("Obj", "id=?", {kit::value(int64_t{ids[largest]})}, "id,attr");
  if (big) {
    auto ba = kol_json(*big, "Attr");
    auto copy = ba ? ba->clone() : kit::json::doc::object();
    if (p2) copy.root().set_text(prec_name, "2");
    // The area has to be set before klu_po_podziale, which reads it from copy as the total for the
    // classes.
    copy.root().set_text(pow_name, new_area);
    klu_po_podziale(k, divided_id, wsk(da), odejmij, ids, largest, copy);
    (*big)["Attr"] = copy.write();
    db->update("Obj", *big, "attr");
  }
  auto copy = da ? da->clone() : kit::json::doc::object();
  copy.root().set_text("podzial", "1/3");
  (*divided)["Attr"] = copy.write();
  db->update("Obj", *divided, "attr");
}

void dz_pow_z_geometrii(const kodek_obj& schemat, kit::db::record& rec, std::string_view dokladnosc,
                        std::string_view epsg) {
  auto attr = kol_json(rec, "Attr");
  if (!attr) return;
  const auto x = tablica(rec["X"]), y = tablica(rec["Y"]);
  const auto g = read_geometry(x, y);
  // Anything but a polygon leaves the record as it was, as does a zero area below.
  if (g.kind != geom_kind::polygon || g.parts.empty()) return;
  // The map's polygon rules: a ring inside another is a hole whichever way it is wound.
  kit::gis::shape s(kit::gis::shape_type::polygon);
  for (const auto& part : g.parts) {
    s.add_part();
    for (const auto& run : part.runs)
      for (const auto& p : run.points) s.add_point({p.x, p.y});
  }
  const double area = s.area();
  if (area == 0) return;
  const auto c = s.centroid();
  // Rounded to whole square metres, which is exactly four decimals of a hectare. For 12345
  // accuracy "a" stores 1.23 with the mark "2"; otherwise 1.2345 is stored with "1".
  const double d = zaokraglij(pole_korekta(epsg, area, c.x, c.y), 0);
  if (dokladnosc == "a") {
    schemat.ustaw(*attr, czlon_rej::pole_ewidencyjne, liczba_txt(zaokraglij(d / 10000, 2), 2));
    schemat.ustaw(*attr, czlon_rej::dokladnosc_pola, "2");
  } else {
    schemat.ustaw(*attr, czlon_rej::pole_ewidencyjne, liczba_txt(d / 10000, 4));
    schemat.ustaw(*attr, czlon_rej::dokladnosc_pola, "1");
  }
  rec["Attr"] = attr->write();
}

void ob_usun_link(kit::db::record& rec, std::string_view nazwa) {
  auto links = kol_json(rec, "Links");
  if (!links) return;
  links->root().remove(nazwa);
  rec["Links"] = links->write();
}

}  // namespace dira
