#pragma once
// "Eksport zaznaczonych wierszy" of the price register: the chosen transactions of the working
// file as a text file (a line of each transaction's values and a block of its properties,
// parcels, buildings and premises) or a CSV file (one line each, the details gathered into
// lists and sums), both in CP1250 with CR LF.
//
// Every value is quoted with its quotes doubled, so a quote, a separator or a line break in a
// register's text cannot break a line; a text a spreadsheet would take for a formula ("=",
// "+", "-", "@" first, not a number) gets an apostrophe before it. The only formulas written
// are the two link columns, whose addresses are percent-encoded.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/db/store.h"
#include "kit/value.h"
#include "price_register/szczegoly_transakcji.h"

namespace dira {

/// What the export asks of the program: the user's area unit, the decimal separator of the
/// sums, the two link pages.
struct ustawienia_eksportu_rcn {
  bool metry = false;
  char przecinek = ',';
  std::string adres_geoportalu = "https://mapy.geoportal.gov.pl/imap/Imgp_2.html?identifyParcel=";
  std::string adres_miejsca = "https://www.google.com/maps/place/";
  /// The list's form: the register's own 48 columns, or the project's 40 (2021 data), 25 (2015
  /// data) or 19 (valuations).
  wariant_rcn wariant = wariant_rcn::rejestr;
};

/// The names the list shows for the transaction's place.
struct miejsce_transakcji {
  std::string powiat, gmina, obreb;
};

/// A value as the exports write it: "'" before a text a spreadsheet would read as a formula.
std::string bez_formuly(std::string v);
/// Percent-encoding of everything but letters, digits and "-._~".
std::string koduj_url(std::string_view v);

/// The CSV header's names of the form and a transaction's values (the tables are filled on
/// the way).
const std::vector<std::string>& naglowek_csv_rcn(wariant_rcn w = wariant_rcn::rejestr);
std::vector<std::string> wiersz_csv_rcn(const transakcja_rcn& t, szczegoly_rcn& s, const miejsce_transakcji& m,
                                        const ustawienia_eksportu_rcn& u);
/// The text export's header line, and a transaction's line with its block of lines.
std::string naglowek_txt_rcn(wariant_rcn w = wariant_rcn::rejestr);
std::vector<std::string> linie_txt_rcn(const transakcja_rcn& t, szczegoly_rcn& s, const ustawienia_eksportu_rcn& u);

enum class format_eksportu_rcn { txt, csv };

struct wynik_eksportu_rcn {
  int64_t zapisane = 0;  ///< transactions written
  bool przerwane = false;
};

/// The transactions `ids` (in that order) of the working file written to `plik`, replacing it;
/// an id the file does not hold is skipped, so a choice of none such gives an empty file.
/// `miejsce(id)` names the place as the list shows it. `postep(i, n)` is asked before each
/// transaction; false stops there, the lines written so far kept. An error (nothing left
/// behind but what the file system kept) when the working file cannot be read or the file
/// cannot be written.
kit::result<wynik_eksportu_rcn> eksportuj_rcn(format_eksportu_rcn f, kit::db::store& baza, const std::vector<int64_t>& ids,
                                              const std::function<miejsce_transakcji(int64_t)>& miejsce,
                                              const std::filesystem::path& plik, const ustawienia_eksportu_rcn& u,
                                              const kit::progress& postep = {});

/// "Proszę zaznaczyć wiersze do eksportu."
inline constexpr const char* msg_brak_zaznaczonych_rcn = "Proszę zaznaczyć wiersze do eksportu.";

}  // namespace dira
