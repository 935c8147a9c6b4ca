/*
 * Offers a list of names in a combo box, where OK copies the selected one into `atlas` and sets
 * `ok`, while cancelling goes straight to reject and changes neither.
 */
#include "common/ui/tatlas_pytaj_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace dira {

Tatlas_pytaj_dlg::Tatlas_pytaj_dlg(const std::vector<QString>& atlasy, const QString& biezacy, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("Wybierz atlas");
  setObjectName("Tatlas_pytaj_dlg");
  auto* lay = new QVBoxLayout(this);
  auto* grupa = new QGroupBox("Atlas:", this);
  auto* g = new QVBoxLayout(grupa);
  cx_naz = new QComboBox(grupa);
  cx_naz->setObjectName("cx_naz");
  cx_naz->setEditable(false);
  for (const auto& a : atlasy) cx_naz->addItem(a);
  g->addWidget(cx_naz);
  lay->addWidget(grupa);
  const int i = biezacy.isEmpty() ? -1 : cx_naz->findText(biezacy);
  // An empty or unlisted `biezacy` falls back to the first entry; an empty list gives -1, no
  // selection, and OK then stores an empty `atlas`.
  cx_naz->setCurrentIndex(i >= 0 ? i : (cx_naz->count() > 0 ? 0 : -1));
  auto* przyciski = new QDialogButtonBox(this);
  przyciski->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("BitBtn1");
  przyciski->addButton("Anuluj", QDialogButtonBox::RejectRole)->setObjectName("BitBtn2");
  connect(przyciski, &QDialogButtonBox::accepted, this, [this] { BitBtn1Click(); });
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(przyciski);
  resize(320, sizeHint().height());
}

void Tatlas_pytaj_dlg::BitBtn1Click() {
  // Both fields are set before accept(), so whoever reacts to the dialog's end already finds the
  // result.
  ok = true;
  atlas = cx_naz->currentText();
  accept();
}

}  // namespace dira
