/*
 * Overlays new parcel shapes on the old ones to find which old parcel each came from, and derives
 * from the match the areas and land uses of the settlement. przypisz_nowe_dzialki comes first:
 * ustaw_trap3 reads its result by index, so both need the same `nowe` in the same order. The
 * old-parcel descriptions it returns are the input of pow_zred_m2, and proponuj_rozliczenie
 * compares such a corrected area with a register area in whole square metres, as pow_ew_m2 gives.
 */
#include "reports/wzde_przydzial.h"

#include <cmath>
#include <memory>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/gis/shape.h"
#include "kit/gis/topology.h"
#include "model/ksztalt_gis.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace dira {

namespace {

namespace gis = kit::gis;

/// The old parcel's identifier when its object is a current version; nullopt otherwise.
std::optional<std::string> biezaca(const kontekst& k, int64_t id) {
  const auto obj = k.Database ? k.Database->retrieve("Obj", "id=?", {id}, "id,Attr") : std::nullopt;
  if (!obj) return std::nullopt;
  const auto attr = kol_json(*obj, "Attr");
  const kit::json::doc* a = attr ? &*attr : nullptr;
  // A filled end-of-version attribute means the object is history, so it can be neither an old
  // parcel nor its own new state.
  if (!json_txt(kodek_obj::wspolna(czlon_rej::koniec_wersji), a).empty()) return std::nullopt;
  return json_txt(kodek(k).nazwa(czlon_rej::id_dzialki), a);
}

podzielona_dzialka opis_starej(const gis::shape& s) {
  const auto c = s.centroid();
  // The national convention: the first coordinate is the northing.
  return {c.y, c.x, s.area()};
}

}  // namespace

wynik_przydzialu przypisz_nowe_dzialki(const kontekst& k, const std::vector<ksztalt_warstwy>& stare,
                                       const std::vector<ksztalt_warstwy>& nowe, bool ta_sama,
                                       const std::map<int64_t, std::string>* idd_archiwum) {
  wynik_przydzialu w;
  // One entry per new parcel from the start, so an unmatched one keeps wzde false and the indexes
  // stay those of `nowe`.
  w.nowe.resize(nowe.size());
  std::vector<std::unique_ptr<gis::shape>> ks_nowe;
  for (const auto& n : nowe) ks_nowe.push_back(ksztalt_gis(n.ksztalt));
  if (ta_sama) {
    for (size_t i = 0; i < nowe.size(); ++i)
      if (const auto idd = biezaca(k, nowe[i].id_obj)) {
        w.nowe[i] = {*idd, true, false};
        w.stare[nowe[i].id_obj] = opis_starej(*ks_nowe[i]);
      }
  } else {
    gis::topology topo;
    for (const auto& o : stare) {
      const auto ks_o = ksztalt_gis(o.ksztalt);
      // The outer optional tells whether the lookup was made, the inner one whether it gave an
      // identifier; a failed lookup is thus not repeated for the next new parcel.
      std::optional<std::optional<std::string>> idd;  // read once, on the first new parcel it holds
      double min = 0;
      std::optional<size_t> najmniejsza;
      for (size_t i = 0; i < nowe.size(); ++i) {
        const auto& ks_n = *ks_nowe[i];
        // The cheap test of bounding boxes spares the costly intersection for parcels that lie
        // apart.
        if (!ks_n.bounds().meets(ks_o->bounds())) continue;
        const auto kawalek = powierzchnia_nakladki(topo.combine(*ks_o, ks_n, gis::combine_op::intersection));
        if (!kawalek) continue;
        // With a new parcel of 1000 m2, an overlap of 500 is refused (500 <= 500) and one of 501
        // accepted (501 > 499).
        const double p = kawalek->area(), pn = ks_n.area();
        // More than half of the new parcel, and more than a sliver of the outlines.
        if (p <= 0.49 || p <= pn - p) continue;
        if (!idd) {
          if (!idd_archiwum) idd = biezaca(k, o.id_obj);
          else if (const auto a = idd_archiwum->find(o.id_obj); a != idd_archiwum->end()) idd = a->second;
          else idd = std::optional<std::string>();
        }
        if (!*idd) continue;
        w.nowe[i].idd_dot = **idd;
        w.nowe[i].wzde = true;
        // The strict comparison leaves the mark with the earlier parcel in layer order when two
        // are equally small.
        if (!najmniejsza || pn < min) {
          min = pn;
          najmniejsza = i;
        }
        w.stare[o.id_obj] = opis_starej(*ks_o);
      }
      if (najmniejsza) w.nowe[*najmniejsza].wzde_min = true;
    }
  }
  // Runs after both branches, so with `ta_sama` it also gathers the parcels biezaca refused.
  for (size_t i = 0; i < nowe.size(); ++i)
    if (!w.nowe[i].wzde) {
      const auto obj = k.Database ? k.Database->retrieve("Obj", "id=?", {nowe[i].id_obj}, "id,Attr") : std::nullopt;
      const auto attr = obj ? kol_json(*obj, "Attr") : std::nullopt;
      const std::string idd = json_txt(kodek(k).nazwa(czlon_rej::id_dzialki), attr ? &*attr : nullptr);
      w.bez_starej.push_back(idd.empty() ? "obiekt " + std::to_string(nowe[i].id_obj) : idd);
    }
  return w;
}

