// The map frame's label editing: a double click on a label (or on a point showing one) opens the
// label dialog "Etykieta" over it, and its leader line follows the edit.

#include <QMouseEvent>

#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/ttxt_dlg.h"
#include "map/czolowki.h"
#include "map/edycja_etykiet.h"
#include "model/etykiety.h"
#include "map/opisy_wlascicieli.h"
#include "map/ui/czolowki_dlg.h"
#include "map/ui/tgis_frame.h"
#include "map_service/warstwy_pomoc.h"
#include "map/wybor.h"
#include "model/odczyty_obiektow.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"

namespace dira {

namespace gis = kit::gis;

bool Tgis_frame::etykieta_pod(QPointF ekran) {
  if (!m_db) return false;
  GIS->stop_render();
  const auto pod = kandydaci(GIS->scene(), GIS->screen_to_map(ekran), GIS->pixels_to_units(5), GIS->scale_denominator());
  if (pod.empty()) return false;
  const auto& c = pod.front();
  if (!etykieta_do_edycji(c.warstwa->name.toStdString(), c.ksztalt->type(), var_txt(c.ksztalt->get_field("etykieta"))))
    return false;
  const int64_t id = var_int(c.ksztalt->get_field("id_obj"));
  kontekst kk = m_mapa->kontekst_mapy();
  kk.Database = m_db;
  const int dodi = m_mapa->dodi_map;
  const double skala = dodi > 0 ? skala_obj(m_db, dodi) : 500;
  // A label whose row is gone has nothing to edit; one someone else deleted leaves the map.
  auto e = czytaj_etykiete_mapy(kk, id, skala);
  if (!e) {
    if (!kit::is_null(m_mapa->odczyty().czas(id))) {
      toast(msg_obiekt_zmieniony_mapa);
      m_mapa->refresh_one_obj(id);
      GIS->invalidate_whole_map();
    }
    return true;
  }
  // The dialog shows the label as the project holds it now: so does the map, and only a change
  // someone else stores while the dialog is open refuses the save.
  bool odswiezone = m_mapa->odswiez_zmieniony(id);
  if (const int64_t odn = red_obj_id(kk, id); odn > 0) odswiezone = m_mapa->odswiez_zmieniony(odn) || odswiezone;
  if (odswiezone) GIS->invalidate_whole_map();
  Ttxt_dlg d(this);
  d.ustaw(*e);
  if (d.exec() != QDialog::Accepted && !d.ok) return true;
  *e = d.odczytaj(*e);
  const auto w = zapisz_etykiete_mapy(kk, *e, skala, dodi, &m_mapa->odczyty());
  if (w.zmieniony > 0) {
    // The edit is not stored: the map shows the label (or its leader) as the other left it.
    toast(msg_obiekt_zmieniony_mapa);
    GIS->stop_render();
    m_mapa->refresh_one_obj(w.zmieniony);
    if (w.zmieniony != id) m_mapa->refresh_one_obj(id);
    GIS->invalidate_whole_map();
    return true;
  }
  if (!w) {
    toast("Nie udało się zapisać etykiety w projekcie.");
    return true;
  }
  // The next text starts from this one's look.
  napis.id_et = static_cast<int32_t>(id);
  napis.txt.clear();
  napis.just = e->align;
  napis.h = rozmiar_do_zapisu(e->size, skala);
  napis.kolor = e->kolor;
  napis.angle = e->angle;
  napis.odn = e->odn;
  GIS->stop_render();
  m_mapa->refresh_one_obj(id);
  if (w.odnosnik == zmiana_odnosnika::usuniety) {
    for (const auto& t : QString::fromStdString(w.warstwy).split(u',', Qt::SkipEmptyParts)) refresh_layer(t.toStdString(), 0);
  } else if (w.id_odnosnika > 0) {
    const QString typ = dodi > 0 ? QStringLiteral("Odnosnik_ATLAS") : QStringLiteral("Odnosnik");
    zapisano_nowe({typ}, {w.id_odnosnika});
    last_id_selected = id;
  }
  GIS->invalidate_whole_map();
  return true;
}

std::vector<int64_t> Tgis_frame::obiekty_czolowek(int typ_cz) {
  std::vector<int64_t> ids;
  GIS->stop_render();
  if (typ_cz == 2) {
    // The parcels marked in the parcel list, in the order they were marked, that the map has.
    auto* dz = m_mapa->scena().get(u"EGB_DzialkaEwidencyjna");
    if (!dz || !dz->is_vector() || !panele().dzialki) return ids;
    auto* l = static_cast<gis::vector_layer*>(dz);
    for (const int64_t id : panele().dzialki->zaznaczone())
      if (!l->query({.where = "id_obj=" + std::to_string(id)}).empty()) ids.push_back(id);
    return ids;
  }
  const auto zasieg = m_mapa->scena().full_extent();
  for (auto* w : m_mapa->scena().layers()) {
    if (!w->is_vector() || !w->active || w->hide_from_legend) continue;
    for (auto* s : static_cast<gis::vector_layer*>(w)->query({.box = zasieg, .where = "GIS_SELECTED=True"}))
      if (s->type() == gis::shape_type::line || s->type() == gis::shape_type::polygon)
        if (const int64_t id = var_int(s->get_field("id_obj")); id > 0) ids.push_back(id);
  }
  return ids;
}

void Tgis_frame::wstaw_czolowki(int typ_cz) {
  if (!m_db) {
    if (m_powloka.brak_projektu) m_powloka.brak_projektu();
    return;
  }
  Tetykieta_font_dlg d(opcje_sesji(), this);
  if (d.exec() != QDialog::Accepted && !d.ok) return;
  auto u = d.ustawienia();
  u.epsg = std::to_string(opcje_sesji().czytaj(opc::epsg));
  if (GIS->edit().active()) GIS->edit().end_edit(false);
  kontekst kk = m_mapa->kontekst_mapy();
  kk.Database = m_db;
  const int dodi = m_mapa->dodi_map;
  klepsydra k;
  const auto w = dira::wstaw_czolowki(kk, obiekty_czolowek(typ_cz), u, dodi);
  if (!w) {
    toast("Nie udało się zapisać czołówek w projekcie.");
    return;
  }
  GIS->stop_render();
  GIS->lock();
  refresh_layer(w.warstwa, 0);
  if (auto* l = m_mapa->scena().get(QString::fromStdString(w.warstwa)); l && l->is_vector())
    ustaw_wyglad_warstwy_opisow(*static_cast<gis::vector_layer*>(l), true, 0, session().opcje_usera.wsp_etykiet);
  GIS->unlock();
  odswiez_legende();
  GIS->invalidate_whole_map();
}

}  // namespace dira
