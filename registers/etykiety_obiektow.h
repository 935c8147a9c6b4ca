#pragma once
// Labels of every object of one map layer from one or two of its attributes: standard labels
// (label rows "Etykieta" on the main map, one per object with a shape, Ref its GML_Id) or the
// text written into each object's own Etykieta for the layer's dynamic labels; and the removal
// of a layer's labels with their leader lines. Each run is one operation with its undo group.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/json/doc.h"

namespace kit::db {
class store;
}

namespace dira {

/// The member names of the layer's objects, in the order found, each once: a "name#nilReason"
/// or "name#xsi:nil" member counts as "name". Read from the first eleven objects with
/// attributes, at most 999 names.
std::vector<std::string> atrybuty_warstwy(kit::db::store& db, std::string_view warstwa);

/// The text of a label: the value of field 1 (none: ""), then, with field 2 named, the
/// separator and the value of field 2 (also after an empty first part).
std::string tekst_etykiety_pol(const kit::json::doc* attr, std::string_view pole1, std::string_view pole2,
                               std::string_view separator);

struct etykiety_warstwy {
  std::string warstwa;
  std::string pole1, pole2;        ///< "" for a field not chosen
  std::string separator = "-";
  std::string wysokosc = "1.8";    ///< standard labels: the height in mm as typed
  int kolor = 0;                   ///< standard labels: the font colour (0x00BBGGRR)
  int polozenie = 5;               ///< standard labels: the justification 1 to 9
};

struct wynik_etykiet_warstwy {
  bool ok = false;          ///< committed (false: the project is as it was)
  int64_t etykiet = 0;      ///< labels written (standard) or objects given a text (dynamic)
  int64_t usunietych = 0;   ///< label and leader rows deleted
  std::string grupa;        ///< the undo group's key
};

/// Standard labels: the labels and leader lines of the main map that describe objects of the
/// layer go first, so that the layer keeps one label per object however often it is labelled.
wynik_etykiet_warstwy wstaw_etykiety_standardowe(const kontekst& k, const etykiety_warstwy& u);
/// Dynamic labels: each object's Etykieta becomes its label text.
wynik_etykiet_warstwy wstaw_etykiety_dynamiczne(const kontekst& k, const etykiety_warstwy& u);
/// Deletes the labels and leader lines of the main map whose Ref is the GML_Id of an object of
/// the layer; those of other layers and of atlas sheets stay.
wynik_etykiet_warstwy usun_etykiety_warstwy(const kontekst& k, std::string_view warstwa);

inline constexpr const char* msg_wybierz_pola = "Wybierz pola do wstawienia!";
/// The question before the standard labels of a layer go.
std::string pytanie_usun_etykiety(std::string_view warstwa);

}  // namespace dira
