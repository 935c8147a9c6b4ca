#pragma once
// The map bar's "Podkład": the web map services of the project ("Usługi sieciowe WMS, WMTS"),
// each with the layers chosen from its capabilities, and the offline background from a local
// tile file ("Lokalna mapa offline (MBTiles, GeoPackage)"). What the user chooses is kept in the
// project (map/podklady.h) and the layers go into the legend group "Usługi sieciowe".

#include <QDialog>
#include <functional>
#include <vector>

#include "kit/gis/sources.h"
#include "map/podklady.h"
#include "map/sekcje.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace dira {

class Tgis_frame;

/// "Usługa sieciowa": one service with its address, kind, forced system and chosen layers.
class Twms_edit_dlg : public QDialog {
 public:
  explicit Twms_edit_dlg(const usluga_sieciowa& u, QWidget* parent = nullptr);

  QLineEdit* ed_nazwa = nullptr;
  QLineEdit* ed_link = nullptr;
  QComboBox* cx_rodzaj = nullptr;
  QComboBox* cx_u = nullptr;
  QListWidget* lb_warstwy = nullptr;
  QPushButton* btn_pobierz = nullptr;
  QPushButton* btn_ok = nullptr;
  bool ok = false;

  /// "Pobierz warstwy": reads the capabilities and lists the layers (the chosen ones ticked);
  /// false (with the message) when the service cannot be read.
  bool pobierz_warstwy();
  /// The service as the window shows it.
  usluga_sieciowa usluga() const;
  /// The EPSG code of a text of `cx_u` ("2180 (1992)", "2180"); 0 when none.
  static int epsg_z_tekstu(const QString& t);
  /// How the window tells the user (a message box unless a test replaces it).
  std::function<void(const QString&)> informacja;

 private:
  void zatwierdz();
  void stan_ok();
  usluga_sieciowa m_u;
  std::vector<kit::gis::service_layer_info> m_warstwy;
};

/// "Adresy serwerów": the project's services; "OK" keeps the list in the project.
class Twms_dlg : public QDialog {
 public:
  explicit Twms_dlg(std::vector<usluga_sieciowa> uslugi, QWidget* parent = nullptr);

  QTableWidget* view = nullptr;
  std::vector<usluga_sieciowa> uslugi;
  bool ok = false;

  void btn_dodClick();
  void btn_editClick();
  void btn_delClick();
  /// Runs the edit dialog (a test answers it instead).
  std::function<void(Twms_edit_dlg&)> wykonaj;
  /// The confirmation before a service is removed.
  std::function<bool(const QString&)> pytanie;

 private:
  void pokaz();
};

/// "Wybierz ortofotomapę" / "Wybierz model": the sheets of the index for the centre of the view and
/// the folder of downloaded sheets.
class Tortofoto_dlg : public QDialog {
 public:
  Tortofoto_dlg(const std::vector<sekcja>& sekcje, const QString& folder, QWidget* parent = nullptr);

  QListWidget* lb_1 = nullptr;
  QLineEdit* dir = nullptr;
  QLabel* lb_3 = nullptr;
  bool ok = false;

  /// Counts the *.tif and *.asc files of the folder into "Liczba plików w katalogu:".
  void policz_tif();
  /// "Wyczyść zawartość katalogu": deletes the folder's *.tif and *.asc files, nothing else.
  void btn_cls_allClick();
};

/// "Pobierz sekcję ortofotomapy" / "Pobierz sekcję numerycznego modelu terenu" for the centre of
/// the frame's view.
void pobierz_sekcje_mapy(Tgis_frame& f, rodzaj_sekcji r);
/// Adds a downloaded sheet as a raster layer of the group "Rastry" and keeps its path in the
/// project ("rastry"); false when GDAL cannot read it or it is on the map already (`blad` says).
bool dodaj_sekcje(Tgis_frame& f, const std::filesystem::path& plik, rodzaj_sekcji r, QString* blad = nullptr);

/// Puts the button "Podkład" with its menu on the frame's bar.
void dodaj_podklady(Tgis_frame& f);

/// Applies a list of services to the frame's map: the enabled ones whose layer is missing or
/// changed are added, the others' layers removed; the list is kept in the project.
void zastosuj_uslugi(Tgis_frame& f, const std::vector<usluga_sieciowa>& stare, const std::vector<usluga_sieciowa>& nowe);
/// Shows or hides the offline background of `plik` ("" hides it); false (with `blad`) when the
/// file cannot be read, the map then unchanged.
bool ustaw_mape_offline(Tgis_frame& f, const std::string& plik, QString* blad = nullptr);

}  // namespace dira
