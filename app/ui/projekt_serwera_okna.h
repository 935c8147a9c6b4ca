#pragma once
// The main window's way into a project served by the office's PostgreSQL: the sign-in with
// its password asked once per run, the location the sign-in's dialog sets, the map panel's
// caption for a file or a served project.

#include <functional>
#include <optional>
#include <string>

#include "app/projekt.h"
#include "app/ustawienia.h"

class QWidget;

namespace dira {

/// Asks the password of the server's role, saying so when the server refused the one before
/// (`odrzucone`); nullopt when the surveyor cancels.
using pytanie_o_haslo = std::function<std::optional<std::string>(const adres_serwera&, bool odrzucone)>;

struct logowanie_mapy {
  wynik_otwarcia wynik = wynik_otwarcia::blad_otwarcia;
  bool anulowane = false;  ///< the surveyor cancelled the password question: nothing to tell
};

/// Opens the served project with the password given earlier in this run (else ~/.pgpass); one
/// the server asks for, or refused, is asked through `pytaj` (none in a batch run) until the
/// server takes it or the surveyor cancels, and kept in `haslo_przebiegu` once taken.
logowanie_mapy zaloguj_do_mapy(projekt& p, const adres_serwera& serwer, std::string& haslo_przebiegu,
                               const pytanie_o_haslo& pytaj);

/// The password dialog "Logowanie do mapy" over `rodzic`.
std::optional<std::string> pytaj_haslo_mapy_dlg(QWidget* rodzic, const adres_serwera& serwer, bool odrzucone);

/// The location the sign-in's dialog has just set, for this run ("lokalnie" with an address
/// kept is local).
void zastosuj_polozenie_bazy(ustawienia_programu& u, const polozenie_bazy& p);

/// The map panel's caption: the file and its folder, or the served project and its server.
std::string tytul_panelu_mapy(const projekt& p);

}  // namespace dira
