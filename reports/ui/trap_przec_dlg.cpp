/*
 * Asks which parcels and which map layer the intersection report should cover. The constructor
 * does all the work: it builds the controls, prepares the layer list and connects the buttons. OK
 * only sets ok and closes, so the caller reads the choice from the public controls afterwards.
 */
#include "reports/ui/trap_przec_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "map_service/warstwy_pomoc.h"
#include "model/wiersze_redakcji.h"

namespace dira {

Trap_przec_dlg::Trap_przec_dlg(const QStringList& warstwy, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Raport");
  setObjectName("Trap_przec_dlg");
  auto* lay = new QVBoxLayout(this);
  auto* grupa = new QGroupBox("Zakres", this);
  grupa->setObjectName("cxGroupBox2");
  auto* g = new QVBoxLayout(grupa);
  rb1 = new QRadioButton("działki przecinające się z zaznaczonymi na mapie obiektami", grupa);
  rb1->setObjectName("rb1");
  cx_zaz = new QRadioButton("działki zaznaczone na liście działek", grupa);
  cx_zaz->setObjectName("cx_zaz");
  rb_war = new QRadioButton("działki przecinające się z warstwą:", grupa);
  rb_war->setObjectName("rb_war");
  rb_war2 = new QRadioButton("zaznaczone działki przecinające się z warstwą:", grupa);
  rb_war2->setObjectName("rb_war2");
  cx_war = new QComboBox(grupa);
  cx_war->setObjectName("cx_war");
  cx_war->setMaxVisibleItems(28);
  cx_war->setMinimumWidth(300);
  QStringList lista;
  for (const QString& w : warstwy)
    if (!war_systemowa(w.toStdString()) && !wiersz_redakcji(w.toStdString())) lista << w;
  // Added only when the map did not supply it, so the name is not listed twice. It goes in before
  // the sort and so takes its alphabetical place.
  if (!lista.contains("Moje notatki")) lista << "Moje notatki";
  lista.sort(Qt::CaseInsensitive);
  cx_war->addItems(lista);
  // No layer is preselected and OK does not ask for one, so code reading cx_war must be ready for
  // index -1.
  cx_war->setCurrentIndex(-1);
  for (QWidget* w : std::initializer_list<QWidget*>{rb1, cx_zaz, rb_war, rb_war2, cx_war}) g->addWidget(w);
  // The four radio buttons share one parent, so Qt keeps them exclusive; ticking the first means
  // one scope is chosen from the start.
  rb1->setChecked(true);
  lay->addWidget(grupa);
  cx_nie = new QCheckBox("zignoruj działki dla których długość i pow. przecięcia jest mniejsza niż 0.5 (m, m2)", this);
  cx_nie->setObjectName("cx_nie");
  lay->addWidget(cx_nie);
  auto* przyciski = new QDialogButtonBox(this);
  przyciski->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("BitBtn1");
  przyciski->addButton("Anuluj", QDialogButtonBox::RejectRole)->setObjectName("BitBtn2");
  connect(przyciski, &QDialogButtonBox::accepted, this, [this] {
    ok = true;
    accept();
  });
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(przyciski);
}

}  // namespace dira
