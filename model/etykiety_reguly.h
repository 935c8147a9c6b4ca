#pragma once
// The label rules: the text, size and colour of the label of an object by its class, symbol
// code and attributes, and the leader line from a label's anchor along the underline of its
// first line. Pure functions of their inputs: the map's label commands, the object editor and the
// GML import's worker (with a copy of the user's settings) share them.

#include <string>
#include <string_view>

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"

namespace dira {

/// The label fields the label rules set.
struct pola_etykiety {
  std::string etykieta;
  int size = 0;
  int kolor = 0;
};

/// The user settings the label rules read (a copy of the context's, also on a worker).
struct ustawienia_etykiet {
  bool gml_etyk = false;  ///< a text the object already carries wins over the rule's
  bool ar_map = false;    ///< parcel numbers with their map sheet
};
inline ustawienia_etykiet ustawienia_etykiet_z(const kontekst& k) { return {k.gml_etyk, k.ar_map}; }

/// The label rules: sets text, size and colour of an object of class `klasa` with symbol code
/// `kod` and attributes `attr` (nullptr: none); classes and codes without a rule leave them as
/// they are. `rzedne` is the elevation table of tab_rzednych_ges (nullptr or closed: none), read
/// for "GES_Rzedna" only.
void etykieta_obj_ustal(const ustawienia_etykiet& u, std::string_view gml_id, std::string_view klasa,
                        std::string_view kod, const kit::json::doc* attr, kit::mem::table* rzedne, pola_etykiety& e);
/// The rules applied to the row's Etykieta, Size and Kolor (its Attr parsed here).
void etykieta_obj_ustal(const ustawienia_etykiet& u, std::string_view gml_id, std::string_view klasa,
                        std::string_view kod, std::string_view attr, kit::mem::table* rzedne,
                        kit::db::record& wiersz);

/// Justification of the label of an object that is not a line (lines get 4).
inline constexpr int just_etykiety_obiektu = 5;

/// The leader's two further points for a label at (x0 northing, y0 easting); false outside 1-9.
/// k is the label scale factor. The leader runs along the underline of the first line; a label
/// is multi-line when anything but spaces follows its first carriage return. `kat` is the label's
/// angle in radians: the underline turns with it, and under a label the map draws half round
/// (turned by more than a right angle either way) it lies under the text as drawn.
bool odnosnik_punkty(double x0, double y0, int align, int size, std::string_view tekst, double k, double& x2,
                     double& y2, double& x3, double& y3, double kat = 0);

/// The number a text begins with: leading spaces, an optional sign, digits with "." and an
/// optional exponent, up to the first character that does not fit; 0 without digits.
double liczba_poczatku(std::string_view s);

}  // namespace dira
