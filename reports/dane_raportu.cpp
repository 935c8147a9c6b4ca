/*
 * Holds the tables of a report being prepared and keeps them in step while the engine walks
 * through them. zbiory_raportu hooks db_rap_move and db_rap2_move to the datasets, and prot_ust
 * and ui decide which of trap and trap2 leads the other. The hooks keep references to the context
 * and the state, so both must outlive the datasets.
 */
#include "reports/dane_raportu.h"

#include "common/sql_mem.h"
#include "model/udzialy.h"
#include "model/uzytki.h"

namespace dira {

stan_raportu::stan_raportu() {
  def_tab_wlasc(t_wl);
  def_tab_wlasc(t_wd);
}

// The owner and holder tables are not touched here: they are defined once, in the constructor.
void stan_raportu::resetuj_tabele() {
  for (auto* t : {&trap, &trap2, &trap3}) {
    t->close();
    t->set_index_name("");
    t->set_index_fields("");
    t->clear_definitions();
  }
  for (auto* t : {&trap, &trap2, &trap3}) {
    t->set_filtered(false);
    t->set_filter("");
  }
  prot_ust = 0;
  lpp = 1;
}

bool zaladuj_obreby(const kontekst& k, stan_raportu& s) {
  return sql_do_mem(k.Database, s.tobr,
                    "select id, jsonget(attr,'idObrebu') idobr, jsonget(attr,'nazwaWlasna') nazwa  from obj where "
                    "(typ='EGB_ObrebEwidencyjny') order by jsonget(attr,'nazwaWlasna') collate POLISH")
      .ok;
}

namespace {
// Report kinds fill trap with different columns, so a column is checked here before it is read.
bool ma(const kit::mem::table& t, std::string_view kol) { return t.active() && t.find_field(kol) >= 0; }
bool jest_wiersz(const kit::mem::table& t) { return t.active() && !t.eof() && t.record_count() > 0; }
}  // namespace

void db_rap_move(const kontekst& k, stan_raportu& s) {
  if (!jest_wiersz(s.trap)) return;
  if (s.laduj_osoby) {
    // A row without jrg2 still runs both loads, with an empty unit.
    const std::string jr = ma(s.trap, "jrg2") ? s.trap.as_text("jrg2") : std::string();
    opcje_udzialow o;
    o.z_adresami = true;
    o.sufiks_linku = "G";
    o.wlasciciele = true;
    jr_wl_wd(k, jr, o, s.t_wl);
    o.wlasciciele = false;
    jr_wl_wd(k, jr, o, s.t_wd);
  }
  if (s.laduj_klu) dz_klu(k, ma(s.trap, "id") ? static_cast<int>(s.trap.as_int("id")) : 0, s.t_kl);
  if (s.prot_ust > 0 && s.prot_ust != 3 && ma(s.trap, "glowna") && s.trap2.active())
    s.trap2.locate("id", {kit::value{s.trap.as_int("glowna")}});
  // trap leads here: on a row with id 7 the filter becomes "id=7" for ui 9 and "idr=7" for ui 18.
  if ((s.ui == "9" || s.ui == "18") && s.trap2.active() && ma(s.trap, "id")) {
    s.trap2.set_filter((s.ui == "9" ? "id=" : "idr=") + std::to_string(s.trap.as_int("id")));
    s.trap2.set_filtered(true);
  }
}

void db_rap2_move(stan_raportu& s) {
  static const char* const wlasne[] = {"9", "11", "12", "15", "16", "18", "19", "20", "21"};
  // In this mode db_rap_move positions trap2 from trap; filtering trap from trap2 as well would
  // make each table drive the other.
  if (s.prot_ust > 0 && s.prot_ust != 3) return;
  for (const char* u : wlasne)
    if (s.ui == u) return;
  if (!jest_wiersz(s.trap2) || !ma(s.trap2, "id") || !s.trap.active()) return;
  // Here trap2 leads: with its current id 12, trap shows just the rows whose glowna is 12.
  s.trap.set_filter("glowna=" + std::to_string(s.trap2.as_int("id")));
  s.trap.set_filtered(true);
}

zbiory_raportu::zbiory_raportu(const kontekst& k, stan_raportu& s, kit::report::engine& e) {
  auto rap = [&k, &s] { db_rap_move(k, s); };
  auto rap2 = [&s] { db_rap2_move(s); };
  m_rap = kit::report::table_dataset(s.trap, {rap, rap, rap});
  m_rap2 = kit::report::table_dataset(s.trap2, {rap2, rap2, rap2});
  m_rap3 = kit::report::table_dataset(s.trap3);
  e.set_dataset("raport", m_rap.get());
  e.set_dataset("raport2", m_rap2.get());
  e.set_dataset("raport3", m_rap3.get());
}

}  // namespace dira
