#include "reports/ui/wzde_podzial_ui.h"

#include <QMessageBox>
#include <exception>

#include "common/identyfikatory.h"
#include "common/ui/klepsydra.h"
#include "common/ui/pasek_postepu.h"
#include "common/ui/panel_rejestru.h"
#include "kit/report/engine.h"
#include "kit/report/export.h"
#include "reports/ui/trap_frame.h"
#include "reports/ui/trap_wzde_dlg.h"
#include "reports/wzde_archiwum.h"
#include "reports/wzde_podzial.h"

namespace dira {

namespace {

constexpr const char* tytul = "DIRA.k5";

}  // namespace

void dodaj_wzde_podzial(Trap_frame& f) {
  f.dodaj_rodzaj(rodzaj_raportu::wzde, [](Trap_frame& ramka, const wywolanie_raportu& w) { rap_wzde(ramka, w.wersja); });
}

void rap_wzde(Trap_frame& f, int wersja) {
  dzialki_listy d;
  QString nr;
  if (panel_rejestru* lista = f.lista_dzialek ? f.lista_dzialek() : nullptr;
      lista && lista->tabela().active() && lista->tabela().record_count() > 0) {
    if (const int wiersz = lista->siatka()->focused_row(); wiersz >= 0) {
      d.biezaca = lista->siatka()->key_of(wiersz);
      nr = QString::fromStdString(id_dz_czesc(lista->siatka()->display_text(wiersz, "idd").toStdString(),
                                              czesc_id::numer, f.kontekst_biegu().ar_map));
    }
    d.zaznaczone = lista->zaznaczone();
  }
  opcje_wzde_podzial o;
  {
    Trap_wzde_dlg dlg(nr, &f);
    f.zaladuj_obr(dlg.cx_obr);
    dlg.exec();
    if (!dlg.ok) return;
    o = dlg.opcje();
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
    przebieg_wzde p;
    p.etap = [&f](const std::string& t, int max) { f.postep_start(QString::fromStdString(t), max, false); };
    p.krok = [&f] { f.postep_krok(); };
    p.pozycja = [&f](int n) { f.postep_pozycja(n); };
    p.uzytki.krok = [&f] {
      QMetaObject::invokeMethod(&f, [&f] { f.postep_pozycja(f.postep_pozycja() + 1); }, Qt::QueuedConnection);
    };
    p.uzytki.koniec = [&czekanie] { czekanie.koniec(); };
    // The task's connection needs the project file, which the window holds locked.
    const auto wspolny = f.udostepnij && k.Database ? f.udostepnij(*k.Database) : nullptr;
    p.uzytki.czekaj = [&czekanie] { czekanie.czekaj(); };
    auto w = wzde_podzial(k, s, o, d, wersja, p);
    if (!w) {
      blad = QString::fromStdString(w.error());
    } else {
      druk_wykazow p;
      p.wersja = wersja;
      p.mapa_w_szablonie = const_cast<kit::report::report_template&>(f.szablon()).find(u"dodi") != nullptr;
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
      kursor.wylacz();
      drukuj_wykazy(k, s, p, f.dokument_raportu());
      f.pokaz_dokument();
    }
  } catch (const std::exception& e) {
    blad = QString::fromUtf8(e.what());
  }
  kursor.wylacz();
  f.postep_koniec();
  if (!blad.isEmpty())
    QMessageBox::warning(&f, tytul, "Nie udało się przygotować wykazów zmian danych ewidencyjnych.\n\n" + blad);
}

}  // namespace dira
