#pragma once
// "Wniosek o wpis w księdze wieczystej" of the tab "Raporty": its dialog (the forms KW-WPIS and
// KW-WU: the user's own copies, edited in the template editor, and the defaults put back) and
// the making of one application per KW number of the parcels chosen on the parcel list.

#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "reports/wniosek_kw.h"

namespace dira {

class Trap_frame;

/// The forms' files: the program's defaults (data/raporty), the shared documents' copies
/// (dir_docs) and the user's own (dir_user), which come first.
struct szablony_wniosku_kw {
  std::filesystem::path wpis, wu;
};
/// Puts the defaults into the shared documents folder when they are not there; the files to
/// use, the user's where they exist.
szablony_wniosku_kw pliki_wniosku_kw();

class Trap_kwwpis_dlg : public QDialog {
 public:
  explicit Trap_kwwpis_dlg(QWidget* parent = nullptr);
  bool ok = false;
  /// "Edytuj szablon formularza KW-WPIS" / "KW-WU": the user's copy (made from the shared one
  /// when there is none yet) in the template editor, saved into that copy.
  void btn_2Click();
  void btn_3Click();
  /// "Przywróć domyślne wersje formularzy": after a question the shared copies replace the
  /// user's. `pytaj` answers it (a test's own answer).
  void btn_4Click();
  std::function<bool()> pytaj;

 private:
  void edytuj(const char* plik);
};

/// The applications for the parcels (object ids) into the frame's document, one per KW number
/// in ascending order; what the parcels made (their numbers, those without one), nothing when
/// a form cannot be read.
std::optional<dzialki_wniosku> przygotuj_wnioski_kw(Trap_frame& f, const std::vector<int64_t>& wybrane);
/// The menu item: the parcels chosen on the parcel list (none: a message), the dialog, then
/// the applications shown in the preview.
void rap_kwwpis(Trap_frame& f);

}  // namespace dira
