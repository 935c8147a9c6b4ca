/*
 * Wires the subsystems into the main window in two passes, one for frames and one for menu
 * commands. The subsystems get their services as lambdas; those that need the open project, the
 * parcel selection or the last file name ask the window or the registers when they are called, so
 * a change of project needs no new registration. The frames' pass comes first, because the
 * commands' pass takes the ramki_rejestrow it returns. Many lambdas hold references to the window,
 * the frame registry and that result, so all three must outlive the registered frames and
 * commands.
 */
#include "app/ui/podsystemy.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>


#include "app/import_gml.h"
#include "app/informacje_projektu.h"
#include "app/pisownia.h"
#include "app/ustawienia.h"
#include "app/ui/mapa_glowna.h"
#include "app/ui/opisy_mapy_menu.h"
#include "app/ui/polecenia_naprawy.h"
#include "app/ui/polecenia_www.h"
#include "app/ui/projekt_z_pliku.h"
#include "app/ui/slow_dlg.h"
#include "app/ui/teryt_dlg.h"
#include "app/ui/tmainfrm.h"
#include "app/ui/zakladka_www.h"
#include "common/katalogi.h"
#include "common/session.h"
#include "common/ui/rejestr_ramek.h"
#include "common/ui/kontekst_panelu.h"
#include "correspondence/ui/ramki_korespondencji.h"
#include "correspondence/ui/szablony_pism_dlg.h"
#include "documents/ui/ramka_dokumentow.h"
#include "editor/ui/otworz_edytor.h"
#include "editor/ui/uslugi_edytora.h"
#include "exchange/ui/import_txt_dlg.h"
#include "exchange/ui/polecenia_wymiany.h"
#include "gml/ui/gml_zapis_dlg.h"
#include "kit/db/rest.h"
#include "map/ui/atlas_frame.h"
#include "map/ui/narzedzia_warstw_ui.h"
#include "map/ui/polecenia_mapy.h"
#include "model/opcje.h"
#include "model/rekordy.h"
#include "points/ui/punkty_frame.h"
#include "points/ui/punkty_ramki.h"
#include "points/ui/uslugi_pobierania_frame.h"
#include "topology/ui/polecenia_topologii.h"
#include "price_register/ui/panele_rejestru_cen.h"
#include "registers/ui/arch_obj_frame.h"
#include "registers/ui/dzialki_frame.h"
#include "registers/ui/label_map_dlg.h"
#include "registers/ui/dzialki_kontekst.h"
#include "registers/ui/polecenia_kw.h"
#include "registers/ui/uldk_id_dlg.h"
#include "reports/ui/baza_frame.h"
#include "reports/ui/trap_frame.h"

