#pragma once
// What a new survey of boundary points does to the parcels, the land-use and the classification
// contours: every qualified row of the point table `tt` (points/punkty_gra.h) that is new, moved
// or deleted becomes effects in the result table `tz`, each with a yes/no decision the surveyor
// may change.
//
// One routine serves three tasks. Mode 1 analyses: `tz` is made anew and the effects are applied
// to the shapes of a working map (the window's new-state view). Mode 2 repeats the work with the
// decisions of `tz`. Both work on the shapes of the map they get and write nothing. Mode 3 applies
// the accepted effects to the project: its shapes are read from the project itself (a map that
// another session had left unsaved would not count), and everything is written in one
// transaction, so a failure leaves the project as it was.
//
// Order in every mode: new points, then moved points (parcels, land-use, classification
// contours), then deleted points, so later rows see the outlines the earlier ones left.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/memtable/table.h"

namespace kit::gis {
class map;
}

namespace dira {

class zapis_aktualizacji;

inline constexpr std::string_view warstwa_dzialek_gra = "EGB_DzialkaEwidencyjna";
inline constexpr std::string_view warstwa_konturow_uz = "EGB_KonturUzytkuGruntowego";
inline constexpr std::string_view warstwa_konturow_kl = "EGB_KonturKlasyfikacyjny";
inline constexpr std::string_view warstwa_punktow_gr = "EGB_PunktGraniczny";

/// Kinds of effect (`typ` of `tz`).
namespace efekt {
inline constexpr std::string_view pkt_move = "pkt_move", uz_move = "uz_move", kl_move = "kl_move";
inline constexpr std::string_view pkt_new = "pkt_new", pkt_new_uz = "pkt_new_uz", pkt_new_kl = "pkt_new_kl";
inline constexpr std::string_view pkt_del = "pkt_del", pkt_del_uz = "pkt_del_uz", pkt_del_kl = "pkt_del_kl";
}  // namespace efekt

/// Closes `tz` and defines it anew, empty: id, ido, ok, idp, typ, idpkt1, opis, x, y, xold, yold,
/// dod, iddz, point, part (index "itak" on idp;ido;typ).
void make_tab_tz(kit::mem::table& tz);

/// What a run leaves beside `tz`: the objects the update must archive (";" + id + ";" ...) and
/// the version stamp of the run.
struct stan_analizy {
  kit::mem::table tz;
  std::string s_arch = ";";
  std::string czas_wersji;
};

enum class tryb_analizy { analiza = 1, powtorz = 2, zastosuj = 3 };

/// What a run came to.
struct wynik_analizy {
  bool ok = true;  ///< false: mode 3 could not write (nothing of it was kept)
  /// Mode 3: the boundary-point objects added (their map symbols are the caller's) and removed.
  std::vector<int64_t> nowe_punkty, usuniete_punkty;
  /// Mode 3: the classes whose layers the main map must reload ("class|" each once).
  std::string warstwy;
};

/// Runs the analysis on the shapes of `scena` (its layers by the class names above; a missing
/// layer makes its passes do nothing). Modes 2 and 3 on an empty `tz` change nothing. Mode 3
/// loads `scena` from the project first (wczytaj_scene_analizy) and writes through `zapis`, the
/// update's one transaction (points/punkty_aktualizacja.h); without it mode 3 writes nothing.
wynik_analizy analiza(const kontekst& k, kit::mem::table& tt, stan_analizy& s, kit::gis::map& scena,
                      tryb_analizy tryb, zapis_aktualizacji* zapis = nullptr);

/// Empties `scena` and fills it with the parcels, contours and boundary points of the project, as
/// the main map shows them (every shape with its "id_obj").
void wczytaj_scene_analizy(const kontekst& k, kit::gis::map& scena);

/// The text after "Punkt " of a contour row: " - " and the contour's OFU (land use) or OZU+OZK
/// (classification), "" when it has none.
std::string opis_konturu(const kontekst& k, int64_t id, std::string_view warstwa);

/// A Boolean column of the current row (an integer counts by its truth); false for NULL.
bool pole_logiczne(const kit::mem::table& t, std::string_view pole);
/// A number column of the current row; nothing for NULL.
std::optional<double> pole_liczbowe(const kit::mem::table& t, std::string_view pole);
/// Appends `id` and ";" to a list of the form ";id;id;" unless it is there.
void dodaj_do_listy(std::string& lista, int64_t id);

/// Sliding a contour vertex P that lies on the parcel line old–N to the line new–N: it keeps its
/// share of the line's length measured from the moved end, rounded to centimetres (x northing).
struct pkt_xy {
  double x = 0, y = 0;
};
pkt_xy przesun_na_linii(pkt_xy p, pkt_xy stary, pkt_xy nowy, pkt_xy n);

}  // namespace dira
