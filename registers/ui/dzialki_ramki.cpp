#include "registers/ui/dzialki_ramki.h"

#include <memory>

#include "common/konwersje.h"
#include "common/ui/rejestr_ramek.h"
#include "map_service/usluga_mapy.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "registers/dzialki_lista.h"
#include "registers/budynki_panel.h"
#include "registers/grop_dane.h"
#include "registers/ui/arch_obj_frame.h"
#include "registers/ui/bud_frame.h"
#include "registers/ui/budlok_frame.h"
#include "registers/ui/dzialki_frame.h"
#include "registers/ui/dzialki_kontekst.h"
#include "registers/ui/grop_frame.h"
#include "registers/ui/info_dz_frame.h"
#include "registers/ui/osoby_frame.h"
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

/// The buildings list on the click road: a building clicked on the map moves the list to its row,
/// loading that building alone when the list does not hold it.
class lista_budynkow_na_mapie : public lista_budynkow_klik {
 public:
  explicit lista_budynkow_na_mapie(Tbudlok_frame* f) : m_f(f) {}
  bool otwarta() const override { return m_f->tbud().active(); }
  bool przejdz_do(int64_t id) override { return m_f->przejdz_do(id); }
  void zaladuj(int64_t id) override { m_f->zaladuj(id); }

 private:
  Tbudlok_frame* m_f;
};

/// The buildings panel on the click road: a building clicked moves its list to the row.
class panel_budynkow_na_mapie : public panel_budynku_klik {
 public:
  explicit panel_budynkow_na_mapie(Tbud_frame* f) : m_f(f) {}
  void ustaw_bud(int64_t id) override { m_f->ustaw_bud(id); }

 private:
  Tbud_frame* m_f;
};

/// The register panels on the main map's click road; lives as long as the map frame.
class panele_rejestrow_na_mapie : public QObject,
                                  public panel_danych_klik,
                                  public lista_dzialek_klik,
                                  public panel_wypisu_klik {
 public:
  panele_rejestrow_na_mapie(usluga_mapy* mapa, ramki_rejestrow r) : QObject(mapa->obiekt_mapy()), m_panele(mapa->panele()), m_r(std::move(r)) {
    m_panele.dane = this;
    if (m_r.dzialki) m_panele.dzialki = this;
    m_panele.wypis = this;
    if (m_r.budlok) {
      m_budynki = std::make_unique<lista_budynkow_na_mapie>(m_r.budlok);
      m_panele.budynki = m_budynki.get();
    }
    if (m_r.bud) {
      m_budynek = std::make_unique<panel_budynkow_na_mapie>(m_r.bud);
      m_panele.budynek = m_budynek.get();
    }
  }
  // Runs as the map goes too (a child of it), when its service can no longer be asked.
  ~panele_rejestrow_na_mapie() override {
    auto& p = m_panele;
    if (p.dane == this) p.dane = nullptr;
    if (p.dzialki == this) p.dzialki = nullptr;
    if (p.wypis == this) p.wypis = nullptr;
    if (m_budynki && p.budynki == m_budynki.get()) p.budynki = nullptr;
    if (m_budynek && p.budynek == m_budynek.get()) p.budynek = nullptr;
  }
  void ustaw_dane(int64_t id, bool) override { m_r.kontekst->pokaz_obiekt(static_cast<int32_t>(id), id > 0); }
  bool otwarta() const override { return m_r.kontekst->db != nullptr; }
  void przejdz_do(int64_t id) override { m_r.dzialki->przejdz_do(id); }
  std::vector<int64_t> zaznaczone() const override { return m_r.dzialki->zaznaczone_id(); }
  void zaladuj() override { m_r.dzialki->load(); }
  void ustaw_dzialke(int64_t id) override {
    if (auto* p = m_r.kontekst->panel_wypisu()) p->ustaw_dzialke(static_cast<int32_t>(id), true);
  }

 private:
  panele_klikniecia& m_panele;
  ramki_rejestrow m_r;
  std::unique_ptr<lista_budynkow_na_mapie> m_budynki;
  std::unique_ptr<panel_budynkow_na_mapie> m_budynek;
};

