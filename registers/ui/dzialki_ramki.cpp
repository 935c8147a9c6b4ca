#include "registers/ui/dzialki_ramki.h"

#include "common/konwersje.h"
#include "common/ui/rejestr_ramek.h"
#include "map/ui/tgis_frame.h"
#include "model/opcje.h"
#include "registers/dzialki_lista.h"
#include "registers/grop_dane.h"
#include "registers/ui/dzialki_frame.h"
#include "registers/ui/dzialki_kontekst.h"
#include "registers/ui/grop_frame.h"
#include "registers/ui/powiazania_frame.h"

namespace dira {

namespace {

/// Registers the frame; the widget goes when the window has no place for it.
template <class T>
T* dodaj(rejestr_ramek& ramki, ramka r, T* widget) {
  r.widget = widget;
  if (ramki.dodaj(std::move(r))) return widget;
  delete widget;
  return nullptr;
}

}  // namespace

void klik_na_mapie(const ramki_rejestrow& r, int64_t id) {
  auto& k = *r.kontekst;
  k.pokaz_obiekt(static_cast<int32_t>(id), id > 0);
  if (id <= 0 || !k.db) return;
  const auto typ = k.db->one_field_value("Obj", "Typ", "id=?", {id});
  if (r.dzialki && typ && var_txt(*typ) == klasa_dzialki) r.dzialki->przejdz_do(id);
  if (auto* p = k.panel_wypisu()) p->ustaw_dzialke(static_cast<int32_t>(id), true);
}

ramki_rejestrow dodaj_ramki_rejestrow(rejestr_ramek& ramki, uslugi_ramek_rejestrow u) {
  ramki_rejestrow r;
  auto k = nowy_kontekst_rejestrow(u.okno, u.dir_user);
  k->ramki = &ramki;
  k->edytor_gml = u.edytor_gml;
  k->mapa = mapa_rejestrow([&ramki] { return ramki.znajdz<Tgis_frame>("fgis"); });
  r.kontekst = k;
  auto zapisuj = u.zapisuj ? u.zapisuj : [] { return true; };

  // Each frame lets the project go in its closing hook: the project object goes after them.
  auto* dz = new Tdzialki_frame(k);
  r.dzialki = dodaj(ramki,
                    {.nazwa = "fdzialki",
                     .panel = "pnl_dz",
                     .init =
                         [k, dz](kit::db::store& db) {
                           k->db = &db;
                           dz->init();
                           dz->wczytaj_zaz_dz();
                           dz->ustaw_last_idd_dz(opc_get_str(opc_projekt, "last_idd_dz", ""));
                         },
                     .zamykanie =
                         [k, dz, zapisuj] {
                           if (zapisuj()) {
                             dz->zapisz_zaz_dz();
                             dz->close_frame();
                           }
                           k->db = nullptr;
                         }},
                    dz);

  auto* dane = new Tgrop_frame(k);
  dane->init();
  r.dane = dodaj(ramki,
                 {.nazwa = "fdane",
                  .panel = "pnl_data",
                  .init = [k](kit::db::store& db) { k->db = &db; },
                  .ustaw_dane = [dane](int32_t id) { dane->ustaw_dane(id); },
                  .zamykanie =
                      [k, dane, zapisuj] {
                        if (zapisuj()) dane->save();
                        k->db = nullptr;
                      }},
                 dane);

  auto* linki = new Tlinki_frame(k);
  linki->init();
  linki->wstecz = u.historia_wstecz;
  linki->naprzod = u.historia_naprzod;
  r.linki = dodaj(ramki,
                  {.nazwa = "flinki",
                   .panel = "pnl_linki",
                   .init = [k](kit::db::store& db) { k->db = &db; },
                   // The links of the object "Dane" shows: a label's object, a redaction row's source.
                   .ustaw_dane =
                       [k, linki](int32_t id) {
                         linki->ustaw_dane(k->db && id > 0 ? obiekt_do_pokazania(*k->db, id).id : id, false);
                       },
                   .zamykanie = [k] { k->db = nullptr; }},
                  linki);

  if (auto* mapa = ramki.znajdz<Tgis_frame>("fgis"))
    QObject::connect(mapa, &Tgis_frame::obiekt_wskazany, mapa, [r](qint64 id) { klik_na_mapie(r, id); });
  return r;
}

}  // namespace dira
