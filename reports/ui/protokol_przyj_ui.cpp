/*
 * Gathers what protokol_przyj_granic needs, runs it, and shows the report or says why there is
 * none. The focused and marked parcels come from the parcel list, the options from a dialog that
 * starts from the stored ones, and the two layers from the map service. The dialog is closed
 * before the run starts, and the outcome then decides between a toast, a message box and the
 * report.
 */
#include "reports/ui/protokol_przyj_ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "common/identyfikatory.h"
#include "common/session.h"
#include "common/ui/lista_punktow_protokolu.h"
#include "common/ui/panel_rejestru.h"
#include "kit/gis/layer.h"
#include "kit/gis/map.h"
#include "kit/json/iso8601.h"
#include "kit/report/template.h"
#include "model/opcje.h"
#include "model/slowniki_uzytkownika.h"
#include "reports/protokol_przyj.h"
#include "reports/protokol_ust.h"
#include "reports/ui/trap_frame.h"
#include "reports/ui/trap_prot_przyj_gr_dlg.h"
#include "map_service/usluga_mapy.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

struct klepsydra {
  klepsydra() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~klepsydra() { QApplication::restoreOverrideCursor(); }
};

/// The template prints the rows' operat numbers (they are looked up only then).
bool drukuje_operaty(const kit::report::report_template& t) {
  for (const auto& b : t.bands)
    for (const auto& o : b.objects)
      if (o.text.contains("raport.\"operat\"")) return true;
  return false;
}

void rap_protokol_przyj_granic(Trap_frame& f, const wywolanie_raportu&) {
  panel_rejestru* lista = f.lista_dzialek ? f.lista_dzialek() : nullptr;
  if (!lista || !lista->tabela().active() || lista->tabela().record_count() == 0) return;
  dane_prot_przyj d;
  QString nr;
  // With no focused row `biezaca` keeps its initial value and the dialog gets an empty number; the
  // marked parcels are passed on either way.
  if (const int wiersz = lista->siatka()->focused_row(); wiersz >= 0) {
    d.biezaca = lista->siatka()->key_of(wiersz);
    nr = q(id_dz_czesc(lista->siatka()->display_text(wiersz, "idd").toStdString(), czesc_id::numer,
                       f.kontekst_biegu().ar_map));
  }
  d.zaznaczone = lista->zaznaczone();
  opcje_prot_przyj o = czytaj_opcje_prot_przyj(opcje_sesji(), session().akt_user_id, kit::json::now_local());
  {
    Trap_prot_przyj_gr_dlg dlg(o, nr, slownik_lista(opcje_sesji(), "s_kierownik"), &f);
    // The hook may be unset; the button is enabled only together with a handler that can call it.
    if (lista_punktow_protokolu) {
      dlg.lista_punktow = [](QWidget* okno) {
        lista_punktow_protokolu(okno, std::string(nazwa_listy_punktow_prot_przyj));
      };
      dlg.btn_pkt->setEnabled(true);
    }
    dlg.exec();
    if (!dlg.ok) return;
    o = dlg.opcje();
  }
  // The address option goes to the session and also to `k`, the context this run is given.
  session().opcje_usera.rap_adr_os = o.adr;
  kontekst& k = f.kontekst_biegu();
  k.opcje_usera.rap_adr_os = o.adr;
  d.operat = drukuje_operaty(f.szablon());
  usluga_mapy* m = f.mapa ? f.mapa() : nullptr;
  // Without a map service both layers are null. The run is called all the same, and its outcome
  // has a case for the missing layer.
  d.dzialki = m ? m->wektorowa(u"EGB_DzialkaEwidencyjna") : nullptr;
  d.punkty = m ? m->wektorowa(u"EGB_PunktGraniczny") : nullptr;

  stan_raportu& s = f.stan();
  wynik_prot_przyj r;
  {
    klepsydra kl;
    // The block covers just the run and is lifted before the outcome is told.
    if (f.blokada_mapy) f.blokada_mapy(true);
    r = protokol_przyj_granic(k, s, o, d);
    if (f.blokada_mapy) f.blokada_mapy(false);
  }
  switch (r.stan) {
    case stan_prot_przyj::ok: break;
    case stan_prot_przyj::brak_pliku: toast(msg_brak_pliku_id); return;
    case stan_prot_przyj::brak_warstwy: toast(msg_brak_warstwy_dzialek); return;
    case stan_prot_przyj::blad_bazy:
      QMessageBox::warning(&f, "DIRA.k5", "Nie mogę odczytać działek projektu.");
      return;
  }
  // A run that ended with `ok` may still have found no parcels; then the preview is not opened.
  if (r.pusty) {
    QMessageBox::warning(&f, "DIRA.k5", msg_brak_dzialek_raportu, QMessageBox::Ok);
    return;
  }
  f.pokaz_raport(false);
}

}  // namespace

void dodaj_protokol_przyj(Trap_frame& f) {
  f.dodaj_rodzaj(rodzaj_raportu::protokol_przyj_granic, rap_protokol_przyj_granic);
}

}  // namespace dira
