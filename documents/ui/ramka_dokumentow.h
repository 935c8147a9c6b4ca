#pragma once
// The documents subsystem's place in the main window: the docked panel "Dokumenty" of the main
// tab with its frame fdok, which follows the map's clicks while it is shown, and the PDF editor
// the operat's "Edytuj PDF" opens (common/ui/edycja_pdf.h).

#include <filesystem>

class QWidget;

namespace dira {

class rejestr_ramek;
class Tdokumenty_frame;

/// Declares "pnl_dokumenty" and, unless the window is built without frames, makes and registers
/// the panel's frame; the frame (nullptr without one).
Tdokumenty_frame* dodaj_ramke_dokumentow(rejestr_ramek& ramki, QWidget* okno, const std::filesystem::path& dir_user);

}  // namespace dira
