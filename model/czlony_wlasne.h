#pragma once
// The members of the program's own objects, which no schema defines and every project spells
// alike: the survey points of the layer "Punkty", the frames of the atlas sheets, the marks a
// division or a merge leaves on the new parcels, the parcel identifier of a layer brought from
// elsewhere. Code outside model/ names them here, as it names the register's members through
// the codec (model/rekordy.h).

#include <array>
#include <string_view>

namespace dira::czl {

// --- a survey point (layer "Punkty") ---
inline constexpr std::string_view numer = "Numer";
inline constexpr std::string_view spd = "SPD";  ///< the data source code
inline constexpr std::string_view isd = "ISD";  ///< the accuracy code
inline constexpr std::string_view stb = "STB";  ///< the stabilisation code
inline constexpr std::string_view ozr = "OZR";  ///< the mark in the source material
inline constexpr std::string_view operat = "Operat";
inline constexpr std::string_view kat = "KAT";  ///< the category
inline constexpr std::string_view dod = "DOD";  ///< remarks
inline constexpr std::string_view wysokosc = "H";
inline constexpr std::string_view data = "Data";          ///< when it was made
inline constexpr std::string_view data_mod = "Data_mod";  ///< when it was last changed

// --- an atlas sheet's frame (its number is "Numer" too) ---
inline constexpr std::string_view id_szablonu = "__idSzablonu";
inline constexpr std::string_view nr_arkusza = "__Nr";
inline constexpr std::string_view id_mapy = "__idMapy";
inline constexpr std::string_view ramka = "__ramka";       ///< 0: the sheet's frame itself
inline constexpr std::string_view data_mapy = "__dataMapy";  ///< when the sheet's map was made
inline constexpr std::string_view data_zmiany = "__dataMod";  ///< when the frame last changed
inline constexpr std::string_view ozn_ramki = "__oznRamki";
inline constexpr std::string_view wys_ramki = "__wyRamki";
inline constexpr std::string_view szer_ramki = "__szRamki";
inline constexpr std::string_view obrot = "__obrot";
inline constexpr std::string_view skala = "Skala";

// --- what a division or a merge leaves on the new parcels ---
inline constexpr std::string_view dzialka_dzielona = "idDzialkiDzielonej";
inline constexpr std::string_view dzialki_laczone = "idDzialekLaczonych";
inline constexpr std::string_view pow_wyrownana = "powWyrownana";
inline constexpr std::string_view ofu_projektu = "OFU_PROJ";

/// The name the number of a new parcel may have on a layer of new parcels, after the register's
/// identifier and before the names below.
inline constexpr std::string_view id_dzialki_warstwy = "id_dzialki";
/// The names a parcel's identifier goes by in a layer brought from elsewhere, after the
/// register's own.
inline constexpr std::array<std::string_view, 4> identyfikatory_dzialki_warstwy = {"idd", "numer", "nr", "nr_dz"};

}  // namespace dira::czl
