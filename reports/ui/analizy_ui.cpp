/*
 * Runs the land register analyses and lists of the report frame. Each handler follows the same
 * path: a modal dialog gives the scope (the list of persons has none), the calculation fills the
 * frame's tables through kontekst_biegu and stan, and pokaz_raport shows them. The dialog is
 * closed before the calculation starts, so what it holds is copied out first. Cancelling a dialog
 * or failing to read the data ends a handler before the report is shown. dodaj_analizy ties the
 * handlers to the report kinds and has to run before the frame can start them.
 */
#include "reports/ui/analizy_ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include "common/session.h"
#include "kit/gis/layer.h"
#include "kit/gis/map.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/zaznaczenia.h"
#include "reports/analiza_dzialek.h"
#include "reports/ui/trap_frame.h"
#include "reports/analiza_klasouzytkow.h"
#include "reports/ui/trap_ana_kl_dlg.h"
#include "reports/przeciecia.h"
#include "reports/ui/trap_klu_dlg.h"
#include "reports/ui/trap_przec_dlg.h"
#include "reports/ui/trap_simple_dlg.h"
#include "reports/zestawienia_klu.h"
#include "reports/zestawienie_osob.h"
#include "map_service/usluga_mapy.h"
#include "map_service/warstwy_pomoc.h"

