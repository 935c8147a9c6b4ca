/*
 * Asks which layers should follow a moved point, offering them as a list of check boxes. The names
 * come in through ustaw, directly or from the second constructor, and after the dialog closes with
 * ok true the opener reads the remaining ticks with zaznaczone. Cancelling leaves ok untouched, so
 * the ticks alone don't show that the user agreed.
 */
#include "common/ui/tgis_war_move_pkt_dlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace dira {

Tgis_war_move_pkt_dlg::Tgis_war_move_pkt_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("Wskaż warstwy"));
  setObjectName(QStringLiteral("Tgis_war_move_pkt_dlg"));
  setMinimumWidth(460);
  auto* l = new QVBoxLayout(this);
  cx_1 = new QListWidget(this);
  cx_1->setObjectName(QStringLiteral("cx_1"));
  l->addWidget(cx_1, 1);
  lb_1 = new QLabel(QString::fromUtf8("Przesuwany punkt jest używany jako punkt załamania linii, w obiektach z "
                                      "poniższych warstw. Jeśli chcesz przesunąć również punkty tych obiektów - "
                                      "wskaż warstwy, dla których przesunięcie ma być wykonane."),
                    this);
  lb_1->setObjectName(QStringLiteral("lb_1"));
  lb_1->setWordWrap(true);
  l->addWidget(lb_1);
  auto* b = new QDialogButtonBox(this);
  btn_ok = b->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_anuluj = b->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
  btn_anuluj->setObjectName(QStringLiteral("btn_anuluj"));
  connect(b, &QDialogButtonBox::accepted, this, [this] {
    ok = true;
    accept();
  });
  connect(b, &QDialogButtonBox::rejected, this, &QDialog::reject);
  l->addWidget(b);
}

Tgis_war_move_pkt_dlg::Tgis_war_move_pkt_dlg(const QStringList& warstwy, QWidget* parent)
    : Tgis_war_move_pkt_dlg(parent) {
  // The delegated constructor has already created cx_1, which ustaw fills.
  ustaw(warstwy);
}

void Tgis_war_move_pkt_dlg::ustaw(const QStringList& nazwy) {
  cx_1->clear();
  for (const auto& n : nazwy) {
    // Constructing the item with cx_1 as its parent appends it and gives the list ownership, so no
    // addItem follows.
    auto* it = new QListWidgetItem(n, cx_1);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    // The check state is what makes the row show a box at all; ticked means that the user opts
    // layers out.
    it->setCheckState(Qt::Checked);
  }
}

QStringList Tgis_war_move_pkt_dlg::zaznaczone() const {
  QStringList out;
  for (int i = 0; i < cx_1->count(); ++i)
    if (cx_1->item(i)->checkState() == Qt::Checked) out << cx_1->item(i)->text();
  return out;
}

}  // namespace dira
