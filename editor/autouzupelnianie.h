#pragma once
// The auto-fill actions of the editor's "Autouzupełnianie" menu: links of a building to the
// parcels it stands on, of a parcel to its precinct and to the boundary points at its vertices,
// of a utility device to its elevations; a building's free number in its precinct; building,
// premises and room areas; a parcel's area and land-use settlement. Each changes only the
// editor's rows (the object as the editor shows it: its rows and its edited geometry); nothing
// is stored before the object is saved. Candidates are the shapes of the main map's layers
// (named after their classes) and the project's rows.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/edycja_obiektu.h"

namespace dira {

class mapa_uslugi;
class mapa_warstwy;

enum class akcja_auto {
  dz_pkt_gra,       ///< "Powiąż z punktami granicznymi"
  dz_obr,           ///< "Powiąż z obrębem (lokalizacjaDzialki)"
  find_ges_rzedna,  ///< "Wyszukaj rzędną (rzednaObiektu)"
  rozlicz_kl,       ///< "Oblicz powierzchnię ewidencyjną i rozlicz klasoużytki"
  bud_id,           ///< "Nadaj identyfikator (pierwszy wolny numer w obrębie)"
  bud_dz,           ///< "Powiąż z działkami"
  bud_pow_zab,      ///< "Policz powierzchnię zabudowy"
  bud_pow_lokali,   ///< "Policz powierzchnię lokali wyodrębnionych"
  bud_pow_pp,       ///< "Policz powierzchnię pomieszczeń przynależnych"
  pom_przy,         ///< "Policz liczbę i powierzchnię pomieszczeń przynależnych"
};

struct opis_akcji_auto {
  akcja_auto akcja;
  std::string_view nazwa;  ///< the menu item's caption
  std::string_view klasy;  ///< the classes it is offered for, ";"-separated
};
/// The actions in the menu's order.
const std::vector<opis_akcji_auto>& akcje_autouzupelniania();
/// The action is offered for the class: its class list holds the name; the elevation search
/// also for every "GES_" class but "GES_Rzedna".
bool akcja_oferowana(const opis_akcji_auto& a, std::string_view klasa);

/// Links "dzialkaZabudowana" to every parcel of the map whose overlay with the building has an
/// area above 0.5; the old ones go first. True when the rows changed.
bool auto_bud_dz(const kontekst_edycji& k, stan_edytora& s, mapa_warstwy* mapa);
/// The precinct prefix of the building's first parcel with the next free building number
/// ("<precinct>.<highest + 1>_BUD"); a filled row is replaced only when `zastap` (old, new)
/// agrees. True when the row changed.
bool auto_bud_id(const kontekst_edycji& k, stan_edytora& s, mapa_warstwy* mapa,
                 const std::function<bool(const std::string& stary, const std::string& nowy)>& zastap);
/// The first row "lokalizacjaDzialki" takes the precinct of the map that overlays the parcel by
/// more than 0.5 (the last such one). True when the row changed.
bool auto_dz_obr(const kontekst_edycji& k, stan_edytora& s, mapa_warstwy* mapa);

/// A vertex without a boundary point (x the northing).
struct brak_punktu {
  double x = 0, y = 0;
};
/// Links "punktGranicyDzialki" (a parcel) or "punktGranicyObrebu" (a precinct) to the boundary
/// points within 0.01 of its vertices, in vertex order, closing vertices left out; the old links
/// go first. The vertices that found no point.
std::vector<brak_punktu> auto_dz_pkt_gra(const kontekst_edycji& k, stan_edytora& s);
/// The name of the link the boundary-point action fills for the class.
std::string link_punktow_granicy(std::string_view klasa);
/// Adds links "rzednaObiektu" to the elevations of the map at a point object's point (to the
/// centimetre) or inside its shape, each once; one empty row goes first. True when rows changed.
bool auto_find_ges_rzedna(const kontekst_edycji& k, stan_edytora& s, mapa_warstwy* mapa);
/// The land-use classes from the contour layers (adjusted to the parcel's area), then the
/// parcel's area in hectares with 4 decimals and its precision "1", the contours read off
/// `mapa` (nullptr: no classes). True when the rows changed.
bool auto_rozlicz_kl(const kontekst_edycji& k, stan_edytora& s, mapa_uslugi* mapa);
/// "powZabudowy" := the plane area of the edited geometry, whole square metres.
bool auto_bud_pow_zab(const kontekst_edycji& k, stan_edytora& s);
/// "lacznaPowUzytkowaLokaliWyodrebnionych" := the usable areas of the building's premises.
bool auto_bud_pow_lokali(const kontekst_edycji& k, stan_edytora& s);
/// "lacznaPowUzytkowaPomieszczenPrzynaleznych" := the rooms of the building and of its premises,
/// each room once.
bool auto_bud_pow_pp(const kontekst_edycji& k, stan_edytora& s);
/// The premises' "liczbaPomieszczenPrzynaleznych" and "powPomieszczenPrzynaleznychDoLokalu"
/// from the rooms it links (both empty without rooms).
bool auto_pom_przy(const kontekst_edycji& k, stan_edytora& s);

}  // namespace dira
