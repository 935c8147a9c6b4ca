#pragma once
// The lists of changes for merged parcels in the tab "Raporty": the report kind its templates
// name ("ui" 15 and 21), the options window "WZDE łączenie działek" and the run over a merge
// file.

#include <QDialog>
#include <functional>

#include "reports/ui/trap_wzde_dlg.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace dira {

class Trap_frame;

/// "Opis": the merge file's format (hidden "OK", "Zamknij").
class Twzde_lacz_opis_pliku_dlg : public Twzde_opis_pliku_dlg {
 public:
  explicit Twzde_lacz_opis_pliku_dlg(QWidget* parent = nullptr);
};

/// "WZDE łączenie działek": the method of the new areas of the mergers found in the archive
/// (the user's choice, kept on the server) and the merge file that replaces the archive.
class Trap_wzde_laczenie_dlg : public QDialog {
 public:
  explicit Trap_wzde_laczenie_dlg(QWidget* parent = nullptr);
  void BitBtn1Click();
  bool ok = false;
  int nn = 0;  ///< the stored method when the window opened
  QRadioButton *rb_suma, *rb_rozlicz;
  QLineEdit* plik;
  QPushButton *btn_1, *BitBtn1, *BitBtn2;
  /// The file chooser (replaced by tests).
  std::function<QString()> wybierz_plik;
};

/// Registers the kind with the frame.
void dodaj_wzde_laczenie(Trap_frame& f);

/// A run: the window, then the lists in the frame's preview (wersja 0 one report per merger,
/// kept for the atlas under each parcel it names; 1 one combined report). What stops it is said.
void rap_wzde_laczenie(Trap_frame& f, int wersja);

}  // namespace dira
