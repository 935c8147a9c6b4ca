#pragma once
// The tools menu's layers built from the register and its data commands on the main map:
// "Warstwa klasoużytków" before the land-use class layer, the common boundaries of the selected
// parcels, the cross grid, the completion of land-use contours, the links of parcels to their
// boundary points with "Log operacji" for the vertices without one, "Transformacja
// współrzędnych" of whole layers and "Opisy do działek", the chooser of the description
// templates on the account server. The rules are in map/warstwy_pochodne,
// map/powiazania_punktow and map/transformacja_warstw.

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <string>

#include "kit/memtable/table.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kit::db {
class rest_client;
class store;
}  // namespace kit::db

namespace dira {

class rejestr_ramek;
class Tgis_frame;

/// "Warstwa klasoużytków": whether the layer is built, and with class labels.
class Tklu_war_dlg : public QDialog {
 public:
  explicit Tklu_war_dlg(QWidget* parent = nullptr);
  QCheckBox* cx_etykiety = nullptr;
  bool ok = false;
  void BitBtn1Click();
};

/// "Log operacji": an operation's log, read only.
class Tlog_view_dlg : public QDialog {
 public:
  explicit Tlog_view_dlg(QWidget* parent = nullptr);
  QPlainTextEdit* mem = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;  ///< hidden "OK", "Zamknij"
  bool ok = false;
};

/// "Opisy do działek": a template of the kind "sz_na_map" from the account server.
class Tszablony_na_mape_dlg : public QDialog {
 public:
  /// `menedzer` opens the template manager for a kind, modally.
  Tszablony_na_mape_dlg(kit::db::rest_client* srv, std::function<void(const std::string& typ)> menedzer,
                        QWidget* parent = nullptr);
  QComboBox* itm_list = nullptr;
  QPushButton* btn_1 = nullptr;  ///< "Dodaj/edytuj"
  kit::mem::table tsz;
  bool ok = false;
  /// The failed list's message (unset: the program's toast).
  std::function<void(const QString&)> informacja;

  /// The list read anew, the name shown before chosen again; a failed call empties it.
  void wczytaj_sz();
  void btn_1Click();

 private:
  kit::db::rest_client* m_srv;
  std::function<void(const std::string&)> m_menedzer;
};

/// "Transformacja współrzędnych": the project's layers moved into another national system.
class Ttrans_dlg : public QDialog {
 public:
  /// `dir_user` keeps the chosen target in its opcje.ini ([Trans] u).
  Ttrans_dlg(Tgis_frame& f, std::filesystem::path dir_user, QWidget* parent = nullptr);
  QListWidget* cx_w = nullptr;
  QComboBox* cx_u = nullptr;
  QPushButton* btn_all = nullptr;
  bool ok = false;
  /// The question and the messages (unset: the program's boxes).
  std::function<bool(const QString&)> pytanie;
  std::function<void(const QString&)> informacja;

  void btn_allClick();
  void BitBtn1Click();
  /// Moves the checked layers; false (after the message) when nothing was written.
  bool transformacja();

 protected:
  void done(int r) override;

 private:
  Tgis_frame& m_f;
  std::filesystem::path m_dir_user;
};

/// What the commands take from the shell.
struct uslugi_narzedzi_warstw {
  QWidget* okno = nullptr;
  std::function<bool()> jest_projekt;
  std::function<void()> brak_projektu;
  /// The template manager for a kind of the account server's documents, run modally.
  std::function<void(const std::string& typ)> menedzer_szablonow;
  std::filesystem::path dir_user;
};

/// "Utwórz warstwę zawierającą wspólne odcinki granic zaznaczonych działek": the layer chosen
/// or added in the chooser, the segments stored and the layer shown. `wybierz` replaces the
/// chooser (tests); it answers the chosen name, "" for cancel.
void mnu_war_wspolneClick(Tgis_frame& f, QWidget* okno, const std::function<QString(const QStringList&)>& wybierz = {});
/// "Utwórz warstwę klasoużytków w działkach" after the dialog's answer; the message of a refused
/// run (unset: a message box).
void klasouzytki(Tgis_frame& f, bool etykiety, const std::function<void(const QString&)>& informacja = {});
/// "Uzupełnij warstwę konturów użytków o brakujące obiekty (do OFU wstaw OZU)".
void mnu_topo_uzupelnij_uzytkiClick(Tgis_frame& f);
/// "Wstaw (dla zaznaczonych działek) powiązania z punktami granicznymi"; `log` shows the log
/// (unset: Tlog_view_dlg).
void mnu_dane_liniki_do_pkt_grClick(Tgis_frame& f, QWidget* okno, const std::function<void(const QString&)>& log = {});

/// Adds the commands to "Narzędzia" and its submenus.
void dodaj_narzedzia_warstw(rejestr_ramek& ramki, uslugi_narzedzi_warstw u);

}  // namespace dira
