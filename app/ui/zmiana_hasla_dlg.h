#pragma once
// Tzmiana_hasla_dlg: a new password for the signed-in account, given with the current one. The
// server checks the current one, hashes and stores the new one; a refused change is reported
// and the dialog stays open. A remembered login gets a new token afterwards.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kit::db {
class rest_client;
}

namespace dira {

class Tzmiana_hasla_dlg : public QDialog {
 public:
  /// anuluj: whether "Anuluj" may be used (not in the forced change at start).
  Tzmiana_hasla_dlg(kit::db::rest_client& serwer, bool anuluj, QWidget* parent = nullptr);

  bool ok = false;
  QLineEdit* cx_pass_obecne = nullptr;
  QLineEdit* cx_pass = nullptr;
  QLineEdit* cx_pass1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;

  /// The OK button's work; the message shown ("" when the password was changed).
  QString BitBtn1Click();

 private:
  kit::db::rest_client& m_serwer;
};

}  // namespace dira
