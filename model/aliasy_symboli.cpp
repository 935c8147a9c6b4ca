/*
 * Holds the fixed table from 2015 symbol codes to the 2021 codes that share their definitions. It
 * is built on the first call, and every caller gets a reference to the same constant vector.
 */
#include "model/aliasy_symboli.h"

namespace dira {

const std::vector<alias_symbolu>& aliasy_symboli_2021() {
  // Order matters: OTZI stands under SUUS25 and again under SUUS15_01, so a search from the top
  // ends at SUUS25, and swapping the two rows would change its symbol. The views point to string
  // literals, so they stay valid.
  static const std::vector<alias_symbolu> a = {
      {"SUUS25",
       {"SUWW", "SUWU", "SUKU", "SUKW", "SUEU", "SUGW", "SUGU", "SUCW", "SUCU", "SUTU", "SUSU", "SUNU", "OTDI", "OTZI",
        "OTWI"}},
      {"SUUS02", {"SUWH"}},
      {"SUUS28", {"SUWD"}},
      {"SUUS13", {"SUWS"}},
      {"SUUS14", {"SUWG"}},
      {"SUUS05", {"SUKK"}},
      {"SUUS15_01", {"EGBO", "EGPGS", "SUKS", "SUTK", "SUPK", "SUPW", "SUPP", "SUPN", "OTDD", "OTZI"}},
      {"SUKM", {"SUKM"}},
      {"SUKE", {"SUKE"}},
      {"SUET", {"SUET"}},
      {"SUSM01", {"SUEO", "SUEM"}},
      {"SUEA", {"SUEA"}},
      {"SUEL", {"SUEL"}},
      {"SUTW", {"SUTW"}},
      {"SUUS17_01", {"SUGS", "SUTS", "SUES"}},
      {"SUUS22_1b", {"SUPWP"}},
      {"SUUS22_1a", {"SUPWK", "OTDA"}},
      {"SUEPN", {"SUEPN_P", "SUEPN"}},
      {"SUEPS", {"SUEPS_P", "SUEPS"}},
      {"SUEPW", {"SUEPW_P", "SUEPW"}},
      {"SUEPWW", {"SUEPWW_P", "SUEPWW"}},
      {"SUTPN", {"SUTPN_P", "SUTPN"}},
      {"SUSM07", {"SUPY"}},
      {"OBOP01_01", {"OTZG"}},
      {"OBOP02_01", {"OTZL"}},
      {"OBOO01_01", {"OTDF"}},
      {"OBOO02_01", {"OTDT"}},
      {"OBOO04_01", {"OTDP"}},
      {"KTOK02", {"OTOB"}},
      {"KTOK04", {"OTOF"}},
      {"BUBS05", {"OTSP"}},
      {"BUBS04", {"OTSZ"}},
  };
  return a;
}

}  // namespace dira
