#pragma once
// The members an edited object may have, read from the schema table txsd for its class and
// its base classes, and what the attribute grid makes of each: the editor of its rows, the
// required marking, the decimals of number rows. Reads txsd without moving its cursor.

#include <string>
#include <string_view>
#include <vector>

#include "model/kontrola_gml.h"

namespace kit::mem {
class table;
}

namespace dira {

/// The member table of one class.
struct klasa_edytora {
  std::string klasa;
  /// Members in the order a GML object of the class writes them: the root base class's members
  /// first, the class's own last, each class's members in schema order. A member declared again
  /// by a derived class keeps its first place. Identity and version members are left out.
  std::vector<czlonek_klasy> czlonki;
  /// The schema type of "geometria" of the most derived class that declares one, with its
  /// namespace prefix; "" when no class of the walk has a geometry.
  std::string typ_geo;
  bool jest_geo = false;

  /// The entry of a member, nullptr when the class has no such member.
  const czlonek_klasy* czlonek(std::string_view nazwa) const;
};

/// The member table of the class; empty for a class txsd does not hold or a closed txsd.
klasa_edytora czytaj_klase(const kit::mem::table& txsd, std::string_view klasa);

/// The editor a member's rows get.
enum class edytor_czlonka {
  tak_nie,      ///< "TAK"/"NIE" for "true"/"false"
  liczba,       ///< number with the decimals of miejsca_liczby
  lista_kodow,  ///< the code list named by the member's type
  wladajacy,    ///< editable list of the values other objects of the class have
  link,         ///< the GML id of the target, set through the link-target dialog
  specjalny,    ///< land-use classes, direction polyline, embankment points: set through their dialogs
  data_czas,
  data,
  calkowita,
  tekst,
};
edytor_czlonka edytor_dla(const czlonek_klasy& c);

/// The member's caption is shown as required.
bool czlonek_wymagany(const czlonek_klasy& c);

/// Members that may take further values through the "Dodaj" menu (maximum "unbounded"), in table order.
std::vector<std::string> czlonki_do_dodania(const klasa_edytora& k);

/// Decimals of a number row: areas by the precision code ("2": 2, else 4), the built-up area 0,
/// any other number 2.
int miejsca_liczby(std::string_view czlonek, std::string_view dokladnosc);

}  // namespace dira
