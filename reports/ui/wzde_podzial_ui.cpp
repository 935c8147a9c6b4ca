/*
 * Runs the change lists for divided parcels: it takes the current and the ticked parcels from the
 * list, asks for the options, calculates through wzde_podzial, offers to save the areas and
 * prints. While it calculates, wzde_podzial reaches the user through callbacks set up here, which
 * turn off the progress and the hourglass before they open a window. The order counts: the save
 * takes s.trap and s.trap2 after the calculation, and the printing follows it. Errors are
 * collected in one text, whose beginning decides how it is shown at the end.
 */
#include "reports/ui/wzde_podzial_ui.h"

#include <QComboBox>
#include <QMessageBox>
#include <exception>

#include "common/identyfikatory.h"
#include "common/magazyn_opcji.h"
#include "common/session.h"
#include "common/ui/informacje_projektu.h"
#include "common/ui/klepsydra.h"
#include "common/ui/pasek_postepu.h"
#include "common/ui/panel_rejestru.h"
#include "kit/report/engine.h"
#include "kit/gis/map.h"
#include "kit/report/export.h"
#include "map_service/warstwy_pomoc.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/wiersze_redakcji.h"
#include "reports/ui/trap_frame.h"
#include "reports/ui/trap_wzde_auto_dlg.h"
#include "reports/ui/trap_wzde_dlg.h"
#include "reports/wzde_archiwum.h"
#include "reports/wzde_podzial.h"
#include "reports/wzde_zapis.h"
#include "model/archiwum.h"
#include "map_service/usluga_mapy.h"

