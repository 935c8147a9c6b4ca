/*
 * Opens the modal editing windows on the session's open project and passes on what they saved.
 * Each opener gives up without a database, builds a fresh context that lives as long as its
 * window, connects the callbacks and only then runs the window. A save in the object editor
 * refreshes the main map and then calls the one hook set by ustaw_po_zapisie_edytora; the geometry
 * window refreshes the map by callbacks of its own and does not call that hook.
 */
#include "editor/ui/otworz_edytor.h"

#include <QMessageBox>

#include "common/mapa_uslugi.h"
#include "common/session.h"
#include "common/uslugi_programu.h"
#include "editor/ui/ted_obiekt_gml_dlg.h"
#include "editor/ui/twsp_dlg_frm.h"
#include "editor/ui/twsp_edit_frame.h"
#include "editor/ui/uslugi_edytora.h"
#include "kit/memtable/table.h"
#include "model/etykiety.h"
#include "model/archiwum.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"

namespace dira {

namespace {

// Created on first use, so it can be set at any time during start-up. There is one hook: setting
// another replaces it.
std::function<void(const wynik_zapisu&)>& po_zapisie() {
  static std::function<void(const wynik_zapisu&)> f;
  return f;
}

/// The main map shows the saved object, its redaction, labels and the objects moved with it.
void odswiez_mape(const wynik_zapisu& w) {
  auto* m = mapa();
  if (!m) return;
  for (const auto& l : w.warstwy) {
    m->refresh_layer(l, 0);
    m->styl_warstwy(l);
  }
  for (const int64_t id : w.obiekty) m->refresh_one_obj(id);
  m->przerysuj();
}

}  // namespace

void ustaw_po_zapisie_edytora(std::function<void(const wynik_zapisu&)> f) { po_zapisie() = std::move(f); }

kontekst_edycji kontekst_programu(kit::db::store& db) {
  // Used when the model has no schema table; static, so it outlives every context made here.
  static const kit::mem::table bez_schematu;
  // The project is checked against the schemas of the model it was read with.
  const kodek_obj& projektu = kodek(session());
  const kit::mem::table* schemat = projektu.wedlug_schematu(session().txsd2015, session().txsd);
  kontekst_edycji k{db, schemat ? *schemat : bez_schematu};
  // The codec and the options are borrowed by pointer, while the settings below are read at the
  // time of the call.
  k.schemat = &projektu;
  k.epsg = opcje_sesji().czytaj(opc::epsg);
  k.wsp_etykiet = session().opcje_usera.wsp_etykiet;
  k.etykiety = ustawienia_etykiet_z(session());
  k.redakcja = uslugi_sesji().redakcja;
  k.opcje = &opcje_sesji();
  return k;
}

namespace {

void przygotuj(Ted_obiekt_GML_dlg& d) {
  // Capturing d by reference works because the callback is stored in d itself.
  d.po_zapisie = [&d](const wynik_zapisu& w) {
    // A new identity made without the county's namespace: the user is told, as archiving tells.
    if (w.brak_teryt) toast(msg_brak_teryt);
    if (w.brak_przestrzeni) QMessageBox::warning(&d, d.windowTitle(), QString::fromUtf8(msg_brak_przestrzeni));
    odswiez_mape(w);
    // An empty std::function throws when called, hence the test.
    if (po_zapisie()) po_zapisie()(w);
  };
  // A link opens a second editor on its target, modal above the first and with its own context.
  d.otworz_link = [](int64_t cel, QWidget* rodzic, int l, int t) { otworz_edytor(cel, rodzic, true, l, t); };
}

}  // namespace

wynik_edytora otworz_edytor(int64_t id, QWidget* parent, bool edit, int left, int top) {
  auto* db = session().Database;
  if (!db) return {};
  const auto k = kontekst_programu(*db);
  Ted_obiekt_GML_dlg d(k, edit, id, parent);
  d._left = left;
  d._top = top;
  przygotuj(d);
  d.exec();
  return {d.ok, d.id_nowy_ob};
}

wynik_edytora otworz_nowy_obiekt(const std::string& klasa, int64_t id, QWidget* parent) {
  auto* db = session().Database;
  if (!db) return {};
  const auto k = kontekst_programu(*db);
  Ted_obiekt_GML_dlg d(k, false, id, parent);
  przygotuj(d);
  d.start_obiekt(klasa);
  d.exec();
  return {d.ok, d.id_nowy_ob};
}

wynik_edytora otworz_narysowany_obiekt(const kit::db::record& obiekt, QWidget* parent) {
  auto* db = session().Database;
  if (!db) return {};
  const auto k = kontekst_programu(*db);
  Ted_obiekt_GML_dlg d(k, false, 0, parent);
  przygotuj(d);
  d.init_obiekt(obiekt);
  d.stan().jest_geo_start = d.stan().klasa.jest_geo;
  d.exec();
  return {d.ok, d.id_nowy_ob};
}

void otworz_geometrie(int64_t id, const std::string& warstwa, QWidget* parent) {
  auto* db = session().Database;
  if (!db) return;
  const auto k = kontekst_programu(*db);
  Twsp_dlg_frm d(k, parent);
  d.fwsp->warstwa = warstwa;
  // Set before the object is loaded, so the callbacks are in place for any save.
  d.fwsp->zapisano = [](const wynik_zapisu_geometrii& w) {
    auto* m = mapa();
    if (!m) return;
    for (const auto& l : w.warstwy) {
      m->refresh_layer(l, 0);
      m->styl_warstwy(l);
    }
    for (const int64_t o : w.obiekty) m->refresh_one_obj(o);
    m->przerysuj();
  };
  // Saved points touch no object, so only their own layer is refreshed.
  d.fwsp->zapisano_punkty = [] {
    if (auto* m = mapa()) {
      m->refresh_layer("Punkty", 0);
      m->styl_warstwy("Punkty");
    }
  };
  // If the row is not found, the window still opens and is given only the id.
  if (auto o = db->retrieve("Obj", "id=?", {id}))
    d.fwsp->zaladuj_ob(*o);
  else
    d.fwsp->id_o = id;
  d.exec();
}

}  // namespace dira
