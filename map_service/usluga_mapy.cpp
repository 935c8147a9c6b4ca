/*
 * Builds the shared lookups and selection work on the virtual methods an implementing map
 * supplies, so each map only provides its layers, view and last click.
 */
#include "map_service/usluga_mapy.h"

#include "model/ksztalt_gis.h"

namespace dira {

namespace gis = kit::gis;

ksztalt_mapy ksztalt_z_shp(const gis::shape& s) { return ksztalt_z_gis(s); }

gis::vector_layer* usluga_mapy::wektorowa(QStringView nazwa) {
  auto* l = warstwa(nazwa);
  return l && l->is_vector() ? static_cast<gis::vector_layer*>(l) : nullptr;
}

gis::vector_layer* usluga_mapy::wektorowa(std::string_view nazwa) {
  return wektorowa(QString::fromUtf8(nazwa.data(), static_cast<qsizetype>(nazwa.size())));
}

std::vector<zaznaczony_ksztalt> usluga_mapy::zaznaczone_w_widoku() {
  std::vector<zaznaczony_ksztalt> r;
  // Drawing stops before the shapes are read; the pointers returned belong to the layers.
  zatrzymaj_rysowanie();
  const auto zasieg = widok();
  for (const auto& n : nazwy_warstw({.wektorowe = true, .w_legendzie = true, .aktywne = true}))
    if (auto* l = wektorowa(QStringView(n)))
      for (auto* s : l->query({.box = zasieg, .where = "GIS_SELECTED=True"})) r.push_back({l, s});
  return r;
}

void usluga_mapy::odznacz_wszystko() {
  zatrzymaj_rysowanie();
  // Deselecting changes shapes, so it runs under the lock; hidden layers are included, since only
  // wektorowe is asked.
  zablokuj();
  for (const auto& n : nazwy_warstw({.wektorowe = true}))
    if (auto* l = wektorowa(QStringView(n))) l->deselect_all();
  odblokuj();
}

gis::shape* usluga_mapy::ksztalt_klikniety() {
  const auto k = klikniety();
  if (!k) return nullptr;
  // Looked up afresh by name and uid, so a removed or reloaded layer leaves no stale pointer.
  auto* l = wektorowa(QStringView(k->warstwa));
  return l ? l->get_shape(k->uid) : nullptr;
}

}  // namespace dira
