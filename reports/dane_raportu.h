#pragma once
// The data of the "Raporty" tab while a report is prepared: its memory tables (filled by the
// report kinds), its counters and sums, and what happens on every move of the engine through
// the datasets "raport" and "raport2": the owners, holders and land-use classes of the row are
// loaded, and the other table is positioned or filtered to the rows of the current one.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "kit/memtable/table.h"
#include "kit/report/dataset.h"
#include "kit/report/engine.h"

namespace dira {

struct stan_raportu {
  kit::mem::table trap, trap2, trap3, trap4, trap5, tmp, tmp2, t_dz;
  kit::mem::table tobr;        ///< precincts of the project: id, idobr, nazwa
  kit::mem::table t_kl;        ///< land-use classes of the parcel of the current trap row
  kit::mem::table t_wl, t_wd;  ///< owners and holders of its registration unit
  kit::mem::table tatlas;      ///< reports kept for the atlas: idd, raport
  bool trap4_wyrownanie = false;  ///< trap4 holds an area equalisation

  double skala_wyr = 0;  ///< scale of the last map picture
  double suma_pow_ew = 0, wzde_suma_pew = 0, wzde_suma_pew2 = 0, suma_kl = 0;
  bool wzde_idd2 = false;
  bool laduj_klu = false, laduj_osoby = false, imiona_r = false;
  bool drukuj_wyrownanie = false;
  int lpp = 1, lp_ust = 0, nr_prot = 0;
  int prot_ust = 0;  ///< protocol mode 0, 1 or 3
  int licznik_brak_numeru = 0;
  std::string ui = "1";
  std::string numery_dzialek, rap_nr;
  int id_trap2_first = 0;
  /// The name proposed for the prepared report's files.
  std::string nazwa_raportu;

  stan_raportu();
  /// Every report table but the work tables of the frame closed, definitions and filters
  /// cleared; the counters of a report start.
  void resetuj_tabele();
};

/// The precincts of the project into s.tobr (ordered by name); false when it cannot be read.
bool zaladuj_obreby(const kontekst& k, stan_raportu& s);

/// A move in "raport": owners and holders (option oso), land-use classes (option klu) of the
/// row; trap2 positioned on the row's glowna (protocol mode 1) or filtered to its id (ui 9)
/// or idr (ui 18).
void db_rap_move(const kontekst& k, stan_raportu& s);
/// A move in "raport2": for the kinds where "raport2" is the master, trap is filtered to the
/// rows whose glowna is the current id.
void db_rap2_move(stan_raportu& s);

/// The datasets "raport", "raport2" and "raport3" over the frame's tables with the moves above,
/// bound to an engine while the object lives.
class zbiory_raportu {
 public:
  zbiory_raportu(const kontekst& k, stan_raportu& s, kit::report::engine& e);

 private:
  std::unique_ptr<kit::report::dataset> m_rap, m_rap2, m_rap3;
};

}  // namespace dira
