/*
 * Serves a parcel merge on both sides of the save. Before it, the preview scene is thrown away and
 * rebuilt as three layers from the parcels and the candidate outline. After it, the touched
 * classes are refreshed on the main map, then the parcel list and the data panels move to a new
 * parcel.
 */
#include "topology/ui/laczenie_wspolne.h"

#include <QMessageBox>

#include "kit/gis/layer.h"
#include "kit/gis/ui/viewer.h"
#include "map_service/droga_klikniecia.h"
#include "map_service/usluga_mapy.h"

namespace dira {

namespace gis = kit::gis;

std::function<void(const QString&, bool)> komunikaty_okna(QWidget* okno) {
  return [okno](const QString& t, bool ostrz) {
    if (ostrz)
      QMessageBox::warning(okno, okno->windowTitle(), t);
    else
      QMessageBox::information(okno, okno->windowTitle(), t);
  };
}

void pokaz_laczone(gis::viewer& v, const std::vector<dzialka_laczona>& dzialki, const gis::shape* wynik) {
  // Locked while the scene is emptied and refilled, so that no render reads layers being replaced.
  v.lock();
  v.scene().close();
  auto o = std::make_unique<gis::vector_layer>();
  o->name = "o";
  o->add_field("idd", gis::field_type::text, 50);
  o->add_field("id", gis::field_type::number, 10);
  auto pkt = std::make_unique<gis::vector_layer>();
  pkt->name = "pkt";
  pkt->add_field("n", gis::field_type::number, 10);
  pkt->params().at(0).marker.color.set_text("ARGB:FF808080");
  auto n = std::make_unique<gis::vector_layer>();
  n->name = "n";
  auto& sn = n->params().at(0);
  sn.area.outline_color.set_text("ARGB:FFFF0000");
  sn.area.pattern.set_text("STOCK:CLEAR");
  sn.area.outline_width.set_text("SIZE:2 px");
  int64_t nr = 0;
  for (const auto& d : dzialki) {
    // A parcel without a shape is skipped, and the vertex numbers run on over all the parcels
    // drawn: outlines of 5 and 4 points get 1-5 and 6-9.
    if (!d.ksztalt) continue;
    auto* s = o->add_shape(*d.ksztalt, false);
    s->set_field("idd", kit::value{d.idd});
    s->set_field("id", kit::value{d.id});
    for (int c = 0; c < d.ksztalt->part_count(); ++c)
      for (int i = 0; i < d.ksztalt->part_size(c); ++i) {
        auto* p = pkt->create_shape(gis::shape_type::point);
        p->add_part();
        p->add_point(d.ksztalt->get_point(c, i));
        p->set_field("n", kit::value{++nr});
      }
  }
  if (wynik) n->add_shape(*wynik, false);
  v.scene().add(std::move(o));
  v.scene().add(std::move(pkt));
  v.scene().add(std::move(n));
  v.unlock();
  v.zoom_to_full();
}

void po_laczeniu(const kontekst_analiz& k, const std::string& warstwy, const std::vector<int64_t>& nowe) {
  usluga_mapy* f = k.mapa ? k.mapa() : nullptr;
  if (!f) return;
  std::string_view reszta = warstwy;
  // "a|b|" refreshes a, then b. Empty names are passed over, and a last name without "|" is still
  // taken.
  while (!reszta.empty()) {
    const auto p = reszta.find('|');
    if (const auto c = reszta.substr(0, p); !c.empty()) {
      f->refresh_layer(c, 0);
      f->wczytaj_styl("Dira", QString::fromUtf8(c.data(), static_cast<int>(c.size())));
    }
    if (p == std::string_view::npos) break;
    reszta.remove_prefix(p + 1);
  }
  f->przerysuj();
  // The last positive id wins: {7, 9, 0} gives 9. With none, the list is reloaded but not moved.
  int64_t ostatnia = 0;
  for (int64_t id : nowe)
    if (id > 0) ostatnia = id;
  if (auto* lista = f->panele().dzialki; lista && lista->otwarta()) {
    lista->zaladuj();
    if (ostatnia > 0) lista->przejdz_do(ostatnia);
  }
  if (ostatnia > 0 && k.pokaz_dane) k.pokaz_dane(ostatnia);
}

}  // namespace dira
