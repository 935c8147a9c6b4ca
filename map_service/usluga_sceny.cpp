/*
 * Serves the map interface from a single kit map reached through scena(), mostly by forwarding.
 * Methods that add or remove layers take no lock here, so the caller brackets them with zablokuj()
 * and odblokuj(). The picture methods stop the drawing themselves before they render.
 */
#include "map_service/usluga_sceny.h"

#include "common/konwersje.h"
#include "kit/gis/map.h"
#include "kit/gis/topology.h"
#include "map_service/obraz_mapy.h"
#include "model/geometria_obj.h"

namespace dira {

namespace gis = kit::gis;

std::optional<ksztalt_mapy> usluga_sceny::obj_to_shp(const kit::db::record& obj) {
  // The dira:: prefix is needed: unqualified, the name would find this method instead of the free
  // function.
  auto s = dira::obj_to_shp(obj);
  if (!s) return std::nullopt;
  return ksztalt_z_shp(*s);
}

// Object ids of the layer's selected shapes that meet the current view; selected shapes outside it
// are not reported, and an unknown layer gives an empty list.
std::vector<int64_t> usluga_sceny::zaznaczone(std::string_view layer) {
  std::vector<int64_t> r;
  if (auto* l = wektorowa(layer))
    for (auto* s : l->query({.box = widok(), .where = "GIS_SELECTED=True"})) r.push_back(var_int(s->get_field("id_obj")));
  return r;
}

// Unlike zaznaczone(), this tells a missing layer (nothing) from a layer with no shapes in the box
// (an empty list).
std::optional<std::vector<ksztalt_warstwy>> usluga_sceny::w_zasiegu(std::string_view layer, const zasieg_mapy& box) {
  auto* l = wektorowa(layer);
  if (!l) return std::nullopt;
  std::vector<ksztalt_warstwy> r;
  for (auto* s : l->query({.box = gis::extent{box.xmin, box.ymin, box.xmax, box.ymax}}))
    r.push_back({static_cast<int64_t>(var_int(s->get_field("id_obj"))), ksztalt_z_shp(*s)});
  return r;
}

gis::layer* usluga_sceny::warstwa(QStringView nazwa) { return scena().get(nazwa); }

std::vector<QString> usluga_sceny::nazwy_warstw(filtr_warstw w) const {
  std::vector<QString> r;
  // Each flag only narrows the result: an unset one lets its test pass, so the default filter
  // names every layer.
  for (auto* l : scena().layers())
    if ((!w.wektorowe || l->is_vector()) && (!w.w_legendzie || !l->hide_from_legend) && (!w.aktywne || l->active))
      r.push_back(l->name);
  return r;
}

gis::layer* usluga_sceny::dodaj_warstwe(std::unique_ptr<gis::layer> l) {
  // The old namesake goes first to keep names unique, as lookups go by name; the name is read
  // before the pointer is moved away.
  scena().remove(l->name);
  return scena().add(std::move(l));
}

gis::vector_layer* usluga_sceny::nowa_warstwa(const QString& nazwa, int kolor) {
  // An existing vector layer comes back as it is, shapes and colour included; kolor applies only
  // to a newly made one.
  if (auto* e = scena().get(nazwa)) return e->is_vector() ? static_cast<gis::vector_layer*>(e) : nullptr;
  auto l = std::make_unique<gis::vector_layer>();
  l->name = nazwa;
  l->params().at(0).line.color.set_color(gis::color_from_bgr(kolor));
  return static_cast<gis::vector_layer*>(scena().add(std::move(l)));
}

bool usluga_sceny::usun_warstwe(const QString& nazwa) { return scena().remove(nazwa); }
void usluga_sceny::zablokuj() { scena().lock(); }
void usluga_sceny::odblokuj() { scena().unlock(); }
bool usluga_sceny::pusta() const { return scena().is_empty(); }
const std::optional<gis::coord_system>& usluga_sceny::uklad() const { return scena().cs(); }
gis::extent usluga_sceny::zasieg_calosci() { return scena().full_extent(); }
gis::extent usluga_sceny::widok() const { return scena().visible_extent(); }
void usluga_sceny::pokaz_zasieg(const gis::extent& e) { scena().set_visible_extent(e); }
void usluga_sceny::wysrodkuj(const gis::point& p) { scena().center_on(p); }
double usluga_sceny::powiekszenie() const { return scena().zoom(); }
void usluga_sceny::ustaw_powiekszenie(double zoom) { scena().set_zoom(zoom); }
// 0 stands for no system in both directions, matching ustaw_uklad(0).
int usluga_sceny::uklad_epsg() const { return scena().cs() ? scena().cs()->epsg() : 0; }

// 0 clears the system, while an unknown code leaves the previous one in place. The extent is
// recalculated in every case.
void usluga_sceny::ustaw_uklad(int epsg) {
  if (epsg == 0)
    scena().set_cs(std::nullopt);
  else if (auto cs = gis::coord_system::by_epsg(epsg))
    scena().set_cs(cs);
  scena().recalc_extent();
}

bool usluga_sceny::obraz(const std::filesystem::path& plik, const gis::extent& e, int x, int y, int dpi) {
  // The export reads the same layers as the drawing worker, so that worker is stopped first.
  zatrzymaj_rysowanie();
  return exporttoimage(scena(), plik, e, x, y, dpi);
}

std::optional<QImage> usluga_sceny::obraz(const gis::image_request& r) {
  zatrzymaj_rysowanie();
  return gis::render_image(scena(), r);
}

std::optional<QImage> usluga_sceny::arkusz(const gis::sheet_request& r) {
  zatrzymaj_rysowanie();
  return gis::render_sheet(scena(), r);
}

bool usluga_sceny::geotiff(const std::filesystem::path& plik, const gis::image_request& r, const gis::geotiff_options& o,
                           const gis::raster_progress& postep) {
  zatrzymaj_rysowanie();
  return gis::export_geotiff(scena(), plik, r, o, postep);
}

}  // namespace dira
