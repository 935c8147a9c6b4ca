/*
 * Builds the points frame and registers it with the window's frame registry. One shared context,
 * held by the frame and by the registered callbacks, carries the open database: opening a project
 * sets it and closing clears it, with the frame initialised again each time. The menu command
 * finds the frame by its name "fpkt", so it has to be added after the frame.
 */
#include "points/ui/punkty_ramki.h"

#include <QFileDialog>

#include "common/ui/rejestr_ramek.h"
#include "common/ui/rozmowa.h"
#include "map_service/usluga_mapy.h"
#include "points/punkty_tabela.h"
#include "points/ui/punkty_frame.h"
#include "points/ui/uslugi_pobierania_frame.h"

namespace dira {

namespace {

Tpunkty_frame* dodaj_fpkt(rejestr_ramek& ramki, uslugi_ramki_punktow u) {
  ramki.dodaj(zakladka_okna{.nazwa = "tab_pkt", .tytul = "Punkty", .kolejnosc = 20, .zwykla = true, .tylko_pelna = true});
  if (ramki.bez_ramek()) return nullptr;
  auto k = std::make_shared<kontekst_punktow>();
  // Copies only the base part of the context. It comes before the single fields are set, since a
  // later copy could overwrite those belonging to the base.
  static_cast<kontekst_panelu&>(*k) = *nowy_kontekst_panelu(u.okno, u.dir_user);
  k->ramki = &ramki;
  k->mapa = mapa_listy([&ramki] { return ramki.znajdz<usluga_mapy>("fgis"); });
  uslugi_punktow up;
  up.slownik = u.slownik;
  up.administrator = u.administrator;
  up.konto_rozszerzone = u.konto_rozszerzone;
  up.pole_uzytkownika = u.pole_uzytkownika;
  QWidget* okno = u.okno;
  up.plik_zapisu = [okno](const QString& filtr, const QString& rozszerzenie, const QString& nazwa) {
    QFileDialog d(okno, {}, nazwa, filtr_qt(filtr));
    d.setAcceptMode(QFileDialog::AcceptSave);
    // Both ".txt" and "txt" give the suffix "txt".
    d.setDefaultSuffix(rozszerzenie.startsWith('.') ? rozszerzenie.mid(1) : rozszerzenie);
    // The dialog does not ask before an existing file is chosen, so the path returned may name
    // one. Cancelling returns an empty string.
    d.setOption(QFileDialog::DontConfirmOverwrite);
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front() : QString();
  };
  auto* f = new Tpunkty_frame(k, std::move(up));
  const bool ok = ramki.dodaj({.nazwa = "fpkt",
                               .panel = "tab_pkt",
                               .widget = f,
                               .init =
                                   [k, f](kit::db::store& db) {
                                     // The database is set before init() so that the frame starts
                                     // with the opened project.
                                     k->db = &db;
                                     f->init();
                                   },
                               .zamykanie =
                                   [k, f] {
                                     // close_frame() still runs with the database set; only then
                                     // is the pointer cleared, and init() brings the frame to its
                                     // state without a project.
                                     f->close_frame();
                                     k->db = nullptr;
                                     f->init();
                                   }});
  // A refused registration leaves the frame without a place in the window, so it is deleted here
  // and the caller gets nullptr.
  if (!ok) {
    delete f;
    return nullptr;
  }
  f->init();
  // An undo on the map that touched survey points changes the list's rows.
  if (auto* mapa = ramki.znajdz<usluga_mapy>("fgis"))
    mapa->po_przywroceniu(f, [f](const QStringList& klasy) {
      // The layer name is turned into a QString with its explicit length, without relying on a
      // terminating zero.
      if (klasy.contains(QString::fromUtf8(warstwa_punktow.data(), static_cast<qsizetype>(warstwa_punktow.size()))))
        f->zaladuj();
    });
  return f;
}

}  // namespace

void dodaj_polecenia_punktow(rejestr_ramek& ramki) {
  auto* f = ramki.znajdz<Tpunkty_frame>("fpkt");
  if (!f) return;
  ramki.dodaj({.menu = "Narzędzia",
               .tytul = "Automatyczna aktualizacja współrzędnych i atrybutów punktów granicznych",
               .nazwa = "mnu_auto_akt",
               .wykonaj = [f] { f->mnu_nowe_pkt_graClick(); },
               .dostepne =
                   [f] {
                     // Needs an open project and a callback that is set and returns true. It is
                     // evaluated on each query, so a project opened later is taken into account.
                     const auto& r = f->uslugi().konto_rozszerzone;
                     return f->kontekst_ramki().db && r && r();
                   }});
}

Tpunkty_frame* dodaj_ramke_punktow(rejestr_ramek& ramki, uslugi_ramki_punktow u) {
  // The download services frame is added even when `f` is nullptr.
  auto* f = dodaj_fpkt(ramki, std::move(u));
  dodaj_ramke_uslug_pobierania(ramki);
  return f;
}

}  // namespace dira
