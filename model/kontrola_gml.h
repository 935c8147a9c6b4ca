#pragma once
// Checks of one stored object against the members its class declares in the schema table
// txsd (model/xsd_schema.h), and the values of a code list for a drop-down editor. Both read
// the table without moving its cursor or changing its filter; the caller keeps it unfiltered.
// Main thread only, like the table.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit::mem {
class table;
}
namespace kit::db {
class store;
struct record;
}  // namespace kit::db

namespace dira {

/// One member of a class as the check sees it.
struct czlonek_klasy {
  std::string name;
  std::string type;  ///< the schema's type without its namespace prefix
  std::string min;   ///< minoccurs as written, "" when the schema gives none
  std::string max;   ///< maxoccurs as written
  bool link = false; ///< an association: typ_powiazania of the schema's type
  friend bool operator==(const czlonek_klasy&, const czlonek_klasy&) = default;
};

/// The one rule telling a link to another object from an attribute, for the object checks and
/// the object editor alike: the schema type (with its namespace prefix) names a "PropertyType"
/// outside the GML namespace, or is "gml:ReferenceType" (the links of the 2015 models). Geometry
/// properties ("gml:PointPropertyType", "gml:CurvePropertyType" ...) are attributes.
bool typ_powiazania(std::string_view typ_schematu);

/// The most members a class (own and inherited) may have in the check.
inline constexpr size_t max_czlonkow_klasy = 199;

/// The members of the class, own ones first in schema order, then those of its base classes;
/// identity and version members are left out. At most max_czlonkow_klasy entries; an unknown
/// class has none.
std::vector<czlonek_klasy> czlonki_klasy(const kit::mem::table& txsd, std::string_view klasa);

/// Checks an Obj record (Typ, Attr and Links loaded): required members present, numbers of
/// values and links within the multiplicity, link targets existing in `projekt` (skipped when
/// nullptr). Each finding is appended to `komunikaty` followed by "|". Returns false when a
/// required member is missing or a count is wrong; a missing target is listed only.
/// With `pokaz` set the first failing finding is also given to it (followed by "!") and the
/// check stops there, returning false.
bool sprawdz_obj_xsd(const kit::mem::table& txsd, const kit::db::record& obj, std::string& komunikaty,
                     kit::db::store* projekt, const std::function<void(const std::string&)>& pokaz = {});
/// The same against members already collected by czlonki_klasy for the object's class (for
/// checking many objects of a class without reading the table each time).
bool sprawdz_obj_xsd(const std::vector<czlonek_klasy>& czlonki, const kit::db::record& obj, std::string& komunikaty,
                     kit::db::store* projekt, const std::function<void(const std::string&)>& pokaz = {});

/// One value of a code list for a drop-down editor.
struct pozycja_listy_kodow {
  std::string wartosc;  ///< the code
  std::string opis;     ///< the code, " - " and its description; the code alone without one
  friend bool operator==(const pozycja_listy_kodow&, const pozycja_listy_kodow&) = default;
};

/// The values of the code list (e.g. "EGB_OFUType") in schema order; none when txsd is
/// closed or the list is unknown.
std::vector<pozycja_listy_kodow> combo_z_xsd(const kit::mem::table& txsd, std::string_view lista);

/// The drop-down row count for a list of n values: n when 8 < n <= 30; otherwise the editor's
/// own count stays (nullopt).
std::optional<int> wiersze_listy_kodow(size_t n);

}  // namespace dira