namespace dira {

namespace {

constexpr const char* tytul = "DIRA.k5";
constexpr const char* msg_odczyt = "Nie mogę odczytać działek projektu.";

// Shows the wait cursor for as long as the object lives. Qt keeps override cursors on a stack, so
// each set needs its restore; the destructor does it on every way out. The handlers close its
// block before opening a message box, which then appears with the normal cursor.
struct klepsydra {
  klepsydra() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~klepsydra() { QApplication::restoreOverrideCursor(); }
};

// Gives the project's coordinate system as text, 2180 as "2180"; an unset or negative option gives
// an empty string.
std::string epsg_projektu() {
  const int e = opcje_sesji().czytaj_liczbe(opc::epsg);
  return e > 0 ? std::to_string(e) : std::string();
}

void rap_analiza_dzialek(Trap_frame& f, const wywolanie_raportu& w) {
  zakres_analizy_dz z;
  {
    Trap_simple_dlg dlg(&f);
    dlg.exec();
    if (!dlg.ok) return;
    // The selection is read only when the user did not choose all parcels; otherwise `zaznaczone`
    // keeps its default.
    if (!dlg.rb_all->isChecked()) z.zaznaczone = zaznaczone_dz(session());
  }
  z.ana = w.ana;
  z.epsg = epsg_projektu();
  wynik_analizy_dz r;
  {
    klepsydra k;
    // The number of parcels is not known yet, so the bar starts with a provisional 100 steps.
    f.postep_start("Analiza powierzchni działek", 100, true);
    r = analiza_dzialek(f.kontekst_biegu(), f.stan(), z, [&f](int64_t i, int64_t n) {
      // The first call brings the real count and restarts the bar with a tenth of it: 2500 parcels
      // give 250 steps. The value of postep_krok goes back to the analysis on each call.
      if (i == 0) f.postep_start("Analiza powierzchni działek", static_cast<int>(n / 10), true);
      return f.postep_krok();
    });
    f.postep_koniec();
  }
  if (r == wynik_analizy_dz::blad_odczytu) QMessageBox::warning(&f, tytul, msg_odczyt);
  // Only a read failure gets a message; other outcomes than ok end quietly, without a report.
  if (r != wynik_analizy_dz::ok) return;
  f.pokaz_raport(false);
}

void rap_zest_osob(Trap_frame& f, const wywolanie_raportu&) {
  bool ok = false;
  {
    klepsydra k;
    ok = zestawienie_osob(f.kontekst_biegu(), f.stan());
  }
  if (!ok) {
    QMessageBox::warning(&f, tytul, "Nie mogę odczytać osób projektu.");
    return;
  }
  f.pokaz_raport(false);
}

/// Kinds 10 and 13: the scope asked, the classes summed, the report shown.
void rap_klasouzytki(Trap_frame& f, bool szczegolowe) {
  zakres_klu z;
  {
    // If the persons cannot be read, the dialog still opens with an empty list, and the summary
    // can be made without choosing an owner.
    Trap_klu_dlg dlg(podmioty_projektu(f.kontekst_biegu()).value_or(std::vector<podmiot_listy>{}), &f);
    f.zaladuj_obr(dlg.cx_obr);
    dlg.exec();
    if (!dlg.ok) return;
    // Only an index above 0 sets a precinct; the first entry, or no entry at all, leaves `obreb`
    // at its default and so does not narrow the scope.
    if (dlg.cx_obr->currentIndex() > 0) z.obreb = dlg.cx_obr->currentText().toStdString();
    if (dlg.cx_zaz->isChecked()) z.zaznaczone = zaznaczone_dz(session());
    z.wlasciciel = dlg.wybrany(dlg.cx_wl);
    z.wladajacy = dlg.wybrany(dlg.cx_wd);
    z.uzytki = dlg.uzytki();
  }
  // These two settings come from the frame's report options, not from the dialog; any value other
  // than "1" counts as off.
  z.adr = f.get_rap_opcja("adr") == "1";
  z.zdn = f.get_rap_opcja("zdn") == "1";
  bool ok = false;
  {
    klepsydra k;
    ok = szczegolowe ? zest_klasouzytkow_szczegolowe(f.kontekst_biegu(), f.stan(), z)
                     : zest_klasouzytkow(f.kontekst_biegu(), f.stan(), z);
  }
  if (!ok) {
    QMessageBox::warning(&f, tytul, msg_odczyt);
    return;
  }
  f.pokaz_raport(false);
}

/// The map's vector layers shown in the legend; a layer with sub-layers gives "layer|sub-layer"
/// for each of them.
QStringList warstwy_wektorowe(usluga_mapy* m) {
  QStringList out;
  // Without a map the list is simply empty.
  if (m)
    for (const auto& n : warstwy_do_wyboru(*m)) out << n;
  return out;
}

void rap_analiza_klasouzytkow(Trap_frame& f) {
  usluga_mapy* m = f.mapa ? f.mapa() : nullptr;
  // The analysis needs the parcel layer on the map. Without a map or that layer it ends here
  // without a message, before the dialog is built.
  if (!m || !m->warstwa(u"EGB_DzialkaEwidencyjna")) return;
  auto* srv = session().db_srv;
  // The dictionary is loaded and saved under the same main user id, so both calls have to use this
  // one value.
  const int64_t wlasciciel = session().main_user_id;
  opcje_analizy_klu o;
  std::vector<klasa_slownika> slownik;
  {
    Trap_ana_kl_dlg dlg(slownik_klu_wczytaj(srv, wlasciciel), warstwy_wektorowe(m), &f);
    // Lets the dialog save the dictionary while it is open. The client pointer and the id are
    // captured by value, and the result of the save goes back to the dialog.
    dlg.zapisz_slownik = [srv, wlasciciel](const std::vector<klasa_slownika>& v) {
      return slownik_klu_zapisz(srv, wlasciciel, v);
    };
    dlg.exec();
    if (!dlg.ok) return;
    o = dlg.opcje();
    if (dlg.rb_2->isChecked()) o.zaznaczone = zaznaczone_dz(session());
    // The calculation uses the classes as they stand in the dialog at its end, whether or not they
    // were saved to the server.
    slownik = dlg.tslo;
  }
  o.epsg = epsg_projektu();
  wynik_analizy_klu w;
  {
    klepsydra k;
    f.postep_start("Analiza klasoużytków", 100, true);
    w = analiza_klasouzytkow(f.kontekst_biegu(), f.stan(), o, slownik, [&f](int64_t i, int64_t n) {
      // Here the bar gets the full count, unlike the parcel analysis, which uses a tenth: 2500
      // items give 2500 steps.
      if (i == 0) f.postep_start("Analiza klasoużytków", static_cast<int>(n), true);
      return f.postep_krok();
    });
    f.postep_koniec();
  }
  if (!w.ok) {
    QMessageBox::warning(&f, tytul, msg_odczyt);
    return;
  }
  // `ok` alone is not enough: a run can end with it set and still name a layer it did not find,
  // and then no report is shown.
  if (!w.brak_warstwy.empty()) {
    QMessageBox::warning(&f, tytul, QString::fromStdString(msg_brak_warstwy(w.brak_warstwy)));
    return;
  }
  f.pokaz_raport(false);
}

void rap_przeciecie(Trap_frame& f) {
  opcje_przeciecia o;
  {
    usluga_mapy* m = f.mapa ? f.mapa() : nullptr;
    QStringList warstwy;
    if (m)
      for (const auto& n : m->nazwy_warstw({.wektorowe = true, .w_legendzie = true})) warstwy << n;
    Trap_przec_dlg dlg(warstwy, &f);
    dlg.exec();
    if (!dlg.ok) return;
    // The first checked control in this order decides. With rb1 off and cx_zaz on the result is
    // `zaznaczone`, whatever rb_war says; `warstwa_zaznaczone` is what remains when none of the
    // three is checked.
    o.zakres = dlg.rb1->isChecked()      ? zakres_przeciecia::obiekt
               : dlg.cx_zaz->isChecked() ? zakres_przeciecia::zaznaczone
               : dlg.rb_war->isChecked() ? zakres_przeciecia::warstwa
                                         : zakres_przeciecia::warstwa_zaznaczone;
    o.warstwa = dlg.cx_war->currentText().toStdString();
    o.pomin_male = dlg.cx_nie->isChecked();
  }
  // The object is asked for only in the scope that needs it, and only when the frame was given a
  // way to ask.
  if (o.zakres == zakres_przeciecia::obiekt && f.zaznaczony_obiekt) o.obiekt = f.zaznaczony_obiekt();
  if (o.zakres == zakres_przeciecia::zaznaczone || o.zakres == zakres_przeciecia::warstwa_zaznaczone)
    o.zaznaczone = zaznaczone_dz(session());
  wynik_przeciecia w;
  {
    klepsydra k;
    w = przeciecie_dzialek(f.kontekst_biegu(), f.stan(), o);
  }
  // There is no default branch, so an outcome added to the enum later would run on to the report
  // unless it gets its own case here.
  switch (w) {
    case wynik_przeciecia::brak_obiektu: QMessageBox::information(&f, tytul, msg_brak_obiektu_przeciecia); return;
    case wynik_przeciecia::brak_warstwy: QMessageBox::warning(&f, tytul, msg_brak_wybranej_warstwy); return;
    case wynik_przeciecia::blad_odczytu: QMessageBox::warning(&f, tytul, msg_odczyt); return;
    case wynik_przeciecia::ok: break;
  }
  f.pokaz_raport(false);
}

}  // namespace

void dodaj_analizy(Trap_frame& f) {
  // The inner `f` is the frame passed at the call and hides the outer one, so nothing is captured.
  // The lambdas drop the call description, which these handlers do not use.
  f.dodaj_rodzaj(rodzaj_raportu::przeciecie, [](Trap_frame& f, const wywolanie_raportu&) { rap_przeciecie(f); });
  f.dodaj_rodzaj(rodzaj_raportu::analiza_klasouzytkow, [](Trap_frame& f, const wywolanie_raportu&) { rap_analiza_klasouzytkow(f); });
  // One handler serves both summaries; the flag picks the detailed one.
  f.dodaj_rodzaj(rodzaj_raportu::zest_klasouzytkow, [](Trap_frame& f, const wywolanie_raportu&) { rap_klasouzytki(f, false); });
  f.dodaj_rodzaj(rodzaj_raportu::zest_klasouzytkow_szczegolowe,
                 [](Trap_frame& f, const wywolanie_raportu&) { rap_klasouzytki(f, true); });
  f.dodaj_rodzaj(rodzaj_raportu::analiza_dzialek, rap_analiza_dzialek);
  f.dodaj_rodzaj(rodzaj_raportu::zest_osob, rap_zest_osob);
}

}  // namespace dira