/// After an undo or redo that touched parcels: the list reloaded and on the parcel it stood on
/// while that is still there (else on the row it now has), its ticks kept on the parcels still
/// there, "Dane" on its object while that is there (else on the list's parcel), the extract made
/// anew for the list's parcel. The map keeps its view.
void po_przywroceniu_dzialek(const ramki_rejestrow& r) {
  auto& k = *r.kontekst;
  if (!k.db || !r.dzialki) return;
  const auto jest = [&k](int64_t id) { return id > 0 && k.db->retrieve("Obj", id, "id").has_value(); };
  Tdzialki_frame& lista = *r.dzialki;
  const int64_t byl = lista.id_focused;
  // The surveyor's ticks outlive the reload: an edit of the map is no reason to lose them.
  const std::vector<int64_t> zaznaczone = lista.zaznaczone_id();
  lista.load();
  for (const int64_t id : zaznaczone) lista.view_dz->set_marked(id, true);
  int64_t dz = byl > 0 && lista.przejdz_do(byl) ? byl : lista.view_dz->focused_key();
  if (!jest(dz)) dz = 0;
  lista.id_focused = dz;
  int64_t dane = r.dane ? r.dane->id_active : 0;
  if (!jest(dane)) dane = dz;
  k.pokaz_obiekt(static_cast<int32_t>(dane), false);
  if (auto* p = k.panel_wypisu()) p->od_nowa(static_cast<int32_t>(dz));
}

}  // namespace

namespace {

/// The registers' panels on the main tab, in the order of their "Widok" toggles, and their tabs.
void dodaj_panele_rejestrow(rejestr_ramek& ramki) {
  using enum miejsce_panelu;
  const panel_okna panele[] = {
      {.nazwa = "pnl_data", .tytul = "Dane", .zakladka = "dock", .miejsce = obok, .wzgledem = "pnl_map",
       .szerokosc = 300, .na_wierzchu = true, .w_widoku = true},
      {.nazwa = "pnl_linki", .tytul = "Powiązania", .zakladka = "dock", .miejsce = karta, .wzgledem = "pnl_data",
       .w_widoku = true},
      {.nazwa = "pnl_arch", .tytul = "Archiwum", .zakladka = "dock", .miejsce = karta, .wzgledem = "pnl_linki",
       .w_widoku = true},
      {.nazwa = "pnl_dz", .tytul = "Działki", .zakladka = "dock", .miejsce = lewo, .szerokosc = 260, .w_widoku = true},
      {.nazwa = "pnl_info_dz", .tytul = "Wypis", .zakladka = "dock", .miejsce = pod, .wzgledem = "pnl_data",
       .na_wierzchu = true, .w_widoku = true},
      {.nazwa = "pnl_osoby", .tytul = "Osoby", .zakladka = "dock", .miejsce = pod, .wzgledem = "pnl_map",
       .wysokosc = 200, .na_wierzchu = true, .w_widoku = true},
      {.nazwa = "pnl_bud", .tytul = "Budynki i lokale", .zakladka = "dock", .miejsce = karta, .wzgledem = "pnl_osoby",
       .w_widoku = true},
      {.nazwa = "pnl_budlok", .tytul = "Budynki, lokale", .zakladka = "dock_budlok"},
      {.nazwa = "pnl_baza", .tytul = "Baza", .zakladka = "dock_baza"},
  };
  ramki.dodaj(zakladka_okna{.nazwa = "dock_budlok", .tytul = "Budynki, lokale", .kolejnosc = 10});
  ramki.dodaj(zakladka_okna{.nazwa = "dock_baza", .tytul = "Baza obiektów", .kolejnosc = 60, .tylko_pelna = true});
  for (const auto& p : panele) ramki.dodaj(p);
}

}  // namespace

