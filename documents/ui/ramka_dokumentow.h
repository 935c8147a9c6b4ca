#pragma once
// The documents subsystem's place in the main window: the docked panel "Dokumenty" of the main
// tab with its frame fdok, which follows the map's clicks while it is shown, and the PDF editor
// the operat's "Edytuj PDF" opens (common/ui/edycja_pdf.h).

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "documents/ui/robota_dlg.h"

class QWidget;

namespace dira {

class rejestr_ramek;
class Tdokumenty_frame;

/// What the shell lends the survey works' tab: its dictionary dialog, the TERYT picker and the
/// ways a work's GML or project file opens in the program.
struct uslugi_powloki_prac {
  std::function<bool(QWidget* rodzic, const QString& tytul, const std::string& slownik)> slownik;
  std::function<std::string(QWidget* rodzic, const QString& tytul, const std::string& slownik)> slownik_wybor;
  std::function<std::optional<uslugi_prac::polozenie>(QWidget* rodzic)> wybierz_polozenie;
  std::function<void(const std::filesystem::path&)> otworz_gml, otworz_projekt;
  std::function<bool()> projekt_otwarty;
};

/// Declares "pnl_dokumenty" and, unless the window is built without frames, makes and registers
/// the panel's frame and the survey works' frame fprace of the tab "Prace"; the documents'
/// frame (nullptr without one).
Tdokumenty_frame* dodaj_ramke_dokumentow(rejestr_ramek& ramki, QWidget* okno, const std::filesystem::path& dir_user,
                                         uslugi_powloki_prac powloka = {});

/// "Narzędzia" > "Baza aktów prawnych" (F3): the legal-acts base with the favourites of the
/// per-user folder.
void dodaj_polecenia_dokumentow(rejestr_ramek& ramki, QWidget* okno, const std::filesystem::path& dir_user);

}  // namespace dira
