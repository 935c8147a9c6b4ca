/*
 * Labels the sides of a set of objects with their lengths. czolowki_na_mapie asks for the
 * settings, lets obiekty_czolowek gather the object ids, passes both to wstaw_czolowki to be
 * stored in the project, then reloads and styles the layer named in its result. The ids are
 * gathered after the dialog is accepted, so a cancelled dialog costs no query.
 */
#include "map/ui/czolowki_ui.h"

#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "kit/gis/ui/viewer.h"
#include "map/czolowki.h"
#include "map/opisy_wlascicieli.h"
#include "map/ui/czolowki_dlg.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"

namespace dira {

namespace gis = kit::gis;

std::vector<int64_t> obiekty_czolowek(Tgis_frame& f, int typ_cz) {
  std::vector<int64_t> ids;
  f.zatrzymaj_rysowanie();
  // Any typ_cz other than 2 falls through to the map selection below.
  if (typ_cz == 2) {
    // The parcels marked in the parcel list, in the order they were marked, that the map has.
    auto* l = f.wektorowa(u"EGB_DzialkaEwidencyjna");
    if (!l || !f.panele().dzialki) return ids;
    for (const int64_t id : f.panele().dzialki->zaznaczone())
      if (!l->query({.where = "id_obj=" + std::to_string(id)}).empty()) ids.push_back(id);
    return ids;
  }
  const auto zasieg = f.zasieg_calosci();
  for (const auto& n : f.nazwy_warstw({.wektorowe = true, .w_legendzie = true, .aktywne = true})) {
    auto* w = f.wektorowa(QStringView(n));
    if (!w) continue;
    // Points and other shapes are passed over, having no sides to measure, and so is a shape whose
    // id_obj is not above zero.
    for (auto* s : w->query({.box = zasieg, .where = "GIS_SELECTED=True"}))
      if (s->type() == gis::shape_type::line || s->type() == gis::shape_type::polygon)
        if (const int64_t id = var_int(s->get_field("id_obj")); id > 0) ids.push_back(id);
  }
  return ids;
}

void czolowki_na_mapie(Tgis_frame& f, int typ_cz) {
  if (!f.db()) {
    // The handler is optional: without one the command ends silently.
    if (f.powloka().brak_projektu) f.powloka().brak_projektu();
    return;
  }
  auto* GIS = f.widgety().GIS;
  Tetykieta_font_dlg d(opcje_sesji(), &f);
  if (d.exec() != QDialog::Accepted && !d.ok) return;
  auto u = d.ustawienia();
  // The dialog does not edit the coordinate system, so it is filled in here from the session's
  // options.
  u.epsg = std::to_string(opcje_sesji().czytaj_liczbe(opc::epsg));
  if (GIS->edit().active()) GIS->edit().end_edit(false);
  klepsydra k;
  const auto w = wstaw_czolowki(f.kontekst_zapisu(), obiekty_czolowek(f, typ_cz), u, f.nr_mapy());
  if (!w) {
    toast("Nie udało się zapisać czołówek w projekcie.");
    return;
  }
  // The lock covers both the reload and the styling, and has to be matched by the unlock below; an
  // early return added in between would leave the map locked.
  GIS->stop_render();
  GIS->lock();
  f.refresh_layer(w.warstwa, 0);
  if (auto* l = f.wektorowa(w.warstwa))
    ustaw_wyglad_warstwy_opisow(*l, true, 0, session().opcje_usera.wsp_etykiet);
  GIS->unlock();
  f.odswiez_legende();
  GIS->invalidate_whole_map();
}

}  // namespace dira