ramki_rejestrow dodaj_ramki_rejestrow(rejestr_ramek& ramki, uslugi_ramek_rejestrow u) {
  ramki_rejestrow r;
  dodaj_panele_rejestrow(ramki);
  if (ramki.bez_ramek()) return r;
  auto k = nowy_kontekst_rejestrow(u.okno, u.dir_user);
  k->ramki = &ramki;
  k->edytor_gml = u.edytor_gml;
  k->nowy_obiekt_gml = u.nowy_obiekt_gml;
  k->mapa = mapa_rejestrow([&ramki] { return ramki.znajdz<usluga_mapy>("fgis"); });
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
                           dz->ustaw_last_idd_dz(opcje_sesji().czytaj(opc::last_idd_dz));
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

  auto* budlok = new Tbudlok_frame(k);
  r.budlok = dodaj(ramki,
                   {.nazwa = "fbudlok",
                    .panel = "pnl_budlok",
                    .init =
                        [k, budlok](kit::db::store& db) {
                          k->db = &db;
                          budlok->init();
                        },
                    .zamykanie =
                        [k, budlok, zapisuj] {
                          if (zapisuj()) budlok->close_frame();
                          budlok->zamknij();
                          k->db = nullptr;
                        }},
                   budlok);

  auto* bud = new Tbud_frame(k);
  r.bud = dodaj(ramki,
                {.nazwa = "fbud",
                 .panel = "pnl_bud",
                 .init =
                     [k, bud](kit::db::store& db) {
                       k->db = &db;
                       bud->init();
                     },
                 .zamykanie =
                     [k, bud] {
                       bud->zamknij();
                       k->db = nullptr;
                     }},
                bud);

  if (r.dzialki)
    r.po_zastapieniu_obiektu = [d = r.dzialki](const std::string& klasa, int64_t stary, int64_t nowy) {
      if (klasa == klasa_dzialki) d->zastap_id(stary, nowy);
    };
  if (r.bud)
    r.po_zapisie_obiektu = [b = r.bud](const std::string& klasa) {
      if (klasa == klasa_budynku || klasa == klasa_lokalu) b->zaladuj();
    };

  auto* osoby = new Tosoby_frame(k);
  r.osoby = dodaj(ramki,
                  {.nazwa = "fosoby",
                   .panel = "pnl_osoby",
                   .init =
                       [k, osoby](kit::db::store& db) {
                         k->db = &db;
                         osoby->init();
                       },
                   .zamykanie =
                       [k, osoby] {
                         osoby->zamknij();
                         k->db = nullptr;
                       }},
                  osoby);

  auto* arch = new Tarch_obj_frame(k);
  r.arch = dodaj(ramki,
                 {.nazwa = "farch",
                  .panel = "pnl_arch",
                  .init =
                      [k, arch](kit::db::store& db) {
                        k->db = &db;
                        arch->init();
                      },
                  // "Pokaż na mapie" keeps its list while the window shows the object it found.
                  .ustaw_dane =
                      [arch](int32_t id) {
                        if (arch->blokada_ustaw) arch->blokada_ustaw = false;
                        else arch->ustaw_dane(id, false);
                      },
                  .zamykanie =
                      [k, arch] {
                        arch->init();
                        k->db = nullptr;
                      }},
                 arch);

  if (auto* mapa = ramki.znajdz<usluga_mapy>("fgis")) {
    new panele_rejestrow_na_mapie(mapa, r);
    // The panels follow an undone or redone map operation (a division, a merge) as they
    // followed the operation.
    if (r.dzialki)
      mapa->po_przywroceniu(r.dzialki, [r](const QStringList& klasy) {
        if (klasy.contains(QLatin1String(klasa_dzialki.data(), static_cast<qsizetype>(klasa_dzialki.size()))))
          po_przywroceniu_dzialek(r);
      });
    // An undone deletion of premises (or a restored building) is back on the list.
    if (r.bud)
      mapa->po_przywroceniu(r.bud, [b = r.bud](const QStringList& klasy) {
        if (klasy.contains("EGB_Budynek") || klasy.contains("EGB_LokalSamodzielny")) b->zaladuj();
      });
  }
  dodaj_panel_wypisu(ramki);
  return r;
}

}  // namespace dira
