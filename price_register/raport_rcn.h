#pragma once
// The one-transaction report of the price register ("Wypis", raporty/frx_2021.rpt.xml):
// prepared for the list's focused transaction, and for chosen transactions one after another
// into one PDF.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/db/store.h"
#include "kit/report/engine.h"
#include "kit/value.h"
#include "price_register/szczegoly_transakcji.h"

namespace dira {

/// What the report asks of the program: the user's area unit and the footer's web address.
struct ustawienia_raportu_rcn {
  bool metry = false;
  std::string adres_stopki;
  wariant_rcn wariant = wariant_rcn::rejestr;
};

/// The template of the list's report in the program's data folder: frx_2021 for the register's
/// own file and 2021 data, frx_2015 for 2015 data, frxReport2 for valuations.
std::filesystem::path szablon_raportu_rcn(const std::filesystem::path& dir_dane,
                                          wariant_rcn w = wariant_rcn::rejestr);

/// The transaction's report prepared into `doc` (after its pages with `dolacz`); the tables are
/// filled on the way and stand on its last property. False when stopped.
bool przygotuj_raport_rcn(const transakcja_rcn& t, szczegoly_rcn& s, const kit::report::report_template& szablon,
                          kit::report::prepared_document& doc, bool dolacz, const ustawienia_raportu_rcn& u);

struct wynik_pdf_rcn {
  int64_t zapisane = 0;
  bool przerwane = false;
};
/// The reports of the transactions `ids` (in that order; ids the file lacks skipped) one after
/// another in the PDF `plik`. `postep(i, n)` before each; false stops, and a stopped or failed
/// export leaves no file (an existing one as it was). An error when the working file cannot be
/// read or the PDF cannot be written.
kit::result<wynik_pdf_rcn> eksportuj_pdf_rcn(kit::db::store& baza, const std::vector<int64_t>& ids,
                                             const kit::report::report_template& szablon,
                                             const std::filesystem::path& plik, const ustawienia_raportu_rcn& u,
                                             const kit::progress& postep = {});

}  // namespace dira
