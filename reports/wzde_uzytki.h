#pragma once
// The lines of the lists of changes for divisions: for every old parcel of `trap` its land uses
// (the register's, or those of its transitional state) on the left beside the land uses of its
// new parcels from `trap3` on the right, into `trap2`, with the four area sums on the parcel's
// last line.

#include <expected>
#include <functional>
#include <string>

#include "common/kontekst.h"
#include "kit/memtable/table.h"

namespace dira {

struct opcje_uzytkow_wzde {
  bool stan_nowy_z_pliku = false;    ///< the new state came from outside the old state's layers
  bool nie_zmieniaj_pow_dz = false;  ///< keep the old register area for a parcel not divided
};

/// Fills `trap2` (defined, open) from `trap` (in its order) and `trap3`; the transitional copies
/// settled by "corobic" 3 leave `trap` and `trap2`, the lists being numbered again. `krok` is
/// called every 10 old parcels (the progress). The land uses of the register are read from
/// the project of `k`.
void wczytaj_uzytki(const kontekst& k, kit::mem::table& trap, kit::mem::table& trap3, kit::mem::table& trap2,
                    const opcje_uzytkow_wzde& o, const std::function<void()>& krok = {});

/// How the land-use step runs beside its caller: on a thread of its own, over copies of the
/// tables and a connection of its own to the project (a connection and a table stay on the
/// thread that made them).
struct zadanie_uzytkow {
  /// On the worker, every 10 old parcels: the progress (the caller queues it to its thread).
  std::function<void()> krok;
  /// On the worker, once, after its last write: the caller's wait may end.
  std::function<void()> koniec;
  /// On the caller while the worker runs, returning after `koniec`; empty: the caller blocks.
  std::function<void()> czekaj;
};

/// wczytaj_uzytki as that task: `trap`, `trap3` and `trap2` are copied (every row, in the order
/// each shows them), the worker opens the project of `k` again and fills the copies with no
/// option store and no map; when it has ended the copies' rows replace the tables' (trap keeps
/// its order). The message the surveyor is shown when the project cannot be opened again or
/// the task failed; the tables are then as they were.
std::expected<void, std::string> wczytaj_uzytki_zadanie(const kontekst& k, kit::mem::table& trap,
                                                        kit::mem::table& trap3, kit::mem::table& trap2,
                                                        const opcje_uzytkow_wzde& o, const zadanie_uzytkow& z);

/// Makes the land uses of `t_kl` (def_tab_uzytki, areas in square metres) sum to the reduced
/// area rounded to whole square metres: each in proportion, rounded, the remainder over 0.4 m2
/// to the largest. Land uses summing to 0 stay as they are.
void wyrownaj_uzytki(kit::mem::table& t_kl, double pow_zred_m2);

}  // namespace dira
