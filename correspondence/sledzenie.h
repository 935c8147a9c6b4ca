#pragma once
// Posting numbers and shipment statuses of the address list: numbers from the operator's
// spreadsheets (XLS, XLSX or its HTML table form) given to the party of the same name and
// address, and the shipment history read from the operator's tracking service ("Sledzenie",
// operation sprawdzPrzesylkePl) into each numbered row.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/io/sax.h"
#include "kit/memtable/table.h"
#include "kit/value.h"

namespace dira {

// ---------------------------------------------------------------- posting numbers

/// A spreadsheet cell as the imports read it: blanks trimmed, no-break spaces dropped, a "?"
/// at both ends removed.
std::string komorka_nr(std::string_view s);
/// CR dropped, LF a blank, trimmed, in upper case (Polish letters included).
std::string nazwa_nr(std::string_view s);

/// Gives the number to the first row of that name and address (street normalised, house,
/// flat and postcode exact); failing that, to the first row whose name holds the given name's
/// first word and its rest each as whole words. The row's id; nothing when no row matched.
std::optional<int64_t> zapisz_nr_nad(kit::mem::table& tadr, std::string_view nr_nad, std::string_view nazwa,
                                     std::string_view ulica, std::string_view nra, std::string_view nrl,
                                     std::string_view kod);

struct wynik_numerow {
  bool odczytany = false;
  int nadane = 0;
  std::vector<std::string> nieprzypisane;  ///< numbers of the file rows no party matched
};
enum class uklad_numerow {
  nadawczy,  ///< A number, B name, D street, E house, F flat, H postcode
  statusy,   ///< the status report: U number, C name, E street, F house, G flat, H postcode
};
/// Reads the first sheet of an .xls/.xlsx file; a file that is no workbook is read as the HTML
/// table form of the sending system (the first row its heading) for the sending layout.
wynik_numerow importuj_numery(kit::mem::table& tadr, const std::filesystem::path& plik, uklad_numerow u);

// ---------------------------------------------------------------- tracking

struct zdarzenie_przesylki {
  std::string czas, kod, nazwa, jednostka;
  bool konczace = false;
};
struct przesylka {
  std::string numer;
  std::optional<int> status;
  bool dane = false;  ///< the answer had danePrzesylki
  bool zakonczono = false;
  std::vector<zdarzenie_przesylki> zdarzenia;  ///< in the answer's order
};
/// The "return" of sprawdzPrzesylkePl's answer body; nothing when it has none.
std::optional<przesylka> przesylka_z_odpowiedzi(const kit::io::xml_node& body);

/// The operator's host of the tracking service.
inline constexpr std::string_view serwer_sledzenia = "tt.poczta-polska.pl";

/// What the service is reached with.
struct ustawienia_sledzenia {
  std::string endpoint;     ///< https://.../Sledzenie/services/Sledzenie.SledzenieHttpSoap11Endpoint/
  /// The service's own host: the account goes to it alone, over verified TLS.
  std::string serwer = std::string(serwer_sledzenia);
  std::string ns_uslugi = "http://sledzenie.pocztapolska.pl";
  std::string konto, haslo;
  std::chrono::milliseconds czas{120'000};
};
/// Why the account may not go to this endpoint ("" : it may): an https address of the
/// service's own host only.
std::string odmowa_adresu_sledzenia(const ustawienia_sledzenia& u);
/// Asks for one number (its digits only); the shipment or what went wrong. An endpoint refused
/// is asked nothing.
struct odpowiedz_sledzenia {
  std::optional<przesylka> p;
  std::string blad;  ///< "" when the service answered
};
odpowiedz_sledzenia sprawdz_przesylke(const ustawienia_sledzenia& u, std::string_view nr_nadania);

/// The history, newest event first: "czas nazwa [kod]" lines each ended by CR LF.
std::string tekst_statusu(const przesylka& p);
/// The receipt date: of the events "P_D", "P_NDZ", "P_OWU", the one first in the answer.
std::optional<kit::date_time> data_odbioru(const przesylka& p);

/// One numbered row to read and what came of it.
struct status_wiersza {
  int64_t id = 0;
  std::string nr_nadania;
  std::optional<std::string> status;  ///< set when the history is to be written
  std::optional<kit::date_time> data_odbioru;
};
struct wynik_statusow {
  std::vector<status_wiersza> wiersze;  ///< the rows read, in order
  int bez_historii = 0;                 ///< answers without events: the row keeps its history
  std::string blad;                     ///< the failure that stopped the run ("" : read to the end)
  bool przerwany = false;               ///< stopped by the caller
};
/// Reads every row's number in turn through `pytaj` (from any thread: nothing here touches
/// the list); an answer without events leaves the row's history as it is, a failure stops the
/// run and is told. `dalej` asked before each row may stop it.
wynik_statusow odczytaj_statusy(const std::vector<status_wiersza>& wiersze,
                                const std::function<odpowiedz_sledzenia(std::string_view)>& pytaj,
                                const std::function<bool(int, int)>& dalej = {});
/// The numbered rows of the list, in its order.
std::vector<status_wiersza> wiersze_do_statusow(kit::mem::table& tadr);
/// Writes what the run read into the rows (posted one by one); the list stays on its row.
void zapisz_statusy(kit::mem::table& tadr, const wynik_statusow& w);

}  // namespace dira
