#pragma once
// The program's update: once per start the version the maker offers is compared with the
// program's own; a newer one is offered (a required one cannot be declined: declining ends
// the program). The package of the configuration in use is downloaded over verified TLS 1.2
// or later with progress and cancel, kept only when its detached signature checks under the
// maker's public key pinned in the build, and handed to the system's package manager as an
// argument vector. Nothing unverified is ever installed or run.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kit/value.h"

namespace dira {

/// What the update check comes to.
enum class krok_aktualizacji {
  nic,       ///< the program is current, or the user asked not to be reminded of this version
  oferta,    ///< a newer version is offered
  wymagana,  ///< the maker requires the update
};
/// `pominieta`: the offered version the user asked not to be reminded of ([Wersja] last).
krok_aktualizacji sprawdz_aktualizacje(int wersja, int wersja_dostepna, bool wymagana, int pominieta);

/// [Wersja] last of opcje.ini in the per-user folder (0 when missing).
int czytaj_pominieta_wersje(const std::filesystem::path& opcje_ini);
bool zapisz_pominieta_wersje(const std::filesystem::path& opcje_ini, int wersja);

/// The text of "Aktualizacja programu" (`typ` 0 offered, 1 required), lines parted by "\n".
std::string tekst_aktualizacji(int typ, int wersja, int wersja_dostepna, std::string_view strona);

/// The package of the configuration on the maker's site: price register, reduced, full.
std::string sciezka_pakietu(bool rcn, bool mini);
/// The downloaded package in the per-user folder.
inline constexpr const char* plik_pakietu_aktualizacji = "setup_akt.deb";

std::string msg_problem_aktualizacji(std::string_view strona);

/// What the download came to.
enum class stan_pobrania {
  pobrany,     ///< the package is in its file, its signature checked
  przerwany,   ///< the user cancelled
  blad,        ///< no answer, an error status, a cut or late answer, no signature
  zly_podpis,  ///< the signature does not check under the pinned key (the file is deleted)
  brak_klucza, ///< the build pins no key: nothing can be verified, nothing is downloaded
};
struct wynik_pobrania_aktualizacji {
  stan_pobrania stan = stan_pobrania::blad;
  std::string blad;  ///< what went wrong, for the log
};

/// Downloads `adres` (https only) into `plik` (an old file deleted first) and its signature `adres` +
/// ".sig"; `postep` gets (received, total or -1) and cancels by answering false. `czas` bounds
/// the whole exchange. The file is left only when the signature checks under `klucz_pem`.
wynik_pobrania_aktualizacji pobierz_aktualizacje(const std::string& adres, const std::filesystem::path& plik,
                                    std::string_view klucz_pem, const kit::progress& postep,
                                    std::chrono::milliseconds czas);

/// The package manager's command with "{plik}" replaced by the package (one argument, never
/// through a shell). The default asks the system for the administrator's consent.
std::vector<std::string> polecenie_instalacji(const std::vector<std::string>& wzor, const std::filesystem::path& plik);
std::vector<std::string> domyslny_instalator();

/// The public key the build pins (empty: none pinned, updates only from the package manager).
std::string_view klucz_aktualizacji();

}  // namespace dira
