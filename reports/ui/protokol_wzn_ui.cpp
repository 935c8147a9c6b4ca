/*
 * Runs the boundary-point restoration protocol: options from a dialog, then the run, then what it
 * found missing, then the report. Unlike a run on parcels it takes nothing from the parcel list or
 * the map, so no map block is needed. The date found in the point list is stored before the
 * missing data is told, so it is kept even when no report follows.
 */
#include "reports/ui/protokol_wzn_ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "common/session.h"
#include "common/ui/lista_punktow_protokolu.h"
#include "kit/json/iso8601.h"
#include "model/opcje.h"
#include "model/slowniki_uzytkownika.h"
#include "reports/protokol_wzn.h"
#include "reports/ui/trap_frame.h"
#include "reports/ui/trap_prot_wzn_pkt_dlg.h"

namespace dira {

namespace {

constexpr const char* tytul = "DIRA.k5";

struct klepsydra {
  klepsydra() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~klepsydra() { QApplication::restoreOverrideCursor(); }
};

void rap_protokol_wznowienia_pkt(Trap_frame& f, const wywolanie_raportu&) {
  kontekst& k = f.kontekst_biegu();
  // Comes before the options are read and before the dialog can open the point list; skipped when
  // the context has no database.
  if (k.Database) przenies_stara_liste_prot_wzn(*k.Database, opcje_sesji());
  opcje_prot_wzn o = czytaj_opcje_prot_wzn(opcje_sesji(), kit::json::now_local());
  std::string nr;
  {
    Trap_prot_wzn_pkt_dlg dlg(o, slownik_lista(opcje_sesji(), "s_kierownik"), &f);
    if (lista_punktow_protokolu) {
      dlg.lista_punktow = [](QWidget* okno) {
        lista_punktow_protokolu(okno, std::string(nazwa_listy_punktow_prot_wzn));
      };
      dlg.btn_pkt->setEnabled(true);
    }
    dlg.exec();
    if (!dlg.ok) return;
    o = dlg.opcje();
    // The number is not part of the options, so it is fetched separately while the dialog still
    // exists.
    nr = dlg.numer();
  }
  stan_raportu& s = f.stan();
  wynik_prot_wzn r;
  {
    klepsydra kl;
    r = protokol_wzn_pkt(k, s, o, nr);
  }
  // A date in the list is the protocol's date, whatever the dialog's.
  if (r.data_listy)
    if (const std::string blad = zapisz_date_prot_wzn(opcje_sesji(), *r.data_listy); !blad.empty())
      QMessageBox::warning(&f, tytul, QString::fromStdString(blad));
  if (r.brak_wlascicieli) QMessageBox::warning(&f, tytul, msg_brak_wlascicieli, QMessageBox::Ok);
  // Missing owners only bring a warning, but without points there is nothing to print and the run
  // ends here.
  if (r.brak_punktow) {
    QMessageBox::warning(&f, tytul, msg_brak_punktow_wzn, QMessageBox::Ok);
    return;
  }
  f.pokaz_raport(false);
}

}  // namespace

void dodaj_protokol_wzn(Trap_frame& f) {
  f.dodaj_rodzaj(rodzaj_raportu::protokol_wznowienia_pkt, rap_protokol_wznowienia_pkt);
}

}  // namespace dira
