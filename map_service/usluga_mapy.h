#pragma once
// The main map as the other subsystems use it: its layers by name and the working layers they
// add or remove, their refresh and styles, the selection and the shape last clicked, the extent
// in view, pictures of an extent, and the registrations through which a panel hears of clicks
// and of restored undo groups and serves what a map menu offers on its behalf. It hands out no
// map: a caller reaches a layer by its name. The map frame (map/ui) implements it; usluga_sceny
// (map_service/usluga_sceny.h) serves a bare map of the kit the same way. Main thread only.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/kontekst.h"
#include "common/mapa_uslugi.h"
#include "common/mapa_warstwy.h"
#include "kit/gis/export.h"
#include "kit/gis/layer.h"
#include "map_service/droga_klikniecia.h"

namespace kit::gis {
class map;
}

namespace dira {

/// The shape last clicked on the map: its layer and uid (no shape pointer that a layer reload
/// would leave dangling).
struct klikniety_ksztalt {
  QString warstwa;
  int64_t uid = 0;
  /// The map point of the click that picked it; none where the shape came otherwise (drawn,
  /// chosen from a list).
  std::optional<kit::gis::point> punkt;
};

/// The parts of a map shape as common/'s helpers see them, with a point on it.
ksztalt_mapy ksztalt_z_shp(const kit::gis::shape& s);

/// Which layers nazwy_warstw() names; every layer when nothing is asked.
struct filtr_warstw {
  bool wektorowe = false;    ///< vector layers only
  bool w_legendzie = false;  ///< only those the legend lists
  bool aktywne = false;      ///< only those drawn
};

/// A selected shape and its layer; valid until the layers change.
struct zaznaczony_ksztalt {
  kit::gis::vector_layer* warstwa = nullptr;
  kit::gis::shape* ksztalt = nullptr;
};

/// A service that one party serves behind an entry of the map's menus. Its owner registers it;
/// while the owner lives nobody else can replace it, and it goes when the owner goes.
template <class F>
class usluga_wlasciciela {
 public:
  usluga_wlasciciela() = default;
  usluga_wlasciciela(const usluga_wlasciciela&) = delete;
  usluga_wlasciciela& operator=(const usluga_wlasciciela&) = delete;

  /// Takes `f` for `wlasciciel`; false, and nothing changed, while another owner holds it.
  bool zarejestruj(QObject* wlasciciel, F f) {
    if (!wlasciciel || (m_wlasciciel && m_wlasciciel != wlasciciel)) return false;
    m_wlasciciel = wlasciciel;
    m_f = std::move(f);
    return true;
  }
  /// Lets go of it; only its owner can.
  bool wyrejestruj(const QObject* wlasciciel) {
    if (!m_wlasciciel || m_wlasciciel != wlasciciel) return false;
    m_wlasciciel = nullptr;
    m_f = nullptr;
    return true;
  }
  /// Whether a living owner serves it.
  explicit operator bool() const { return m_wlasciciel && m_f; }
  template <class... A>
  decltype(auto) operator()(A&&... a) const {
    return m_f(std::forward<A>(a)...);
  }

 private:
  QPointer<QObject> m_wlasciciel;
  F m_f;
};

/// The map of another project in a scene of the caller's; its layers go when it goes.
class mapa_innego_projektu {
 public:
  virtual ~mapa_innego_projektu() = default;
};

class usluga_mapy : public mapa_uslugi, public mapa_warstwy {
 public:
  // --- layers by name ---
  /// The layer of that name ("layer|sub" names a sub-layer; ASCII case ignored); nullptr when
  /// there is none.
  virtual kit::gis::layer* warstwa(QStringView nazwa) = 0;
  /// The vector layer of that name; nullptr when there is none or it is no vector layer.
  kit::gis::vector_layer* wektorowa(QStringView nazwa);
  kit::gis::vector_layer* wektorowa(std::string_view nazwa);
  /// The names of the layers asked for, in drawing order, top first.
  virtual std::vector<QString> nazwy_warstw(filtr_warstw w = {}) const = 0;
  /// Adds a layer made outside the project's objects (a preview, a copy); one of the same name
  /// goes first. The layer as the map holds it.
  virtual kit::gis::layer* dodaj_warstwe(std::unique_ptr<kit::gis::layer> l) = 0;
  /// The project's working layer of that name, made empty with the plain look when there is
  /// none; nullptr when a layer of that name is no vector layer.
  virtual kit::gis::vector_layer* nowa_warstwa(const QString& nazwa, int kolor) = 0;
  /// Removes the layer from the map and from its legend group; false when there was none.
  virtual bool usun_warstwe(const QString& nazwa) = 0;
  /// Applies a style set to every layer, or to the one named.
  virtual void wczytaj_styl(const std::string& zestaw, const QString& warstwa = {}) = 0;
  /// Rebuilds the legend after layers came or went.
  virtual void odswiez_legende() = 0;
  /// The layers are drawn on a worker: stop it before reading shapes, and change layers or
  /// shapes only between zablokuj() and odblokuj().
  virtual void zatrzymaj_rysowanie() = 0;
  virtual void zablokuj() = 0;
  virtual void odblokuj() = 0;
  /// Whether the map has no layer at all (no project's map loaded).
  virtual bool pusta() const = 0;
  /// The map's coordinate system; none before a project's map is loaded.
  virtual const std::optional<kit::gis::coord_system>& uklad() const = 0;
  /// The extent of every layer's shapes.
  virtual kit::gis::extent zasieg_calosci() = 0;
  /// 0 for the main map, else the id of the atlas sheet whose map this is.
  virtual int nr_mapy() const = 0;
  /// Loads the map of project k.Database (its file `plik`) into `scena` as this map loads its
  /// own, styled with the set "Dira": a comparison's second map. `blad_stylu` gets the message
  /// of a style set that could not be read. Nothing where the service has no project's maps.
  virtual std::unique_ptr<mapa_innego_projektu> wczytaj_inny_projekt(kit::gis::map& scena, const kontekst& k,
                                                                     const std::filesystem::path& plik,
                                                                     std::string* blad_stylu) = 0;

