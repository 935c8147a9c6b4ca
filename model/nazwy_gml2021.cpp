/*
 * Translates 2015 schema names and two kinds of coded values into their 2021 counterparts. Names
 * go through a fixed table that is searched from the start, and a name without an entry comes back
 * as it is. The code conversions accept a number written as text and return an empty text for
 * whatever has no counterpart. The functions keep no state and do not depend on each other.
 */
#include "model/nazwy_gml2021.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/konwersje.h"

namespace dira {

namespace {

// 2015 name, 2021 name. No chains: a 2021 name is never looked up again.
constexpr std::array<std::pair<std::string_view, std::string_view>, 39> names_2021 = {{
    {"nrLokalu", "numerLokalu"},
    {"adresDoKoresOsobyFiz", "adresKorespondencyjnyOF"},
    {"adresDoKoresInstytucji", "adresKorespondencyjnyI"},
    {"adresDoKoresGrupy", "adresKorespondencyjnyPG"},
    {"osobaFizyczna5", "osobaFizyczna"},
    {"malzenstwo4", "malzenstwo"},
    {"instytucja3", "instytucja1"},
    {"podmiotGrupowy1", "podmiotGrupowy"},
    {"EGB_UdzialWlasnosci", "EGB_UdzialWeWlasnosci"},
    {"powierzchniaEwidencyjna", "poleEwidencyjne"},
    {"informacjaODokladnReprezentacjiPola", "dokladnoscReprezentacjiPola"},
    {"powierzchniaEwidencyjna#uom", "poleEwidencyjne#uom"},
    {"podstawaPrawnaUtworzeniaWersjiObiektu", "podstawaUtworzeniaWersjiObiektu"},
    {"operatTechniczny", "operatTechniczny1"},
    {"JRdlaBudynku", "JRBdlaBudynku"},
    {"dzialkaZabudowanaBudynkiem", "dzialkaZabudowana"},
    {"powierzchniaUzytkowaPomieszczenPrzynaleznychDoLokali", "lacznaPowUzytkowaPomieszczenPrzynaleznych"},
    {"lacznaPowUzytkLokaliNiewyodrebnionych", "lacznaPowUzytkowaLokaliNiewyodrebnionych"},
    {"kodStabilizacji", "rodzajStabilizacji"},
    {"kodStabilizacji_dot", "rodzajStabilizacji_dot"},
    {"RCW_Transakcja", "RCN_Transakcja"},
    {"RCW_Wycena", "RCN_Wycena"},
    {"RCW_Nieruchomosc", "RCN_Nieruchomosc"},
    {"RCW_OpisDzialki", "RCN_Dzialka"},
    {"RCW_OpisBudynku", "RCN_Budynek"},
    {"RCW_OpisLokalu", "RCN_Lokal"},
    {"nieruchomosc1", "nieruchomosc"},
    {"adresLokalu", "adresBudynkuZLokalem"},
    {"cenaNieruchomosci", "cenaNieruchomosciBrutto"},
    {"podstawaPrawna1", "podstawaPrawna"},
    {"tytul", "oznaczenieDokumentu"},
    {"nazwaTworcyDokumentu", "tworcaDokumentu"},
    {"dataDokumentu", "dataSporzadzeniaDokumentu"},
    {"cenaTransakcji", "cenaTransakcjiBrutto"},
    {"idTransakcji", "oznaczenieTransakcji"},
    {"opisDzialki1", "dzialka"},
    {"opisBudynku1", "budynek"},
    {"opisLokalu1", "lokal"},
    {"BT_Dokument", "RCN_Dokument"},
}};

}  // namespace

// The whole name must match, which is why "powierzchniaEwidencyjna#uom" has a row of its own
// beside "powierzchniaEwidencyjna". A name already in its 2021 form is not in the first column and
// passes unchanged, so applying the function twice does no harm.
std::string nazwa_gml2021(std::string_view name_2015, bool gml2021) {
  if (!gml2021) return std::string(name_2015);
  const auto it = std::find_if(names_2021.begin(), names_2021.end(),
                               [&](const auto& pair) { return pair.first == name_2015; });
  return std::string(it == names_2021.end() ? name_2015 : it->second);
}

// The text is tested for being an integer before it is converted. "3" gives "1" and "7" gives "2";
// "10" and "abc" both give "".
std::string zrd_na_spd(std::string_view zrd) {
  if (!txt_jest_int(zrd)) return {};
  switch (txt_int(zrd)) {
    case 1: case 3: case 5: case 6: case 9:
      return "1";
    case 2: case 4: case 7: case 8:
      return "2";
    default:
      return {};
  }
}

// Values 1 and 2 give "1", 3 to 6 give "2". Anything else, text that is no integer included, gives
// "", so callers must expect an empty code.
std::string bpo_na_isd(std::string_view bpo) {
  if (!txt_jest_int(bpo)) return {};
  switch (txt_int(bpo)) {
    case 1: case 2:
      return "1";
    case 3: case 4: case 5: case 6:
      return "2";
    default:
      return {};
  }
}

}  // namespace dira
