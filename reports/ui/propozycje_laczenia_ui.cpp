/*
 * Runs the parcel merging report and afterwards offers to store the merged polygons as a map
 * layer. rap_laczenie asks for the scope, collects the polygons under a wait cursor and shows the
 * report; stan_projektowany follows later from the event loop and asks its questions through the
 * pytania_laczenia callbacks. dodaj_propozycje_laczenia fills in missing callbacks before it
 * registers the kind, so the later steps call them without a test.
 */
#include "reports/ui/propozycje_laczenia_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>

#include <memory>

#include "common/mapa_warstwy.h"
#include "common/session.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/zaznaczenia.h"
#include "reports/propozycje_laczenia.h"
#include "reports/ui/trap_frame.h"
#include "reports/ui/trap_wyk_dlg.h"

namespace dira {

namespace {

constexpr const char* tytul = "DIRA.k5";

// Puts the cursor back when its block is left; the blocks here close before a message box can
// open.
struct klepsydra {
  klepsydra() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~klepsydra() { QApplication::restoreOverrideCursor(); }
};

/// The merged polygons as a layer of the project, when the surveyor wants them there.
void stan_projektowany(Trap_frame& f, const pytania_laczenia& p, const std::vector<wielobok_laczenia>& wieloboki) {
  if (!p.tak_nie(QString::fromUtf8("Zapisać na mapę warstwę ze stanem projektowanym?"))) return;
  QString nazwa = "stan_projektowany";
  if (!p.nazwa_warstwy(nazwa)) return;
  nazwa = nazwa.trimmed();
  if (nazwa.isEmpty()) return;
  const kontekst& k = f.kontekst_biegu();
  auto* warstwy = warstwy_mapy(k.mapa);
  const std::string typ = nazwa.toStdString();
  // Without map layers `jest` is false and no replacement is asked about; the same flag goes on to
  // zapisz_stan_projektowany.
  const bool jest = warstwy && warstwy->w_zasiegu(typ, {0, 0, 0, 0});
  if (jest && !p.tak_nie(QString::fromUtf8("Warstwa o nazwie \"%1\" istnieje. Czy chcesz ją zastąpić?").arg(nazwa)))
    return;
  wynik_stanu_projektowanego w;
  {
    klepsydra kl;
    w = zapisz_stan_projektowany(k, typ, jest, wieloboki);
  }
  if (!w) {
    QMessageBox::warning(&f, tytul, QString::fromUtf8(msg_stan_niezapisany));
    return;
  }
  if (k.mapa) {
    k.mapa->refresh_layer(typ, 0);
    k.mapa->przerysuj();
  }
}

void rap_laczenie(Trap_frame& f, const pytania_laczenia& p) {
  zakres_laczenia z;
  {
    Trap_wyk_dlg dlg(&f);
    f.zaladuj_obr(dlg.cx_obr);
    dlg.exec();
    if (!dlg.ok) return;
    // Index 0 and an empty combo (-1) both leave the precinct unset; only entries from index 1 on
    // narrow the scope.
    if (dlg.cx_obr->currentIndex() > 0) z.obreb = dlg.cx_obr->currentText().toStdString();
    if (dlg.cx_zaz->isChecked()) z.zaznaczone = zaznaczone_dz(session());
  }
  const int e = opcje_sesji().czytaj_liczbe(opc::epsg);
  if (e > 0) z.epsg = std::to_string(e);
  std::vector<wielobok_laczenia> wieloboki;
  wynik_laczenia r;
  {
    klepsydra kl;
    // The parcel layer is read while no picture is drawn from it.
    if (f.blokada_mapy) f.blokada_mapy(true);
    f.postep_start(QString::fromUtf8("Propozycje łączenia działek"), 0, true);
    r = propozycje_laczenia(f.kontekst_biegu(), f.stan(), z, wieloboki, [&f](int64_t i, int64_t n) {
      // The total is not known at the start, hence the 0 above. The first call brings it: with n =
      // 250 the progress is started again at i = 1 with 250. The result of postep_krok goes back
      // to the run.
      if (i == 1) f.postep_start(QString::fromUtf8("Propozycje łączenia działek"), static_cast<int>(n), true);
      return f.postep_krok();
    });
    f.postep_koniec();
    if (f.blokada_mapy) f.blokada_mapy(false);
  }
  if (r == wynik_laczenia::blad_odczytu) QMessageBox::warning(&f, tytul, "Nie mogę odczytać działek projektu.");
  // A read error has been told by now; an interrupted run ends with neither message nor report.
  if (r == wynik_laczenia::blad_odczytu || r == wynik_laczenia::przerwano) return;
  f.pokaz_raport(false);
  if (wieloboki.empty()) return;
  // Asked once the run is over and the preview shows the proposals the question is about (the
  // preview draws nothing while a run holds it).
  auto w = std::make_shared<std::vector<wielobok_laczenia>>(std::move(wieloboki));
  // The lambda runs after this function has returned, so it holds its own copy of `p` and a share
  // of the polygons. With `f` as the context the call is dropped if the frame is destroyed first.
  QTimer::singleShot(0, &f, [&f, p, w] { stan_projektowany(f, p, *w); });
}

}  // namespace

void dodaj_propozycje_laczenia(Trap_frame& f, pytania_laczenia p) {
  if (!p.tak_nie)
    p.tak_nie = [&f](const QString& pytanie) {
      return QMessageBox::question(&f, tytul, pytanie, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
  if (!p.nazwa_warstwy)
    p.nazwa_warstwy = [&f](QString& nazwa) {
      bool ok = false;
      const QString t = QInputDialog::getText(&f, QString::fromUtf8("Podaj nazwę wartswy"), "Nazwa", QLineEdit::Normal,
                                              nazwa, &ok);
      if (ok) nazwa = t;
      return ok;
    };
  f.dodaj_rodzaj(rodzaj_raportu::laczenie, [p](Trap_frame& fr, const wywolanie_raportu&) { rap_laczenie(fr, p); });
}

}  // namespace dira
