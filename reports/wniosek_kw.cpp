/*
 * Prepares the data of the applications in two steps: dzialki_wniosku_kw fills s.trap with a row
 * for each pair of parcel and KW number, then wniosek_kw, called for one number at a time, narrows
 * that table and loads the owners into s.t_wl. The filter stays on between calls, so the caller
 * has to drop it after the last one. Parcels without a number get no row and are returned apart,
 * for the message.
 */
#include "reports/wniosek_kw.h"

#include <algorithm>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/sql_mem.h"
#include "kit/db/store.h"
#include "model/kw.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/udzialy.h"
#include "reports/dane_raportu.h"

namespace dira {

dzialki_wniosku dzialki_wniosku_kw(const kontekst& k, stan_raportu& s, const std::vector<int64_t>& wybrane) {
  using kit::mem::ftype;
  // The table may still hold another report's columns and filter, so it is closed and cleared
  // before being defined anew.
  s.trap.set_filtered(false);
  s.trap.set_filter("");
  s.trap.close();
  s.trap.clear_definitions();
  s.trap.define({{"id", ftype::int32}, {"idd", ftype::text, 50}, {"pow", ftype::text, 50}, {"kw", ftype::text, 50},
                 {"jrg", ftype::text, 150}, {"idd_sort", ftype::text, 100}},
                {{"ix_id", "id"}, {"ix_idd_sort", "idd_sort"}, {"ix_kw", "kw"}});
  s.trap.create();
  dzialki_wniosku w;
  for (const int64_t id : wybrane) {
    // An id that is not positive, or for which nothing is retrieved, is skipped and appears in
    // neither list of the result.
    if (!k.Database || id <= 0) continue;
    const auto r = k.Database->retrieve("Obj", "id=?", {id}, "id,attr,links");
    if (!r) continue;
    const auto attr = kol_json(*r, "Attr");
    const std::string idd = json_txt(kodek(k).nazwa(czlon_rej::id_dzialki), wsk(attr));
    const auto numery = kw_numery(wsk(attr));
    // The older numbers count only when there is no electronic one: a parcel with one electronic
    // and two older numbers gives a single row.
    const auto& rejestry = numery.elektroniczne.empty() ? numery.starsze : numery.elektroniczne;
    if (rejestry.empty()) {
      w.bez_kw.push_back(id_dz_czesc(idd, czesc_id::numer, k.ar_map));
      continue;
    }
    std::string jrg;
    // Only the first link is taken. Without an array, or with an empty one, jrg stays empty.
    if (auto l = kol_json(*r, "Links"); l && l->root().type() == kit::json::kind::object)
      if (const auto j = l->root().find(kodek(k).nazwa(czlon_rej::jrg_dzialki));
          j && j->type() == kit::json::kind::array && j->size() > 0)
        jrg = kit::json::text_of(j->at(0));
    for (const auto& kw : rejestry) {
      s.trap.append();
      s.trap.set("id", id);
      s.trap.set("idd", idd);
      // The area by the project's own member name (2015 and 2021 name it differently).
      s.trap.set("pow", json_txt(kodek(k).nazwa(czlon_rej::pole_ewidencyjne), wsk(attr)));
      s.trap.set("kw", kw);
      s.trap.set("jrg", jrg);
      s.trap.post();
      // Two parcels under the same number give two rows in the table but one entry here, and so
      // one application.
      if (std::ranges::find(w.numery, kw) == w.numery.end()) w.numery.push_back(kw);
    }
  }
  std::ranges::sort(w.numery);
  return w;
}

std::string msg_dzialki_bez_kw(const std::vector<std::string>& numery) {
  std::string lista;
  for (const auto& n : numery) lista += (lista.empty() ? "" : ", ") + n;
  return (numery.size() == 1 ? "Działka " + lista + " nie ma" : "Działki " + lista + " nie mają") +
         " numeru księgi wieczystej - wniosek o wpis nie został dla " + (numery.size() == 1 ? "niej" : "nich") +
         " przygotowany.";
}

int wniosek_kw(const kontekst& k, stan_raportu& s, const std::string& kw) {
  s.trap.set_filter("kw='" + kw + "'");
  s.trap.set_filtered(true);
  s.trap.first();
  // The jrg of the first row stands for all parcels under this number; with no row it is empty.
  const std::string jrg = s.trap.record_count() > 0 ? s.trap.as_text("jrg") : std::string();
  // Done before jrg is checked, so the table is defined even when no owners are loaded.
  def_tab_wlasc(s.t_wl);
  if (!jrg.empty()) {
    opcje_udzialow o;
    o.wlasciciele = true;
    o.z_adresami = true;
    jr_wl_wd_eksport(k, jrg, o, s.t_wl);
  }
  s.t_wl.first();
  // The caller uses this count to decide on KW-WU pages.
  return s.t_wl.record_count();
}

}  // namespace dira
