/*
 * Selects map objects by a click or by a dragged rectangle or circle, and turns a double click
 * into editing the object beneath. The press stores the start, moves stretch the band, and the
 * release decides between an area selection and a click; the two corner points and the radius
 * carry the drag between these handlers in screen pixels. A click collects candidates near the
 * point, lets one be chosen, then updates the last object, the clicked shape and the panels before
 * its id is signalled.
 */
#include "map/ui/narzedzia_wyboru.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>
#include <cmath>

#include "common/konwersje.h"
#include "common/ui/klepsydra.h"
#include "kit/gis/ui/viewer.h"
#include "map/ui/narzedzia_klikniec.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "map/wybor.h"
#include "map_service/warstwy_pomoc.h"
#include "model/opcje.h"
#include "map/opcje_wpisy.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace gis = kit::gis;

narzedzia_wyboru::narzedzia_wyboru(Tgis_frame& f) : narzedzie_mapy(f) {
  auto& w = f.widgety_do_budowy();
  w.btn_dodi_select = przycisk_narzedzia(w.bar_dodi, &f, "Wybieranie", "Wybieranie obiektów (W; menu: prostokątem, okręgiem)",
                                         true, [&f] { f.wybierz_narzedzie({Tgis_tool::gtSelect}); });
  w.btn_dodi_select->setChecked(true);
  w.pop_select = new QMenu(&f);
  // The table lasts only as long as the constructor, so each connection copies its tool instead of
  // referring to the row.
  const struct {
    const char* tekst;
    Tgis_tool narzedzie;
  } menu[] = {{"Wybieranie", Tgis_tool::gtSelect},
              {"Wybieranie prostokątem", Tgis_tool::gtSelectRect},
              {"Wybieranie okręgiem", Tgis_tool::gtSelectEll}};
  // Each with the move of a picked label.
  for (const auto& m : menu)
    QObject::connect(w.pop_select->addAction(QString::fromUtf8(m.tekst)), &QAction::triggered, &f,
                     [&f, t = m.narzedzie] { f.wybierz_narzedzie({t, Tgis_tool::gtObjMove}); });
  w.btn_dodi_select->setMenu(w.pop_select);
}

bool narzedzia_wyboru::obsluguje(Tgis_tool t) const {
  return t == Tgis_tool::gtSelect || t == Tgis_tool::gtSelectRect || t == Tgis_tool::gtSelectEll;
}

// Start and end are set equal and the radius to 0, so a release without movement counts as a click
// even with a band tool.
bool narzedzia_wyboru::nacisniecie(QMouseEvent* e) {
  if (f.widgety().GIS->current_mode() == gis::viewer::mode::select) {
    m_od = m_do = e->position().toPoint();
    m_promien = 0;
  }
  return true;
}

bool narzedzia_wyboru::ruch(QMouseEvent* e) {
  const auto t = f.narzedzie();
  if (!(t.has(Tgis_tool::gtSelectRect) || t.has(Tgis_tool::gtSelectEll)) || !(e->buttons() & Qt::LeftButton)) return false;
  const QPointF pos = e->position();
  m_do = pos.toPoint();
  // The radius is the rounded pixel distance from the press: from (100,100) to (103,104) it is 5.
  m_promien = static_cast<int>(std::lround(std::hypot(m_od.x() - pos.x(), m_od.y() - pos.y())));
  f.widgety().GIS->set_band(t.has(Tgis_tool::gtSelectRect) ? gis::viewer::band_kind::rectangle
                                                           : gis::viewer::band_kind::circle,
                            m_od, m_do);
  return true;
}

bool narzedzia_wyboru::zwolnienie(QMouseEvent* e) {
  auto* GIS = f.widgety().GIS;
  const auto t = f.narzedzie();
  if (t.has(Tgis_tool::gtSelectRect) || t.has(Tgis_tool::gtSelectEll)) {
    const bool prostokat = t.has(Tgis_tool::gtSelectRect);
    GIS->set_band(gis::viewer::band_kind::none);
    // A band too small to use falls through to the click handling below. A rectangle needs its
    // corners to differ, a circle a radius that does not round to 0.
    if (prostokat ? m_do != m_od : m_promien != 0) {
      klepsydra k;
      GIS->stop_render();
      const auto a = GIS->screen_to_map(m_od);
      std::unique_ptr<gis::shape> pasmo;
      if (prostokat) {
        const auto c = GIS->screen_to_map(m_do);
        pasmo = std::make_unique<gis::shape>(gis::shape_type::polygon);
        // The ring is closed by repeating the first corner: a = (0,0) and c = (4,3) give (0,0),
        // (0,3), (4,3), (4,0), (0,0).
        for (const auto& q : {a, gis::point{a.x, c.y}, c, gis::point{c.x, a.y}, a}) pasmo->add_point(q);
      } else {
        pasmo = kolo(a, GIS->pixels_to_units(m_promien));
      }
      zaznacz_obszarem(GIS->scene(), *pasmo);
      f.ustaw_ostatni(-1);
      m_od = m_do = {};
      m_promien = 0;
      GIS->invalidate_selection();
      return true;
    }
  }
  // A release away from the press is a drag of the hand, not a click.
  auto& g = f.gest();
  // Up to 4 pixels, counted as horizontal plus vertical, still make a click: a shift of (2,2)
  // selects, (3,2) does not.
  if (GIS->current_mode() != gis::viewer::mode::select || (e->position() - g.punkt).manhattanLength() > 4) {
    g.przesunieto = false;
    return true;
  }
  if (const auto id = wybierz_w_punkcie(e->position(), e->modifiers() & Qt::ControlModifier)) Q_EMIT f.obiekt_wskazany(*id);
  g.przesunieto = false;
  return true;
}

