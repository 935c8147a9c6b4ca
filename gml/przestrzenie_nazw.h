#pragma once
// The namespaces whose prefixes the GML readers compare ("gml:featureMember", "xlink:href",
// "egb:..."): a file may bind any prefix to them, so the readers have their names reported
// under these prefixes (kit::io::sax_handler::set_canonical_prefixes).

#include <string>
#include <utility>
#include <vector>

namespace dira {

inline const std::vector<std::pair<std::string, std::string>>& przedrostki_gml() {
  static const std::vector<std::pair<std::string, std::string>> p = {
      {"http://www.opengis.net/gml/3.2", "gml"},
      {"http://www.w3.org/1999/xlink", "xlink"},
      {"http://www.w3.org/2001/XMLSchema-instance", "xsi"},
      {"http://www.opengis.net/wfs/2.0", "wfs"},
      {"urn:gugik:specyfikacje:gmlas:ewidencjaGruntowBudynkow:1.0", "egb"},
      {"ewidencjaGruntowIBudynkow:1.0", "egb"},
      {"urn:gugik:specyfikacje:gmlas:modelPodstawowy:1.0", "bt"},
  };
  return p;
}

}  // namespace dira
