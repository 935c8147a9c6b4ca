/*
 * Lists the parcels that a chosen scope keeps, with the length and area of each crossing, in
 * s.trap. All parcels of the register are loaded by one query, and a geometry pass then gathers
 * the crossings by parcel id. A single walk over the rows removes those outside the scope and
 * completes the others. Sorting and the total come last, because they need the finished columns.
 * The scope of selected parcels alone measures nothing and keeps rows by id.
 */
#include "reports/przeciecia.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "common/sql_mem.h"
#include "kit/gis/shape.h"
#include "kit/gis/topology.h"
#include "kit/json/doc.h"
#include "model/dzialki.h"
#include "model/ksztalt_gis.h"
#include "model/kw.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/srv_rekordy.h"

namespace dira {

namespace {

namespace gis = kit::gis;
using kit::mem::ftype;

// An entry in the map is itself the sign that the parcel is crossed, even when its measures are
// zero. `calosc` is filled only for a single object and stays empty for a layer.
struct przeciecie {
  double dl = 0, pow = 0;
  std::optional<int> calosc;
};

}  // namespace

wynik_przeciecia przeciecie_dzialek(const kontekst& k, stan_raportu& s, const opcje_przeciecia& o) {
  const bool po_warstwie = o.zakres == zakres_przeciecia::warstwa || o.zakres == zakres_przeciecia::warstwa_zaznaczone;
  // The scope's input is checked before s.trap is touched, so these two results leave the previous
  // table as it was.
  if (o.zakres == zakres_przeciecia::obiekt && (!o.obiekt || o.obiekt->czesci.empty()))
    return wynik_przeciecia::brak_obiektu;
  if (po_warstwie && o.warstwa.empty()) return wynik_przeciecia::brak_warstwy;

  const auto n = [&](czlon_rej c) { return kodek(k).sql(c); };
  const std::string sql = "select id, links, gml_id, " + n(czlon_rej::id_dzialki) + " idd, " + n(czlon_rej::numer_ekw) +
                          " ekw, " + n(czlon_rej::numer_kw) + " nkw, " + n(czlon_rej::pole_ewidencyjne) + " pew, " +
                          n(czlon_rej::dokladnosc_pola) + " drp, " + n(czlon_rej::pole_ewidencyjne_uom) +
                          " uom, jsonget(links,'" + kodek(k).nazwa(czlon_rej::adres_dzialki) +
                          "') adr_dz from obj where (typ='EGB_DzialkaEwidencyjna') order by idd";
  if (!sql_do_mem(k.Database, s.trap, sql).ok) return wynik_przeciecia::blad_odczytu;
  for (auto [kol, dl] : {std::pair{"kw", 250}, {"jr", 40}, {"jrg2", 100}, {"obreb", 40}, {"pow_ew", 20}, {"pow_ew_ha", 20},
                         {"nr_dz", 20}})
    s.trap.add_field({kol, ftype::text, dl});
  s.trap.add_field({"dl", ftype::float64});
  s.trap.add_field({"pow_przec", ftype::float64});
  // As printed: with a point, as the table's areas of the register are.
  s.trap.add_field({"dl_txt", ftype::text, 24});
  s.trap.add_field({"pow_przec_txt", ftype::text, 24});
  s.trap.add_field({"calosc", ftype::int32});
  s.trap.add_field({"jest", ftype::int32});

  // The crossings by parcel id, for the scopes that cross.
  std::unordered_map<int64_t, przeciecie> przec;
  const auto zaznaczona = [&](int64_t id) {
    return std::find(o.zaznaczone.begin(), o.zaznaczone.end(), id) != o.zaznaczone.end();
  };
  // Without a map no crossing is found, so the scopes that cross end with an empty table and still
  // return ok.
  auto* mapa = warstwy_mapy(k.mapa);
  gis::topology topo;
  const auto tnij = [&](const gis::shape& a, const gis::shape& dz) -> std::unique_ptr<gis::shape> {
    return topo.combine(a, dz, gis::combine_op::intersection);
  };
  if (o.zakres == zakres_przeciecia::obiekt && mapa) {
    const auto obiekt = ksztalt_gis(*o.obiekt);
    // The bounding box only narrows the choice; the exact test is `intersects` below, as a parcel
    // can lie in the box and miss the object.
    if (const auto dzialki = mapa->w_zasiegu("EGB_DzialkaEwidencyjna", zasieg_gis(obiekt->bounds())))
      for (const auto& d : *dzialki) {
        const auto dz = ksztalt_gis(d.ksztalt);
        if (!obiekt->intersects(*dz)) continue;
        // The entry is made before the cut, so a parcel that meets the object but yields no common
        // shape stays in the list with zeros, unless small crossings are left out.
        auto& p = przec[d.id_obj];
        if (const auto c = tnij(*obiekt, *dz)) {
          p.dl = c->length();
          p.pow = c->area();
          // The parcel counts as wholly covered when the areas differ by less than 0.1: 499.95 of
          // 500 gives 1, 499.8 gives 0.
          p.calosc = std::abs(c->area() - dz->area()) < 0.1 ? 1 : 0;
        }
      }
  } else if (po_warstwie && mapa) {
    const auto warstwa = mapa->w_zasiegu(o.warstwa, {-1e12, -1e12, 1e12, 1e12});
    // The parcel query on an empty box is only a test that it gives a result at all; the parcels
    // themselves are asked for object by object.
    if (warstwa && mapa->w_zasiegu("EGB_DzialkaEwidencyjna", {0, 0, 0, 0}))
      for (const auto& w : *warstwa) {
        const auto obiekt = ksztalt_gis(w.ksztalt);
        const auto dzialki = mapa->w_zasiegu("EGB_DzialkaEwidencyjna", zasieg_gis(obiekt->bounds()));
        if (!dzialki) break;
        for (const auto& d : *dzialki) {
          if (o.zakres == zakres_przeciecia::warstwa_zaznaczone && !zaznaczona(d.id_obj)) continue;
          const auto dz = ksztalt_gis(d.ksztalt);
          if (!obiekt->intersects(*dz)) continue;
          auto& p = przec[d.id_obj];
          if (const auto c = tnij(*obiekt, *dz)) {
            // Added up, not set, because several objects of the layer can cross one parcel: pieces
            // of 10 and 15 give an area of 25.
            p.dl += c->length();
            p.pow += c->area();
          }
        }
      }
  }

  // A copy with metry off, so pow_ew_ha can be written beside pow_ew, which follows the user's own
  // setting.
  kontekst ha = k;
  ha.opcje_usera.metry = false;
  s.suma_pow_ew = 0;
  const std::string jrg = kodek(k).nazwa(czlon_rej::jrg_dzialki);
  // The loop head has no step, since removing a row already brings the next one under the cursor.
  // Stepping there as well would skip a row.
  for (s.trap.first(); !s.trap.eof();) {
    const int64_t id = s.trap.as_int("id");
    const auto it = przec.find(id);
    const bool zostaje = o.zakres == zakres_przeciecia::zaznaczone ? zaznaczona(id) : it != przec.end();
    // Only a crossing can be too small: the selection scope crosses nothing and keeps its rows.
    const bool maly = it != przec.end() && o.pomin_male && it->second.dl < 0.5 && it->second.pow < 0.5;
    if (!zostaje || maly) {
      s.trap.remove();
      continue;
    }
    s.trap.edit();
    s.trap.set("jest", int64_t{o.zakres == zakres_przeciecia::zaznaczone ? 1 : 2});
    s.trap.set("dl", it != przec.end() ? it->second.dl : 0.0);
    s.trap.set("pow_przec", it != przec.end() ? it->second.pow : 0.0);
    s.trap.set("dl_txt", liczba_txt(it != przec.end() ? it->second.dl : 0.0, 2));
    s.trap.set("pow_przec_txt", liczba_txt(it != przec.end() ? it->second.pow : 0.0, 2));
    if (it != przec.end() && it->second.calosc) s.trap.set("calosc", int64_t{*it->second.calosc});
    const std::string pew = s.trap.as_text("pew"), drp = s.trap.as_text("drp"), uom = s.trap.as_text("uom");
    const std::string pow = pow_txt(k, pew, drp, uom, true);
    s.trap.set("pow_ew", pow);
    s.trap.set("pow_ew_ha", pow_txt(ha, pew, drp, uom, true));
    const std::string idd = s.trap.as_text("idd");
    // The first 13 characters name the precinct: "123456_7.0001.12/3" gives "123456_7.0001". That
    // identifier is printed when the precinct table is not open or has no such row.
    const std::string obr = idd.substr(0, std::min<size_t>(13, idd.size()));
    std::string nazwa_obr = obr;
    if (s.tobr.active() && s.tobr.locate("idobr", {kit::value{obr}})) nazwa_obr = s.tobr.as_text("nazwa");
    s.trap.set("obreb", nazwa_obr);
    s.trap.set("nr_dz", id_dz_czesc(idd, czesc_id::numer, k.ar_map));
    const auto l = kit::json::doc::parse(s.trap.as_text("links"));
    const std::string jr = l ? link_pierwszy(&*l, jrg) : std::string();
    if (!jr.empty()) {
      s.trap.set("jrg2", jr);
      s.trap.set("jr", jrg_nr(k, jr));
    }
    std::string kw = obetnij_spacje(s.trap.as_text("ekw") + " " + s.trap.as_text("nkw"));
    // The number is looked up through the register only when both of the parcel's own attributes
    // are empty.
    if (kw.empty()) kw = kw_txt_id(k, static_cast<int>(id), {.z_dokumentami = true});
    s.trap.set("kw", kw);
    s.trap.post();
    s.trap.next();
  }
  // The query ordered the rows by identifier as text, where 10 comes before 2; the sort by parcel
  // number needs nr_dz, which the walk above has just filled.
  mem_sort_nr_dz(s.trap);
  // The total is read back from the printed areas, so it agrees with the sum of the column and is
  // in the same unit as pow_ew.
  for (s.trap.first(); !s.trap.eof(); s.trap.next()) s.suma_pow_ew += txt_float_wiodacy(s.trap.as_text("pow_ew"));
  s.trap.first();
  return wynik_przeciecia::ok;
}

}  // namespace dira
