#pragma once
// The exchange subsystem's contribution to the main window: the menu "Eksport" (the register
// texts, the layers, SHP and TIFF; the GML writer's command goes in from gml/ui) and the imports
// of "Plik" (DXF and SHP, a layer of another project, SWDE).

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exchange/swde_import.h"

class QMenu;
class QObject;
class QWidget;

namespace kit::db {
class store;
}

namespace dira {

class rejestr_ramek;
class mapa_importu;
class usluga_mapy;

/// What the commands take from the shell.
struct uslugi_wymiany {
  QWidget* okno = nullptr;
  std::function<kit::db::store*()> projekt;  ///< the open project, nullptr without one
  /// While the returned guard lives a worker may open the project file itself.
  std::function<std::shared_ptr<void>(kit::db::store&)> udostepnij;
  /// The parcels marked in the parcel list.
  std::function<std::vector<int64_t>()> zaznaczone_dzialki;
  /// The survey points chosen in the point list.
  std::function<std::vector<int64_t>()> zaznaczone_punkty;
  /// The open project's file.
  std::function<std::filesystem::path()> plik_projektu;
  /// The SWDE import's settings, the map's redaction of its objects, what follows it.
  std::function<ustawienia_swd()> ustawienia_importu_swd;
  std::function<std::unique_ptr<mapa_importu>(const ustawienia_swd&)> mapa_swd;
  std::function<void(const wynik_swd&)> po_imporcie_swd;
  std::filesystem::path dir_user;
  QString tytul;
  bool mini = false;  ///< the reduced configuration
};

/// The layer panel's copy of a web service's layer into the project goes through the layer
/// import: registered on the map for `wlasciciel`, as long as it lives.
void dodaj_kopie_warstw_uslug(usluga_mapy& mapa, QObject* wlasciciel);

/// "Porównaj zawartość wczytanych danych z innym projektem DIRA.k5" at the end of "Narzędzia"
/// (enabled with a project open): a new comparison window over the window `okno` each time,
/// which closes with it. plik_projektu gives the open project's file; po_zastapieniu is told
/// of each object the window replaced (uslugi_porownania).
void dodaj_porownanie_projektow(rejestr_ramek& ramki, QWidget* okno, std::function<kit::db::store*()> projekt,
                                std::function<std::string()> plik_projektu,
                                std::function<void(const std::string&, int64_t, int64_t)> po_zastapieniu = {});

/// "Eksport mapy do programu P-Nar v2 (aplikacja na Androida)" (mnu_eks_pnar) at the end of
/// "Eksport": the export dialog over the main map, shown modally.
void dodaj_eksport_pnar(QMenu* eksport, rejestr_ramek& ramki, const uslugi_wymiany& u);

/// Registers the layer import's copy on the main map ("fgis") and adds the exchange commands
/// through the window's registry; "Plik" is the window's and is there
/// already. The map commands work on its main map frame ("fgis").
void dodaj_polecenia_wymiany(rejestr_ramek& ramki, const uslugi_wymiany& u);

}  // namespace dira
