#pragma once
// Tlogowanie_dlg: the login and password of the account server at start-up. "zapamiętaj mnie"
// keeps the login and a sign-in token of the server (never the password) in opcje.ini;
// "Odzyskiwanie hasła" asks the server to mail a new password.

#include <QDialog>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>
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
  /// dir_prog: the program folder, where alog.ini may lie ("" for none).
  explicit Tlogowanie_dlg(std::filesystem::path dir_user, QWidget* parent = nullptr,
                          std::filesystem::path dir_prog = {});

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

  /// The login as confirmed ("\" turned into "/") and the password typed, or the remembered
  /// sign-in token when the password field was left as it was filled.
  std::string akt_login, akt_haslo;

  /// A repeated attempt: the remembered token failed, so the password must be typed.
  void bez_zapamietanego_hasla();
  /// alog.ini's automatic login: [log] user and token (a sign-in token issued by the server,
  /// as "zapamiętaj mnie" keeps it). Fills the fields and confirms; false without a usable file.
  bool Timer1Timer();

  /// OK: the login is corrected, the remember choice stored (an unticked box erases the
  /// remembered login at once), and the dialog closes when the login is not blank.
  void BitBtn1Click();
  /// "Odzyskiwanie hasła": a sub-account or a login that is no e-mail address gets an
  /// information; else, after a Yes, the server mails a new password, its answer is shown
  /// (empty when the call failed) and the dialog closes unconfirmed.
  void BitBtn2Click();

 protected:
  /// The focus goes to the first field still empty, else to OK; alog.ini starts the timer.
  void showEvent(QShowEvent* event) override;

 private:
  std::filesystem::path m_dir_user, m_dir_prog;
  /// The remembered sign-in token stands behind the masked password field until it is edited.
  std::string m_login_tokenu, m_token;
  bool m_z_tokenem = false;
  QTimer Timer1;
};

/// Tlogowanie_konf_dlg: where the project data lie (per-user serwer.ini).
class Tlogowanie_konf_dlg : public QDialog {
 public:
  explicit Tlogowanie_konf_dlg(std::filesystem::path dir_user, QWidget* parent = nullptr);
  static constexpr const char* msg_odzyskaj =
      "Hasło użytkownika projektu na serwerze nadaje administrator bazy danych biura. "
      "Poproś go o nowe hasło dla loginu \"";
  bool ok = false;
  QRadioButton* rb1 = nullptr;
  QRadioButton* rb2 = nullptr;
  QLineEdit* e_ip = nullptr;
  QLineEdit* e_port = nullptr;
  QLineEdit* e_baza = nullptr;     ///< the office's database
  QLineEdit* e_projekt = nullptr;  ///< the project in it
  QLineEdit* e_login = nullptr;    ///< the surveyor's role ("" the system user's name)
  QPushButton* cxButton1 = nullptr;
  /// OK: writes the location when the port is a whole number; false (and the port marked)
  /// otherwise.
  bool BitBtn1Click();
  /// "Odzyskaj hasło": asks for the login ("Podaj login"); with an address set, checks that
  /// the server answers, else says it cannot reach it; a role's password is the office
  /// administrator's to set anew, and the information says so. The text shown is returned.
  std::string cxButton1Click();
  /// The login box of "Odzyskaj hasło"; a test puts its own answer here.
  std::function<std::optional<std::string>()> podaj_login;
  std::function<void(const std::string&)> informuj;

 private:
  std::filesystem::path m_dir_user;
};

}  // namespace dira
