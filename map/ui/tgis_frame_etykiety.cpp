// The map frame's label editing: a double click on a label (or on a point showing one) opens the
// label dialog "Etykieta" over it, and its leader line follows the edit.

#include <QMouseEvent>

#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/ttxt_dlg.h"
#include "map/edycja_etykiet.h"
#include "map/ui/tgis_frame.h"
#include "map/warstwy_pomoc.h"
#include "map/wybor.h"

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
  // A label whose row is gone has nothing to edit.
  auto e = czytaj_etykiete_mapy(kk, id, skala);
  if (!e) return true;
  Ttxt_dlg d(this);
  d.ustaw(*e);
  if (d.exec() != QDialog::Accepted && !d.ok) return true;
  *e = d.odczytaj(*e);
  const auto w = zapisz_etykiete_mapy(kk, *e, skala, dodi);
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

}  // namespace dira
