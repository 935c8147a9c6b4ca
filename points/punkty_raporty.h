#pragma once
// The point reports of the points tab: the survey points in the comparison form (points/punkty_
// tabela.h, kind 1), each beside its previous state - the register's boundary point of the same
// number as read from the register (the archive's imported version first), else as it is now -
// with the shift, filtered by category, and for a grouped template the categories met.
//
// A number matches an identifier that equals it or whose last dotted part is it ("1128" is the
// point D.143204_2.0033.1128, "28" is not); the number goes into the query as a parameter.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "model/rekordy.h"

namespace dira {

/// The category of points without one, as the options dialog lists it.
inline constexpr std::string_view kategoria_pusta = "- punkty bez wprowadzonej kategorii -";

/// The categories of the project's survey points, each once ("" for none), in no set order.
std::vector<std::string> kategorie_punktow(kit::db::store& db);

/// The previous state of a number: the boundary point found and its distance from (x, y).
struct punkt_poprzedni {
  kit::db::record r;
  double odl = 0;
  /// Its position: the previous geometry (Xp, Yp) when the update moved it, else its own.
  std::optional<double> x, y;
};
/// Rule by rule: archived register versions of that number, archived ones ending with it (the
/// nearest), current points of that number, current ones ending with it (the nearest).
std::optional<punkt_poprzedni> poprzedni_punkt(kit::db::store& db, const kodek_obj& schemat, std::string_view nr,
                                               double x, double y);

struct opcje_raportu_pkt {
  bool wszystkie = false;  ///< "wszystkie punkty" (else the selected ones)
  bool id_dot = false;     ///< new points of a list layout take their own number as "Identyfikator"
  /// The categories ticked (kategoria_pusta for points without one); nothing: all of them.
  std::optional<std::set<std::string>> kategorie;
  std::string ui = "1";    ///< the template's layout: "1" a list, "2" grouped by category
  bool uzywa_dot = false;  ///< the template prints previous states ("x_dot")
};

struct dane_raportu_pkt {
  /// The precinct identifiers of the matched register points, each followed by ";".
  std::string rap_teryt;
};

/// Fills `trap` (comparison form) and, for layout "2", `trap2` (id, kat) with one row per
/// category met in order of first appearance.
dane_raportu_pkt zbierz_dane_raportu(const kontekst& k, kit::mem::table& trap, kit::mem::table& trap2,
                                     const opcje_raportu_pkt& o, const std::vector<int64_t>* zaznaczone);

/// The report's variable `nazwa` for the current row of `trap` (`lp` its running number):
/// "lp", "status", "kod", the project's "wykonawca", "kierownik", "sporzadzil", "id_pracy",
/// "info_" + option, "inf_u_" + the name of one of the user's own project fields (its value
/// from `pole_uzytkownika`; "" without it), and "jew", "id_jew", "obreb", "id_obreb" from
/// `rap_teryt` or the project's TERYT. nullopt for a name it does not know.
std::optional<std::string> zmienna_raportu_pkt(
    const kontekst& k, const kit::mem::table& trap, int lp, const std::string& rap_teryt, std::string_view nazwa,
    const std::function<std::string(std::string_view nazwa)>& pole_uzytkownika = {});

}  // namespace dira
