#pragma once
// The boundary-point update: a new survey of boundary points read into the point table `tt`,
// each row matched by its number with the project's boundary point ("idPunktu"), old and new
// values side by side with their differences, and qualified as changed or not by a deviation
// threshold and by the codes and documents. The window over it is points/ui/punkty_gra_dlg.h.
//
// Qualification: a move counts when dl rounded to centimetres exceeds the threshold (equal does
// not); a code (SPD, ISD, STB), the OZR or the documents count only when the survey gives them
// (a column the file lacks changes nothing); documents are compared as lists, in any order.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/memtable/table.h"
#include "points/opcje_wpisy.h"

namespace dira {

inline constexpr std::string_view uwaga_do_usuniecia = "Punkt do usunięcia";
inline constexpr std::string_view uwaga_nowy = "Punkt nowy";
/// A number that two or more boundary points carry: the first of them is matched.
inline constexpr std::string_view uwaga_niejednoznaczny = "Kilka punktów granicznych o tym numerze";

/// The default threshold [cm] (the user's option opc::odch_pkt).
inline constexpr int odchylka_domyslna = opc::odch_pkt.domyslna;

/// Closes `tt` and defines it anew, empty: id, ido, idpkt1, x1, y1, isd1, spd1, stb1, operat1,
/// ozr1, idpkt2, x2, y2, isd2, spd2, stb2, operat2, ozr2, dx, dy, dl, uwagi, jest, dod,
/// zmiana_tylko_kerg.
void make_tab_gra(kit::mem::table& tt);

/// Appends a row per row of the point-list importer's mode 2 table (numer, x, y, SPD, ISD, STB,
/// Operat, OZR, Dodatkowe_inf); the coordinates only when both are there.
void dodaj_z_importu(kit::mem::table& tt, kit::mem::table& imp);

struct wynik_dopasowania {
  bool ok = false;  ///< false: a row could not be posted (the rows before it are matched)
  int dopasowane = 0, nowe = 0, do_usuniecia = 0;
  /// Numbers that more than one boundary point carries, each once, in table order.
  std::vector<std::string> niejednoznaczne;
};

/// Matches every row of `tt` with the project's boundary points and qualifies it with the
/// threshold `prog_cm`. Synchronous writes are off while it runs on a local project and back
/// on however it ends.
wynik_dopasowania dopasuj_punkty(const kontekst& k, kit::mem::table& tt, int prog_cm);

/// Qualifies the current row, which must be in edit state: `jest` and `zmiana_tylko_kerg`.
void ustaw_zmiana(kit::mem::table& tt, int prog_cm);
/// Every row again with a new threshold (the differences are not recomputed); false when a
/// row could not be posted.
bool kwalifikuj_punkty(kit::mem::table& tt, int prog_cm);

/// The point category of the current row; `operat_kwalifikuje` is the window's setting
/// "Zmiana wyłącznie w polu "Operat" kwalifikuje punkt ... do kategorii punktów zmienionych".
std::string_view kategoria_zmiany(const kit::mem::table& tt, bool operat_kwalifikuje);

/// Two comma lists of documents differ: another number of entries, or an entry of one missing
/// from the other (entries trimmed of blanks, order ignored).
bool operaty_rozne(std::string_view a, std::string_view b);

/// Which pairs of old and new cells of the current row the table colours as different: the
/// coordinates by more than a millimetre, a code or the OZR the survey gives and the old one
/// lacks or differs from, the documents as lists.
struct roznice_punktu {
  bool x = false, y = false, spd = false, isd = false, stb = false, ozr = false, operat = false;
};
roznice_punktu roznice(const kit::mem::table& tt);
/// The same for row `wiersz` (0-based) of the table's view.
roznice_punktu roznice(const kit::mem::table& tt, int wiersz);

}  // namespace dira
