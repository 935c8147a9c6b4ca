/*
 * Builds the report dialog from the user's stored options and the project's categories, and writes
 * the options back when it is accepted. Cancelling leaves both the options and `ok` untouched. The
 * ticked categories are not stored; the caller reads them from the list through kategorie().
 */
#include "points/ui/punkty_rap_dlg.h"

#include <QCheckBox>
#include <QCollator>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "model/opcje.h"
#include "points/opcje_wpisy.h"
#include "points/punkty_raporty.h"

namespace dira {

Tpunkty_rap_dlg::Tpunkty_rap_dlg(const std::vector<std::string>& kategorie, QWidget* parent) : QDialog(parent) {
  setObjectName("Tpunkty_rap_dlg");
  setWindowTitle("Raport");
  auto* l = new QVBoxLayout(this);
  auto* zakres = new QGroupBox("Zakres:", this);
  auto* zl = new QVBoxLayout(zakres);
  rb_wszystkie = new QRadioButton("wszystkie punkty", zakres);
  rb_wszystkie->setObjectName("rb_wszystkie");
  rb_zaznaczone = new QRadioButton("zaznaczone punkty", zakres);
  rb_zaznaczone->setObjectName("rb_zaznaczone");
  zl->addWidget(rb_wszystkie);
  zl->addWidget(rb_zaznaczone);
  l->addWidget(zakres);
  cx_id_dot = new QCheckBox(
      "dla punktów nowych (na wykazach wsp.) wstawiaj w kolumnie \"Identyfikator\" wartość z pola \"Numer\"", this);
  cx_id_dot->setObjectName("cx_id_dot");
  l->addWidget(cx_id_dot);
  auto* grupa = new QGroupBox("Kategoria:", this);
  auto* gl = new QVBoxLayout(grupa);
  lista_kat = new QListWidget(grupa);
  lista_kat->setObjectName("lista_kat");
  QStringList nazwy;
  // Points without a category appear under the label kategoria_pusta. kategorie() returns the
  // texts of the list, so its set holds that label and not "".
  for (const auto& k : kategorie)
    nazwy << (k.empty() ? QString::fromUtf8(kategoria_pusta.data(), static_cast<qsizetype>(kategoria_pusta.size()))
                        : QString::fromStdString(k));
  // Polish collation puts "Ł" right after "L"; a plain comparison of character codes would put it
  // after "Z".
  QCollator c(QLocale(QLocale::Polish, QLocale::Poland));
  std::sort(nazwy.begin(), nazwy.end(), [&c](const QString& a, const QString& b) { return c.compare(a, b) < 0; });
  for (const auto& n : nazwy) {
    auto* i = new QListWidgetItem(n, lista_kat);
    i->setFlags(i->flags() | Qt::ItemIsUserCheckable);
    i->setCheckState(Qt::Checked);
  }
  gl->addWidget(lista_kat);
  l->addWidget(grupa, 1);
  auto* przyciski = new QDialogButtonBox(this);
  przyciski->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("btn_ok");
  przyciski->addButton("Anuluj", QDialogButtonBox::RejectRole)->setObjectName("btn_anuluj");
  // accept() is virtual, so the connection reaches the override below, which saves the options
  // before closing.
  connect(przyciski, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  l->addWidget(przyciski);

  // A stored range of 3 is read as the selected points.
  (opcje_sesji().czytaj(opc::rap_pkt_zakres) == 1 ? rb_wszystkie : rb_zaznaczone)->setChecked(true);
  cx_id_dot->setChecked(opcje_sesji().czytaj(opc::rap_pkt_id_dot));
  resize(560, 420);
}

// With the categories A and B, ticking only A gives {A}, ticking both gives nullopt, and ticking
// none gives an empty set. Callers must tell the last two apart: no restriction against no
// category at all. An empty list also gives nullopt.
std::optional<std::set<std::string>> Tpunkty_rap_dlg::kategorie() const {
  std::set<std::string> out;
  bool wszystkie = true;
  for (int i = 0; i < lista_kat->count(); ++i) {
    if (lista_kat->item(i)->checkState() == Qt::Checked) out.insert(lista_kat->item(i)->text().toStdString());
    else wszystkie = false;
  }
  if (wszystkie) return std::nullopt;
  return out;
}

void Tpunkty_rap_dlg::accept() {
  auto& o = opcje_sesji();
  o.razem(opc::rap_pkt_zakres.miejsce, [&] {
    // Stored as 1 for every point and 2 for the selected ones, matching the test for 1 in the
    // constructor.
    o.ustaw(opc::rap_pkt_zakres, rb_zaznaczone->isChecked() ? 2 : 1);
    o.ustaw(opc::rap_pkt_id_dot, cx_id_dot->isChecked());
  });
  ok = true;
  QDialog::accept();
}

}  // namespace dira
