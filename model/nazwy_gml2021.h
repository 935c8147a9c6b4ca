#pragma once
// The program names attributes, relations and classes by their 2015 schema names; a project
// of the 2021 schemas stores some of them under new names.

#include <string>
#include <string_view>

namespace dira {

/// The name a project uses for a 2015 name: the 2021 name when the project is of the 2021
/// schemas (gml2021) and the name has one (exact, case-sensitive), else the name unchanged.
std::string nazwa_gml2021(std::string_view name_2015, bool gml2021);

/// 2015 "zrodloDanychZRD" value to the 2021 "sposobPozyskania" code: "1", "2" or "".
std::string zrd_na_spd(std::string_view zrd);
/// 2015 "bladPolozeniaWzgledemOsnowy" value to the 2021 "spelnienieWarunkowDokl" code.
std::string bpo_na_isd(std::string_view bpo);

}  // namespace dira
