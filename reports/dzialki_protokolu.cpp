/*
 * Builds the parcel rows of the boundary protocols from the register. One select gives the
 * columns, dopisz_dzialke_protokolu copies a single parcel through s.trap4 into the protocol's
 * table, and opisz_dzialke_protokolu completes a row with readable names. The precinct names come
 * from s.tobr, which zaladuj_obreby fills.
 */
#include "reports/dzialki_protokolu.h"

#include "common/identyfikatory.h"
#include "common/sql_mem.h"
#include "kit/json/doc.h"
#include "model/dzialki.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace dira {

std::string select_dzialek_protokolu(const kontekst& k) {
  // Gives the SQL expression for a register member in the project's own schema, so the select does
  // not depend on one schema's attribute names.
  const auto n = [&](czlon_rej c) { return kodek(k).sql(c); };
  return "select id, links, " + n(czlon_rej::id_dzialki) + " idd, " + n(czlon_rej::numer_ekw) + " ekw, " +
         n(czlon_rej::numer_kw) + " nkw, " + n(czlon_rej::pole_ewidencyjne) + " pew, " +
         n(czlon_rej::dokladnosc_pola) + " drp, " + n(czlon_rej::pole_ewidencyjne_uom) + " uom, jsonget(links,'" +
         kodek(k).nazwa(czlon_rej::adres_dzialki) + "') adr_dz from obj ";
}

bool wybierz_dzialki_protokolu(const kontekst& k, kit::mem::table& t, const std::string& koniec,
                               const kit::db::params& p) {
  return sql_do_mem_rest(k.Database, t, select_dzialek_protokolu(k) + koniec, {}, {}, p, "ekw,nkw,adr_dz").ok;
}

bool dopisz_dzialke_protokolu(const kontekst& k, stan_raportu& s, kit::mem::table& cel, int64_t id, int64_t glowna) {
  // This replaces the contents of s.trap4, so `cel` must be another table.
  if (!wybierz_dzialki_protokolu(k, s.trap4, "where id=" + std::to_string(id)) || s.trap4.record_count() == 0)
    return false;
  s.trap4.first();
  cel.append();
  // Columns are matched by name: those `cel` lacks are skipped, and those only `cel` has are not
  // filled from here.
  for (const auto& f : s.trap4.fields())
    if (cel.find_field(f.name) >= 0) cel.set(f.name, s.trap4.get(f.name));
  cel.set("glowna", glowna);
  cel.post();
  return true;
}

std::string opisz_dzialke_protokolu(const kontekst& k, stan_raportu& s, kit::mem::table& t) {
  const std::string idd = t.as_text("idd");
  // The precinct key is the first 13 characters: "141201_1.0001.12/3" gives "141201_1.0001". A
  // shorter text is taken whole.
  const std::string obr = idd.substr(0, std::min<size_t>(13, idd.size()));
  std::string nazwa = obr;
  if (s.tobr.active() && s.tobr.locate("idobr", {kit::value{obr}})) nazwa = s.tobr.as_text("nazwa");
  t.set("obreb", nazwa);
  t.set("nr_dz", id_dz_czesc(idd, czesc_id::numer, k.ar_map));
  const auto l = kit::json::doc::parse(t.as_text("links"));
  const std::string jr = l ? link_pierwszy(&*l, kodek(k).nazwa(czlon_rej::jrg_dzialki)) : std::string();
  if (!jr.empty()) {
    t.set("jrg2", jr);
    t.set("jr", jrg_nr(k, jr));
  }
  return jr;
}

}  // namespace dira
