#pragma once
// The register of survey works kept on the account server (server/uslugi_prac.h) as the program
// reads and writes it: the list of works and the files of one work into memory tables, one work's
// record shown and changed field by field (every other member travels back exactly as the server
// sent it), a new work with the number the server gives, the deletions, and the files of a work
// copied into its folder and recorded. A failed call comes back named (blad_serwera); what the
// user is told is the caller's.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/blad_serwera.h"
#include "common/katalogi.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"
#include "kit/value.h"

namespace kit::db {
class rest_client;
}

namespace dira {

/// The list of works, and the columns the server is asked for.
inline constexpr std::string_view kolumny_prac =
    "id#i,kolor#i,numerroboty,NrZgloszenia,rodzaj,opisroboty#m,status,datarozpoczecia#d,dataplanzakonczenia#d,"
    "datazakonczenia#d,kierownik,wykonawca,zleceniodawca,powiat,gmina,obreb,ulica,dzialki,teryt,wojewodztwo";
inline constexpr std::string_view pola_prac =
    "id,kolor,numerroboty,NrZgloszenia,rodzaj,opisroboty,status,datarozpoczecia,dataplanzakonczenia,datazakonczenia,"
    "kierownik,wykonawca,zleceniodawca,powiat,gmina,obreb,ulica,dzialki,teryt,wojewodztwo";
/// The files of one work.
inline constexpr std::string_view kolumny_plikow_pracy = "id#i,nazwa,katalog,robota#i,grupa,opis#m,data#d,data_dok#d";
inline constexpr std::string_view pola_plikow_pracy = "id,nazwa,katalog,robota,grupa,opis,data,data_dok";
/// The rows of the printed summary: the works' columns and the row's number.
inline constexpr std::string_view kolumny_zestawienia_prac =
    "id#i,kolor#i,numerroboty,NrZgloszenia,rodzaj,opisroboty#m,status,datarozpoczecia#d,dataplanzakonczenia#d,"
    "datazakonczenia#d,kierownik,wykonawca,zleceniodawca,powiat,gmina,obreb,ulica,dzialki,teryt,wojewodztwo,tag#i";

/// The account's works into `trob` ("org_roboty"); the failed call "prace_list" (also for an
/// empty answer or one that is no JSON list), `trob` then as it was.
std::expected<void, blad_serwera> zaladuj_prace(kit::db::rest_client* srv, kit::mem::table& trob);
/// The files of work `robota` into `tdok` ("org_dokumenty"); the failed call "dok_list".
std::expected<void, blad_serwera> zaladuj_pliki_pracy(kit::db::rest_client* srv, kit::mem::table& tdok,
                                                      int64_t robota);

/// What the work editor shows of a work; the record's other members are never touched.
struct praca {
  std::string numer, nr_zgloszenia, rodzaj, status, opis, wykonawca, kierownik, zleceniodawca;
  std::string wojewodztwo, powiat, gmina, obreb, teryt, dzialki, miejsc, ulica, uwagi;
  kit::date_time data_rozpoczecia, data_plan, data_zakonczenia;  ///< 0: none
  int kolor = 0;                                                 ///< red in the low byte; 0: no colour
};

/// A new work's record: every field of the register at its empty value, in the server's order.
kit::json::doc nowy_rekord_pracy();
praca praca_z_rekordu(const kit::json::node& rekord);
/// Writes the editor's fields into the record; a date of 0 or less is written as none.
void praca_do_rekordu(const praca& p, kit::json::node rekord);
/// The names the work's folder levels take from the editor's fields.
dane_pracy dane_folderu(const praca& p);
/// The same from the current row of the works list.
dane_pracy dane_folderu(const kit::mem::table& trob);

/// The server's answer to a new work: "<id>|<number>"; the number is empty when the server gave
/// none (an answer without "|" or with nothing after it).
struct nowa_praca {
  int64_t id = 0;
  std::string numer;
};
nowa_praca odpowiedz_nowej_pracy(std::string_view odpowiedz);
/// Stores a new work; the failed call "org_robota -add" also when the answer names no id.
std::expected<nowa_praca, blad_serwera> dodaj_prace(kit::db::rest_client* srv, const kit::json::doc& rekord);
/// The whole record of a stored work; the failed call "org_robota-get" (also when the server
/// has no such work, an ID of 0).
std::expected<kit::json::doc, blad_serwera> pobierz_prace(kit::db::rest_client* srv, int64_t id);
/// Stores a changed work; the failed call "org_robota-add".
std::expected<void, blad_serwera> zapisz_prace(kit::db::rest_client* srv, const kit::json::doc& rekord, int64_t id);
/// Deletes a work / a file record: true only when the server answered and said nothing more.
bool usun_prace(kit::db::rest_client* srv, int64_t id);
bool usun_plik_pracy(kit::db::rest_client* srv, int64_t id);

/// The file of a record: `katalog` + "/" + `nazwa` when `nazwa` is a plain name (no separator,
/// not "." or "..") and `katalog` an absolute folder without "." or ".." in it; nothing else,
/// so that a record from the server can name no other file.
std::optional<std::filesystem::path> plik_pracy(std::string_view katalog, std::string_view nazwa);
inline constexpr const char* msg_zla_sciezka_pliku = "Nieprawidłowa ścieżka pliku w danych dokumentu: ";

/// Adding one file to a work: what was done and what the user is told.
struct dodanie_pliku {
  int64_t id = 0;                   ///< the new record's id; 0 when none was added
  std::optional<blad_serwera> blad; ///< "org_dok-add"
  bool brak_bazy = false;           ///< the base folder is set but missing (msg_brak_bazy_folderu)
  bool brak_folderu = false;        ///< copying was on and no folder came (msg_brak_folderu_pracy)
  bool blad_kopii = false;          ///< the copy failed (msg_blad_kopii)
  std::string nazwa, katalog;       ///< the record's name and folder
};
inline constexpr const char* msg_brak_folderu_pracy = "Nie udało się utworzyć katalogu!";
std::string msg_blad_kopii(std::string_view nazwa, std::string_view folder);
/// "Plik: <path>\r\nistnieje! Nadpisać?"
std::string pytanie_o_nadpisanie(std::string_view plik);

/// What adding a file needs of the caller.
struct dodawanie_pliku {
  kit::db::rest_client* srv = nullptr;
  ustawienia_folderu_pracy folder;  ///< with dir_copy_doc
  dane_pracy praca;
  int64_t robota = 0;
  std::string grupa, opis;
  kit::date_time data_dok, teraz;
  /// Yes / No to overwrite a file of that name in the work's folder.
  std::function<bool(const std::string& pytanie)> nadpisac;
  /// Whether the work's list already holds a record of that folder and name.
  std::function<bool(const std::string& katalog, const std::string& nazwa)> na_liscie;
};
/// Copies the file into the work's folder (when copying is on) and records it. Overwriting a
/// file already recorded adds no second record; one never recorded gets its record.
dodanie_pliku dodaj_plik_pracy(const dodawanie_pliku& d, const std::filesystem::path& plik);

/// Copies a work's file elsewhere ("Pobierz"), overwriting; false when it was not written.
bool kopiuj_plik_pracy(const std::filesystem::path& z, const std::filesystem::path& cel);

/// The rows of the summary: the works of `trob` with the ids in the order given, those not in
/// `trob` left out, numbered from 1 in "tag". The cursor of `trob` ends where it was.
void wiersze_zestawienia(kit::mem::table& trob, const std::vector<int64_t>& ids, kit::mem::table& trap);

}  // namespace dira
