#pragma once
// The main map as the other subsystems' windows use it: its layers and their refresh, the
// selection and the shape last clicked, the extent in view, a picture of an extent, and the
// registrations through which a panel hears of clicks, of restored undo groups and serves the
// map's control-point download. The map frame (map/ui) implements it; a window is handed it (a
// getter that may answer nullptr) and never reaches the frame's widgets. Main thread only.

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/mapa_uslugi.h"
#include "common/mapa_warstwy.h"
#include "kit/gis/layer.h"
#include "kit/gis/map.h"
#include "map_service/droga_klikniecia.h"

namespace dira {

/// The shape last clicked on the map: its layer and uid (no shape pointer that a layer reload
/// would leave dangling).
struct klikniety_ksztalt {
  QString warstwa;
  int64_t uid = 0;
};

class usluga_mapy : public mapa_uslugi, public mapa_warstwy {
 public:
  // --- layers ---
  /// The map's layers. The viewer draws them on a worker: stop it before reading shapes, and
  /// change layers or shapes only between zablokuj() and odblokuj().
  virtual kit::gis::map& scena() = 0;
  /// 0 for the main map, else the id of the atlas sheet whose map this is.
  virtual int nr_mapy() const = 0;
  /// The project's working layer of that name, made empty with the plain look when there is
  /// none; nullptr when a layer of that name is no vector layer.
  virtual kit::gis::vector_layer* nowa_warstwa(const QString& nazwa, int kolor) = 0;
  /// Removes the layer from the map and from its legend group; false when there was none.
  virtual bool usun_warstwe(const QString& nazwa) = 0;
  /// The vector layer of that name; nullptr when there is none or it is no vector layer.
  kit::gis::vector_layer* wektorowa(std::string_view nazwa);
  /// Applies a style set to every layer, or to the one named.
  virtual void wczytaj_styl(const std::string& zestaw, const QString& warstwa = {}) = 0;
  /// Rebuilds the legend after layers came or went.
  virtual void odswiez_legende() = 0;
  virtual void zatrzymaj_rysowanie() = 0;
  virtual void zablokuj() = 0;
  virtual void odblokuj() = 0;

  // --- refresh (przerysuj() repaints the whole map) ---
  /// Repaints the selection only.
  virtual void przerysuj_zaznaczenie() = 0;

  // --- selection ---
  virtual std::optional<klikniety_ksztalt> klikniety() const = 0;
  /// The shape last clicked, while its layer still holds it; nullptr otherwise.
  kit::gis::shape* ksztalt_klikniety();
  /// The object last shown on the map (0: none).
  virtual int64_t ostatni_obiekt() const = 0;
  virtual void ustaw_ostatni(int64_t id) = 0;
  /// The neighbours of parcel `id` on the map's parcel layer, as the reports list them.
  virtual QString sasiedzi_dzialki(int64_t id) = 0;

  // --- the extent in view ---
  virtual kit::gis::extent widok() const = 0;
  virtual void pokaz_zasieg(const kit::gis::extent& e) = 0;
  virtual void wysrodkuj(const kit::gis::point& p) = 0;
  virtual double powiekszenie() const = 0;
  virtual void ustaw_powiekszenie(double zoom) = 0;
  /// The EPSG code of the map's coordinate system (0: none).
  virtual int uklad_epsg() const = 0;
  virtual void ustaw_uklad(int epsg) = 0;

  // --- a picture ---
  /// The layers over extent `e` as a PNG of x × y pixels at `dpi` with its world file
  /// (exporttoimage of map/obraz_mapy); false when nothing was written.
  virtual bool obraz(const std::filesystem::path& plik, const kit::gis::extent& e, int x, int y, int dpi) = 0;
  /// Places a picture file on the map: the picture tool takes it and the user draws the
  /// rectangle it goes into. False, after a message, when it cannot be read or there is no
  /// project.
  virtual bool umiesc_obraz(const QString& plik) = 0;

  // --- registrations ---
  /// The map as a QObject: the parent of a helper that lives as long as the map.
  virtual QObject* obiekt_mapy() = 0;
  /// The panels on the click road; a panel registers itself here.
  virtual panele_klikniecia& panele() = 0;
  /// Calls `co` with the object id (0 for a shape without one) after each click that picked a
  /// shape, as long as `odbiorca` lives.
  virtual void po_wskazaniu(QObject* odbiorca, std::function<void(int64_t id)> co) = 0;
  /// Calls `co` with the classes (layers) of the objects an undo or redo group restored, as long
  /// as `odbiorca` lives.
  virtual void po_przywroceniu(QObject* odbiorca, std::function<void(const QStringList& klasy)> co) = 0;

  /// The download of the control points of `rodzaj` (1 horizontal, 2 height, 3 both) for a TERYT
  /// code within an extent of the map's system, behind the map's "Pobierz punkty osnowy"; the
  /// county download services register it (unset: the menu has nothing to do).
  using pobieranie_osnowy_t =
      std::function<void(usluga_mapy& mapa, int rodzaj, const std::string& teryt, const kit::gis::extent& zakres)>;
  pobieranie_osnowy_t pobieranie_osnowy;

  /// The copy of a web service's feature layer into the project as objects of class `typ`,
  /// behind the layer panel's "Utwórz kopię warstwy"; the layer import registers it (unset: such
  /// a layer cannot be copied). True when stored.
  using kopia_warstwy_uslugi_t =
      std::function<bool(kit::db::store& db, const kit::gis::vector_layer& wfs, const std::string& typ, bool lokalnie)>;
  kopia_warstwy_uslugi_t kopia_warstwy_uslugi;

  /// "Test WZDE arch" of the map menu: the change lists from the archive, which the reports
  /// register (unset: the entry does nothing).
  std::function<void()> test_wzde_arch;
};

/// The service of a map widget (the frame registered as "fgis"); nullptr for any other widget.
inline usluga_mapy* usluga_mapy_z(QObject* w) { return dynamic_cast<usluga_mapy*>(w); }

}  // namespace dira
