#pragma once
// "Transfer projektu": sends one finished project file of the mobile application to an Android
// device in the same network. The surveyor types the address the device shows in its menu
// "Transfer z PC", connects, and sends; the dialog closes when the device has taken the file.
// The address last used comes back the next time.

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

#include "exchange/pnar_transfer.h"
#include "kit/net/tcp.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace dira {

class Ttransfer_dlg : public QDialog {
  Q_OBJECT
 public:
  /// dir_user: where opcje.ini keeps the address ([Transfer] IP).
  Ttransfer_dlg(std::filesystem::path dir_user, QWidget* parent = nullptr);
  ~Ttransfer_dlg() override;

  /// The file to send.
  std::filesystem::path filename;
  /// The device's port and how long each step may take.
  uint16_t port = port_pnar;
  std::chrono::milliseconds czas = czas_transferu;
  /// Tells the user; an information box when not set.
  std::function<void(const QString&)> komunikat;

  QLineEdit* Edit1 = nullptr;
  QPushButton* Button1 = nullptr;  ///< "Połącz"
  QPushButton* Button2 = nullptr;  ///< "Wyślij projekt"
  QPushButton* Button4 = nullptr;  ///< "Zamknij"

  void Button1Click();
  void Button2Click();

 protected:
  void done(int r) override;

 private:
  void pokaz(const QString& tekst);
  std::filesystem::path m_dir_user;
  kit::net::tcp_client m_klient;
};

}  // namespace dira