// Rounds only after the conversion, so "0.1234" in "ha" gives 1234 even if the product falls a
// hair short of it.
int64_t pow_ew_m2(std::string_view pew, std::string_view uom) {
  double v = txt_float(pew);
  if (uom == "ha") v *= 10000;
  else if (uom == "a") v *= 100;
  return std::llround(v);
}

propozycja_rozliczenia proponuj_rozliczenie(int64_t ew_m2, double pow_zred_m2, bool nie_zmieniaj_pow,
                                            const std::vector<double>& nowe_m2) {
  propozycja_rozliczenia p;
  p.pow_zred_m2 = pow_zred_m2;
  // Both terms are whole, so the 0.1 tolerance below amounts to equality: 5000 against 4998.6
  // gives 5000 - 4999 = 1 and choice 2, unless the register area is kept.
  p.dp = static_cast<double>(ew_m2) - std::round(pow_zred_m2);
  p.corobic = std::fabs(p.dp) <= 0.1 || nie_zmieniaj_pow ? 1 : 2;
  size_t naj = 0;
  for (size_t i = 1; i < nowe_m2.size(); ++i)
    if (nowe_m2[i] > nowe_m2[naj]) naj = i;
  double s = 0;
  for (size_t i = 0; i < nowe_m2.size(); ++i)
    if (i != naj) s += nowe_m2[i];
  // Overrides the choice made above, even when the register area is to be kept. For a register
  // area of 9000 and new parcels of 6500, 1500 and 1400, s is 2900 and 8700 <= 9000 gives 4. A
  // single new parcel leaves s at 0 and never gets here.
  if (s > 0 && 3 * s <= static_cast<double>(ew_m2)) p.corobic = 4;
  return p;
}

double pow_zred_m2(std::string_view epsg, const podzielona_dzialka& d) {
  return pole_korekta(epsg, d.pow_mat, d.xx, d.yy);
}

std::string msg_postep_rozliczenia(int i, int n) {
  return "Rozliczenie użytków (" + std::to_string(i) + "/" + std::to_string(n) + ")";
}

std::string ustaw_trap3(const kontekst& k, const std::vector<ksztalt_warstwy>& nowe, const wynik_przydzialu& w,
                        const opcje_rozlicz_uz& o, std::string_view epsg, kit::mem::table& trap3,
                        const std::function<void(int i, int n)>& postep) {
  // Counted in a pass of its own because rozlicz_uz needs the full number of an old parcel's new
  // parcels already at the first of them.
  std::map<std::string, int> nowych;
  for (const auto& p : w.nowe)
    if (p.wzde) ++nowych[p.idd_dot];
  const int n = static_cast<int>(nowe.size()) - 1;
  int i = -1, bez_numeru = 0;
  std::string blad;
  for (size_t j = 0; j < nowe.size() && j < w.nowe.size(); ++j) {
    if (!w.nowe[j].wzde) continue;
    if (++i % 10 == 0 && postep) postep(i, n);
    std::string b;
    const auto r = rozlicz_uz(k, nowe[j].ksztalt, nowe[j].id_obj, w.nowe[j].idd_dot, nowych[w.nowe[j].idd_dot], o, epsg,
                              bez_numeru, trap3, &b);
    // A failure does not end the loop: later parcels are still settled into trap3, and only the
    // first message is kept.
    if (blad.empty() && r == wynik_rozliczenia::brak_warstwy_uz)
      blad = msg_brak_warstwy(o.warstwy.uz.empty() ? "EGB_KonturUzytkuGruntowego" : o.warstwy.uz);
    if (blad.empty() && r == wynik_rozliczenia::klasy_niejednoznaczne) blad = b;
  }
  return blad;
}

}  // namespace dira
