#pragma once
// The map bar's "Podkład": the web map services of the account ("Usługi sieciowe WMS, WMTS, WFS,
// WCS"), each with the layers chosen from its capabilities, kept as records of the account
// server (the project's copy when the server cannot be reached); the geoportal's orthophoto and
// terrain model, OpenStreetMap, and the offline background from a local tile file ("Lokalna
// mapa offline (MBTiles, GeoPackage)"). The layers go into the legend group "Usługi sieciowe".

#include <QDialog>
#include <expected>
#include <functional>
#include <vector>

#include "common/blad_serwera.h"
#include "common/ui/informacje_projektu.h"
#include "kit/gis/sources.h"
#include "map_service/podklady.h"
#include "map_service/sekcje.h"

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

/// "Adresy serwerów": the account's services. With `zapisz` and `usun` set every change goes to
/// the server at once (an entry the server did not take is not changed in the list); without
/// them the list is the project's own. "OK" brings the map into line with the list.
class Twms_dlg : public QDialog {
 public:
  explicit Twms_dlg(std::vector<usluga_sieciowa> uslugi, QWidget* parent = nullptr);

  QTableWidget* view = nullptr;
  QLabel* lb_zrodlo = nullptr;  ///< says when the list is the project's copy
  std::vector<usluga_sieciowa> uslugi;
  bool ok = false;

  /// Stores one entry on the server (its id, or the failed call).
  std::function<wynik_serwera<int64_t>(const usluga_sieciowa&)> zapisz;
  /// Removes one entry's record from the server.
  std::function<std::expected<void, blad_serwera>(int64_t)> usun;
  /// How the window tells the user (a message box unless a test replaces it).
  std::function<void(const QString&)> informacja;
  /// "Włącz" of a row clicked: stored at once.
  void przelacz(int wiersz);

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
  QPushButton* btn_help = nullptr;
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

/// "Usługi sieciowe WMS, WMTS, WFS, WCS ...": the list of the account server (or the project's
/// copy when it cannot be read, with the reason in `uwaga`) for the dialog.
std::vector<usluga_sieciowa> lista_uslug(bool& z_serwera, QString* uwaga);

/// "Ortofotomapa" / "Ortofotomapa HiRes (nie ma pełnego pokrycia)" switched: on removes the other
/// one and adds this one from `adres`; off removes it. False (with the message `blad`) when the
/// service cannot be read, nothing then added.
bool przelacz_ortofotomape(Tgis_frame& f, bool hires, bool wlacz, const std::string& adres, QString* blad = nullptr);
/// "OpenStreetMap" switched on or off; the view's zoom stays as it was. False (with `blad`) when
/// the tiles cannot be had (no connection, a failing server), nothing then added.
bool przelacz_osm(Tgis_frame& f, bool wlacz, const std::vector<std::string>& adresy, QString* blad = nullptr);
/// "Dodaj warstwę WCS": the geoportal's terrain model from `adres` as the layer "WCS", once; false
/// (with `blad`) when it is on the map already or cannot be read.
bool dodaj_wcs_nmt(Tgis_frame& f, const std::string& adres, QString* blad = nullptr);

/// "Dodaj warstwy z plików (DXF, SHP, GeoJSON) ...": each file a layer of the group "Inne" named by
/// its file name, as it was read; nothing is kept in the project. A file that cannot be read or
/// whose name is on the map already is told through `informacja` ("Nie mogę otworzyć pliku! " and
/// the reason) and passed over. The number of layers added.
int dodaj_warstwy_z_plikow(Tgis_frame& f, const QStringList& pliki, const std::function<void(const QString&)>& informacja);
/// The z-order of layers from files: over the backgrounds, under the project's layers.
inline constexpr int z_warstwy_z_pliku = 50000;

/// "Wczytaj mapę nr ...": the map of that number (0 the main map, else an atlas sheet) with the
/// style set "Dira", its cross grid and frame drawn as on the sheet. False without a project.
bool wczytaj_mape_nr(Tgis_frame& f, int nr);
/// The maker's help pages (dirak5.ini [Program] pomoc): "Pomoc" of the sheet dialog opens a page
/// under it.
extern std::string strona_pomocy_podkladow;
/// The help page of the sheet dialog under the help pages' address.
std::string adres_pomocy_sekcji(const std::string& strona);
/// The backgrounds' settings of dirak5.ini: [Podklady] geoportal (scheme and host of the
/// geoportal's map services) and osm (the OpenStreetMap tile addresses, comma-separated), and
/// [Program] pomoc (the help pages).
void ustaw_adresy_podkladow(const std::filesystem::path& dirak5_ini);

/// Applies a list of services to the frame's map: the enabled ones whose layer is missing or
/// changed are added, the others' layers removed; the list is kept in the project.
void zastosuj_uslugi(Tgis_frame& f, const std::vector<usluga_sieciowa>& stare, const std::vector<usluga_sieciowa>& nowe);
/// Shows or hides the offline background of `plik` ("" hides it); false (with `blad`) when the
/// file cannot be read, the map then unchanged.
bool ustaw_mape_offline(Tgis_frame& f, const std::string& plik, QString* blad = nullptr);

}  // namespace dira
