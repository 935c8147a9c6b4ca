/*
 * Declares the "Poczta" and "Operat" tabs, builds their frames and ties them to the rest of the
 * program through callbacks. The address list is registered first, because the letters, envelopes
 * and reports frames are constructed over it and are not built when it is refused. Those frames
 * share one context, `ka`, while the documentation frame has its own, `ko`; opening a project puts
 * its store into the context and closing clears it. Frames of other subsystems are looked up by
 * name when they are needed, so they may be registered later or be absent. At the end the
 * session's filing services are pointed at the documentation frame.
 */
#include "correspondence/ui/ramki_korespondencji.h"

#include "common/katalogi.h"
#include "common/session.h"
#include "common/ui/kontekst_panelu.h"
#include "common/ui/lista_punktow_protokolu.h"
#include "common/ui/panel_rejestru.h"
#include "common/ui/rejestr_ramek.h"
#include "common/ui/zarzadzanie_szablonami.h"
#include "common/uslugi_programu.h"
#include "correspondence/operat.h"
#include "correspondence/pisma.h"
#include "correspondence/ui/adr_dialogi.h"
#include "correspondence/ui/adr_osoby_frame.h"
#include "correspondence/ui/adr_pisma_frame.h"
#include "correspondence/ui/adr_poczta.h"
#include "correspondence/ui/adr_wymiana.h"
#include "correspondence/ui/operat_frame.h"
#include "correspondence/ui/operat_zapis.h"
#include "correspondence/ui/rysunek_pisma.h"
#include "correspondence/ui/sledzenie_ui.h"
#include "correspondence/ui/wysylka_pp_dlg.h"
#include "kit/report/ui/template_editor.h"
#include "map_service/mapa_listy.h"
#include "map_service/usluga_mapy.h"
#include "model/dzialki.h"
#include "model/opcje.h"
#include "model/operat_linki.h"
#include "model/srv_rekordy.h"

