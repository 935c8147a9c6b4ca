#pragma once
// The main window's ways into a project from a file: the project commands of "Plik" ("Nowy",
// "Otwórz", "Ostatnio otwierane", a GML file opened without a project of its own) and the
// project or GML file named on the command line.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/import_gml.h"
#include "app/import_plikow.h"

class QMenu;
class QWidget;

namespace dira {

class Tmainfrm;
struct przelaczniki;

/// The window's own commands at the top of "Plik"; `p` the command line's switches (the GML
/// import's swapped coordinates and price-register mode).
void dodaj_polecenia_projektu(Tmainfrm& okno, QMenu* plik, const przelaczniki& p);
/// A GML file read into a project of its own, as "Otwórz plik GML ... bez zakładania projektu".
bool otworz_gml_jako_projekt(Tmainfrm& okno, const std::filesystem::path& plik);
/// A project file opened with messages and put at the top of the recent projects when it opened.
bool otworz_projekt_z_pliku(Tmainfrm& okno, const std::filesystem::path& plik);
/// The project or GML file of the command line; true when something opened.
bool otworz_z_wiersza(Tmainfrm& okno, const przelaczniki& p, const std::string& parametry);
/// The window's GML importer: the import window over the open project, then the log of a
/// differential import. In a series (several files in one go, `seria` set) each window closes
/// by itself and the outcomes are gathered for one summary.
wynik_importu importuj_w_oknie(QWidget* okno, kit::db::store& db, const std::filesystem::path& plik,
                               const ustawienia_importu& u, std::optional<std::vector<wynik_pliku_importu>>& seria);

}  // namespace dira
