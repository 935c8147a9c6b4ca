/*
 * Builds the parcel index in two passes: one select copies the project's parcels into the memory
 * table s.trap, then a walk over that table drops the rows outside the chosen precinct and fills
 * the printed columns of the rest. The area total is summed in the same walk, so it covers only
 * the rows kept. The precinct table s.tobr is used both ways, name to identifier for the filter
 * and identifier to name for the printed column.
 */
#include "reports/skorowidz.h"

#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "model/dzialki.h"
#include "model/nazwy_gml2021.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/srv_rekordy.h"
#include "model/zaznaczenia.h"
#include "model/znaczniki.h"

namespace dira {

bool skorowidz_dzialek(const kontekst& k, stan_raportu& s, const zakres_skorowidza& z) {
  const auto n = [&](czlon_rej c) { return kodek(k).sql(c); };
  std::string sql = "select id, links, " + n(czlon_rej::id_dzialki) + " idd_txt, " + n(czlon_rej::numer_ekw) +
                    " ekw, " +
                    n(czlon_rej::numer_kw) + " nkw, " + n(czlon_rej::dokument_wlasnosci) + " dok_wl, " +
                    n(czlon_rej::pole_ewidencyjne) + " pew, " + n(czlon_rej::dokladnosc_pola) + " drp, " +
                    n(czlon_rej::pole_ewidencyjne_uom) + " uom, jsonget(links,'" +
                    kodek(k).nazwa(czlon_rej::adres_dzialki) + "') adr_dz";
  if (z.grupa_rej) sql += ", jsonget(attr,'grupaRej') grupa_rej";
  if (z.tylko_zaznaczone) {
    // Must run before the select, whose condition from sql_oznaczone picks rows by these tags.
    taguj_zaz_dz(k);
    sql += " from obj where " + sql_oznaczone(*k.Database) + " order by idd_txt";
  } else {
    sql += " from obj where (typ='EGB_DzialkaEwidencyjna') order by idd_txt";
  }
  if (!sql_do_mem(k.Database, s.trap, sql).ok) return false;
  using kit::mem::ftype;
  // The columns the template prints, filled row by row below (the identifier read as idd_txt).
  for (auto [kol, dl] : {std::pair{"idd", 60}, {"kw", 70}, {"jr", 40}, {"jrg2", 100}, {"obreb", 40}, {"pow_ew", 20}, {"nr_dz", 20}})
    s.trap.add_field({kol, ftype::text, dl});
  s.trap.add_field({"jest", ftype::int32});

  std::string idobr;
  const bool filtr = !z.obreb.empty();
  if (filtr && s.tobr.active() && s.tobr.locate("nazwa", {kit::value{z.obreb}})) idobr = s.tobr.as_text("idobr");
  s.suma_pow_ew = 0;
  for (s.trap.first(); !s.trap.eof();) {
    const std::string idd = s.trap.as_text("idd_txt");
    // An idobr left empty by a failed lookup removes every row rather than switching the filter
    // off.
    if (filtr && (idobr.empty() || idd.rfind(idobr, 0) != 0)) {
      s.trap.remove();
      // No next() here: the loop counts on remove() leaving the table on the following row.
      continue;
    }
    s.trap.edit();
    s.trap.set("idd", idd);
    const std::string pow = pow_txt(k, s.trap.as_text("pew"), s.trap.as_text("drp"), s.trap.as_text("uom"), true);
    s.trap.set("pow_ew", pow);
    s.suma_pow_ew += pow_liczba(k, s.trap.as_text("pew"), s.trap.as_text("drp"), s.trap.as_text("uom"));
    // The first 13 characters name the precinct: "141201_1.0001.25/3" gives "141201_1.0001", which
    // is itself printed when tobr has no such row.
    const std::string obr = idd.substr(0, 13);
    std::string nazwa_obr = obr;
    if (s.tobr.active() && s.tobr.locate("idobr", {kit::value{obr}})) nazwa_obr = s.tobr.as_text("nazwa");
    s.trap.set("obreb", nazwa_obr);
    s.trap.set("nr_dz", id_dz_czesc(idd, czesc_id::numer, k.ar_map));
    const auto l = kit::json::doc::parse(s.trap.as_text("links"));
    const std::string jr = l ? link_pierwszy(&*l, kodek(k).nazwa(czlon_rej::jrg_dzialki)) : std::string();
    if (!jr.empty()) {
      s.trap.set("jrg2", jr);
      s.trap.set("jr", jrg_nr(k, jr));
    }
    s.trap.set("kw", obetnij_spacje(s.trap.as_text("ekw") + " " + s.trap.as_text("nkw")));
    s.trap.set("jest", int64_t{1});
    s.trap.post();
    s.trap.next();
  }
  // Comes last because nr_dz is filled only by the loop above.
  mem_sort_nr_dz(s.trap);
  return true;
}

}  // namespace dira
