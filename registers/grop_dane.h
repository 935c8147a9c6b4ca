#pragma once
// The object-data panel's logic: which object a clicked row stands for (a redaction object for
// its source, a label for the object it describes), the rows the panel shows for an attribute
// document, the fields of a clicked map shape as a stand-in for an object without attributes,
// and the search by a fragment of a GML identifier or attribute text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/db/store.h"
#include "kit/json/doc.h"

namespace dira {

/// The object the panel shows for a row id.
struct obiekt_danych {
  int64_t id = 0;    ///< the object shown (the asked id when no row has it)
  bool jest = false; ///< a row of Obj has that id
  std::string typ;   ///< its Typ (GML class, layer name); "" when there is no row
  std::string kod;   ///< its symbol code
};
/// A redaction object leads to its source (Redakcja > 0), a referring object (a label, a
/// leader) to the object whose GML_Id its Ref names; the second wins over the first.
obiekt_danych obiekt_do_pokazania(kit::db::store& db, int64_t id);

/// One row of the panel: caption and value; `z_wartoscia` false for an element given as nil,
/// which has no value but, with a reason, says in `brak` why.
struct wiersz_danych {
  std::string nazwa;
  std::string wartosc;
  bool z_wartoscia = true;
  std::string brak;  ///< "brak wartości (nieznana)" for a nil element with the reason "unknown"
};
/// "brak wartości (...)" with the reason of a nil element in Polish ("missing" "brakująca",
/// "unknown" "nieznana", "inapplicable" "nie dotyczy", "template" "do uzupełnienia", "withheld"
/// "zastrzeżona"; another reason as written).
std::string opis_braku_wartosci(std::string_view powod);
/// "KOD" with the code, then one row per member of the document in its order; the members
/// E#xsi:nil and E#nilReason of one element share the row captioned E, which has no value and
/// says the reason.
/// No document: no rows, not even "KOD".
std::vector<wiersz_danych> wiersze_danych(std::string_view kod, const kit::json::doc* attr);

/// The fields of the shape last clicked on the map, in the layer's field order.
struct ksztalt_kliku {
  std::optional<int64_t> id_obj;  ///< its field id_obj; nothing for a layer read from an outside file
  bool z_etykieta = false;        ///< the layer also has the field "etykieta" (built from the project)
  std::vector<std::pair<std::string, std::string>> pola;
};
/// The stand-in document of an object without attributes: the clicked shape's fields, used only
/// when that shape is the object's own (its id_obj is the object shown), or an outside file's
/// shape when no stored object was asked for. The presentation fields of a layer the program
/// built (just, linestyle, rozmiar, pozycja, obrot, kolor, style, id_obj, etykieta, kod,
/// grupa_rej) are left out.
std::optional<kit::json::doc> dokument_z_ksztaltu(const ksztalt_kliku& k, const obiekt_danych& o);

/// The first object of the main map whose GML identifier or attribute text holds the text
/// (LIKE, ASCII letters without case); 0 when none or the text is empty.
int64_t szukaj_obiektu(kit::db::store& db, std::string_view tekst);

/// "Atrybut "name" nie jest edytowalny!" for a name the program keeps for itself ("__..."); "" otherwise.
std::string atrybut_nieedytowalny(std::string_view nazwa);

}  // namespace dira
