#pragma once
// The frames of correspondence and survey documentation registered with the main window:
// "Lista adresowa" (fadr_oso) on the "Poczta" tab and the operat (foperat) on its tab, which
// also takes the outputs other parts of the program save into the survey documentation.

#include <filesystem>

class QWidget;

namespace dira {

class rejestr_ramek;
class Tadr_osoby_frame;
class Tadr_pisma_frame;
class Toperat_frame;

struct ramki_korespondencji {
  Tadr_osoby_frame* adresy = nullptr;
  Tadr_pisma_frame* pisma = nullptr;
  Toperat_frame* operat = nullptr;
};

/// Declares the tabs "Poczta" (its four panels) and "Operat" and the main tab's "Dokumenty", then
/// registers the frames whose places the window has (none for a missing one; none at all in the
/// price-register configuration).
ramki_korespondencji dodaj_ramki_korespondencji(rejestr_ramek& ramki, QWidget* okno, const std::filesystem::path& dir_user);

}  // namespace dira
