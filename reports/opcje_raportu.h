#pragma once
// What a report template asks of the "Raporty" tab: its option lines (key=value) and the
// report kind its "ui" option names, with the state that kind starts with; and the name a
// prepared report proposes for its file.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit::report {
class report_template;
}

namespace dira {

/// One option line: split at its first "="; the key is the text before it (the whole line
/// without "="), the value the text after it without surrounding blanks.
struct linia_opcji {
  std::string klucz, wartosc;
};
linia_opcji podziel_linie_opcji(std::string_view linia);
/// The option lines of a template: the lines of its description, then its <option> elements.
std::vector<linia_opcji> linie_opcji(const kit::report::report_template& t);
/// The value of the last line with the key; "" when no line has it.
std::string rap_opcja(const std::vector<linia_opcji>& linie, std::string_view klucz);

/// The options the report start reads; a boolean is on when any of its lines says "1".
struct opcje_raportu {
  std::string ui = "1";
  bool oso = false;           ///< owners and holders of each row loaded while printing
  bool klu = false;           ///< land-use classes of each row's parcel loaded while printing
  bool oso_imiona_r = false;  ///< parents' names in persons' names while the report runs
  std::string ana = "0";
  std::string arch;
};
opcje_raportu czytaj_opcje_raportu(const std::vector<linia_opcji>& linie);

/// The report kinds a template can name.
enum class rodzaj_raportu {
  skorowidz_dz,                   ///< parcel index
  przeciecie,                     ///< intersection report
  zest_osob,                      ///< list of persons
  protokol_przyj_granic,          ///< boundary acceptance protocol
  protokol_ust_granic,            ///< boundary establishment protocol
  wzde,                           ///< change list for divisions
  wzde_archiwum,                  ///< the same from the object archive
  zest_klasouzytkow,              ///< land-use class summary
  protokol_wznowienia_pkt,        ///< boundary point restoration protocol
  analiza_klasouzytkow,           ///< land-use class analysis
  zest_klasouzytkow_szczegolowe,  ///< detailed land-use summary
  analiza_dzialek,                ///< parcel area analysis
  wzde_laczenie,                  ///< change list for merged parcels
  kw,                             ///< land-register examination
  laczenie,                       ///< parcel merging proposals
  zmiany2,                        ///< change report
};

/// A report kind with what it is started with.
struct wywolanie_raportu {
  rodzaj_raportu rodzaj;
  int prot_ust = 0;   ///< protocol mode (establishment protocols: 1 or 3)
  bool zest = false;  ///< establishment protocols: the summary variant
  int wersja = 0;     ///< change lists
  std::string ui;     ///< the code itself
  std::string ana;    ///< parcel area analysis
};
/// The kind the options name; nothing for a code that names none (also "0" and "23").
std::optional<wywolanie_raportu> rozdziel_raport(const opcje_raportu& o);
/// The caption of a report kind, for the message that it is not available.
const char* nazwa_rodzaju(rodzaj_raportu r);

/// The report's name for its files: the menu caption before the first "wersja" (case kept,
/// the blank before it too); the whole caption without it.
std::string nazwa_z_podpisu(std::string_view podpis);

}  // namespace dira
