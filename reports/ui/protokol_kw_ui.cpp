/*
 * Runs the land-register examination and provides its scope dialog. Only the report option "dz"
 * brings up the dialog; without it badanie_kw runs at once, with no scope asked. The dialog starts
 * from the user's stored choice and writes it back on OK, after which rap_KW reads the widgets
 * directly to fill the options.
 */
#include "reports/ui/protokol_kw_ui.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/session.h"
#include "model/opcje.h"
#include "model/zaznaczenia.h"
#include "reports/dane_raportu.h"
#include "reports/opcje_wpisy.h"
#include "reports/protokol_kw.h"
#include "reports/ui/trap_frame.h"

namespace dira {

namespace {

std::string id_usera() { return std::to_string(session().akt_user_id); }

void rap_KW(Trap_frame& f, const wywolanie_raportu&) {
  opcje_badania_kw o;
  o.dz = f.get_rap_opcja("dz") == "1";
  o.egib = f.get_rap_opcja("egib") == "1";
  stan_raportu& s = f.stan();
  if (o.dz) {
    Trap_bad_kw_dlg dlg(&f);
    f.zaladuj_obr(dlg.cx_obr);
    dlg.exec();
    // `ok` is set only by BitBtn1Click, so "Anuluj" and closing the window both end here, before
    // the examination starts.
    if (!dlg.ok) return;
    if (dlg.rb_zaz->isChecked()) {
      o.tylko_zaznaczone = true;
      o.zaznaczone = zaznaczone_dz(session());
    }
    // The precinct counts only when the box is ticked, an entry from index 1 on is chosen and its
    // name is found in s.tobr. Otherwise `idobr` keeps its initial value and the run goes on.
    if (dlg.cb_obr->isChecked() && dlg.cx_obr->currentIndex() > 0 &&
        s.tobr.locate("nazwa", {dlg.cx_obr->currentText().toStdString()}))
      o.idobr = s.tobr.as_text("idobr");
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto w = badanie_kw(f.kontekst_biegu(), s, o);
  QApplication::restoreOverrideCursor();
  // Nothing stored: said, and no protocol of a title alone.
  if (const std::string m = msg_badania_kw(w); !m.empty()) {
    QMessageBox::information(&f, "DIRA.k5", QString::fromStdString(m));
    // A message that comes with some registers counted is only a remark: the report still follows.
    if (w.ksiegi == 0) return;
  }
  f.pokaz_raport(false);
}

}  // namespace

Trap_bad_kw_dlg::Trap_bad_kw_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Raport badania KW");
  setObjectName("Trap_bad_kw_dlg");
  auto* lay = new QVBoxLayout(this);
  auto* grupa = new QGroupBox("Zakres raportu:", this);
  grupa->setObjectName("gb_1");
  auto* g = new QVBoxLayout(grupa);
  rb_kw = new QRadioButton(QString::fromUtf8("działki z KW pobranych na zakładce WWW"), grupa);
  rb_kw->setObjectName("rb_kw");
  rb_zaz = new QRadioButton(QString::fromUtf8("działki zaznaczone na liście działek"), grupa);
  rb_zaz->setObjectName("rb_zaz");
  // Not exclusive by itself: a stored value other than 1 or 2 ticks neither (and means rb_kw).
  auto* grupa_rb = new QButtonGroup(this);
  grupa_rb->setExclusive(false);
  for (auto* rb : {rb_kw, rb_zaz}) {
    grupa_rb->addButton(rb);
    g->addWidget(rb);
    // Ticking one button clears the other. The clearing fires toggled(false), which does nothing,
    // so the two handlers cannot call each other in a loop.
    connect(rb, &QRadioButton::toggled, this, [this, rb](bool on) {
      if (on) (rb == rb_kw ? rb_zaz : rb_kw)->setChecked(false);
    });
  }
  auto* obr = new QHBoxLayout;
  cb_obr = new QCheckBox(QString::fromUtf8("tylko dz. z obrębu:"), grupa);
  cb_obr->setObjectName("cb_obr");
  cx_obr = new QComboBox(grupa);
  cx_obr->setObjectName("cx_obr");
  cx_obr->setMinimumWidth(200);
  obr->addWidget(cb_obr);
  obr->addWidget(cx_obr, 1);
  g->addLayout(obr);
  lay->addWidget(grupa);
  auto* przyciski = new QDialogButtonBox(this);
  przyciski->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("BitBtn1");
  przyciski->addButton("Anuluj", QDialogButtonBox::RejectRole)->setObjectName("BitBtn2");
  connect(przyciski, &QDialogButtonBox::accepted, this, [this] { BitBtn1Click(); });
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(przyciski);
  // A stored 2 ticks rb_zaz and a 1 ticks rb_kw. With 0 neither is ticked, and OK then stores 1,
  // since BitBtn1Click looks at rb_zaz alone.
  const int z = opcje_sesji().czytaj(opc::rap_bad_kw, id_usera());
  rb_kw->setChecked(z == 1);
  rb_zaz->setChecked(z == 2);
  cb_obr->setChecked(opcje_sesji().czytaj(opc::rap_bad_kw_obr, id_usera()));
}

// Stores the choice under the user's id, then sets `ok`, which the caller tests instead of the
// result of exec.
void Trap_bad_kw_dlg::BitBtn1Click() {
  opcje_sesji().ustaw(opc::rap_bad_kw, rb_zaz->isChecked() ? 2 : 1, id_usera());
  opcje_sesji().ustaw(opc::rap_bad_kw_obr, cb_obr->isChecked(), id_usera());
  ok = true;
  accept();
}

void dodaj_protokol_kw(Trap_frame& f) { f.dodaj_rodzaj(rodzaj_raportu::kw, rap_KW); }

}  // namespace dira
