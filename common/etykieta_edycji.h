#pragma once
// A label as it is edited: by the object editor's labels page and the label dialog "Etykieta"
// (common/ui/ttxt_dlg), which the map's text tool opens too. The height typed in the dialog and
// shown by it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dira {

struct etykieta_edycji {
  int64_t id = 0;  ///< the stored label's row id; -1, -2, ... for a label added in the editor
  double angle = 0;  ///< radians
  int align = 1;     ///< position code 1..9
  int size = 18;     ///< text height in tenths of a millimetre
  int kolor = 0;
  std::optional<double> x, y;
  std::string etykieta;      ///< the text now
  std::string etykieta_old;  ///< the text as loaded; "" for a label added in the editor
  bool odn = false;          ///< a leader line is wanted
  friend bool operator==(const etykieta_edycji&, const etykieta_edycji&) = default;
};

/// The height typed in the label dialog, in millimetres with "." or "," before the decimals, read
/// up to the first character that is no part of the number, as tenths of a millimetre rounded
/// half to even; 18 (1.8 mm) when it reads as 0 or as nothing.
int wysokosc_etykiety(std::string_view tekst);
/// The height as the dialog shows it ("1.8").
std::string wysokosc_txt(int size);

}  // namespace dira
