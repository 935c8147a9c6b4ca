/*
 * Runs the bulk repairs of the open project and puts them into the menus. A click passes through
 * z_projektem, which checks for a project, gathers the window's callbacks into a new
 * uslugi_naprawy and calls the command. The command repairs the data inside a klepsydra block,
 * refreshes what the change touched if it was written, and ends in powiedz_wynik. Commands know
 * the window only through those callbacks, and each callback may be empty, so it is tested before
 * use.
 */
#include "app/ui/polecenia_naprawy.h"

#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>

#include "app/ui/polecenia_administracji.h"
#include "app/ui/tmainfrm.h"
#include "common/mapa_uslugi.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/rejestr_ramek.h"
#include "map/narzedzia_klik.h"
#include "model/naprawy_danych.h"
#include "model/rekordy.h"
#include "registers/ui/dzialki_frame.h"
#include "registers/ui/dzialki_ramki.h"
#include "registers/ui/osoby_frame.h"

namespace dira {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The counts matter only when the write succeeded: 12 objects and 3 archival ones are reported as
// 15. A successful run that changed nothing reports 0, which is not treated as a failure.
void powiedz_wynik(const uslugi_naprawy& u, const wynik_naprawy_danych& w, const QString& tekst) {
  if (!w.zapisano) {
    if (u.r.informacja) u.r.informacja(q(msg_naprawa_nieudana));
    return;
  }
  if (u.r.toast) u.r.toast(tekst + QString::number(w.obiekty + w.archiwum));
}

}  // namespace

void mnu_rodoClick(kit::db::store& db, bool lokalnie, const uslugi_naprawy& u) {
  // An absent question callback counts as a refusal, so the personal data are not removed without
  // a confirmed answer.
  if (!u.r.pytanie || !u.r.pytanie(q("Czy na pewno chcesz usunąć dane osobowe?"))) return;
  wynik_naprawy_danych w;
  {
    klepsydra k;
    w = anonimizuj(db, lokalnie);
  }
  if (w.zapisano && u.po_zmianie) {
    // Both classes are announced, as the change touches persons and parcels. In the window's
    // callback the first one also reloads the parties' list.
    u.po_zmianie("EGB_OsobaFizyczna");
    u.po_zmianie("EGB_DzialkaEwidencyjna");
  }
  powiedz_wynik(u, w, q("Anonimizacja danych - zmienione obiekty: "));
}

// Runs without a question and leaves po_zmianie alone: only the map is told, once for each entry
// of w.klasy.
void mnu_serwis_popraw_ges_projClick(kit::db::store& db, bool lokalnie, const uslugi_naprawy& u) {
  wynik_naprawy_danych w;
  {
    klepsydra k;
    w = popraw_kody_ges(db, lokalnie);
  }
  // Only the lines' layers are drawn anew (a class without a layer gets none made).
  if (w.zapisano && u.odswiez_warstwe)
    for (const auto& klasa : w.klasy) u.odswiez_warstwe(klasa);
  powiedz_wynik(u, w, q("Poprawione kody obiektów GES: "));
}

void mnu_tools_dz_terytClick(kit::db::store& db, bool lokalnie, const uslugi_naprawy& u) {
  const auto teryt = u.podaj_teryt ? u.podaj_teryt() : std::nullopt;
  // Cancelling and entering only blanks both end the command without a message.
  if (!teryt || teryt->trimmed().isEmpty()) return;
  const auto ids = u.zaznaczone_dzialki ? u.zaznaczone_dzialki() : std::vector<int64_t>{};
  // The selection is read after the prefix has been given, so an empty one is reported only then.
  // Nothing has been changed yet.
  if (ids.empty()) {
    if (u.r.informacja) u.r.informacja(q("Brak zaznaczonych na liście działek."));
    return;
  }
  wynik_naprawy_danych w;
  {
    klepsydra k;
    w = uzupelnij_teryt(db, kodek(session()), teryt->toStdString(), ids, lokalnie);
  }
  if (w.zapisano && u.po_zmianie) u.po_zmianie("EGB_DzialkaEwidencyjna");
  powiedz_wynik(u, w, q("Uzupełnione identyfikatory działek: "));
}

