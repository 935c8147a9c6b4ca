#pragma once
// The precinct under a point, asked of the national cadastral-integration WMS
// (one GetFeatureInfo on the parcel layer).

#include <string>
#include <string_view>

namespace dira {

/// Scheme and host of the cadastral-integration WMS; the shell may change it.
extern std::string wms_kieg_adres;

/// The GetFeatureInfo address for a 1 mm box whose lower left corner is (E, N) in EPSG:2180.
std::string adres_wms_obrebu(double e, double n);

/// The precinct identifier (first 13 characters of the parcel identifier) in a
/// GetFeatureInfo answer; "" when the answer names no parcel.
std::string obreb_z_odpowiedzi(std::string_view answer);

/// The precinct of the parcel at (E, N) in EPSG:2180; "" on every failure (10 s time-out).
/// The caller gives the centre of the main view converted to EPSG:2180, and asks only while
/// the view shows something and the project option "EPSG" is set.
std::string obreb_z_wms(double e, double n);

/// The content of the element in which `marker` first stands in an XML text: what lies
/// between the next ">" and the following "<"; "" when the marker does not occur.
std::string tekst_po_znaczniku(std::string_view marker, std::string_view text);

}  // namespace dira