namespace dira {

namespace {

constexpr const char* tytul = "DIRA.k5";

/// The layers a layer of new parcels may be: the map's vector layers but its working ones (the
/// editor's "edtlayer" among them) and those of the drawing tools ("red_..."), and the notes.
QStringList warstwy_nowych_dzialek(usluga_mapy* m) {
  QStringList out;
  if (m)
    for (const auto& n : m->nazwy_warstw({.wektorowe = true}))
      if (!war_systemowa(n.toStdString()) && n.compare("edtlayer", Qt::CaseInsensitive) != 0 &&
          !wiersz_redakcji(n.toStdString()))
        out << n;
  // Added with or without a map, so the list has at least this entry.
  out << "Moje notatki";
  return out;
}

}  // namespace

void dodaj_wzde_podzial(Trap_frame& f) {
  f.dodaj_rodzaj(rodzaj_raportu::wzde, [](Trap_frame& ramka, const wywolanie_raportu& w) { rap_wzde(ramka, w.wersja); });
}

void rap_wzde(Trap_frame& f, int wersja) {
  dzialki_listy d;
  QString nr;
  // Without an active table holding rows, d stays empty and the dialog gets an empty parcel
  // number.
  if (panel_rejestru* lista = f.lista_dzialek ? f.lista_dzialek() : nullptr;
      lista && lista->tabela().active() && lista->tabela().record_count() > 0) {
    // A negative row means that none has the focus; the ticked parcels are still taken below.
    if (const int wiersz = lista->siatka()->focused_row(); wiersz >= 0) {
      d.biezaca = lista->siatka()->key_of(wiersz);
      // The dialog gets only the number part of the displayed id, while the calculation works with
      // the key kept in d.biezaca.
      nr = QString::fromStdString(id_dz_czesc(lista->siatka()->display_text(wiersz, "idd").toStdString(),
                                              czesc_id::numer, f.kontekst_biegu().ar_map));
    }
    d.zaznaczone = lista->zaznaczone();
  }
  opcje_wzde_podzial o;
  {
    Trap_wzde_dlg dlg(nr, &f);
    usluga_mapy* m = f.mapa ? f.mapa() : nullptr;
    QStringList wektorowe;
    if (m)
      for (const auto& w : warstwy_do_wyboru(*m)) wektorowe << w;
    dlg.ustaw_warstwy(warstwy_nowych_dzialek(m), wektorowe);
    // The map pointer is captured by value and tested at each call: without a map, or for an empty
    // name, the answer is false.
    dlg.jest_warstwa = [m](const QString& n) { return m && !n.isEmpty() && m->warstwa(n) != nullptr; };
    f.zaladuj_obr(dlg.cx_obr);
    dlg.exec();
    if (!dlg.ok) return;
    o = dlg.opcje();
    // The first entry, index 0, is treated as no choice, so an id is looked up only for the later
    // ones.
    if (dlg.cx_obr->currentIndex() > 0) {
      auto& tobr = f.stan().tobr;
      // locate moves the table to the row with that name and the id is read from there. With no
      // match obr_id keeps what the dialog gave.
      if (tobr.active() && tobr.locate("nazwa", {kit::value{o.obr}})) o.obr_id = tobr.as_text("idobr");
    }
  }
  // A stored value of zero or less counts as not set, and o.epsg then keeps what came from the
  // dialog.
  if (const int e = opcje_sesji().czytaj_liczbe(opc::epsg); e > 0) o.epsg = std::to_string(e);
  // Only ranges 4 and 5 need the projection; the others go on with an empty epsg.
  if ((o.zakres == 4 || o.zakres == 5) && o.epsg.empty()) {
    // The surveyor may set the system there and then; the run goes on only with one set.
    const bool tak = QMessageBox::question(&f, tytul,
                                           "Proszę wskazać układ odwzorowania mapy (menu \"Informacje\"). Czy chcesz "
                                           "to zrobić teraz?",
                                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (tak && otworz_informacje_projektu) otworz_informacje_projektu(f.window());
    // Read again because the window may have changed it. If it is still not set, also after the
    // answer No, the run ends without a further message.
    if (const int e = opcje_sesji().czytaj_liczbe(opc::epsg); e > 0) o.epsg = std::to_string(e);
    if (o.epsg.empty()) return;
  }
  kontekst& k = f.kontekst_biegu();
  stan_raportu& s = f.stan();
  klepsydra_przelaczana kursor;
  kursor.wlacz();
  QString blad;
  try {
    // The land uses are read by a task of their own; the main thread only waits for it, running
    // the progress it queues, while the user's input waits.
    czekanie_na_watek czekanie;
    // Declared after czekanie, to which its callbacks hold a reference, so p is destroyed first.
    przebieg_wzde p;
    p.etap = [&f](const std::string& t, int max) { f.postep_start(QString::fromStdString(t), max, false); };
    p.krok = [&f] { f.postep_krok(); };
    p.pozycja = [&f](int n) { f.postep_pozycja(n); };
    // Called from the task, so the step is queued to the window's own thread and not made here.
    // The position is read when the queued call runs, so no step is lost: from 7, three waiting
    // calls lead to 10.
    p.uzytki.krok = [&f] {
      QMetaObject::invokeMethod(&f, [&f] { f.postep_pozycja(f.postep_pozycja() + 1); }, Qt::QueuedConnection);
    };
    // Ends the wait that czekaj below begins, so both must use the same object.
    p.uzytki.koniec = [&czekanie] { czekanie.koniec(); };
    // The task's connection needs the project file, which the window holds locked.
    const auto wspolny = f.udostepnij && k.Database ? f.udostepnij(*k.Database) : nullptr;
    // wspolny is not named again; it lives to the end of the try block and so spans the whole call
    // of wzde_podzial.
    p.uzytki.czekaj = [&czekanie] { czekanie.czekaj(); };
    p.opis = [&f](const std::string& t) { f.postep_opis(QString::fromStdString(t)); };
    p.wybor = [&](kit::mem::table& trap) {
      Trap_wzde_auto1_dlg dlg(trap, *k.Database, opcje_sesji(), k.opcje_usera.metry, &f);
      // The progress blocks the window's input; the surveyor's choice needs it.
      f.postep_koniec();
      kursor.wylacz();
      dlg.exec();
      // The calculation goes on after the choice, so the hourglass returns. The progress closed
      // above is not reopened here; that is left to p.etap.
      kursor.wlacz();
      return dlg.ok;
    };
    // The progress is closed here for the same reason as in wybor: it would block the answer to
    // the message.
    p.ostrzezenie = [&](const std::string& t) {
      f.postep_koniec();
      kursor.wylacz();
      QMessageBox::warning(&f, tytul, QString::fromStdString(t));
      kursor.wlacz();
    };
    QString nie_znalezione;
    // Only kept for now. It is shown after the preview opens, and not at all when the run fails.
    p.nie_znalezione = [&](const std::string& t) { nie_znalezione = QString::fromStdString(t); };
    auto w = wzde_podzial(k, s, o, d, wersja, p);
    if (!w) {
      // An empty message: the surveyor cancelled the settlement choice.
      blad = QString::fromStdString(w.error());
    } else {
      if (o.pyt) {
        f.postep_koniec();
        kursor.wylacz();
        if (QMessageBox::question(&f, tytul, msg_pytanie_zapisu_pow, QMessageBox::Yes | QMessageBox::No) ==
            QMessageBox::Yes) {
          // The type is o.war_nowe for range 4 and o.war_dzialki for the rest. The unit follows
          // opcje_usera.metry, the same setting the settlement window is given.
          const std::string typ = o.zakres == 4 ? o.war_nowe : o.war_dzialki;
          const auto z = zapisz_pow_do_obiektow(k, s.trap, s.trap2, typ,
                                                k.opcje_usera.metry ? jedn_wykazu::m2 : jedn_wykazu::ha,
                                                znacznik_czasu());
          // Objects that could not be written are named, but the lists are still printed.
          if (!z.nieudane.empty())
            QMessageBox::warning(&f, tytul, QString::fromStdString(msg_zapis_pow_nieudany(z.nieudane)));
        }
      }
      // This p hides the one with the callbacks of the calculation, which is finished by now.
      druk_wykazow p;
      p.wersja = wersja;
      p.mapa_w_szablonie = const_cast<kit::report::report_template&>(f.szablon()).find(u"dodi") != nullptr;
      // Only separate reports, wersja 0, get a folder; the combined ones pass an empty path.
      p.katalog_pdf = wersja == 0 ? katalog_pdf_podzialu(o) : std::filesystem::path();
      p.przygotuj = [&f](kit::report::prepared_document& doc) { return f.przygotuj(doc); };
      p.zapisz_pdf = [&s](const kit::report::prepared_document& doc, const std::filesystem::path& plik) {
        return kit::report::export_pdf(doc, plik, {.title = QString::fromStdString(s.nazwa_raportu)});
      };
      p.postep_start = [&f](const std::string& t, int max, bool stop) {
        f.postep_start(QString::fromStdString(t), max, stop);
      };
      p.postep_krok = [&f](const std::string& t) {
        f.postep_opis(QString::fromStdString(t));
        f.postep_krok();
      };
      p.postep_koniec = [&f] { f.postep_koniec(); };
      p.przerwano = [&f] { return f.przerwano(); };
      // May be off already, after the question above; without that question this is where it goes
      // off before printing.
      kursor.wylacz();
      drukuj_wykazy(k, s, p, f.dokument_raportu());
      f.pokaz_dokument();
      if (!nie_znalezione.isEmpty()) QMessageBox::information(&f, tytul, nie_znalezione);
    }
  } catch (const std::exception& e) {
    blad = QString::fromUtf8(e.what());
  }
  // Both calls also follow a successful run, where the work is already ended. They are needed when
  // an exception leaves the hourglass or the progress on.
  kursor.wylacz();
  f.postep_koniec();
  // What the surveyor is to do or what is missing stands alone; only a failure is called one.
  if (!blad.isEmpty() && (blad.startsWith("Proszę") || blad.startsWith("Brak") || blad == msg_brak_nowszych))
    QMessageBox::warning(&f, tytul, blad);
  else if (!blad.isEmpty())
    QMessageBox::warning(&f, tytul, "Nie udało się przygotować wykazów zmian danych ewidencyjnych.\n\n" + blad);
}

}  // namespace dira
