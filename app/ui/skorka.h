#pragma once
// The program's skins: opcje.ini [Wyglad] skin (default "TheBezier") and [Skin] color (the
// palette, default "Gloom Gloom"). A named skin is drawn by Qt's portable style with a palette
// of our own; an empty skin name keeps the platform's style and palette.

#include <filesystem>
#include <string>

#include "common/ui/rejestr_ramek.h"

namespace dira {

struct skorka {
  std::string nazwa;   ///< "" for the native look
  std::string paleta;  ///< the palette of a named skin
};
skorka czytaj_skorke(const std::filesystem::path& dir_user);

/// Applies the skin to the whole application and gives its colours.
kolory_skorki zastosuj_skorke(const skorka& s);

}  // namespace dira
