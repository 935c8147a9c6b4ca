#pragma once
// The layer exports and imports of the main window's menus: one layer to SHP, DXF, MIF, KML
// or GML ("Eksport pojedynczej warstwy do pliku"), the whole map to DXF, vector files and
// another project's objects into the project. Each runs on a worker with its own connection
// to the project file, behind a progress window whose "Anuluj" stops it.

#include "kit/db/store.h"

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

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

class Tgis_frame;

struct kontekst_warstw {
  QWidget* okno = nullptr;
  std::function<kit::db::store*()> projekt;  ///< the open project, nullptr without one
  std::function<std::shared_ptr<void>(kit::db::store&)> udostepnij;
  std::function<QWidget*()> mapa;            ///< the main map frame (a Tgis_frame)
  std::function<std::vector<int64_t>()> zaznaczone_dzialki;  ///< parcels chosen in the parcel list
  std::filesystem::path dir_user;
  QString tytul;
};

/// "Eksport pojedynczej warstwy do pliku (SHP, DXF, KML)" and "Eksport mapy do DXF" into the
/// Eksport menu, "Importuj DXF, SHP" and "Dodaj warstwę z innego projektu Dira.k5 (.kk5)" into
/// the file menu.
void dodaj_eksporty_warstw(QMenu* eksport, QMenu* plik, kontekst_warstw k);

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
  void wybierz_plik(const QString& plik) ;

 private:
  void zaladuj_atrybuty();
  void okClick();
  std::vector<atrybut_eksportu> wiersze() const;
  void zapisz_wybor(const std::vector<atrybut_eksportu>& w);

  kontekst_warstw m_k;
  std::vector<atrybut_eksportu> m_atrybuty;
};

}  // namespace dira
