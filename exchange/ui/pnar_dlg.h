#pragma once
// "Eksport mapy do aplikacji P-Nar v2": what the main map shows becomes a project file of the
// mobile field application, delivered through the application's exchange box, saved and sent
// to the device over Wi-Fi, or only saved. The device list, the delivery and the points
// option are the user's and come back the next time.

#include <QDialog>
#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>

#include "common/magazyn_opcji.h"
#include "common/ui/rozmowa.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kit::db {
class store;
}

namespace dira {

/// Told when the file for the mobile application is written (saved only, or before the Wi-Fi
/// transfer).
inline QString msg_pnar_zapisany(const std::filesystem::path& plik) {
  return QString::fromUtf8("Zapisano plik ") + QString::fromStdString(plik.string()) + ".";
}

class usluga_mapy;
class wybor_urzadzenia;

struct uslugi_pnar {
  kit::db::store* projekt = nullptr;
  usluga_mapy* mapa = nullptr;
  /// The account's options (the device list, the choices, the box's address) and the project's
  /// (its codes and system).
  magazyn_opcji* opcje = nullptr;
  std::filesystem::path plik_projektu;  ///< the open project's file: the proposed name
  std::filesystem::path dir_user;       ///< the box's file is made here; opcje.ini
  /// The survey points chosen in the point list.
  std::function<std::set<int64_t>()> zaznaczone_punkty;
  rozmowa r;
  /// The file to save to, the proposed name given; "" when cancelled (the save dialog "Pliki
  /// P-Nar" when not set).
  std::function<QString(const QString& nazwa)> plik_zapisu;
  /// How long each request of the exchange box may take.
  std::chrono::milliseconds czas_skrzynki{20'000};
  /// Sends a saved file over Wi-Fi ("Transfer projektu" when not set).
  std::function<void(const std::filesystem::path&)> transfer;
};

/// "Opis": how to find the device's identifier.
class Tpnar_info_dlg : public QDialog {
 public:
  explicit Tpnar_info_dlg(QWidget* parent = nullptr);
};

class Tpnar_dlg : public QDialog {
 public:
  Tpnar_dlg(uslugi_pnar u, QWidget* parent = nullptr);
  ~Tpnar_dlg() override;

  bool ok = false;
  QRadioButton *rb_1 = nullptr, *rb_2 = nullptr, *rb_3 = nullptr;
  wybor_urzadzenia* urzadzenia = nullptr;  ///< cx_id with btn_dod and btn_del
  QLineEdit* ed_proj = nullptr;
  QToolButton* btn_info = nullptr;
  QRadioButton *rb_p_all = nullptr, *rb_p_zaz = nullptr, *rb_p_brak = nullptr;
  QLabel* lb1 = nullptr;
  QProgressBar* pb1 = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *btn_1 = nullptr;

  /// Runs the export and the delivery chosen ("OK" runs it, then the dialog closes).
  void eksportuj();

 protected:
  void done(int r) override;

 private:
  void informacja(const QString& t);
  void toast(const QString& t);
  QString plik_zapisu(const QString& nazwa);
  uslugi_pnar m_u;
};

}  // namespace dira