  // --- refresh (przerysuj() repaints the whole map) ---
  /// Repaints the selection only.
  virtual void przerysuj_zaznaczenie() = 0;

  // --- selection ---
  /// The selected shapes within the view on the drawn layers the legend lists, layer by layer
  /// top first.
  std::vector<zaznaczony_ksztalt> zaznaczone_w_widoku();
  /// Clears the selection of every vector layer (repaint it after).
  void odznacz_wszystko();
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

  // --- pictures of an extent ---
  /// The layers over extent `e` as a PNG of x × y pixels at `dpi` with its world file
  /// (exporttoimage of map_service/obraz_mapy); false when nothing was written.
  virtual bool obraz(const std::filesystem::path& plik, const kit::gis::extent& e, int x, int y, int dpi) = 0;
  /// The picture of an extent (kit::gis::render_image); nothing for an empty extent or size.
  virtual std::optional<QImage> obraz(const kit::gis::image_request& r) = 0;
  /// A sheet of paper showing an extent at a scale (kit::gis::render_sheet).
  virtual std::optional<QImage> arkusz(const kit::gis::sheet_request& r) = 0;
  /// A georeferenced GeoTIFF of an extent, written block by block (kit::gis::export_geotiff).
  virtual bool geotiff(const std::filesystem::path& plik, const kit::gis::image_request& r,
                       const kit::gis::geotiff_options& o, const kit::gis::raster_progress& postep) = 0;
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
  /// Tells those receivers that an operation outside the map's own edits wrote objects of these
  /// classes: the lists and panels showing them follow as after an undo.
  virtual void zapisano_obiekty(const QStringList& klasy) = 0;

  /// The download of the control points of `rodzaj` (1 horizontal, 2 height, 3 both) for a TERYT
  /// code within an extent of the map's system, behind the map's "Pobierz punkty osnowy"; the
  /// county download services serve it (none: the menu has nothing to do).
  using pobieranie_osnowy_t =
      std::function<void(usluga_mapy& mapa, int rodzaj, const std::string& teryt, const kit::gis::extent& zakres)>;
  usluga_wlasciciela<pobieranie_osnowy_t>& pobieranie_osnowy() { return m_pobieranie_osnowy; }

  /// The download of the national address register's points, street and square names (the
  /// words "nra", "ulc", "plc", "bud" of `wybor`) within an extent of the map's system, behind
  /// the map's "Pobierz numery adresowe, nazwy ulic, placów, osiedli"; the county download
  /// services serve it (none: the menu has nothing to do).
  using pobieranie_adresow_t =
      std::function<void(usluga_mapy& mapa, const std::string& wybor, const std::string& teryt, const kit::gis::extent& zakres)>;
  usluga_wlasciciela<pobieranie_adresow_t>& pobieranie_adresow() { return m_pobieranie_adresow; }

  /// The copy of a web service's feature layer into the project as objects of class `typ`,
  /// behind the layer panel's "Utwórz kopię warstwy"; the layer import serves it (none: such a
  /// layer cannot be copied). True when stored.
  using kopia_warstwy_uslugi_t =
      std::function<bool(kit::db::store& db, const kit::gis::vector_layer& wfs, const std::string& typ, bool lokalnie)>;
  usluga_wlasciciela<kopia_warstwy_uslugi_t>& kopia_warstwy_uslugi() { return m_kopia_warstwy_uslugi; }

  /// "Test WZDE arch" of the map menu: the change lists from the archive, which the reports
  /// serve (none: the entry does nothing).
  usluga_wlasciciela<std::function<void()>>& test_wzde_arch() { return m_test_wzde_arch; }

 private:
  usluga_wlasciciela<pobieranie_osnowy_t> m_pobieranie_osnowy;
  usluga_wlasciciela<pobieranie_adresow_t> m_pobieranie_adresow;
  usluga_wlasciciela<kopia_warstwy_uslugi_t> m_kopia_warstwy_uslugi;
  usluga_wlasciciela<std::function<void()>> m_test_wzde_arch;
};

/// The service of a map widget (the frame registered as "fgis"); nullptr for any other widget.
inline usluga_mapy* usluga_mapy_z(QObject* w) { return dynamic_cast<usluga_mapy*>(w); }

}  // namespace dira
