#pragma once
// Tlogowanie_dlg: the login and password of the account server at start-up. "zapamiętaj mnie"
// keeps the login and a sign-in token of the server (never the password) in opcje.ini.

#include <QDialog>
#include <filesystem>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace dira {

class Tlogowanie_dlg : public QDialog {
 public:
  explicit Tlogowanie_dlg(std::filesystem::path dir_user, QWidget* parent = nullptr);

  bool ok = false;
  QLineEdit* cx_user = nullptr;
  QLineEdit* cx_pass = nullptr;
  QCheckBox* save = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* btn_anuluj = nullptr;
  QPushButton* btn_conf = nullptr;

  /// The login as confirmed ("\" turned into "/") and the password typed.
  std::string akt_login, akt_haslo;

  /// OK: the login is corrected, the remember choice stored (an unticked box erases the
  /// remembered login at once), and the dialog closes when the login is not blank.
  void BitBtn1Click();

 private:
  std::filesystem::path m_dir_user;
};

/// Tlogowanie_konf_dlg: where the project data lie (per-user serwer.ini).
class Tlogowanie_konf_dlg : public QDialog {
 public:
  explicit Tlogowanie_konf_dlg(std::filesystem::path dir_user, QWidget* parent = nullptr);
  bool ok = false;
  QRadioButton* rb1 = nullptr;
  QRadioButton* rb2 = nullptr;
  QLineEdit* e_ip = nullptr;
  QLineEdit* e_port = nullptr;
  /// OK: writes the location when the port is a whole number; false (and the port marked)
  /// otherwise.
  bool BitBtn1Click();

 private:
  std::filesystem::path m_dir_user;
};

}  // namespace dira
