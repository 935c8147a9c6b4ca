/*
 * Lets the user choose between all parcels and the selected ones, and keeps the choice as the
 * number 1 or 2 in the session's options. The constructor turns the stored number into ticks, and
 * BitBtn1Click turns the ticks back into a number before closing with ok set.
 */
#include "reports/ui/trap_simple_dlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "model/opcje.h"
#include "reports/opcje_wpisy.h"

namespace dira {

namespace {
}

Trap_simple_dlg::Trap_simple_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Raport");
  setObjectName("Trap_simple_dlg");
  auto* lay = new QVBoxLayout(this);
  auto* grupa = new QGroupBox("Zakres", this);
  grupa->setObjectName("cxGroupBox2");
  auto* g = new QVBoxLayout(grupa);
  rb_all = new QRadioButton("wszystkie działki", grupa);
  rb_all->setObjectName("rb_all");
  rb_zaz = new QRadioButton("działki zaznaczone na liście działek", grupa);
  rb_zaz->setObjectName("rb_zaz");
  // Not exclusive by itself: a stored value other than 1 or 2 ticks neither.
  auto* grupa_rb = new QButtonGroup(this);
  grupa_rb->setExclusive(false);
  for (auto* rb : {rb_all, rb_zaz}) {
    grupa_rb->addButton(rb);
    g->addWidget(rb);
    // Does by hand what an exclusive group would do: ticking rb_zaz unticks rb_all. The second
    // signal arrives with on false and is ignored, so the two buttons do not call each other in a
    // loop.
    connect(rb, &QRadioButton::toggled, this, [this, rb](bool on) {
      if (on) (rb == rb_all ? rb_zaz : rb_all)->setChecked(false);
    });
  }
  lay->addWidget(grupa);
  auto* przyciski = new QDialogButtonBox(this);
  przyciski->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("BitBtn1");
  przyciski->addButton("Anuluj", QDialogButtonBox::RejectRole)->setObjectName("BitBtn2");
  connect(przyciski, &QDialogButtonBox::accepted, this, [this] { BitBtn1Click(); });
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(przyciski);
  const int z = opcje_sesji().czytaj(opc::rap_simple);
  rb_all->setChecked(z == 1);
  rb_zaz->setChecked(z == 2);
}

void Trap_simple_dlg::BitBtn1Click() {
  // Anything but a ticked rb_all is stored as 2. After a stored 0, for example, the window opens
  // with neither button ticked, and a plain OK writes 2.
  opcje_sesji().ustaw(opc::rap_simple, rb_all->isChecked() ? 1 : 2);
  ok = true;
  accept();
}

}  // namespace dira