namespace dira {

namespace {

// With no server session this is false, not an error. The comparison is exact: a logon of "admin"
// does not pass.
bool administrator() { return session().db_srv && session().db_srv->user().logon == "Admin"; }

// The dictionary dialog the subsystems' dictionary buttons open; true when the dictionary changed.
bool slownik_programu(QWidget* rodzic, const QString& tytul, const std::string& slownik) {
  Tslow_dlg d(tytul.toStdString(), slownik, rodzic);
  d.exec();
  return d.refresh;
}

/// After an SWDE import, whatever it did: the project's options read again, the schema
/// generation and label scale it set, the map reloaded and styled, the frames reloaded.
void po_imporcie_swd(Tmainfrm& okno, const wynik_swd& w) {
  // The import wrote the project's options itself: the shell's copy is read again.
  opcje_sesji().wczytaj(miejsce_opcji::projekt);
  // A failed import leaves the session's schema and label scale as they were; the map and the
  // frames are reloaded either way.
  if (w.ok) {
    // Works from the options re-read above, so that reading must stay first. The session keeps
    // only the address, so the schema object returned has to live on after this call.
    session().schemat = &schemat_z_opcji(opcje_sesji());
    // An import that brought no label scale leaves the user's current one in force.
    if (w.wsp_etykiet) session().opcje_usera.wsp_etykiet = *w.wsp_etykiet;
  }
  mapa_po_imporcie(okno.fgis(), okno.proj().Database(), false);
  okno.init_framy();
}

}  // namespace

// Registers the frames and returns the registers' handles. The registers come early because their
// context is reused further down by the editor's versions page and the price register's parcel
// query; either may find it null and must cope.
ramki_rejestrow zarejestruj_ramki(Tmainfrm& okno, rejestr_ramek& ramki) {
  const bool rcn = session().wersja_rcn;
  // The price-register configuration has no frame of the full program, the map included.
  if (!rcn) dodaj_mape_glowna(ramki, [&okno] { return !okno.tryb_wsadowy(); }, &okno.warstwy_do_etykiet);
  // One step through the window's history: true goes back, false forward. The id counts only when
  // the history reports success; otherwise the result is empty, so the initial 0 is not mistaken
  // for an object.
  auto krok = [&okno](bool wstecz) -> std::optional<int32_t> {
    int32_t id = 0;
    if (wstecz ? okno.historia().wstecz(id) : okno.historia().naprzod(id)) return id;
    return std::nullopt;
  };
  // The services are filled by position, so their order matters: the step back stands before the
  // step forward, and two callbacks of the same type swapped here would still compile.
  auto rejestry = dodaj_ramki_rejestrow(
      ramki, {okno.dir_user(), &okno, [krok] { return krok(true); }, [krok] { return krok(false); },
              [&okno] { return !okno.tryb_wsadowy(); },
              [](QWidget* rodzic, int64_t id) { return otworz_edytor(id, rodzic).ok; },
              [](QWidget* rodzic, const std::string& klasa, int64_t id) {
                return otworz_nowy_obiekt(klasa, id, rodzic).ok;
              }});
  // The editor's page "Wersja" lists the edited object's versions as the panel "Archiwum" does.
  if (rejestry.kontekst)
    uslugi_edytora_programu().wersje = [k = rejestry.kontekst](QWidget* rodzic, kit::db::store& db, int64_t id,
                                                            std::function<void()> zmieniono) {
      // A copy of the context, so that pointing it at the editor's store in the next line does not
      // switch the store under the register frames that share the original.
      auto kw = std::make_shared<kontekst_rejestrow>(*k);
      // Only the address is kept: the store must stay open as long as the frame uses it.
      kw->db = &db;
      auto* f = new Tarch_obj_frame(kw, Tarch_obj_frame::tryb::edytor, rodzic);
      f->ustaw_dane(id, false);
      // Attached after ustaw_dane, so the first filling of the frame cannot call zmieniono while
      // it runs; only later loads can.
      f->zaladowano = std::move(zmieniono);
      return static_cast<QWidget*>(f);
    };
  ustaw_adresy_pobierania(plik_ustawien_programu(dir_prog));
  // The reduced configuration has no "Punkty" tab: the frame then finds no place.
  dodaj_ramke_punktow(ramki, {.dir_user = okno.dir_user(),
                              .okno = &okno,
                              .slownik = slownik_programu,
                              .administrator = administrator,
                              .konto_rozszerzone = administrator,
                              .pole_uzytkownika = [&okno](std::string_view nazwa) {
                                // Looks the field up in the window's current tuser_info at each
                                // call, so the frame sees the values of the project loaded last.
                                return wartosc_pola_usera(okno.tuser_info, nazwa);
                              }});
  // The letters read the user's information the window loads with each project, and spell with
  // the program's checker.
  dodaj_ramki_korespondencji(ramki, &okno, okno.dir_user(),
                             {.tuser_info = &okno.tuser_info, .pisownia = &pisownia(), .slownik = slownik_programu});
  dodaj_ramke_dokumentow(
      ramki, &okno, okno.dir_user(),
      {.slownik = slownik_programu,
       .slownik_wybor =
           [](QWidget* rodzic, const QString& tytul, const std::string& slownik) {
             // The same dialog as in slownik_programu, but the caller gets the chosen entry
             // (wynik) instead of the flag that the dictionary changed.
             Tslow_dlg d(tytul.toStdString(), slownik, rodzic);
             d.exec();
             return d.wynik;
           },
       .wybierz_polozenie = [&okno](QWidget* rodzic) -> std::optional<uslugi_prac::polozenie> {
         // Without the TERYT base the location button does nothing.
         const auto dat = std::filesystem::path(dir_common) / "teryt.dat";
         // With the error code passed, a path that cannot be checked counts as a missing file
         // instead of throwing out of a button's handler.
         std::error_code ec;
         if (!std::filesystem::exists(dat, ec)) return std::nullopt;
         Tteryt_dlg d(dat, okno.dir_user(), rodzic);
         d.exec();
         if (!d.ok) return std::nullopt;
         return uslugi_prac::polozenie{d.kod(), d.woj(), d.pow(), d.gmi(), d.obr()};
       },
       .otworz_gml = [&okno](const std::filesystem::path& plik) { otworz_gml_jako_projekt(okno, plik); },
       .otworz_projekt = [&okno](const std::filesystem::path& plik) { otworz_projekt_z_pliku(okno, plik); },
       .projekt_otwarty = [&okno] { return okno.proj().Database() != nullptr; }});
  dodaj_ramke_raportow(ramki, {.strona = okno.ustawienia().strona,
                               .udostepnij = [](kit::db::store& db) { return std::make_shared<udostepniony_projekt>(db); }});
  dodaj_ramke_atlasu(ramki, [](kit::db::store& db) { return std::make_shared<udostepniony_projekt>(db); });
  dodaj_ramke_bazy(ramki, [](QWidget* rodzic, int64_t id) { return otworz_edytor(id, rodzic).ok; });
  // The register over the project asks the parcel service as the parcels' list does, the run
  // started as the dialog opens.
  dodaj_panele_rejestru_cen(ramki, okno.dir_user(), czytaj_gml_rcn,
                            [k = rejestry.kontekst](const std::vector<std::string>& idd) -> int64_t {
                              // Without a project there is no store to work on; -1 is returned
                              // before any dialog is made.
                              if (!k || !k->db) return -1;
                              Tuldk_id_dlg d(k, std::filesystem::path(dir_common) / "teryt.dat");
                              // Each identifier becomes a line of its own: three identifiers give
                              // three lines.
                              for (const auto& i : idd) d.mem->appendPlainText(QString::fromStdString(i));
                              // A zero timer fires only once an event loop runs, here the dialog's
                              // own, so the download starts with the dialog up rather than before
                              // it. With &d as the context object, the call is dropped if the
                              // dialog is gone first.
                              QTimer::singleShot(0, &d, [&d] { d.pobieraj(); });
                              // The context may supply its own way of running dialogs. It must
                              // return only when the dialog is finished, since d lives on this
                              // stack and id_obj is read right after.
                              if (k->wykonaj) k->wykonaj(d);
                              else d.exec();
                              return d.id_obj;
                            });
  // When no WWW frame is made, the KW choice has no submenu to go into and is left out.
  if (auto* www = dodaj_www(okno))
    dodaj_wybor_kw(www->mnu_ekw_sub(), &okno, QString::fromStdString(okno.tytul()), [www](const wybrany_numer_kw& w) {
      www->otworz_kw(w.tytul.toStdString(), w.kw.toStdString());
    });
  return rejestry;
}

// Fills the menus. `rejestry` is captured by reference and read when a command runs, so the caller
// must pass an object that stays alive, not a temporary.
void zarejestruj_polecenia(Tmainfrm& okno, rejestr_ramek& ramki, const ramki_rejestrow& rejestry) {
  const QString tytul = QString::fromStdString(okno.tytul());
  auto dzialki = [&rejestry] { return rejestry.dzialki; };
  dodaj_polecenia_wymiany(
      ramki, {.okno = &okno,
              .projekt = [&okno] { return okno.proj().Database(); },
              .udostepnij = [](kit::db::store& db) { return std::make_shared<udostepniony_projekt>(db); },
              .zaznaczone_dzialki = [dzialki] { return dzialki() ? dzialki()->zaznaczone_id() : std::vector<int64_t>{}; },
              .zaznaczone_punkty =
                  [&ramki] {
                    // Searched for at each call, because the points frame may have no place in
                    // this configuration; then the selection is simply empty.
                    auto* f = ramki.znajdz<Tpunkty_frame>("fpkt");
                    return f ? f->zaznaczone() : std::vector<int64_t>{};
                  },
              .plik_projektu = [&okno] { return std::filesystem::path(okno.last_db_name); },
              .ustawienia_importu_swd =
                  [&okno] {
                    // Read anew for each import, so options changed since the start apply. Only
                    // three of them are carried over; the temporary folder is the window's user
                    // folder.
                    const auto g = ustawienia_z_opcji({});
                    ustawienia_swd u;
                    u.lokalnie = g.lokalnie;
                    u.bez_redakcji = g.bez_redakcji;
                    u.wsp_etykiet = g.wsp_etykiet;
                    u.katalog_tmp = okno.dir_user();
                    return u;
                  },
              .mapa_swd = [](const ustawienia_swd& u) { return mapa_redakcji_importu(u.bez_redakcji); },
              .po_imporcie_swd = [&okno](const wynik_swd& w) { po_imporcie_swd(okno, w); },
              .dir_user = okno.dir_user(),
              .tytul = tytul,
              .mini = okno.ustawienia().wersja_mini});
  dodaj_eksport_gml(ramki, {.okno = &okno,
                            .projekt = [&okno] { return okno.proj().Database(); },
                            .udostepnij = [](kit::db::store& db) { return std::make_shared<udostepniony_projekt>(db); },
                            .tytul = tytul});
  // The tools that work on the open project's map.
  QMenu* narzedzia = ramki.menu("Narzędzia", "mnu_tools");
  dodaj_polecenia_topologii(ramki, QString::fromStdString(okno.ustawienia().pomoc));
  dodaj_polecenia_rejestrow(ramki, {&okno, &ramki, okno.dir_user(), tytul});
  dodaj_importy_txt(ramki, &okno, tytul);
  dodaj_opisy_mapy(okno, narzedzia);
  dodaj_polecenia_mapy(ramki, {.okno = &okno,
                               .jest_projekt = [&okno] { return okno.proj().Database() != nullptr; },
                               .brak_projektu = [&okno] { okno.msg_brak_proj(); },
                               .otworz_ponownie =
                                   [&okno] {
                                     // The path is copied before new_ui, so the reopening does not
                                     // depend on what the reset does to last_db_name.
                                     const std::filesystem::path plik = okno.last_db_name;
                                     okno.new_ui();
                                     okno.db_open(plik, true);
                                   },
                               .obreby = [dzialki] { return dzialki() ? &dzialki()->tobr : nullptr; },
                               .adres_pomocy = QString::fromStdString(okno.ustawienia().pomoc)});
  dodaj_narzedzia_warstw(ramki, {.okno = &okno,
                                 .jest_projekt = [&okno] { return okno.proj().Database() != nullptr; },
                                 .brak_projektu = [&okno] { okno.msg_brak_proj(); },
                                 .menedzer_szablonow =
                                     [&okno](const std::string& typ) {
                                       auto kp = nowy_kontekst_panelu(&okno, okno.dir_user());
                                       Twzory_dlg d(*kp, session().db_srv, typ, session().main_user_id, &okno);
                                       d.exec();
                                     },
                                 .dir_user = okno.dir_user()});
  if (rejestry.kontekst) dodaj_etykiety_warstwy_menu(narzedzia, rejestry.kontekst, [&okno] { okno.msg_brak_proj(); });
  dodaj_polecenia_dokumentow(ramki, &okno, okno.dir_user());
  dodaj_porownanie_projektow(
      ramki, &okno, [&okno] { return okno.proj().Database(); }, [&okno] { return okno.last_db_name; },
      [&rejestry](const std::string& klasa, int64_t stary, int64_t nowy) {
        // The hook is optional and tested when an object is replaced, not at registration.
        if (rejestry.po_zastapieniu_obiektu) rejestry.po_zastapieniu_obiektu(klasa, stary, nowy);
      });
  dodaj_polecenia_punktow(ramki);
  dodaj_polecenia_naprawy(okno, ramki, rejestry);
  // Kept last: the rule for the labels' submenu is set only if that submenu is already in the
  // menu.
  zasady_narzedzi(ramki, narzedzia, [&okno] { return okno.proj().Database() != nullptr; }, okno.ustawienia().wersja_mini);
}

void zasady_narzedzi(rejestr_ramek& ramki, QMenu* narzedzia, std::function<bool()> jest_projekt, bool mini) {
  if (!narzedzia) return;
  // A submenu is named by its menu.
  const auto nazwa = [](const QAction& a) {
    // The action's own name wins; a submenu's unnamed action takes its menu's name, so the one
    // opening mnu_tools_etyk matches the list below.
    return a.menu() && a.objectName().isEmpty() ? a.menu()->objectName() : a.objectName();
  };
  zasady_menu z{.dostepne = std::move(jest_projekt)};
  // The reduced configuration keeps the labels' submenu, the archive purge and the anonymisation.
  if (mini)
    z.widoczne = [nazwa](const QAction& a) {
      const QString n = nazwa(a);
      return n == "mnu_tools_etyk" || n == "mnu_usun_arch" || n == "mnu_rodo";
    };
  ramki.ustaw_zasady(narzedzia, std::move(z));
  if (!mini) return;
  // Only a submenu whose parent is this very menu is found; without one, no rule is set.
  if (auto* etyk = narzedzia->findChild<QMenu*>("mnu_tools_etyk", Qt::FindDirectChildrenOnly))
    ramki.ustaw_zasady(etyk, {.widoczne = [](const QAction& a) { return a.objectName() != "mnu_tools_wstaw_etykiety"; }});
}

}  // namespace dira
