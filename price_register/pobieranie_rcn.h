#pragma once
// The download from the price-register server into the working file: the count first, then the
// chosen transactions page by page, each page written as it comes, so that a long download
// holds no whole answer in memory and can be stopped between pages.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/rest.h"
#include "kit/db/store.h"
#include "kit/value.h"
#include "price_register/filtr_rcn.h"

namespace dira {

inline constexpr const char* msg_blad_polaczenia_rcn = "Wystąpił błąd połączenia z serwerem!";
inline constexpr const char* msg_blad_logowania_rcn = "Błąd logowania!";

/// The price-register account of opcje.ini (section "RCN": serwer, port, login, haslo, ca).
struct ustawienia_serwera_rcn {
  std::string serwer, login, haslo, ca;
  int port = 443;
};

/// The settings with the password in the clear for the sign-in only. A password an office wrote
/// in the clear is replaced in the file by its protected form under `klucz` (the user's own key)
/// at the first read, so that it does not stay readable on the disk; a protected one that no
/// longer opens (another key) reads as empty and the sign-in is refused.
ustawienia_serwera_rcn czytaj_ustawienia_serwera_rcn(const std::filesystem::path& opcje_ini,
                                                     const std::filesystem::path& klucz);

/// The transactions the filter chooses on the server; an error (the surveyor's message) when
/// the server cannot be reached, refuses the account or answers something else.
kit::result<int64_t> liczba_na_serwerze(kit::db::rest_client& serwer, const filtr_rcn& f);

struct wynik_pobierania {
  int64_t pobrane = 0;  ///< rows received
  int64_t dodane = 0;   ///< rows the working file did not hold yet
  bool przerwane = false;
};

/// Every transaction the filter chooses, at most limit_pobierania (more is refused with
/// msg_za_duzo_danych before anything is fetched), added to the working file by
/// zapisz_transakcje in pages of `strona` rows. `postep(pobrane, wszystkie)` is told after each
/// page; false stops after it (the pages written stay). A failed page ends the download with
/// its message; the pages before it stay written.
kit::result<wynik_pobierania> pobierz_transakcje(kit::db::rest_client& serwer, const filtr_rcn& f, kit::db::store& plik,
                                                 const kit::progress& postep = {}, int strona = 5000);

/// The state of one county's data on the server.
struct powiat_rcn {
  std::string teryt, woj, nazwa, data, data_najnowszej;
  int64_t transakcje = 0;
};
/// Every county the server keeps, as it orders them.
kit::result<std::vector<powiat_rcn>> powiaty_z_serwera(kit::db::rest_client& serwer);

/// The identifiers of a transaction's parcels and buildings (its attribute JSON) that may name
/// an outline on the server: longer than 13 characters, each once, parcels first.
std::vector<std::string> identyfikatory_obrysow(std::string_view attr);

/// The outline the server keeps for a parcel or building: its X and Y arrays in the layout of
/// an object's geometry; nothing when the server has none.
struct obrys_rcn {
  std::vector<double> x, y;
};
kit::result<std::optional<obrys_rcn>> obrys_z_serwera(kit::db::rest_client& serwer, const std::string& idd);

}  // namespace dira
