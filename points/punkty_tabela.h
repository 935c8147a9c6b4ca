#pragma once
// Survey points: objects of the layer "Punkty" (Typ "Punkty") kept beside the boundary points
// of the register, and the memory table the points tab and the point reports show them in.
//
// A stored point: Attr holds texts only - "Numer", "H" (three decimals, decimal comma), "SPD",
// "ISD", "STB", "OZR", "Operat", "KAT", "DOD", "Data", "Data_mod"; X and Y hold one point
// (1e20, 0, coordinate: X the northing, Y the easting) or nothing; TagStr the remarks; Kolor
// the marker colour; Visible whether both coordinates are there.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "model/tabela_punktow.h"

namespace dira {

inline constexpr std::string_view warstwa_punktow = "Punkty";
inline constexpr std::string_view klasa_pkt_gr = "EGB_PunktGraniczny";

/// The marker colour of imported points (silver).
inline constexpr int kolor_punktu = 12632256;

/// The built-in point categories, in the dictionary's order; the program compares with and
/// writes these very texts.
inline constexpr std::array<std::string_view, 4> kategorie_pkt{
    "Punkty niepodlegające modyfikacji",
    "Punkty zmodyfikowane w ramach realizacji prac geodezyjnych",
    "Punkty projektowane i nowo utworzone w ramach realizacji prac geodezyjnych",
    "Punkty usunięte z zasobu",
};

/// The code lists of the three point codes, as "value-description" items.
inline constexpr std::array<std::string_view, 2> opisy_spd{"1-ustalony", "2-nieustalony"};
inline constexpr std::array<std::string_view, 2> opisy_isd{"1-spełnia", "2-nie spełnia"};
inline constexpr std::array<std::string_view, 6> opisy_stb{
    "1-brak informacji",      "2-niestabilizowany", "3-znak naziemny",
    "4-naziemny i podziemny", "5-znak podziemny",   "6-szczegół terenowy I gr. dokł."};

/// Rebuilds `tt` as kind `typ` and fills it with the project's survey points (no grid hears of
/// it until the end; the table stays on the point it was on when that point is still there).
/// With `zaznaczone` only those points are loaded: they are marked with Tag 1 first (every other
/// object 0), the marks other commands read. Kind 1 is ordered by the sort key.
void zaladuj_punkty(kit::db::store& db, kit::mem::table& tt, int typ, const std::vector<int64_t>* zaznaczone = nullptr,
                    bool lokalnie = true);

/// Marks with Tag 1 the objects `ids` and every other object with 0.
bool oznacz_punkty(kit::db::store& db, const std::vector<int64_t>& ids, bool lokalnie);

/// One row of the points table as the write-back and the commands read it.
struct punkt_wiersz {
  int64_t id = 0;  ///< 0 for a row not stored yet
  std::string nr, kod;
  std::optional<double> x, y, z;
  std::string uwagi, isd, spd, stb, operat, ozr, kat, dod, data, data_mod;
  std::optional<int64_t> kolor;
};
/// The current row of the table.
punkt_wiersz punkt_z_tabeli(const kit::mem::table& tt);

/// The survey point geometry: (1e20, 0, value) for a coordinate, nothing without one.
std::vector<double> tablica_punktu(double wsp);
/// The coordinate a point array holds: element 2 when the array is a point and it is below
/// the marker value; nothing otherwise (fewer than three elements included).
std::optional<double> wsp_punktu(const std::vector<double>& tablica);

/// The height as "H" stores it: three decimals, decimal comma ("123,456").
std::string wysokosc_txt(double z);

}  // namespace dira
