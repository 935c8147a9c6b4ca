/*
 * Fills a viewer with restyled copies of the main map's layers and ties two viewers to one extent.
 * wczytaj_mape empties the scene, then passes each source layer through kopia, obrys and etykiety
 * before the scene takes ownership of the copy. Styling works on copies, so the main map's own
 * parameters stay as they are. Layers are added from the bottom up, so the order of the add calls
 * decides what covers what. sprzegnij_widoki holds no state of its own; the link lives in signal
 * connections.
 */
#include "points/ui/punkty_gra_mapa.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <limits>
#include <memory>

#include "kit/gis/layer.h"
#include "kit/gis/ui/viewer.h"
#include "map_service/usluga_mapy.h"

namespace dira {

namespace {

namespace gis = kit::gis;

constexpr const char* styl_klasyfikacji =
    "CODE:&FOR(100%)COLOR(0,128,0)LINE(170T)COLOR(255,255,255)LINE(57T)END()";
constexpr const char* styl_uzytkow =
    "CODE:&FOR(100%)COLOR(0,128,0)WIDTH(10T)LINE(57T)COLOR(255,255,255)WIDTH(20T)LINE(57T)END()";

// The lower bounds are -max() because min() of a double is the smallest positive value, not the
// most negative one. An extent this wide keeps the import from dropping shapes by their position.
const gis::extent swiat{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                        std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};

/// A copy of the main map's layer `z` named `nazwa` with one style section: no fill.
std::unique_ptr<gis::vector_layer> kopia(const gis::vector_layer& z, const char* nazwa) {
  auto k = std::make_unique<gis::vector_layer>();
  k->name = QString::fromUtf8(nazwa);
  // The import comes first: the selection is then cleared on the copied shapes, and the parameters
  // are reset so that the callers start from a default section 0, whatever style came with the
  // layer.
  k->import_layer(z, swiat);
  k->deselect_all();
  k->params().clear_and_set_defaults();
  k->params().at(0).area.pattern.set_text("STOCK:TRANSPARENT");
  return k;
}

// A null `styl` or `kolor` leaves the default of that setting, while `szerokosc` must be given.
// Transparency is turned into opacity: 40 gives 100 - 40 = 60, and 0 gives a fully opaque layer.
void obrys(gis::vector_layer& l, const char* styl, const char* kolor, const char* szerokosc, int przezroczystosc) {
  auto& s = l.params().at(0);
  if (styl) s.area.outline_style.set_text(styl);
  if (kolor) s.area.outline_color.set_text(kolor);
  s.area.outline_width.set_text(szerokosc);
  l.params().opacity = 100 - przezroczystosc;
}

// The text comes from the field "etykieta" of the copied layer. `nakladanie` drives two opposite
// switches: true turns duplicates on and the allocator off (the contours), false does the reverse
// (parcels and boundary points).
void etykiety(gis::vector_layer& l, const char* polozenie, const char* kolor, bool nakladanie) {
  auto& e = l.params().at(0).labels;
  e.field = "etykieta";
  e.visible = true;
  e.alignment = "center";
  e.position.set_text(polozenie);
  e.pattern.set_text("STOCK:SOLID");
  e.color.set_text("ARGB:FFFFFFFF");
  e.font_color.set_text(kolor);
  e.duplicates = nakladanie;
  e.allocator = !nakladanie;
}

/// A point at every vertex of every part of the layer's shapes, as green circles.
std::unique_ptr<gis::vector_layer> wierzcholki(const gis::vector_layer& z) {
  // Nothing is merged: a vertex shared by two contours gives two points in the same place. The new
  // name derives from the source layer, so "EGB_KonturUzytkuGruntowego" gives
  // "EGB_KonturUzytkuGruntowego_p".
  auto p = std::make_unique<gis::vector_layer>();
  p->name = z.name + "_p";
  z.for_each([&](const gis::shape& s) {
    for (int c = 0; c < s.part_count(); ++c)
      for (int i = 0; i < s.part_size(c); ++i) {
        auto* n = p->create_shape(gis::shape_type::point);
        n->add_part();
        n->add_point(s.get_point(c, i));
      }
  });
  auto& m = p->params().at(0).marker;
  m.style.set_text("STOCK:CIRCLE");
  m.color.set_text("ARGB:FF008000");
  m.outline_color.set_text("ARGB:FF008000");
  m.size.set_text("SIZE:80 cm");
  return p;
}

}  // namespace

// With a null `mapa` the viewer ends up empty, but it is still unlocked and zoomed, so the lock
// taken here is released on that path too.
void wczytaj_mape(gis::viewer& v, usluga_mapy* mapa, bool old) {
  v.stop_render();
  v.lock();
  v.scene().close();
  if (mapa) {
    mapa->zatrzymaj_rysowanie();
    const auto warstwa = [mapa](const char* n) { return mapa->wektorowa(n); };
    if (old) {
      // The "_old" copies go in first so that they lie under the current ones, and their
      // transparency of 40 or 50 keeps them paler. They get no labels.
      if (auto* z = warstwa("EGB_KonturKlasyfikacyjny")) {
        auto k = kopia(*z, "EGB_KonturKlasyfikacyjny_old");
        obrys(*k, styl_klasyfikacji, nullptr, "SIZE:20 twips", 40);
        v.scene().add(std::move(k));
      }
      if (auto* z = warstwa("EGB_KonturUzytkuGruntowego")) {
        auto k = kopia(*z, "EGB_KonturUzytkuGruntowego_old");
        obrys(*k, styl_uzytkow, nullptr, "SIZE:20 twips", 40);
        v.scene().add(std::move(k));
      }
      if (auto* z = warstwa("EGB_DzialkaEwidencyjna")) {
        auto k = kopia(*z, "EGB_DzialkaEwidencyjna_old");
        obrys(*k, nullptr, "ARGB:FFD4D4D4", "SIZE:30 twips", 50);
        v.scene().add(std::move(k));
      }
    }
    // Holds pointers to the layers as the scene owns them: `k` is moved into add(), so only the
    // pointer it returns can be used afterwards.
    std::vector<const gis::vector_layer*> kontury;
    for (const auto& [nazwa, styl, polozenie] :
         {std::tuple{"EGB_KonturKlasyfikacyjny", styl_klasyfikacji, "UPCENTER,FLOW"},
          std::tuple{"EGB_KonturUzytkuGruntowego", styl_uzytkow, "DOWNCENTER,FLOW"}})
      if (auto* z = warstwa(nazwa)) {
        auto k = kopia(*z, nazwa);
        obrys(*k, styl, nullptr, "SIZE:20 twips", 0);
        etykiety(*k, polozenie, "ARGB:FF008000", true);
        kontury.push_back(static_cast<const gis::vector_layer*>(v.scene().add(std::move(k))));
      }
    // A second pass puts the vertex layers above both contour layers. Added inside the loop above,
    // the first contour's points would lie under the second contour.
    for (const auto* k : kontury) v.scene().add(wierzcholki(*k));
    if (auto* z = warstwa("EGB_DzialkaEwidencyjna")) {
      auto k = kopia(*z, "EGB_DzialkaEwidencyjna");
      obrys(*k, nullptr, "ARGB:FF000000", "SIZE:30 twips", 50);
      etykiety(*k, "MIDDLECENTER,FLOW", "ARGB:FF000000", false);
      v.scene().add(std::move(k));
    }
    if (auto* z = warstwa("EGB_PunktGraniczny")) {
      auto k = kopia(*z, "EGB_PunktGraniczny");
      auto& m = k->params().at(0).marker;
      m.style.set_text("STOCK:CIRCLE");
      m.color.set_text("ARGB:FF000000");
      m.size.set_text("SIZE:100 cm");
      etykiety(*k, "DOWNLEFT", "ARGB:FF0000FF", false);
      v.scene().add(std::move(k));
    }
  }
  v.unlock();
  v.zoom_to_full();
}

// Meant to be called once for a pair: a second call would connect the lambdas again, and every
// change of extent would then be handled twice.
void sprzegnij_widoki(gis::viewer& a, gis::viewer& b) {
  const auto sprzegnij = [](gis::viewer& z, gis::viewer& do_) {
    // `do_` is the context object, so the connection ends when either viewer is destroyed and the
    // captured references are not used after that.
    QObject::connect(&z, &gis::viewer::visible_extent_changed, &do_, [&z, &do_] {
      // The other's own handler is off while its extent is set: no echo back.
      const QSignalBlocker b(do_);
      // The blocker silences every signal of `do_` during this call, so other listeners to that
      // viewer do not hear of this change either.
      do_.set_visible_extent(z.visible_extent());
    });
    gis::zoom_with_wheel(z);
    QObject::connect(&z, &gis::viewer::mouse_move, &z, [&z](QMouseEvent*, gis::point) {
      // A viewer whose policy is NoFocus is left alone, and one that already has the focus is not
      // given it again on each mouse move.
      if (!z.hasFocus() && z.focusPolicy() != Qt::NoFocus) z.setFocus();
    });
  };
  sprzegnij(a, b);
  sprzegnij(b, a);
}

}  // namespace dira
