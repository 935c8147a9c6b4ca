#pragma once
// The layer of boundary points that meet chosen codes: copies of the EGB_PunktGraniczny objects
// whose accuracy (ISD), acquisition (SPD) and stabilisation (STB) codes equal the values asked,
// each copy an object of the layer named after the criteria, with an identity of its own. A run
// replaces the layer of the same name; it is one operation with its undo group.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/kontekst.h"

namespace dira {

inline constexpr std::string_view klasa_punktow_kryteriow = "EGB_PunktGraniczny";

/// The codes asked; 0 asks nothing of that code.
struct kryteria_punktow {
  int isd = 0;  ///< 1 meets the accuracy conditions, 2 does not
  int spd = 0;  ///< 1 established, 2 not
  int stb = 0;  ///< 1 to 6
};

/// "ISD" + code, "SPD" + code, "STB" + code for each code asked, in that order ("ISD1STB3");
/// "" when nothing is asked.
std::string nazwa_warstwy_punktow(const kryteria_punktow& k);

inline constexpr const char* msg_brak_kryteriow = "Brak kryteriów!";

struct wynik_punktow_kryteriow {
  bool ok = false;             ///< committed (false: the project is as it was)
  std::string warstwa;         ///< the layer's name; "" when nothing was asked
  int64_t punktow = 0;         ///< copies written
  int64_t usunietych = 0;      ///< rows of the replaced layer deleted
  std::string grupa;           ///< the undo group's key
};

/// Replaces the layer of the criteria with copies of the matching points of k.Database (their
/// own codes, a 2015 project's through their mapping). Nothing when no code is asked.
wynik_punktow_kryteriow utworz_warstwe_punktow(const kontekst& k, const kryteria_punktow& kr);

}  // namespace dira
