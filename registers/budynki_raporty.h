#pragma once
// The list reports of the loaded buildings and premises lists: "ZESTAWIENIE BUDYNKÓW" (each
// building with its register data and owners, the built-up areas summed), "ZESTAWIENIE LOKALI"
// (the premises of one building or of all, with owners and ancillary rooms) and "PODSUMOWANIE
// BUDYNKÓW WG KŚT" (the buildings of each KŚT kind per precinct). Each fills its rows table,
// which the templates of the data folder print as dataset "bud_zest".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/kontekst.h"
#include "kit/memtable/table.h"
#include "kit/report/engine.h"

namespace dira {

/// The ten KŚT letters of buildings, in the summary's column order.
inline constexpr std::string_view litery_kst = "mgtkzbhpsi";

/// What a report prints beside its rows.
struct raport_budynkow {
  kit::mem::table trap2;    ///< the rows
  double suma_pow_zab = 0;  ///< the buildings list: the built-up areas that read as numbers
  int rap_razem = 0;        ///< the summary: the buildings counted
  std::string rap_uwagi;    ///< the summary: the note on buildings without a kind
};

/// The owners' (or holders') text of a list report: per row "[share] name", with `adresy` its
/// address on the next line; rows on lines of their own.
std::string osoby_txt(kit::mem::table& t, bool adresy);

/// "ZESTAWIENIE BUDYNKÓW" over `tbud` (the list's layout), in its order; the owners' addresses
/// with k.opcje_usera.rap_adr_os.
void zestawienie_budynkow(const kontekst& k, kit::mem::table& tbud, raport_budynkow& r);
/// "ZESTAWIENIE LOKALI" over `tlok`: the premises of the building of that GML id, every one when
/// nothing.
void zestawienie_lokali(const kontekst& k, kit::mem::table& tlok, const std::optional<std::string>& budynek,
                        raport_budynkow& r);
/// "PODSUMOWANIE BUDYNKÓW WG KŚT" over `tbud`: a row per precinct in the order its first
/// building comes, the ten counters and their sum; a kind none of the ten letters is counted in
/// the note instead.
void podsumowanie_kst(const kontekst& k, kit::mem::table& tbud, raport_budynkow& r);

/// The value of a report variable (lp, wlasciciel, wladajacy, suma_pow_zab, rap_razem,
/// rap_uwagi); "" for any other name.
std::string wartosc_raportu(const raport_budynkow& r, std::string_view nazwa);

enum class rodzaj_raportu_budynkow { budynki, lokale, kst };
/// The shipped template of the report.
std::filesystem::path szablon_raportu_budynkow(const std::filesystem::path& dir_dane, rodzaj_raportu_budynkow r);
/// Runs the template over the report's rows into `doc`.
bool przygotuj_raport_budynkow(raport_budynkow& r, const kit::report::report_template& t,
                               kit::report::prepared_document& doc);

}  // namespace dira
