/*
 * Runs the boundary establishment protocol or its list of persons, as the call's `zest` tells both
 * the dialog and the run. The parcel list gives the focused and marked parcels, the dialog the
 * options, and the map service the parcel layer. Outcomes other than `ok` stop with a message,
 * while missing parcels or missing neighbours are only mentioned and the report is still shown.
 */
#include "reports/ui/protokol_ust_ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "common/identyfikatory.h"
#include "common/session.h"
#include "common/ui/lista_punktow_protokolu.h"
#include "common/ui/panel_rejestru.h"
#include "kit/gis/layer.h"
#include "kit/gis/map.h"
#include "model/opcje.h"
#include "reports/protokol_ust.h"
#include "reports/ui/trap_frame.h"
#include "reports/ui/trap_prot_ust_dlg.h"
#include "map_service/usluga_mapy.h"

namespace dira {

namespace {

constexpr const char* tytul = "DIRA.k5";

QString q(const std::string& s) { return QString::fromStdString(s); }

struct klepsydra {
  klepsydra() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~klepsydra() { QApplication::restoreOverrideCursor(); }
};

void rap_protokol_ust_granic(Trap_frame& f, const wywolanie_raportu& w) {
  panel_rejestru* lista = f.lista_dzialek ? f.lista_dzialek() : nullptr;
  // An absent, inactive or empty parcel list ends the call silently, before the dialog.
  if (!lista || !lista->tabela().active() || lista->tabela().record_count() == 0) return;
  dane_prot_ust d;
  QString nr;
  // A focused row of -1 means there is no current parcel: `biezaca` stays as it was made and the
  // number given to the dialog is empty.
  if (const int wiersz = lista->siatka()->focused_row(); wiersz >= 0) {
    d.biezaca = lista->siatka()->key_of(wiersz);
    nr = q(id_dz_czesc(lista->siatka()->display_text(wiersz, "idd").toStdString(), czesc_id::numer,
                       f.kontekst_biegu().ar_map));
  }
  d.zaznaczone = lista->zaznaczone();

  opcje_prot_ust o = czytaj_opcje_prot_ust(opcje_sesji(), session().akt_user_id);
  {
    Trap_prot_ust_dlg dlg(o, w.zest, nr, &f);
    if (lista_punktow_protokolu) {
      dlg.lista_punktow = [](QWidget* okno) { lista_punktow_protokolu(okno, "rap_ust_pkt"); };
      dlg.btn_pkt->setEnabled(true);
    }
    dlg.exec();
    if (!dlg.ok) return;
    // The options are taken while the dialog still exists; the run further down works on this
    // copy.
    o = dlg.opcje();
  }
  usluga_mapy* m = f.mapa ? f.mapa() : nullptr;
  // A null layer is passed on as it is; the run's outcome tells of it through `brak_warstwy`.
  d.dzialki = m ? m->wektorowa(u"EGB_DzialkaEwidencyjna") : nullptr;

  stan_raportu& s = f.stan();
  // Has to be set before the run, which receives this state.
  s.prot_ust = w.prot_ust;
  // The names printed while the report is prepared follow the run's option too; the run's
  // context is its own, so nothing is left to put back when it stops early.
  kontekst& k = f.kontekst_biegu();
  k.rap_prot_ust_ios = o.ios;
  wynik_prot_ust r;
  {
    klepsydra kl;
    // The map is held only while the run works with its layer, and released before a message can
    // open.
    if (f.blokada_mapy) f.blokada_mapy(true);
    r = protokol_ust_granic(k, s, o, d, w.zest);
    if (f.blokada_mapy) f.blokada_mapy(false);
  }
  switch (r.stan) {
    case stan_prot_ust::ok: break;
    case stan_prot_ust::brak_pliku: toast(msg_brak_pliku_par); return;
    case stan_prot_ust::brak_warstwy: toast(msg_brak_warstwy_dzialek); return;
    case stan_prot_ust::blad_pliku:
      QMessageBox::warning(&f, tytul, "Nie mogę odczytać pliku " + q(o.plik));
      return;
    case stan_prot_ust::blad_bazy: QMessageBox::warning(&f, tytul, "Nie mogę odczytać działek projektu."); return;
  }
  // Neither of these two findings returns, so one run can show both and still end in the preview.
  if (!r.brakujace.empty()) QMessageBox::information(&f, tytul, q(msg_brak_dzialek(r.brakujace)));
  if (r.brak_par) toast(msg_brak_sasiadow);
  f.pokaz_raport(false);
}

}  // namespace

void dodaj_protokol_ust(Trap_frame& f) { f.dodaj_rodzaj(rodzaj_raportu::protokol_ust_granic, rap_protokol_ust_granic); }

}  // namespace dira
