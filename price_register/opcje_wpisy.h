#pragma once
// The price register's own options (opcje.ini, section [Opc]): the web pages its CSV links
// open and the maker's address its report prints in the footer.

#include <string_view>

#include "common/magazyn_opcji.h"

namespace dira::opc {

/// The national geoportal's parcel page; the parcel's identifier is appended.
inline constexpr wpis_opcji<std::string_view> rcn_adres_geoportalu{
    "rcn_adres_geoportalu", miejsce_opcji::ini, "https://mapy.geoportal.gov.pl/imap/Imgp_2.html?identifyParcel="};
/// A web map's place page; the street, number and town are appended.
inline constexpr wpis_opcji<std::string_view> rcn_adres_miejsca{"rcn_adres_miejsca", miejsce_opcji::ini,
                                                                "https://www.google.com/maps/place/"};
/// The maker's web site printed in the report's footer.
inline constexpr wpis_opcji<std::string_view> rcn_adres_stopki{"rcn_adres_stopki", miejsce_opcji::ini,
                                                               "https://dira.k5.pl"};

}  // namespace dira::opc
