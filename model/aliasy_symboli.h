#pragma once
// The symbol definitions kept on the account server are written with the symbol codes of the
// 2015 schemas; a project of the 2021 schemas reaches them through this one table of aliases
// (the map's symbol of one object and the map redaction both read it).

#include <string_view>
#include <vector>

namespace dira {

struct alias_symbolu {
  std::string_view kod_2015;
  std::vector<std::string_view> kody_2021;  ///< in this order
};

/// The 2021 codes that take the definition of each 2015 code, in table order. OTZI comes under
/// two 2015 codes; a search by code finds the first.
const std::vector<alias_symbolu>& aliasy_symboli_2021();

}  // namespace dira
