#pragma once
// The descriptive data of the open project (project options: scale, work identifiers, the
// coordinate system, the location, people, dates, the source file), the user's own project
// fields (their definitions in the account's record "infodef", each project's values in its
// option row "infouser") and the list of GML files read into the project (project option
// "zakres_id"). Logic only: the dialogs of app/ui show and edit these.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/json/doc.h"
#include "kit/value.h"
#include "model/opcje.h"

namespace kit::db {
class store;
class rest_client;
}  // namespace kit::db
namespace kit::mem {
class table;
}

namespace dira {

// --- the project's descriptive data ---

struct informacje_projektu {
  int skala = 500;  ///< -1: the row was emptied
  std::string id_pracy, nr_pracy, epsg, celpracy, teryt, woj, pow, gmi, obr, dzialka, kierownik, wykonawca,
      sporzadzajacy, zleceniodawca, opis_prac;
  kit::date_time data_roz, data_zak;  ///< below day 100: no date
  std::string plik_gml, data_imp;     ///< shown only
};

/// The coordinate systems offered, as (shown name, EPSG code).
inline constexpr std::pair<const char*, const char*> uklady_projektu[] = {
    {"2000/15", "2176"}, {"2000/18", "2177"}, {"2000/21", "2178"}, {"2000/24", "2179"}, {"65/1", "3120"},
    {"65/2", "2172"},    {"65/3", "2173"},    {"65/4", "2174"},    {"65/5", "2175"},    {"1992", "2180"}};

/// The options of the open project (their defaults without one).
informacje_projektu czytaj_informacje_projektu();
/// Writes every option in one batch; an empty date removes its option.
wynik_opcji zapisz_informacje_projektu(const informacje_projektu& info);

/// What the TERYT picker's choice fills: the code and each name that is not empty; an empty
/// coordinate system gets the PL-2000 zone of the code's county (epsg_z_teryt) when it has one.
void wstaw_teryt(informacje_projektu& info, const std::string& kod, const std::string& woj, const std::string& pow,
                 const std::string& gmi, const std::string& obr);

/// The survey work chosen in the works panel, as far as the project's data take from it.
struct praca_zrodlowa {
  std::string numerroboty, nrzgloszenia, opisroboty, wojewodztwo, powiat, gmina, obreb, rodzaj, kierownik, wykonawca,
      zleceniodawca, teryt, dzialki;
  kit::date_time datarozpoczecia, datazakonczenia;
};
/// "Wstaw z pracy": every empty text takes the work's value; a date is taken when the
/// project has none and the work has one. Nothing that has text is overwritten.
void wstaw_z_pracy(informacje_projektu& info, const praca_zrodlowa& praca);

// --- the user's own project fields ---

struct pole_uzytkownika {
  std::string nazwa, typ;
  std::string lista;  ///< list types: the items string ("a|#b|c", "#" before the default)
};

/// The field types in the order the field dialog offers them.
extern const std::vector<std::string> typy_pol;
bool typ_listy(std::string_view typ);       ///< begins with "Lista"
bool typ_edytowalny(std::string_view typ);  ///< a list that also takes typed text

struct pozycje_listy {
  std::vector<std::string> pozycje;
  std::string domyslna;  ///< "" none
};
pozycje_listy czytaj_liste(std::string_view lista);
std::string zapisz_liste(const pozycje_listy& p);

/// The definitions of an "infodef" options object: naz1, typ1, l_<name> ... up to the first
/// missing name, at most 999.
std::vector<pole_uzytkownika> definicje_z_json(const std::optional<kit::json::node>& opc);
kit::json::doc definicje_do_json(const std::vector<pole_uzytkownika>& pola);

enum class nazwa_pola { dobra, pusta, powtorzona };
/// A name for the field at `pomin` (-1: a new field): empty after trimming blanks, or the name
/// of another field in any letter case, is refused.
nazwa_pola sprawdz_nazwe(const std::vector<pole_uzytkownika>& pola, std::string_view nazwa, int pomin);

/// The user's definitions from the account server; nullopt when the account has none or the
/// call failed (`blad` then names the call).
std::optional<std::vector<pole_uzytkownika>> pobierz_definicje(kit::db::rest_client& srv,
                                                               std::optional<blad_serwera>* blad = nullptr);
/// Why the definitions dialog shows nothing it could store: they could not be read (the
/// server's words given).
std::string msg_definicje_nieodczytane(const std::string& powod);
/// Stores the definitions as the record "infodef" of the main account.
wynik_serwera<int64_t> zapisz_definicje(kit::db::rest_client& srv, const std::vector<pole_uzytkownika>& pola,
                                        int main_user_id);

/// The value table: id, then n<i> (name), v<i> (value by the field's type), t<i> (type) per
/// field; created empty.
void uloz_tabele_wartosci(kit::mem::table& t, const std::vector<pole_uzytkownika>& pola);
/// Appends the one row of values from the project's "infouser" row (dates from "yyyy-mm-dd");
/// with `domyslne` a list field's default fills its value when the project has no values yet.
/// True when the project had its "infouser" row.
bool wczytaj_wartosci(kit::mem::table& t, const std::vector<pole_uzytkownika>& pola, kit::db::store& db,
                      bool domyslne);
/// Stores the row's values into "infouser" (nulls and dates up to day 100 left out) and gives
/// the object written. `nowe_nazwy` (old name to new) keeps the value of a renamed field under
/// its new name. Without a value row nothing is written, so stored values are not lost.
std::optional<kit::json::doc> zapisz_wartosci(kit::mem::table& t, kit::db::store& db,
                                              const std::map<std::string, std::string>& nowe_nazwy = {});
/// The main window's user information table: the value table with the project's values, or a
/// table of the single column id and no rows when there are no definitions.
void zaladuj_informacje_usera(kit::mem::table& t, const std::optional<std::vector<pole_uzytkownika>>& pola,
                              kit::db::store* db);
/// A template variable "inf_u_" + name: the value of the field of exactly that name as text
/// ("" when none).
std::string wartosc_pola_usera(const kit::mem::table& t, std::string_view nazwa);

// --- the GML files read into the project ---

struct wpis_importu_gml {
  kit::date_time data_imp;  ///< when the file was read
  std::string plik;
  kit::date_time data_waz;  ///< the date of the data state
  int64_t id_od = 0, id_do = 0;
};
/// Records of "zakres_id", each ended by "|", fields separated by ";".
std::vector<wpis_importu_gml> czytaj_zakres_id(std::string_view tekst);
std::string zapisz_zakres_id(const std::vector<wpis_importu_gml>& wpisy);

}  // namespace dira
