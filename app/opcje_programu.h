#pragma once
// The program options of the "Opcje" dialog: how data are printed, how GML files are read,
// how the map draws unit boundaries, the tabs' place, the palette and the start-up switches.
// Most live in the user's server options (keys with or without the account's id), three in
// the open project, the rest in opcje.ini of the per-user folder. Reading gives the stored
// values or their defaults; saving writes every store once and gives the session the values
// the program works with.

#include <filesystem>
#include <optional>
#include <string>

#include "app/start.h"
#include "model/opcje.h"
#include "model/rekordy.h"

namespace dira {

struct opcje_programu {
  // --- printing ---
  bool nazwa_wlasna = true;  ///< "nazwa_wlasna"
  int jednostki = 1;         ///< "pow": 0 metres, 1 hectares
  bool imiona_r = false, dr_drugie_imie = false, dr_nip = false, dr_pesel = false, dr_do = false, naz_skr = false;
  const kodek_obj* schemat = &kodek_obj::schemat_2015();  ///< the project's schema (its option)
  double wsp_etykiet = 1.15;  ///< "wsp_etykiet"+id and project "wsp_etykiet"
  bool naz_imi = true;        ///< "naz_imi"+id: surname first
  bool rap_prot_ust_ios = true, ar_map = true, sort_os = false;
  // --- GML import and export ---
  bool imp_gml_kontrola = false;
  bool imp_gml_zamien_xy = false;  ///< project
  bool imp_gml_arch = false, imp_gml_zaok_xy = false, imp_gml_xml = false, imp_gml_redakcja = false;
  std::string xsd = "egib111";  ///< opcje.ini [Opc] xsd
  bool gml_etyk = true;
  // --- the map ---
  bool dodi_obr_pob = false, dodi_jew_pob = false;
  // --- look ---
  std::optional<polozenie_zakladek> zakladki = polozenie_zakladek::gora;  ///< none: a stored number naming no place
  std::string skin = "TheBezier";  ///< opcje.ini [Wyglad] skin; "" the platform's look
  std::string paleta = "Gloom Gloom";  ///< opcje.ini [Skin] color
  bool prace_start = false;            ///< opcje.ini [Opc] prace_start
  // --- other ---
  bool zap_zaz_dz = false, hint_wer_gml = false, dxf_red = false, open_last = true;
};

/// The schema sets offered, as (shown name, stored value).
inline constexpr std::pair<const char*, const char*> schematy_gml[] = {
    {"EGiB 1.9", "egib"}, {"EGiB 1.11", "egib111"}, {"EGiB 2015 (stary schemat)", "egib_2015"}};
/// The palettes of the skin: a dark one of our own and the portable style's light one.
inline constexpr const char* palety_skorki[] = {"Gloom Gloom", "Jasna"};
/// The skins offered behind "-- brak --" (the platform's look).
inline constexpr const char* skorki[] = {"TheBezier"};

/// The label factor as stored: outside 0.1..1.9 (the ends kept) it becomes 1.15.
double wsp_etykiet_dozwolony(double x);

/// The options as stored for the account `user_id` (the project's ones from the open project,
/// their defaults without one).
opcje_programu czytaj_opcje_programu(const std::filesystem::path& dir_user, int user_id);

/// What the save came to in each database store.
struct wynik_zapisu_opcji {
  wynik_opcji uzytkownik, projekt;
};
/// Writes every option (the label factor made allowed first), each store reloaded before and
/// saved once, and sets the session's values; the tabs' place is written only when one is
/// chosen. The skin is written whichever it is.
wynik_zapisu_opcji zapisz_opcje_programu(const opcje_programu& o, const std::filesystem::path& dir_user, int user_id);

}  // namespace dira
