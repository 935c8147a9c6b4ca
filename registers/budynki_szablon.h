#pragma once
// The reports of the panel "Budynki i lokale" over its marked buildings: one record per
// building, the building gathered as the information sheet gathers it (registers/budynki_karty),
// and the variables a template of kind "bud" asks for - the project's options, the user's
// information fields, today's date, the building's vertices, parcels, units, addresses, its
// kind by KŚT in letters or as the code of the Classification of Fixed Assets, the extended
// description and every column of the building's row. The program's own template is the list of
// changes of a building's register data (data/raporty/wykaz_zmian_budynku.rpt.xml).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/report/engine.h"
#include "registers/budynki_karty.h"

namespace dira {

/// What the variables take beside the building.
struct opcje_raportu_budynku {
  bool kst_cyfra = false;  ///< "fuz" as the digit code of the kind (the panel's check item)
  /// A project option by name ("" when absent): "info_<name>", "id_pracy", "sporzadzajacy" ...
  std::function<std::string(std::string_view)> opcja;
  /// The project's user information field of that name ("" when none).
  std::function<std::string(std::string_view)> pole_uzytkownika;
  std::string data;  ///< today's date in the short Polish form ("19.12.2026")
  /// "idd2_nowa_dz": the new parcels under the building of that row id ("" when none).
  std::function<std::string(int64_t id)> nowe_dzialki;
};

/// One building of the report.
struct dane_raportu_budynku {
  dane_karty karta;
  std::vector<double> x, y;  ///< the geometry arrays as stored
};
void wczytaj_raport_budynku(const kontekst& k, int64_t id, dane_raportu_budynku& d);

/// The vertices of the arrays from element 2 on, "x y" with two decimals a line, CR LF between;
/// a marker above 1e19 leaves out itself and the element after it.
std::string geometria_budynku(std::span<const double> x, std::span<const double> y);
/// "fuz_id": a stored kind that is a whole number as it is; a KŚT letter as its code of the
/// Classification of Fixed Assets (m 110, ...); "" for anything else.
std::string fuz_id(std::string_view fuz);
/// "bud_opis_poszerzony" from the building's row (def_tab_bud).
std::string opis_poszerzony(const kit::mem::table& tt);

/// The work's data a building report prints ("id_pracy", "nr_pracy", "wykonawca", "kierownik",
/// "sporzadzil"), read through `o.opcja`; nullopt for another name.
std::optional<std::string> dane_pracy_budynku(const opcje_raportu_budynku& o, std::string_view nazwa);

/// The value of a variable (names compared exactly; a column of the building's row found
/// without regard to case); nothing for a name the report does not know.
std::optional<std::string> wartosc_raportu_budynku(const kontekst& k, const dane_raportu_budynku& d,
                                                   const opcje_raportu_budynku& o, std::string_view nazwa);

/// The program's template.
std::filesystem::path szablon_wykazu_budynku(const std::filesystem::path& dir_dane);
inline constexpr const char* nazwa_wykazu_budynku = "Wykaz zmian danych ewidencyjnych budynku";

/// Runs the template over the buildings (row ids, in that order) into `doc`.
bool przygotuj_raport_budynkow(const kontekst& k, const std::vector<int64_t>& ids,
                               const kit::report::report_template& t, const opcje_raportu_budynku& o,
                               kit::report::prepared_document& doc);

/// The name the report's save offers: "raport_bud_" and the one building's id made fit for a
/// file name, else "raport_bud".
std::string nazwa_raportu_budynkow(const std::vector<std::string>& idb);

/// The name a building's or premises' sheet is offered to be saved under (without extension):
/// "Informacja_z_EGiB_" and the object's id made fit for a file name, else "Informacja_z_EGiB".
std::string nazwa_pliku_karty(std::string_view id);

}  // namespace dira
