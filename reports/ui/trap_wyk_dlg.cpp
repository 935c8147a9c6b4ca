/*
 * Asks for the scope of the parcel index and whether addresses are printed. The two check boxes
 * start from per-user settings, one from the session's copy and one from the option store, and OK
 * writes both back. The precinct list is created empty and is not filled here.
 */
#include "reports/ui/trap_wyk_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/session.h"
#include "model/opcje.h"
#include "reports/opcje_wpisy.h"

namespace dira {

namespace {
// Per-user options are read and written under this key, so both must use the same text form of the
// id.
std::string id_usera() { return std::to_string(session().akt_user_id); }
}  // namespace

Trap_wyk_dlg::Trap_wyk_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Raport");
  setObjectName("Trap_wyk_dlg");
  auto* lay = new QVBoxLayout(this);
  auto* grupa = new QGroupBox("Zakres", this);
  auto* f = new QFormLayout(grupa);
  cx_obr = new QComboBox(grupa);
  cx_obr->setObjectName("cx_obr");
  f->addRow("Obręb:", cx_obr);
  cx_zaz = new QCheckBox("tylko działki zaznaczone na liście działek (zakładka \"Dane\")", grupa);
  cx_zaz->setObjectName("cx_zaz");
  f->addRow(cx_zaz);
  lay->addWidget(grupa);
  cx_adr = new QCheckBox("drukuj adresy osób", this);
  cx_adr->setObjectName("cx_adr");
  lay->addWidget(cx_adr);
  auto* przyciski = new QDialogButtonBox(this);
  przyciski->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("BitBtn1");
  przyciski->addButton("Anuluj", QDialogButtonBox::RejectRole)->setObjectName("BitBtn2");
  connect(przyciski, &QDialogButtonBox::accepted, this, [this] { BitBtn1Click(); });
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(przyciski);
  // Comes from the session's copy, not the store; BitBtn1Click therefore updates both.
  cx_adr->setChecked(session().opcje_usera.rap_adr_os);
  cx_zaz->setChecked(opcje_sesji().czytaj(opc::rap_wyk_zaz, id_usera()));
}

void Trap_wyk_dlg::BitBtn1Click() {
  opcje_sesji().ustaw(opc::rap_adr_os, cx_adr->isChecked(), id_usera());
  opcje_sesji().ustaw(opc::rap_wyk_zaz, cx_zaz->isChecked(), id_usera());
  // Without this the next opening in the same session would show the old address setting.
  session().opcje_usera.rap_adr_os = cx_adr->isChecked();
  ok = true;
  accept();
}

}  // namespace dira