namespace dira {

namespace {

// Envelopes, receipts and list reports beside the address list, with the user's settings on
// the account server and the templates of the documents folder.
void dodaj_ramki_poczty(rejestr_ramek& ramki, const std::shared_ptr<kontekst_panelu>& ka, Tadr_osoby_frame* fa) {
  // The options and the user are read through session() on each call instead of being captured
  // here, so the frames see the ones current when they ask.
  zrodla_poczty z{.dir_docs = dir_docs,
                  .dir_dane = dir_dane,
                  .opcje = []() -> magazyn_opcji& { return opcje_albo_brak(session().opcje); },
                  .akt_user_id = [] { return session().akt_user_id; },
                  .edytuj_szablon = [](QWidget* okno, const std::filesystem::path& plik) {
                    kit::report::template_editor e(okno);
                    return e.design(plik);
                  }};
  auto* fk = new Tadr_poczta_frame(ka, fa, z);
  // A frame is built before it is known whether the window has its panel. When dodaj refuses it,
  // the frame still belongs to this function and has to be deleted here.
  if (!ramki.dodaj({.nazwa = "fadr_poc", .panel = "pnl_adr_poc", .widget = fk})) delete fk;
  Tadr_raport_frame::uslugi u;
  u.szablony = [] {
    std::vector<std::pair<QString, std::vector<std::pair<QString, int64_t>>>> r;
    const auto m = menu_wzorow(session().db_srv, opcje_albo_brak(session().opcje), "adr_raport", false);
    for (const auto& g : m.grupy) {
      // `w` refers into `r` and holds only until the next emplace_back, so each group is filled
      // completely before another is added.
      auto& w = r.emplace_back(QString::fromStdString(g.nazwa), std::vector<std::pair<QString, int64_t>>{});
      for (const auto& p : g.wzory) w.second.emplace_back(QString::fromStdString(p.nazwa), p.id);
    }
    return r;
  };
  u.pobierz = [ka](int64_t id) -> std::optional<std::filesystem::path> {
    // The template is fetched into the "tmp" folder of the user's directory. An empty path means
    // there is no file and becomes nullopt; `ka` is captured by value, which keeps the context
    // alive as long as the frame holds this service.
    const std::string f = wzor_fr3_pobierz(session().db_srv, id, ka->dir_user / "tmp");
    if (f.empty()) return std::nullopt;
    return std::filesystem::path(f);
  };
  // The manager is the reports' own, registered after this subsystem: reached when clicked.
  u.edycja_szablonow = [](QWidget* okno) {
    if (zarzadzaj_szablonami) zarzadzaj_szablonami(okno, "adr_raport");
  };
  auto* fr = new Tadr_raport_frame(ka, fa, z, std::move(u));
  if (!ramki.dodaj({.nazwa = "fadr_rap", .panel = "pnl_adr_rap", .widget = fr})) delete fr;
}

}  // namespace

// The registry is captured by reference in callbacks and its address is stored in both contexts,
// so it must outlive the frames. A pointer in the result is set only after the window accepted
// that frame; null therefore means it does not exist.
ramki_korespondencji dodaj_ramki_korespondencji(rejestr_ramek& ramki, QWidget* okno,
                                                const std::filesystem::path& dir_user, zrodla_korespondencji zrodla) {
  ramki_korespondencji r;
  using enum miejsce_panelu;
  ramki.dodaj(zakladka_okna{.nazwa = "dock_adr", .tytul = "Poczta", .kolejnosc = 50, .biezaca = true});
  // Each panel names its tab and, in `wzgledem`, a panel standing earlier in this table. Keep that
  // order when adding one, so that a reference points at a panel already declared.
  const panel_okna panele[] = {
      {.nazwa = "pnl_adr_oso", .tytul = "Lista adresowa", .zakladka = "dock_adr"},
      {.nazwa = "pnl_adr_pis", .tytul = "Korespondencja seryjna", .zakladka = "dock_adr", .miejsce = obok,
       .wzgledem = "pnl_adr_oso"},
      {.nazwa = "pnl_adr_poc", .tytul = "Koperty/zwrotki", .zakladka = "dock_adr", .miejsce = pod,
       .wzgledem = "pnl_adr_pis", .na_wierzchu = true},
      {.nazwa = "pnl_adr_rap", .tytul = "Raporty", .zakladka = "dock_adr", .miejsce = karta, .wzgledem = "pnl_adr_poc"},
  };
  for (const auto& p : panele) ramki.dodaj(p);
  ramki.dodaj(zakladka_okna{.nazwa = "tab_operat", .tytul = "Operat", .kolejnosc = 80, .zwykla = true, .tylko_pelna = true});
  // Without frames the tabs and panels stay declared, but the result holds only null pointers and
  // the filing services are left untouched.
  if (ramki.bez_ramek()) return r;
  // Panels that file into the documentation without its frame (the extract, the reports, map
  // printing) are lent the services of correspondence/ from now on.
  zapewniaj_uslugi_operatu();

  auto ka = nowy_kontekst_panelu(okno, dir_user);
  ka->ramki = &ramki;
  Tadr_osoby_frame::uslugi ua;
  // The parcel list and the points tab are reached as register lists, whatever their subsystem.
  ua.zaznaczone_dzialki = [&ramki]() -> std::vector<int64_t> {
    // A missing parcel list counts as an empty selection, not as an error.
    auto* dz = ramki.znajdz<panel_rejestru>("fdzialki");
    return dz ? dz->zaznaczone() : std::vector<int64_t>{};
  };
  ua.punkty_zakladki = [&ramki]() -> std::vector<std::string> {
    std::vector<std::string> nr;
    auto* p = ramki.znajdz<panel_rejestru>("fpkt");
    if (!p) return nr;
    // The numbers come in the order the user sees. Reading "nr" needs the table to stand on the
    // row, so each id is located first, which moves the table's current record; an id that is not
    // found is left out.
    for (const int64_t id : p->zaznaczone(kit::ui::selection_order::display))
      if (p->tabela().locate("id", {id})) nr.push_back(p->tabela().as_text("nr"));
    return nr;
  };
  // The protocols' boundary-point lists are edited in this subsystem's window.
  lista_punktow_protokolu = [ka, pkt = ua.punkty_zakladki](QWidget* okno, const std::string& nazwa) {
    // The callback holds only the context and a copy of the point lookup, so it never touches an
    // address frame that was refused and deleted below.
    Trap_prot_ust_pkt_dlg d(ka, nazwa, {.punkty_zakladki = pkt}, okno);
    ka->wykonaj(d);
  };
  auto* fa = new Tadr_osoby_frame(ka, ua);
  if (ramki.dodaj({.nazwa = "fadr_oso",
                   .panel = "pnl_adr_oso",
                   .widget = fa,
                   .init =
                       [ka, fa](kit::db::store& db) {
                         // The store goes into the context before init(), which then works with
                         // the opened project.
                         ka->db = &db;
                         fa->init();
                       },
                   .zamykanie =
                       [ka, fa] {
                         // Order matters: close_frame() still has the project's store, then the
                         // store is cleared, and init() runs again to set the frame up without a
                         // project.
                         fa->close_frame();
                         ka->db = nullptr;
                         fa->init();
                       }})) {
    r.adresy = fa;
    fa->init();
    // The meeting-data import asks its options first; without OK nothing is read.
    dodaj_wymiane_adr(*fa, ka, [ka](QWidget* rodzic) -> std::optional<opcje_importu_terminow> {
      Tadr_imp_data_godz_dlg d(opcje_sesji(), std::to_string(session().akt_user_id), rodzic);
      ka->wykonaj(d);
      if (!d.ok) return std::nullopt;
      return d.opcje();
    });
    dodaj_wysylke_pp(*fa, ka, {.dir_common = dir_common, .dir_user = dir_user});
    // The map is passed as a lookup, not as a pointer, so a map frame registered after this call
    // is still found.
    dodaj_sledzenie(*fa, ka, mapa_listy([&ramki] { return ramki.znajdz<usluga_mapy>("fgis"); }));
    // The letters of the list's parties, beside it.
    uslugi_pism up{.tuser_info = zrodla.tuser_info, .pisownia = zrodla.pisownia};
    up.zaznaczone_dzialki = [&ramki, ka]() -> std::vector<std::string> {
      std::vector<std::string> idd;
      auto* dz = ramki.znajdz<panel_rejestru>("fdzialki");
      if (!dz || !ka->db) return idd;
      // The parcel list gives numeric ids while the letters take identifiers. The conversion needs
      // a context with this panel's store, so a copy of the session's is changed, not the session
      // itself.
      kontekst k = session();
      k.Database = ka->db;
      for (const int64_t id : dz->zaznaczone()) idd.push_back(dz_idd_z_id(k, static_cast<int>(id)));
      return idd;
    };
    // A map lent by the window wins. Otherwise the main map frame is looked up for each picture,
    // and while there is none the letter gets no picture.
    auto mapa = zrodla.mapa ? zrodla.mapa : [&ramki] { return ramki.znajdz<usluga_mapy>("fgis"); };
    // One picture file serves every letter: the letter keeps the picture itself.
    up.rysunek_mapy = [mapa, plik = dir_user / "pismo_mapa.png"](const std::vector<int64_t>& ids, double szer,
                                                                  double wys, bool obwodka) {
      usluga_mapy* m = mapa();
      return m ? rysunek_dzialek(*m, ids, szer, wys, obwodka, plik) : std::nullopt;
    };
    auto* fp = new Tadr_pisma_frame(ka, fa, std::move(up));
    // The store handed to init is ignored: the letters share `ka`, whose store the address list's
    // callbacks set and clear.
    if (ramki.dodaj({.nazwa = "fadr_pis",
                     .panel = "pnl_adr_pis",
                     .widget = fp,
                     .init = [fp](kit::db::store&) { fp->init(); },
                     .zamykanie = [fp] { fp->init(); }})) {
      r.pisma = fp;
      fp->init();
    } else {
      delete fp;
    }
    dodaj_ramki_poczty(ramki, ka, fa);
  } else {
    // With the list refused, nothing that would hold `fa` has been created, so it can be deleted;
    // r.adresy stays null and the field merging below is skipped.
    delete fa;
  }

  // A context separate from the address list's, so each side sets and clears the project's store
  // in its own callbacks.
  auto ko = nowy_kontekst_panelu(okno, dir_user);
  ko->ramki = &ramki;
  auto* fo = new Toperat_frame(ko);
  if (!ramki.dodaj({.nazwa = "foperat",
                    .panel = "tab_operat",
                    .widget = fo,
                    .init =
                        [ko, fo](kit::db::store& db) {
                          ko->db = &db;
                          fo->init();
                        },
                    .zamykanie =
                        [ko, fo] {
                          fo->close_frame();
                          ko->db = nullptr;
                        }})) {
    delete fo;
    // Leaving here keeps the session's filing services from being bound to the deleted frame.
    return r;
  }
  r.operat = fo;
  fo->slownik = zrodla.slownik;
  fo->init();
  // Documents from templates take the letters' fields, for the party the address list stands on.
  if (auto* fa = r.adresy) {
    fo->scal_pola = [fa, ko, tuser = zrodla.tuser_info](kit::text::rich_document& d) {
      kontekst k = session();
      k.Database = ko->db;
      zrodla_pisma z;
      z.tuser_info = tuser;
      // Decided once for the whole merge: an inactive, empty or passed-the-end list has no party,
      // so the group is not computed and each field is answered with nothing.
      const bool wiersz = fa->tadr.active() && fa->tadr.record_count() > 0 && !fa->tadr.eof();
      if (wiersz) z.grupa = grupa_pisma(fa->tadr, fa->get_uklad_os() == 1);
      d.merge([&](QStringView n) -> std::optional<kit::text::rich_document::merge_value> {
        if (!wiersz) return std::nullopt;
        return pole_pisma(k, fa->tadr, n.toString().toStdString(), z);
      });
    };
  }
  // Outputs saved into the survey documentation go through this frame from now on.
  auto& u = uslugi_sesji().operat;
  // These functions hold the plain pointer `fo`, so they are valid only while the documentation
  // frame exists.
  u.dialog = [fo](std::string_view proposed) { return zapytaj_o_dokument(fo, proposed); };
  u.ostatni_sort = [ko]() { return ko->db ? ostatni_sort_operatu(*ko->db) : std::nullopt; };
  // QString::fromStdString takes a std::string, hence the copy made of each view.
  u.zapisz_plik = [fo](std::string_view f, std::string_view n, std::string_view o, double s, std::string_view t) {
    return fo->zapisz_plik(QString::fromStdString(std::string(f)), QString::fromStdString(std::string(n)),
                           QString::fromStdString(std::string(o)), s, QString::fromStdString(std::string(t)));
  };
  u.zaladuj_operat = [fo](int64_t id) { fo->zaladuj_operat(id); };
  return r;
}

}  // namespace dira