bool narzedzia_wyboru::dwuklik(QMouseEvent* e) {
  // A label under the pointer takes the double click first, so the object below it is not opened
  // as well.
  if (auto* k = f.narzedzia().znajdz<narzedzia_klikniec>(); k && k->etykieta_pod(e->position())) return true;
  if (!f.powloka().edytuj_obiekt) return true;
  if (const int64_t id = obiekt_pod(e->position())) f.powloka().edytuj_obiekt(id);
  return true;
}

std::optional<int64_t> narzedzia_wyboru::wybierz_w_punkcie(QPointF ekran, bool ctrl) {
  auto* GIS = f.widgety().GIS;
  GIS->stop_render();
  GIS->lock();
  const int dodi = f.nr_mapy();
  // Map 2 reads its options under "2_", map 0 without a prefix. With no project, every layer can
  // be picked.
  const std::string prefiks = dodi > 0 ? std::to_string(dodi) + "_" : std::string();
  const bool projekt = f.db() != nullptr;
  const auto wybieralna = [&](const QString& n) {
    return !projekt || opcje_sesji().czytaj(opc::war_wyb, {prefiks, n.toStdString()});
  };
  const gis::point p = GIS->screen_to_map(ekran);
  // Five pixels are converted to map units, so the reach on screen is the same at every scale.
  const auto k = kandydaci(GIS->scene(), p, GIS->pixels_to_units(5), GIS->scale_denominator(), wybieralna);
  const auto w = wybierz(GIS->scene(), k, ctrl);
  if (w.odznaczono) f.ustaw_ostatni(-1);
  if (w.wybrany) {
    // A label picked can be dragged at once; another pick gives the move back to its button.
    auto t = f.narzedzie();
    if (w.etykieta)
      t = Tgis_tool_set{Tgis_tool::gtSelect, Tgis_tool::gtObjMove};
    else if (!f.widgety().btn_move->isChecked() && t.has(Tgis_tool::gtObjMove))
      t.exclude(Tgis_tool::gtObjMove);
    f.ustaw_narzedzie(t);
  }
  // The unlock comes before both returns below, so a click that picks nothing does not leave the
  // viewer locked.
  GIS->unlock();
  GIS->invalidate_selection();
  if (!w.wybrany) {
    // The clicked shape is forgotten only when nothing lay under the pointer; candidates without a
    // pick leave it as it was.
    if (k.empty()) f.ustaw_klikniety(std::nullopt);
    return std::nullopt;
  }
  const auto& c = *w.wybrany;
  // A layer without the field yields 0, which is still returned as a pick, unlike an empty result.
  const int64_t id = c.warstwa->find_field("id_obj") >= 0 ? var_int(c.ksztalt->get_field("id_obj")) : 0;
  if (!f.baza_zewnetrzna) {
    // With the click's point: a pick that took a contour over a parcel still tells where it was.
    f.ustaw_klikniety(klikniety_ksztalt{c.warstwa->name, c.ksztalt->uid(), p});
    f.ustaw_ostatni(id);
  }
  droga_klikniecia(f.panele(), {id, c.warstwa->name, c.ksztalt, p, dodi}, f.baza_zewnetrzna);
  return id;
}

int64_t narzedzia_wyboru::obiekt_pod(QPointF ekran) {
  auto* GIS = f.widgety().GIS;
  GIS->stop_render();
  // The click's order; labels, leader lines and redaction drawings are no objects to edit.
  for (const auto& k : kandydaci(GIS->scene(), GIS->screen_to_map(ekran), GIS->pixels_to_units(5),
                                 GIS->scale_denominator())) {
    const QString n = k.warstwa->name.toUpper();
    if (n.startsWith(QLatin1String("ETYKIETA")) || n.startsWith(QLatin1String("ODNOSNIK")) ||
        wiersz_redakcji(n.toStdString()) || war_systemowa(k.warstwa->name.toStdString()))
      continue;
    // Shapes without a positive id are passed over in favour of the next candidate; 0 tells the
    // caller there is nothing to edit.
    if (const int64_t id = var_int(k.ksztalt->get_field("id_obj")); id > 0) return id;
  }
  return 0;
}

}  // namespace dira
