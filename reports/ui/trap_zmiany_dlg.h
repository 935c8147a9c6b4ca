#pragma once
// "Raport zmian": where the two states of a changes report come from - the old one the open
// project at a moment (from its archive), the open project or another file, the new one the
// open project or another file - the precinct and the attribute-changes-only switch. "OK"
// stores the choices, opens both states (other files only read, the moment's copy removed
// after the run) and runs the report of the template's code.

#include <QDialog>
#include <filesystem>
#include <functional>
#include <string>

#include "reports/stany_zmian.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kit::db {
class store;
}

namespace dira {

class Trap_frame;

class Trap_zmiany_dlg : public QDialog {
 public:
  /// `ui` the template's code ("22", "24", "25"); `f` gives the precincts and takes the
  /// report's rows.
  Trap_zmiany_dlg(QWidget* parent, std::string ui, Trap_frame& f, kit::db::store* projekt);
  void BitBtn1Click();

  /// The choices the controls show.
  opcje_stanow opcje() const;
  /// Opens both states and runs the report routine of the code; false when none ran.
  bool make_raport();

  std::string ui;
  bool ok = false;
  QRadioButton *rb_proj_old_arch, *rb_proj_old_akt, *rb_proj_old_inny, *rb_proj_new_akt, *rb_proj_new_inny;
  QDateTimeEdit* cx_data_1;
  QLineEdit *cx_proj_old, *cx_proj_new;
  QComboBox* cx_obr;
  QCheckBox* cx_wzde_bud_tylko_zmiany;
  QPushButton *BitBtn1, *BitBtn2;

  std::function<void(const QString&)> ostrzezenie;
  /// Chooses a project file; "" when cancelled.
  std::function<QString()> wybierz_plik;

 private:
  /// The report routine of the code over the opened states, filling the frame's `trap`.
  bool raport(const stany_zmian& s, const opcje_stanow& o);
  Trap_frame& m_frame;
  kit::db::store* m_projekt;
};

/// Registers the changes reports' kind with the frame.
void dodaj_raport_zmian(Trap_frame& f);

}  // namespace dira
