#include "reports/wniosek_kw.h"

#include <algorithm>

#include "common/json_attr.h"
#include "common/sql_mem.h"
#include "kit/db/store.h"
#include "model/kw.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/udzialy.h"
#include "reports/dane_raportu.h"

namespace dira {

std::vector<std::string> dzialki_wniosku_kw(const kontekst& k, stan_raportu& s, const std::vector<int64_t>& wybrane) {
  using kit::mem::ftype;
  s.trap.set_filtered(false);
  s.trap.set_filter("");
  s.trap.close();
  s.trap.clear_definitions();
  s.trap.define({{"id", ftype::int32}, {"idd", ftype::text, 50}, {"pow", ftype::text, 50}, {"kw", ftype::text, 50},
                 {"jrg", ftype::text, 150}, {"idd_sort", ftype::text, 100}},
                {{"ix_id", "id", false, true}, {"ix_idd_sort", "idd_sort"}, {"ix_kw", "kw"}});
  s.trap.create();
  std::vector<std::string> numery;
  for (const int64_t id : wybrane) {
    s.trap.append();
    s.trap.set("id", id > 0 ? id : int64_t{-1});
    std::string kw;
    if (k.Database && id > 0)
      if (const auto r = k.Database->retrieve("Obj", "id=?", {id}, "id,attr,links")) {
        const auto attr = kol_json(*r, "Attr");
        s.trap.set("idd", json_txt(kodek(k).nazwa(czlon_rej::id_dzialki), wsk(attr)));
        kw = kw_txt(wsk(attr));
        // The area by the project's own member name (2015 and 2021 name it differently).
        s.trap.set("pow", json_txt(kodek(k).nazwa(czlon_rej::pole_ewidencyjne), wsk(attr)));
        if (auto l = kol_json(*r, "Links"); l && l->root().type() == kit::json::kind::object)
          if (const auto jrg = l->root().find(kodek(k).nazwa(czlon_rej::jrg_dzialki));
              jrg && jrg->type() == kit::json::kind::array && jrg->size() > 0)
            s.trap.set("jrg", kit::json::text_of(jrg->at(0)));
      }
    s.trap.set("kw", kw);
    s.trap.post();
    if (std::ranges::find(numery, kw) == numery.end()) numery.push_back(kw);
  }
  std::ranges::sort(numery);
  return numery;
}

int wniosek_kw(const kontekst& k, stan_raportu& s, const std::string& kw) {
  s.trap.set_filter("kw='" + kw + "'");
  s.trap.set_filtered(true);
  s.trap.first();
  const std::string jrg = s.trap.record_count() > 0 ? s.trap.as_text("jrg") : std::string();
  def_tab_wlasc(s.t_wl);
  if (!jrg.empty()) {
    opcje_udzialow o;
    o.wlasciciele = true;
    o.z_adresami = true;
    jr_wl_wd_eksport(k, jrg, o, s.t_wl);
  }
  s.t_wl.first();
  return s.t_wl.record_count();
}

}  // namespace dira
