#pragma once
// The map service over a bare map of the kit: what a map without a viewer serves (a test's
// map, a map built for a window of its own) and the base of the map frame's service, which
// adds the viewer, the project's layers and the legend. Its layers, view, selection and
// pictures are the map's; loading, refreshing and styling from a project do nothing here, as
// does a map without a project. Main thread only.

#include "map_service/usluga_mapy.h"

namespace kit::gis {
class map;
}

namespace dira {

class usluga_sceny : public usluga_mapy {
 public:
  explicit usluga_sceny(kit::gis::map* m = nullptr) : m_scena(m) {}

  // --- mapa_uslugi, mapa_warstwy ---
  std::optional<ksztalt_mapy> obj_to_shp(const kit::db::record& obj) override;
  void refresh_layer(std::string_view, int) override {}
  void refresh_one_obj(int64_t) override {}
  std::vector<int64_t> zaznaczone(std::string_view layer) override;
  std::optional<std::vector<ksztalt_warstwy>> w_zasiegu(std::string_view layer, const zasieg_mapy& box) override;

  // --- layers ---
  kit::gis::layer* warstwa(QStringView nazwa) override;
  std::vector<QString> nazwy_warstw(filtr_warstw w = {}) const override;
  kit::gis::layer* dodaj_warstwe(std::unique_ptr<kit::gis::layer> l) override;
  kit::gis::vector_layer* nowa_warstwa(const QString& nazwa, int kolor) override;
  bool usun_warstwe(const QString& nazwa) override;
  void wczytaj_styl(const std::string&, const QString& = {}) override {}
  void odswiez_legende() override {}
  void zatrzymaj_rysowanie() override {}
  void zablokuj() override;
  void odblokuj() override;
  bool pusta() const override;
  const std::optional<kit::gis::coord_system>& uklad() const override;
  kit::gis::extent zasieg_calosci() override;
  int nr_mapy() const override { return 0; }
  std::unique_ptr<mapa_innego_projektu> wczytaj_inny_projekt(kit::gis::map&, const kontekst&, const std::filesystem::path&,
                                                             std::string*) override {
    return nullptr;
  }
  void przerysuj_zaznaczenie() override {}

  // --- selection ---
  std::optional<klikniety_ksztalt> klikniety() const override { return std::nullopt; }
  int64_t ostatni_obiekt() const override { return m_ostatni; }
  void ustaw_ostatni(int64_t id) override { m_ostatni = id; }
  QString sasiedzi_dzialki(int64_t) override { return {}; }

  // --- view ---
  kit::gis::extent widok() const override;
  void pokaz_zasieg(const kit::gis::extent& e) override;
  void wysrodkuj(const kit::gis::point& p) override;
  double powiekszenie() const override;
  void ustaw_powiekszenie(double zoom) override;
  int uklad_epsg() const override;
  void ustaw_uklad(int epsg) override;

  // --- pictures ---
  bool obraz(const std::filesystem::path& plik, const kit::gis::extent& e, int x, int y, int dpi) override;
  std::optional<QImage> obraz(const kit::gis::image_request& r) override;
  std::optional<QImage> arkusz(const kit::gis::sheet_request& r) override;
  bool geotiff(const std::filesystem::path& plik, const kit::gis::image_request& r, const kit::gis::geotiff_options& o,
               const kit::gis::raster_progress& postep) override;
  bool umiesc_obraz(const QString&) override { return false; }

  // --- registrations ---
  QObject* obiekt_mapy() override { return nullptr; }
  panele_klikniecia& panele() override { return m_panele; }
  void po_wskazaniu(QObject*, std::function<void(int64_t)>) override {}
  void po_przywroceniu(QObject*, std::function<void(const QStringList&)>) override {}
  void zapisano_obiekty(const QStringList&) override {}

 protected:
  /// The map served (the frame sets its viewer's once it has built it).
  kit::gis::map& scena() const { return *m_scena; }
  void ustaw_scene(kit::gis::map& m) { m_scena = &m; }

 private:
  kit::gis::map* m_scena;
  int64_t m_ostatni = 0;
  panele_klikniecia m_panele;
};

}  // namespace dira
