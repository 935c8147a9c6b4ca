#pragma once
// The start-up before the message loop: the account-server client and the login with its
// three attempts; and the start of the message loop's work (user options, password change).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ustawienia.h"
#include "common/uklady_param.h"

namespace kit::db {
class rest_client;
class service_registry;
enum class connection_failure;
}  // namespace kit::db

namespace dira {

/// The account-server client: HTTPS to the address of the settings (the -rudivi server
/// first), else the server code in this process over dir_user + "konta.db" (made with the
/// built-in accounts on first start). nullptr when neither can be made.
struct polaczenie_serwera {
  std::unique_ptr<kit::db::service_registry> uslugi;  ///< in-process only
  std::unique_ptr<kit::db::rest_client> klient;
};
polaczenie_serwera polacz_z_serwerem(const ustawienia_programu& u, const std::filesystem::path& dir_user);

/// Messages of the start-up.
inline constexpr const char* msg_brak_polaczenia = "Nie mogę połączyć się z serwerem!";
/// msg_brak_polaczenia and, on a second line, what failed: the certificate, its name, the host
/// name, a refusal or a time-out (the server of the settings named).
std::string komunikat_polaczenia(kit::db::connection_failure przyczyna, const ustawienia_programu& u);
inline constexpr const char* msg_blad_logowania_wsad = "Wystąpił problem z logowaniem do konta.";
/// "Login lub hasło niepoprawne (<n>/3)!"
std::string msg_zle_haslo(int proba);
/// The server makes a login or an address wait after repeated failed attempts.
inline constexpr const char* msg_za_duzo_prob =
    "Zbyt wiele nieudanych prób logowania. Spróbuj ponownie za kilka minut.";

struct dane_logowania {
  std::string login, haslo;
};

/// What the login loop needs from the user interface.
struct dialog_logowania {
  /// Shows the login dialog (login prefilled, "" the first time); nothing when cancelled.
  std::function<std::optional<dane_logowania>(const std::string& login)> pokaz;
  std::function<void(const std::string& komunikat)> ostrzez;
};

/// The interactive login: up to three attempts. The credentials that signed in, or nothing
/// (cancelled or three failures) — the program then ends.
std::optional<dane_logowania> zaloguj(kit::db::rest_client& klient, const dialog_logowania& dialog);

/// The remembered login of [Login] in opcje.ini: save, user, and a sign-in token the server
/// issued (never the password).
struct zapamietane_logowanie {
  bool zapamietaj = false;
  std::string login, token;
};
zapamietane_logowanie czytaj_zapamietane(const std::filesystem::path& dir_user);
bool zapisz_zapamietane(const std::filesystem::path& dir_user, const zapamietane_logowanie& z);
/// A login as the dialog stores it: every "\" becomes "/" (main login "/" sub-account).
std::string popraw_login(std::string login);

/// A new sign-in token for the signed-in account, given for its password or one of its tokens
/// ("" when the server gives none).
std::string pobierz_token(kit::db::rest_client& klient, const std::string& haslo);

/// A batch run signs in with the remembered login only ("zapamiętaj mnie" of the login dialog).
enum class logowanie_wsadu {
  zalogowano,
  brak_zapamietanego,  ///< nobody signed in with "zapamiętaj mnie" on this computer
  odrzucone,           ///< the remembered sign-in no longer holds (a changed password, say)
};
struct wynik_logowania_wsadu {
  logowanie_wsadu stan = logowanie_wsadu::brak_zapamietanego;
  dane_logowania dane;  ///< zalogowano: the login and token that signed in
};
wynik_logowania_wsadu zaloguj_wsad(kit::db::rest_client& klient, const std::filesystem::path& dir_user);
/// What the batch run prints when it could not sign in: msg_blad_logowania_wsad and how to
/// remember a sign-in.
std::string komunikat_logowania_wsadu(logowanie_wsadu stan);

/// The signed-in account as the server reports it.
struct konto_info {
  int64_t id = 0, main_user = 0;
  bool haslo_domyslne = false;
  int wersja_dostepna = 0;  ///< the version the maker offers (0: none known)
  bool aktualizacja_wymagana = false;  ///< the maker requires updating to it
};
std::optional<konto_info> pobierz_konto(kit::db::rest_client& klient);

/// What the forced change of a default password came to.
struct wynik_zmiany_hasla {
  bool odmowa = false;              ///< a default password that could not be changed (a batch run)
  std::optional<konto_info> konto;  ///< the account as last known; nothing when the server gave none
};
/// While the server reports the signed-in account's password as the default one, `zmien` (the
/// password dialog: true when a change went through) is asked again. After a change the account
/// is read again; one the server cannot report keeps what was known, the default password gone.
/// Without `zmien` (a batch run) a default password is refused at once.
wynik_zmiany_hasla wymus_zmiane_hasla(kit::db::rest_client& klient, const std::function<bool()>& zmien);
/// The account owning the shared records: the main account of a sub-account, else the signed-in one.
int konto_glowne(const std::optional<konto_info>& konto, int akt_user_id);

/// What the start-up reads once from the program's data folder (dir_dane) before the window:
/// the registry of parameter-file coordinate systems from its "trf" folder (*.trf, *.lok and
/// their *.tkh), which lives until the program ends. A missing folder gives an empty registry.
void wczytaj_dane_programu(const std::filesystem::path& dir_dane);
const rejestr_ukladow_l& uklady_l_programu();

/// Empties the per-user "tmp" folder (made when missing) of files earlier runs left; files in
/// use stay.
void oproznij_tmp(const std::filesystem::path& dir_user);

/// The password change checks: the message of the first that fails, "" when the new
/// password may be sent.
std::string sprawdz_nowe_haslo(const std::string& haslo, const std::string& powtorzone);
enum class zmiana_hasla { zmienione, zle_obecne, odmowa };
/// Sends the new password with the current one (the server checks it, hashes and stores the
/// new one). A change also becomes the password the program signs in with again when the
/// server ends the session (ponowne_logowanie).
zmiana_hasla zmien_haslo(kit::db::rest_client& klient, const std::string& obecne, const std::string& haslo);
inline constexpr const char* msg_haslo_nie_zmienione = "Nie udało się zmienić hasła na serwerze.";
inline constexpr const char* msg_zle_obecne_haslo = "Obecne hasło jest niepoprawne!";

/// The credentials the program signs in with again when the server drops its session; kept in
/// memory only, and a password change made in the program replaces the password.
dane_logowania& ponowne_logowanie();
/// A remembered login of this account gets a new token (a password change ends the old ones).
void odnow_zapamietany_token(kit::db::rest_client& klient, const std::filesystem::path& dir_user);

/// The user options read when the main window is shown (into session()), "open_last" aside.
void czytaj_opcje_usera();
/// Where the main window's tabs stand; the numbers are those of the option "zakladki".
enum class polozenie_zakladek { lewo = 0, gora = 1, dol = 2, prawo = 3 };
/// The stored number as a place; none for a number that names none.
std::optional<polozenie_zakladek> zakladki_z_opcji(int tryb);
/// The user's tab place (option "zakladki", top by default); none when the stored number names none.
std::optional<polozenie_zakladek> tryb_zakladek();

}  // namespace dira
