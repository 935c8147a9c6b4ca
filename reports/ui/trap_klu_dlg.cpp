/*
 * Collects the scope of a land-use summary and hands the choices back as plain values. The
 * constructor builds the controls, offering the parties of m_osoby in two searchable lists and the
 * codes of kody_uzytkow_zestawien() as tickable items, while the precinct box leaves it without
 * rows. Once the dialog has closed, `ok` tells whether the choices count; wybrany() then turns a
 * party list into a GML id and uzytki() gives the ticked codes.
 */
#include "reports/ui/trap_klu_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "reports/zestawienia_klu.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

/// A list of parties that filters as one types (a "contains" match); the first row is none.
QComboBox* lista_osob(const std::vector<podmiot_listy>& osoby, QWidget* parent, const char* nazwa) {
  auto* cx = new QComboBox(parent);
  cx->setObjectName(nazwa);
  cx->setEditable(true);
  // Without NoInsert, pressing Enter on a typed text would add it as a row that carries no GML id.
  cx->setInsertPolicy(QComboBox::NoInsert);
  cx->setMaxVisibleItems(10);
  // Row 0 is reserved for "no party"; wybrany() relies on it and treats index 0 as no choice.
  cx->addItem("", QString());
  for (const auto& o : osoby) {
    QString opis = q(o.nazwa);
    if (!o.ojma.empty()) opis += "  (" + q(o.ojma) + ")";
    if (!o.adres.empty()) opis += "  " + q(o.adres);
    cx->addItem(opis, q(o.gml_id));
  }
  cx->setCurrentIndex(0);
  // The completer exists because setEditable(true) ran earlier, so this must stay after it.
  // "Contains" matching needs the popup mode set next, as inline completion can extend just the
  // beginning of a text.
  cx->completer()->setFilterMode(Qt::MatchContains);
  cx->completer()->setCompletionMode(QCompleter::PopupCompletion);
  cx->setMinimumWidth(420);
  cx->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  return cx;
}

}  // namespace

Trap_klu_dlg::Trap_klu_dlg(std::vector<podmiot_listy> osoby, QWidget* parent)
    : QDialog(parent), m_osoby(std::move(osoby)) {
  setWindowTitle("Raport");
  setObjectName("Trap_klu_dlg");
  auto* lay = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  cx_obr = new QComboBox(this);
  cx_obr->setObjectName("cx_obr");
  f->addRow("Obręb:", cx_obr);
  lay->addLayout(f);
  cx_zaz = new QCheckBox("tylko działki zaznaczone w tabeli działek", this);
  cx_zaz->setObjectName("cx_zaz");
  lay->addWidget(cx_zaz);

  auto* grupa_os = new QGroupBox("Tylko działki w których występuje osoba jako:", this);
  auto* fo = new QFormLayout(grupa_os);
  cx_wl = lista_osob(m_osoby, grupa_os, "cx_wl");
  cx_wd = lista_osob(m_osoby, grupa_os, "cx_wd");
  fo->addRow("Właściciel:", cx_wl);
  fo->addRow("Władający:", cx_wd);
  lay->addWidget(grupa_os);

  auto* grupa_uz = new QGroupBox("Tylko działki w których występują użytki:", this);
  auto* gu = new QVBoxLayout(grupa_uz);
  auto* bez = new QLabel("- bez względu na rodzaj użytku -", grupa_uz);
  bez->setObjectName("lb_bez_uz");
  gu->addWidget(bez);
  cx_uz = new QListWidget(grupa_uz);
  cx_uz->setObjectName("cx_uz");
  cx_uz->setFlow(QListView::LeftToRight);
  cx_uz->setWrapping(true);
  cx_uz->setResizeMode(QListView::Adjust);
  cx_uz->setGridSize(QSize(64, 22));
  cx_uz->setMinimumHeight(5 * 24);
  for (const auto& kod : kody_uzytkow_zestawien()) {
    auto* it = new QListWidgetItem(q(kod), cx_uz);
    // The handler that hides the caption is connected after this loop, so filling the list does
    // not run it; the caption starts visible, which agrees with nothing being ticked.
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Unchecked);
  }
  // The caption says what an empty choice means.
  connect(cx_uz, &QListWidget::itemChanged, this, [this, bez] { bez->setVisible(uzytki().empty()); });
  gu->addWidget(cx_uz);
  lay->addWidget(grupa_uz);

  auto* przyciski = new QDialogButtonBox(this);
  przyciski->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("BitBtn1");
  przyciski->addButton("Anuluj", QDialogButtonBox::RejectRole)->setObjectName("BitBtn2");
  connect(przyciski, &QDialogButtonBox::accepted, this, [this] {
    // Set before accept() so that whoever waits for the dialog already finds it true; "Anuluj"
    // goes to reject() and leaves it false.
    ok = true;
    accept();
  });
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(przyciski);
}

std::string Trap_klu_dlg::wybrany(const QComboBox* cx) const {
  // A typed text that names no party chooses none.
  const int i = cx->findText(cx->currentText());
  // findText() gives -1 for a text equal to no row and 0 for the blank row, and both mean "". A
  // half-typed name that was not completed from the popup therefore selects nobody.
  return i > 0 ? cx->itemData(i).toString().toStdString() : std::string();
}

std::vector<std::string> Trap_klu_dlg::uzytki() const {
  std::vector<std::string> out;
  for (int i = 0; i < cx_uz->count(); ++i)
    if (cx_uz->item(i)->checkState() == Qt::Checked) out.push_back(cx_uz->item(i)->text().toStdString());
  return out;
}

}  // namespace dira
