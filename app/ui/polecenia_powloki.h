#pragma once
// The main menu's commands of the shell: "Zapisz jako ..." (file), "Zapamiętaj rozmiar i
// pozycję okna programu" (view), "Informacje" (the project's data) and "Opcje" (the program's
// options), and who sees "Zmiana hasła".

#include <filesystem>
#include <functional>
#include <string>

#include "exchange/ui/eksport_menu.h"

class QAction;
class QDockWidget;
class QMenu;
class QMenuBar;
class QString;
class QWidget;

namespace dira {

class Tmainfrm;
struct interfejs_importu;

void dodaj_zapisz_jako(Tmainfrm& okno, QMenu* plik);
/// "Importuj GML (EGiB, BDOT, GESUT, PZP)": chosen files into the open project.
void dodaj_import_gml(Tmainfrm& okno, QMenu* plik);
/// One file of it: into the open project, but a price-register file (plik_rejestru_cen) into
/// the register's own working file, its tab in front and the project untouched.
void importuj_plik_gml(Tmainfrm& okno, const std::filesystem::path& plik, const interfejs_importu& ui);
/// "Pomoc" with "Informacje o aktualizacjach" (the maker's news page in the web browser).
void dodaj_pomoc(Tmainfrm& okno, QMenuBar* pasek);
/// "Przywróć domyślne ustawienie okien" (the close then writes no layout) and "Zapamiętaj
/// rozmiar i pozycję okna programu".
void dodaj_polecenia_widoku(Tmainfrm& okno, QMenu* widok);
/// A view menu's item that shows or hides the docked panel by its checked state (the panel's
/// own toggle action stays disabled, as the panels have no close button).
QAction* przelacznik_panelu(QDockWidget* panel, const QString& tytul);
void dodaj_informacje_i_opcje(Tmainfrm& okno, QMenuBar* pasek);
/// The start's forced change of a default or mailed password (the account server serves
/// nothing else until it is changed); the session learns the main account.
void wymus_zmiane_hasla_przy_starcie(QWidget* okno);
/// "Moje konto" with "Zmiana hasła" (shown to a main account only).
void dodaj_konto(Tmainfrm& okno, QMenuBar* pasek);
/// The menu bar's menus after "Widok": "Informacje", "Opcje", "Pomoc" (with "O programie"),
/// "Moje konto" and "Zamknij".
void dodaj_menu_powloki(Tmainfrm& okno, QMenuBar* pasek);

/// The questions and warnings of "Zapisz jako ..." (message boxes when empty).
struct interfejs_zapisu {
  std::function<bool(const std::string& pytanie)> potwierdz;
  std::function<void(const std::string& tekst)> ostrzez;
};
/// "Zapisz jako ..." onto a chosen file: the file is checked (held by another program, the
/// open project itself, an existing one the user keeps), the copy made and checked, then
/// opened as the project. True when the copy is the open project now.
bool zapisz_jako(Tmainfrm& okno, const std::filesystem::path& cel, const interfejs_zapisu& ui = {});
/// "Zapamiętaj rozmiar i pozycję okna programu": okno.ini [Pos] in the window's own units,
/// those the start reads back; "l" -1 for a maximised window.
bool zapisz_pozycje(Tmainfrm& okno);
/// "Informacje": the project information dialog; the map takes a changed coordinate system.
void mnu_info_o_proj(Tmainfrm& okno);
/// "Opcje": the options dialog and what the window follows after it.
void mnu_opcje(Tmainfrm& okno);

/// The maker's news page: the site of dirak5.ini [Strona] adres + "/nowosci"; "" without a
/// site or for one that is no http(s) address.
std::string adres_nowosci(const std::string& strona);

/// "Zmiana hasła" is offered to a main account; a sub-account's password is set by its main
/// account.
inline bool zmiana_hasla_widoczna(int main_user_id, int akt_user_id) { return main_user_id == akt_user_id; }

}  // namespace dira
