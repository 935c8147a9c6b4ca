#pragma once
// Envelopes, return receipts and the address-list reports: the user's addressing settings
// (sender, marks, envelope size, the addressee's fonts, the templates), the envelope laid out
// from them, the templates of the folders "koperty" and "zwrotki", the parties a run prints,
// and the report variables that read the party row the run stands on.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "common/magazyn_opcji.h"
#include "kit/memtable/table.h"
#include "kit/report/dataset.h"
#include "kit/report/engine.h"
#include "kit/report/template.h"

namespace dira {

/// The addressing settings of one user, defaults as a user who never saved sees them.
struct ustawienia_adresowania {
  std::string nad1, nad2, nad3, kod, nad4, nad5;  ///< name, name cont., street, postcode, town, phone
  bool nad = true, data = true, sygn = true;
  std::string syg_akt;
  bool pol = true, pol2 = true, zna = false;
  std::array<std::string, 10> znaczek;  ///< the stamp field's lines
  std::string szer = "16.2", wys = "10.4";  ///< centimetres, "." as separator
  bool pion = false;
  std::array<int, 3> czcionka{2, 4, 4};  ///< name, street, town: the size is the value + 8 points
  std::array<bool, 3> pogrubienie{false, false, true};
  std::string koperta;                             ///< envelope template; "" lays it out from these settings
  std::string zwr_szablon = "poczta polska - żółta";  ///< return-receipt template
  std::string zwr_data;                            ///< "yyyy-mm-dd" for "z dnia", or ""
  friend bool operator==(const ustawienia_adresowania&, const ustawienia_adresowania&) = default;
};

/// "_" + the user id once that user saved own settings, else "" (the common settings).
std::string przyrostek_adresowania(const magazyn_opcji& m, int akt_user_id);
ustawienia_adresowania czytaj_adresowanie(const magazyn_opcji& m, int akt_user_id);
/// Stores the user's own keys in one save (the store reloaded first) and marks them as the
/// user's; widths typed with a decimal comma are stored with a point, the date only when it is one.
wynik_opcji zapisz_adresowanie(magazyn_opcji& m, int akt_user_id, const ustawienia_adresowania& u);

// ---------------------------------------------------------------- templates

enum class rodzaj_szablonu_adr { koperta, zwrotka };
/// "koperty" / "zwrotki".
std::string_view folder_szablonow(rodzaj_szablonu_adr r);
inline constexpr std::string_view rozszerzenie_szablonu_adr = ".rpt.xml";
/// The template names of the kind: the user's folder dir_docs/<folder> in name order, then the
/// program's own (dir_dane/raporty/<folder>) of names the user has none of.
std::vector<std::string> szablony_adresowania(const std::filesystem::path& dir_docs,
                                              const std::filesystem::path& dir_dane, rodzaj_szablonu_adr r);
/// The file of a template name: the user's, else the program's; nothing when neither exists.
std::optional<std::filesystem::path> plik_szablonu_adr(const std::filesystem::path& dir_docs,
                                                       const std::filesystem::path& dir_dane, rodzaj_szablonu_adr r,
                                                       std::string_view nazwa);
/// Where the user's own copy of a template name is written.
std::filesystem::path plik_wlasny_szablonu_adr(const std::filesystem::path& dir_docs, rodzaj_szablonu_adr r,
                                               std::string_view nazwa);

/// The data set of envelopes and return receipts, and the band a template must have.
inline constexpr std::string_view dane_kopert = "rap_kop";
inline constexpr std::string_view dane_raportu_adr = "adr_raport";
inline constexpr std::string_view pasmo_danych = "MasterData1";

/// The envelope laid out from the settings: one page per party, the sender top left, the
/// stamp text top right, the addressee's three lines and the marks below; upright (turned by
/// 90 degrees) when the height is above the width, the setting "koperta pionowo" swapping them.
kit::report::report_template uklad_koperty(const ustawienia_adresowania& u);

/// A loaded template bound to the data set: its data band "MasterData1" reads `zbior`; false
/// when the template has no such band (it then prints as loaded).
bool przypisz_pasmo(kit::report::report_template& t, std::string_view zbior);

// ---------------------------------------------------------------- the parties of a run

/// The rows a run walks, in the order given: the engine's moves put the list's table on the
/// row of the same id, and the running number counts the rows of the pass (1 at the first
/// row, +1 on each next, -1 on each previous).
class adresaci_raportu final : public kit::report::dataset {
 public:
  adresaci_raportu(kit::mem::table& tadr, std::vector<int64_t> ids);
  bool first() override;
  bool next() override;
  bool prior() override;
  bool eof() const override;
  QString field(QStringView name) const override;
  int lp() const { return m_lp; }

 private:
  void ustaw();
  kit::mem::table& m_t;
  std::vector<int64_t> m_ids;
  size_t m_i = 0;
  int m_lp = 0;
};

/// What a run prints: the ids of sort_order kind `typ` with `koresp` only when asked.
struct zakres_adresatow {
  int typ = 0;
  bool koresp = true;
  friend bool operator==(const zakres_adresatow&, const zakres_adresatow&) = default;
};
/// Envelopes and receipts: every row marked "Do wysyłki", or of those the selected ones.
zakres_adresatow zakres_kopert(bool zaznaczone);
/// Reports: the template option ui "tylko_glowne" the rows of main parcels whatever the scope
/// and "Do wysyłki"; else all rows marked "Do wysyłki", or the selected rows whatever it.
zakres_adresatow zakres_raportu(std::string_view opcja_ui, bool zaznaczone);
/// The value of a template's option ui: its description's lines key=value, the last "ui" wins.
std::string opcja_ui_raportu(std::string_view opis);

/// Prepares the template over those rows into `doc` (emptied first) with the variables of
/// `wartosci`; the list's table goes back to the row it stood on when `wroc` is set. False
/// when the run failed or was stopped.
bool przygotuj_adresatow(const kit::report::report_template& t, std::string_view zbior, kit::mem::table& tadr,
                         const std::vector<int64_t>& ids, const std::function<std::optional<QString>(
                                                                 QStringView, const adresaci_raportu&)>& wartosci,
                         kit::report::prepared_document& doc, bool wroc);

// ---------------------------------------------------------------- variables

/// The sender block of envelopes: the sender's lines, the date and the file reference, each
/// as the marks ask, lines ended by CR LF but the last.
std::string blok_nadawcy(const ustawienia_adresowania& u, std::string_view dzis_iso);
/// An envelope's or receipt's variable for the current row of `tadr` ("" for names it does not
/// know; names compared with their letter case).
std::string zmienna_koperty(std::string_view nazwa, const ustawienia_adresowania& u, kit::mem::table& tadr,
                            std::string_view id_pracy, std::string_view dzis_iso);

/// What a list report's variables read besides the row.
struct zrodla_raportu_adr {
  std::string nadawca;  ///< the sender's name of the addressing settings
  int lp = 0;           ///< the running number of the row in the pass
};
/// A list report's variable for the current row of `tadr` (k.Database the project, k.opcje its
/// options); nothing for a name it does not know. "dz_sas" walks the list for the rows of the
/// same main parcel and goes back to the row.
std::optional<std::string> zmienna_raportu_adr(const kontekst& k, kit::mem::table& tadr, std::string_view nazwa,
                                               const zrodla_raportu_adr& z);

}  // namespace dira