// Refreshes neither lists nor layers; the count is the only visible outcome.
void mnu_5Click(kit::db::store& db, bool lokalnie, const uslugi_naprawy& u) {
  wynik_naprawy_danych w;
  {
    klepsydra k;
    w = popraw_linki_urn(db, lokalnie);
  }
  powiedz_wynik(u, w, q("Poprawione powiązania obiektów: "));
}

void dodaj_polecenia_naprawy(Tmainfrm& okno, rejestr_ramek& ramki, const ramki_rejestrow& rejestry) {
  // Called anew for each command, so the panels are taken from `rejestry` at the click. Both
  // `okno` and `rejestry` are held by reference and must outlive the menus.
  auto uslugi = [&okno, &rejestry] {
    uslugi_naprawy u;
    u.r = rozmowa_programu(&okno);
    u.podaj_teryt = [&okno]() -> std::optional<QString> {
      bool ok = false;
      const QString t = QInputDialog::getText(&okno, q("Podaj numer TERYT (cały numer włącznie z obrębem)"),
                                              q("TERYT"), QLineEdit::Normal, {}, &ok);
      if (!ok) return std::nullopt;
      return t;
    };
    auto* dz = rejestry.dzialki;
    // Without a parcel list the selection is empty, which the command reports like a list with
    // nothing selected.
    u.zaznaczone_dzialki = [dz] { return dz ? dz->zaznaczone_id() : std::vector<int64_t>{}; };
    auto po = rejestry.po_zapisie_obiektu;
    auto* osoby = rejestry.osoby;
    // Holds copies of `po` and `osoby`, because the locals are gone once the struct has been
    // returned. The general callback runs first, then the reload of the parties' list for the two
    // classes it shows.
    u.po_zmianie = [po, osoby](const std::string& klasa) {
      if (po) po(klasa);
      // The parties' list reads the persons again (the lists of the editor's saves do not show them).
      if (osoby && (klasa == "EGB_OsobaFizyczna" || klasa == "EGB_PodmiotGrupowy")) osoby->zaladuj();
    };
    u.odswiez_warstwe = [](const std::string& klasa) {
      if (session().mapa) session().mapa->refresh_layer(klasa, 0);
    };
    return u;
  };
  // Turns a command of the common signature into the argument-free action a menu entry needs. The
  // project is tested again at the click, independently of the entry's enable rule, because the
  // command takes the database by reference.
  auto z_projektem = [&okno, uslugi](void (*polecenie)(kit::db::store&, bool, const uslugi_naprawy&)) {
    return [&okno, uslugi, polecenie] {
      auto* db = session().Database;
      if (!db) return okno.msg_brak_proj();
      polecenie(*db, session().lokalnie, uslugi());
    };
  };
  const auto projekt = [] { return session().Database != nullptr; };
  ramki.dodaj({.menu = "Narzędzia",
               .tytul = q("Anonimizacja danych (usuwa dane osób fizycznych i numery KW)"),
               .nazwa = "mnu_rodo",
               .wykonaj = z_projektem(mnu_rodoClick),
               .dostepne = projekt});
  ramki.dodaj({.menu = "Narzędzia/Operacje na danych",
               .tytul = q("Popraw kody projektowanych obiektów GES"),
               .nazwa = "mnu_serwis_popraw_ges_proj",
               .wykonaj = z_projektem(mnu_serwis_popraw_ges_projClick),
               .dostepne = projekt});
  ramki.dodaj({.menu = "Narzędzia/Operacje na danych",
               .tytul = q("Uzupełnij TERYT jeśli go brak w identyfikatorze działki (dla zaznaczonych działek)"),
               .nazwa = "mnu_tools_dz_teryt",
               .wykonaj = z_projektem(mnu_tools_dz_terytClick),
               .dostepne = projekt});
  // The maker's staff's menu: the account server says who may see it.
  auto* admin = ramki.menu("Admin", "mnu_admin2");
  if (!admin) return;
  // Only the visibility depends on the right. The entries below are added in any case, so showing
  // the menu after a later sign-in needs no rebuilding.
  admin->menuAction()->setVisible(czytaj_prawa_konta(session().db_srv).administracja);
  dodaj_polecenia_administracji(okno, ramki, admin);
  ramki.dodaj({.menu = "Admin",
               .tytul = q("Popraw link urn"),
               .nazwa = "mnu_5",
               .wykonaj = z_projektem(mnu_5Click),
               .dostepne = projekt});
}

}  // namespace dira
