#pragma once
// The program's skins: opcje.ini [Wyglad] skin (default "TheBezier") and [Skin] color (the
// palette, default "Gloom Gloom"). A named skin is drawn by Qt's portable style with a palette
// of our own; an empty skin name keeps the platform's style and palette.

#include <QColor>
#include <filesystem>
#include <string>

namespace dira {

/// Colours the frames take for previews and grid styles.
struct kolory_skorki {
  QColor skin_color;              ///< inactive surfaces (the native button face)
  QColor skin_select_color;       ///< selection
  QColor skin_select_text_color;  ///< text on the selection
  QColor skin_text_color;         ///< content text
};

struct skorka {
  std::string nazwa;   ///< "" for the native look
  std::string paleta;  ///< the palette of a named skin
};
skorka czytaj_skorke(const std::filesystem::path& dir_user);

/// Applies the skin to the whole application and gives its colours.
kolory_skorki zastosuj_skorke(const skorka& s);

}  // namespace dira
