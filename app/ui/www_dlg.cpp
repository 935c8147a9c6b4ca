/*
 * Builds two small dialogs entirely in code and hands their contents back by value. In both, the
 * constructor copies the caller's data into widgets and a const reader makes a fresh value out of
 * those widgets, so the data passed in stays untouched. The caller runs the dialog and reads the
 * result after an accepted exit; cancelling simply means not reading it. Both share one button
 * row, which ends the dialog through accept or reject.
 */
#include "app/ui/www_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace dira {

namespace {
// The length is passed along, so the view needs no terminating zero; the bytes are taken as UTF-8.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// The box is a child of `d` and goes with it; the caller still has to place it in a layout.
QDialogButtonBox* przyciski_ok(QDialog* d) {
  auto* b = new QDialogButtonBox(d);
  b->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("BitBtn1");
  b->addButton("Anuluj", QDialogButtonBox::RejectRole)->setObjectName("BitBtn2");
  QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return b;
}
}  // namespace

// klik2 has no box here: it is kept in m_klik2 so that opcje() returns it as it came in, and
// saving the dialog doesn't reset it.
Twww_opc_dlg::Twww_opc_dlg(const opcje_www& o, QWidget* parent) : QDialog(parent), m_klik2(o.klik2) {
  setObjectName("www_opc_dlg");
  setWindowTitle("Ustawienia przeglądania KW");
  auto* uklad = new QVBoxLayout(this);
  auto* grupa = new QGroupBox("Opcje", this);
  auto* g = new QVBoxLayout(grupa);
  // Adds the box to the group at once, so the order of the calls below is the order on the screen.
  auto pole = [&](const char* nazwa, const QString& tytul, bool stan) {
    auto* c = new QCheckBox(tytul, grupa);
    c->setObjectName(nazwa);
    c->setChecked(stan);
    g->addWidget(c);
    return c;
  };
  m_kw_lok = pole("cx_save_kw_lok",
                  "przy pobieraniu działu II zapisuj numery KW właścicieli wyodrębnionych lokali na \"Własną listę KW "
                  "do badania\"",
                  o.kw_lok);
  cx_klik1 = pole("cx_klik1",
                  "automatycznie \"klikaj\" w przyciski \"WYSZUKAJ KSIĘGĘ\" oraz \"PRZEGLĄDANIE AKTUALNEJ TREŚCI KW\"",
                  o.klik1);
  cx_auto_get = pole("cx_auto_get", "po kliknięciu na przycisk \"Pobierz PDF\" - automatycznie pobierz działy:", o.auto_get);
  auto* dzialy = new QHBoxLayout;
  dzialy->setContentsMargins(24, 0, 0, 0);
  // One index ties the name, the title, the box and the option together: i = 2 is cx_2, titled
  // "II", and reads and writes dzial[2]. A change of order has to be made in all of them.
  const char* nazwy[5] = {"cx_1o", "cx_1sp", "cx_2", "cx_3", "cx_4"};
  const char* tytuly[5] = {"I-O", "I-Sp", "II", "III", "IV"};
  for (int i = 0; i < 5; ++i) {
    m_dzial[i] = new QCheckBox(tytuly[i], grupa);
    m_dzial[i]->setObjectName(nazwy[i]);
    m_dzial[i]->setChecked(o.dzial[i]);
    dzialy->addWidget(m_dzial[i]);
  }
  dzialy->addStretch(1);
  g->addLayout(dzialy);
  auto* uwaga = new QLabel(
      "UWAGA!!! Powyższe opcje stosowane przy pobieraniu większej liczby KW (>10) skutkują czasową blokadą po stronie "
      "serwisu EKW. Jeśli chcesz pobierać jednorazowo większą liczbę ksiąg wyłącz powyższe opcje.",
      grupa);
  // Without wrapping, the label would ask for the width of its whole text and stretch the dialog.
  uwaga->setWordWrap(true);
  uwaga->setStyleSheet("color: #e05050; font-weight: bold;");
  g->addWidget(uwaga);
  uklad->addWidget(grupa);
  uklad->addWidget(przyciski_ok(this));
  resize(620, sizeHint().height());
}

// Starts from a default opcje_www and overwrites it from the boxes, with klik2 taken from the
// value kept at construction.
opcje_www Twww_opc_dlg::opcje() const {
  opcje_www o;
  o.kw_lok = m_kw_lok->isChecked();
  o.klik1 = cx_klik1->isChecked();
  o.klik2 = m_klik2;
  o.auto_get = cx_auto_get->isChecked();
  for (int i = 0; i < 5; ++i) o.dzial[i] = m_dzial[i]->isChecked();
  return o;
}

Twww_ulu_dlg::Twww_ulu_dlg(const std::vector<ulubiona>& lista, QWidget* parent) : QDialog(parent) {
  setObjectName("www_ulu_dlg");
  setWindowTitle("Ulubione strony www");
  auto* uklad = new QVBoxLayout(this);
  m_view = new QTableWidget(0, 2, this);
  m_view->setObjectName("view");
  m_view->setHorizontalHeaderLabels({"Nazwa", "Link"});
  // The link column takes the width left over by the name column, also when the dialog is resized.
  m_view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  m_view->setColumnWidth(0, 180);
  m_view->verticalHeader()->hide();
  for (const auto& u : lista) {
    const int r = m_view->rowCount();
    m_view->insertRow(r);
    m_view->setItem(r, 0, new QTableWidgetItem(q(u.naz)));
    m_view->setItem(r, 1, new QTableWidgetItem(q(u.link)));
  }
  auto* dol = new QHBoxLayout;
  auto* dod = new QPushButton("Dodaj", this);
  dod->setObjectName("btn_dod");
  auto* del = new QPushButton("Usuń", this);
  del->setObjectName("btn_del");
  connect(dod, &QPushButton::clicked, this, &Twww_ulu_dlg::btn_dodClick);
  connect(del, &QPushButton::clicked, this, &Twww_ulu_dlg::btn_delClick);
  dol->addWidget(dod);
  dol->addWidget(del);
  dol->addStretch(1);
  dol->addWidget(przyciski_ok(this));
  uklad->addWidget(m_view, 1);
  uklad->addLayout(dol);
  resize(640, 360);
}

// The new row gets empty items in both cells and its name cell becomes current, ready for typing.
void Twww_ulu_dlg::btn_dodClick() {
  const int r = m_view->rowCount();
  m_view->insertRow(r);
  m_view->setItem(r, 0, new QTableWidgetItem);
  m_view->setItem(r, 1, new QTableWidgetItem);
  m_view->setCurrentCell(r, 0);
}

void Twww_ulu_dlg::btn_delClick() {
  // currentRow() is -1 when no cell is current, for example in an empty table; nothing is removed
  // then.
  if (m_view->currentRow() >= 0) m_view->removeRow(m_view->currentRow());
}

// Rows come back in table order, blank ones included: a row added and left empty yields a pair of
// empty strings.
std::vector<ulubiona> Twww_ulu_dlg::lista() const {
  std::vector<ulubiona> w;
  for (int r = 0; r < m_view->rowCount(); ++r) {
    // A cell may hold no item, for which item() returns null; it reads as an empty string.
    auto t = [&](int k) { return m_view->item(r, k) ? m_view->item(r, k)->text().toStdString() : std::string(); };
    w.push_back({t(0), t(1)});
  }
  return w;
}

}  // namespace dira
