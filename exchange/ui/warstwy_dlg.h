#pragma once
// The layer exports and imports of the main window's menus: one layer to SHP, DXF, MIF, KML
// or GML ("Eksport pojedynczej warstwy do pliku"), the whole map to DXF, vector files and
// another project's objects into the project. Each runs on a worker with its own connection
// to the project file, behind a progress window whose "Anuluj" stops it.

#include "kit/db/store.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "exchange/warstwy_eksport.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace kit::gis {
class map;
}

namespace dira {

class usluga_mapy;

struct kontekst_warstw {
  QWidget* okno = nullptr;
  std::function<kit::db::store*()> projekt;  ///< the open project, nullptr without one
  std::function<std::shared_ptr<void>(kit::db::store&)> udostepnij;
  std::function<usluga_mapy*()> mapa;        ///< the main map; nullptr when there is none
  std::function<std::vector<int64_t>()> zaznaczone_dzialki;  ///< parcels chosen in the parcel list
  std::filesystem::path dir_user;
  QString tytul;
  /// Tells the user (a warning when `blad`, else information); a message box when not set.
  std::function<void(const QString& tekst, bool blad)> komunikat;
  /// A finished run's words; the window's toast when not set.
  std::function<void(const QString& tekst)> powiadomienie;
  /// A layer from a list ("Wskaż warstwę" with `tytul`; `dodaj`: its "Dodaj" button for a new
  /// name); nullopt when the user chose none. The layer chooser when not set.
  std::function<std::optional<QString>(const QString& tytul, const QStringList& warstwy, bool dodaj)> wybor_warstwy;
  /// A Yes/No question; a message box when not set.
  std::function<bool(const QString& pytanie)> pytanie;
  /// A file to write (`tytul`, `filtr` as Qt's file dialogs take it); "" when the user chose
  /// none. A save dialog when not set.
  std::function<QString(const QString& tytul, const QString& filtr)> plik_do_zapisu;
};

/// "Eksport pojedynczej warstwy do pliku (SHP, DXF, KML)" and "Eksport mapy do DXF" into the
/// Eksport menu, "Importuj DXF, SHP" and "Dodaj warstwę z innego projektu Dira.k5 (.kk5)" into
/// the file menu.
void dodaj_eksporty_warstw(QMenu* eksport, QMenu* plik, kontekst_warstw k);

/// "Importuj DXF, SHP" for the chosen files: each file in turn into the project, its map layer
/// rebuilt and styled; a file that cannot be read or stored is said and the next one taken.
void import_plikow(const kontekst_warstw& k, const QStringList& pliki);
/// "Dodaj warstwę z innego projektu Dira.k5 (.kk5)" for the chosen file: the layer to take and
/// the target layer (or a new one) are asked, then the objects are copied.
void import_z_projektu(const kontekst_warstw& k, const std::filesystem::path& plik);
/// The whole map, or the layers named, as one DXF drawing; true when it was written.
bool eksport_dxf(const kontekst_warstw& k, const std::filesystem::path& plik, std::vector<QString> nazwy);

/// "Wskaż dane do eksportu" with the layer and file chosen above it: the attribute grid, the
/// three choices, progress and "Anuluj".
class Texport_warstwy_dlg : public QDialog {
 public:
  Texport_warstwy_dlg(kontekst_warstw k, QWidget* parent = nullptr);

  QComboBox* cx_warstwa = nullptr;
  QLineEdit* ed_plik = nullptr;
  QTableWidget* grd = nullptr;
  QCheckBox *cx_dz_zaz = nullptr, *cx_xy = nullptr, *cx_utf8 = nullptr;
  QProgressBar* pb1 = nullptr;
  QLabel* lb_1 = nullptr;
  QPushButton *btn_ok = nullptr, *btn_anuluj = nullptr;

  void wybierz_warstwe(const QString& nazwa);
  void wybierz_plik(const QString& plik);
  /// "OK": a file is asked first when none is given.
  void okClick();
  /// "Zapisz ustawienia do txt" / "Wczytaj ustawienia z txt" of the grid's menu. A loaded file
  /// gives the attributes it names their SHP names and sizes (those it alone names are
  /// added); what is ticked stays ticked.
  bool zapisz_ustawienia(const std::filesystem::path& plik) const;
  bool wczytaj_ustawienia(const std::filesystem::path& plik);
  /// The outcome of the last run ("" before one).
  QString komunikat() const;

 private:
  void zaladuj_atrybuty();
  void pokaz_wiersze();
  void zapytaj_o_plik();
  std::vector<atrybut_eksportu> wiersze() const;
  void zapisz_wybor(const std::vector<atrybut_eksportu>& w);

  kontekst_warstw m_k;
  std::vector<atrybut_eksportu> m_atrybuty;
};

}  // namespace dira
