#pragma once
// The frames of correspondence and survey documentation registered with the main window:
// "Lista adresowa" (fadr_oso) on the "Poczta" tab and the operat (foperat) on its tab, which
// also takes the outputs other parts of the program save into the survey documentation.

#include <filesystem>
#include <functional>
#include <string>

class QString;
class QWidget;

namespace kit::mem {
class table;
}
namespace kit::text {
class spell_checker;
}

namespace dira {

class rejestr_ramek;
class usluga_mapy;
class Tadr_osoby_frame;
class Tadr_pisma_frame;
class Toperat_frame;

struct ramki_korespondencji {
  Tadr_osoby_frame* adresy = nullptr;
  Tadr_pisma_frame* pisma = nullptr;
  Toperat_frame* operat = nullptr;
};

/// What the window lends the letters panel; each may be missing.
struct zrodla_korespondencji {
  /// The user's information fields of the open project, which the window keeps loaded.
  kit::mem::table* tuser_info = nullptr;
  /// The program's spell checker for the letters' editor.
  kit::text::spell_checker* pisownia = nullptr;
  /// The map whose parcels the letters' map pictures show; unset: the main map frame's ("fgis")
  /// while one is registered.
  std::function<usluga_mapy*()> mapa;
  /// The program's dictionary dialog on a user dictionary under a title; true when it changed.
  std::function<bool(QWidget* okno, const QString& tytul, const std::string& slownik)> slownik;
};

/// Declares the tabs "Poczta" (its four panels) and "Operat", then
/// registers the frames whose places the window has (none for a missing one; none at all in the
/// price-register configuration).
ramki_korespondencji dodaj_ramki_korespondencji(rejestr_ramek& ramki, QWidget* okno, const std::filesystem::path& dir_user,
                                                zrodla_korespondencji zrodla = {});

}  // namespace dira
