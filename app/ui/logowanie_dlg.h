#pragma once
// Tlogowanie_dlg: the login and password of the account server at start-up. "zapamiętaj mnie"
// keeps the login and a sign-in token of the server (never the password) in opcje.ini;
// "Odzyskiwanie hasła" asks the server to mail a new password.

#include <QDialog>
#include <filesystem>
#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kit::db {
class rest_client;
}

namespace dira {

inline constexpr const char* msg_zly_email = "Wprowadź poprawny adres e-mail!";
/// "Zostanie wygenerowane nowe hasło i wysłane na adres "<adres>". Kontynuować?"
std::string pytanie_nowe_haslo(const std::string& adres);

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
  QPushButton* btn_remind = nullptr;

  /// The account server the reminder asks (the session's db_srv unless set).
  kit::db::rest_client* db_srv = nullptr;
  /// Message boxes of the reminder: an information, and a Yes/No question (true for Yes).
  std::function<void(const std::string&)> informuj;
  std::function<bool(const std::string&)> pytaj;

  /// The login as confirmed ("\" turned into "/") and the password typed.
  std::string akt_login, akt_haslo;

  /// OK: the login is corrected, the remember choice stored (an unticked box erases the
  /// remembered login at once), and the dialog closes when the login is not blank.
  void BitBtn1Click();
  /// "Odzyskiwanie hasła": a sub-account or a login that is no e-mail address gets an
  /// information; else, after a Yes, the server mails a new password, its answer is shown
  /// (empty when the call failed) and the dialog closes unconfirmed.
  void BitBtn2Click();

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
