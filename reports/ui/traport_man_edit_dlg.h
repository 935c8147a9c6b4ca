#pragma once
// Traport_man_edit_dlg "Edycja raportu": one report template's name, group and visibility
// (and, for the administrator, its kind, minimum version, file name and flag), and its
// content through the template editor. A new template's record is made only by "OK", so
// "Anuluj" leaves nothing on the server; an existing template's content is stored at the end
// of each design run that changed it, with a backup of an ordinary user's run.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "reports/szablony.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace dira {

class Traport_man_edit_dlg : public QDialog {
 public:
  Traport_man_edit_dlg(QWidget* parent, int64_t id, int64_t id_base, std::string typ);

  void btn_editClick();
  void btn_1Click();
  void btn_okClick();
  void btn_wersjeClick();
  void reject() override;

  int64_t id = 0;
  int64_t id_base = 0;
  std::string typ;
  bool edit = false;
  bool ok = false;
  bool admin = false;

  QLineEdit* ed_nazwa = nullptr;
  QComboBox* cx_grupa = nullptr;
  QCheckBox* cx_vis = nullptr;
  QWidget* pnl1 = nullptr;
  QSpinBox* cx_minver = nullptr;
  QComboBox* cx_typ = nullptr;
  QPushButton* btn_1 = nullptr;
  QLineEdit* ed_nazwapliku = nullptr;
  QCheckBox* cx_visible = nullptr;
  QLabel* lb_info = nullptr;
  QPushButton* btn_edit = nullptr;
  QPushButton* btn_wersje = nullptr;
  QPushButton* btn_ok = nullptr;

  /// Where the working copies, the backups and a.ini are (the program's folders by default).
  fs::path katalog_tmp, katalog_kopii, plik_a_ini;
  /// Answers the questions ("Zmienić datę modyfikacji?"); a message box by default.
  std::function<bool(const QString&)> pytanie;
  /// Shows a warning; a message box by default.
  std::function<void(const QString&)> ostrzezenie;

 private:
  dane_szablonu dane_z_kontrolek() const;
  bool zaladuj_rekord();

  dane_szablonu m_rekord;
  bool m_rekord_ok = true;
  /// A new template's content designed or loaded before "OK".
  std::optional<std::string> m_tresc;
};

}  // namespace dira
