/*
 * Provides two dialogs for the land-use class analysis: one asks for the scope, thresholds and
 * layers, the other edits the dictionary of permitted classes. The options dialog holds the
 * dictionary in `tslo` and opens the editor on it, passing on the callback that saves it. In the
 * editor the grid is the working copy, and przepisz rebuilds the vector from it after edits,
 * additions and removals. The options are stored when the options dialog is confirmed, and the
 * caller then takes them through opcje().
 */
#include "reports/ui/trap_ana_kl_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/session.h"
#include "common/konwersje.h"
#include "common/ui/tgis_war_dlg.h"
#include "model/opcje.h"
#include "reports/opcje_wpisy.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string id_usera() { return std::to_string(session().akt_user_id); }

// Connects only the "Anuluj" side. Each dialog connects `accepted` itself, because it has to save
// before it closes.
QDialogButtonBox* przyciski(QDialog* d) {
  auto* p = new QDialogButtonBox(d);
  p->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("BitBtn1");
  p->addButton("Anuluj", QDialogButtonBox::RejectRole)->setObjectName("BitBtn2");
  QObject::connect(p, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return p;
}

}  // namespace

Trap_slo_uz_dlg::Trap_slo_uz_dlg(std::vector<klasa_slownika>& t, QWidget* parent) : QDialog(parent), m_tslo(t) {
  setWindowTitle("Słownik dopuszczalnych klasużytków");
  setObjectName("Trap_slo_uz_dlg");
  resize(420, 480);
  auto* lay = new QVBoxLayout(this);
  szukaj = new QLineEdit(this);
  szukaj->setObjectName("ed_szukaj");
  szukaj->setPlaceholderText("Szukaj...");
  lay->addWidget(szukaj);
  grid = new QTableWidget(0, 3, this);
  grid->setObjectName("view_slo");
  grid->setHorizontalHeaderLabels({"OFU", "OZU", "OZK"});
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grid->verticalHeader()->hide();
  lay->addWidget(grid, 1);
  auto* nav = new QHBoxLayout;
  auto* dodaj = new QToolButton(this);
  dodaj->setObjectName("btn_dodaj");
  dodaj->setText("+");
  dodaj->setToolTip("Dodaj");
  auto* usun = new QToolButton(this);
  usun->setObjectName("btn_usun");
  usun->setText("−");
  usun->setToolTip("Usuń");
  licznik = new QLabel(this);
  licznik->setObjectName("lb_licznik");
  nav->addWidget(dodaj);
  nav->addWidget(usun);
  nav->addStretch(1);
  nav->addWidget(licznik);
  lay->addLayout(nav);
  auto* p = przyciski(this);
  // The grid is copied once more before saving. When `zapisz` returns false the dialog stays open
  // with `ok` unset, so the user can try again or cancel; with no callback set the dialog just
  // closes.
  connect(p, &QDialogButtonBox::accepted, this, [this] {
    przepisz();
    if (zapisz && !zapisz(m_tslo)) {
      QMessageBox::warning(this, "DIRA.k5", "Nie mogę zapisać słownika na serwerze.");
      return;
    }
    ok = true;
    accept();
  });
  lay->addWidget(p);
  wczytaj();
  connect(grid, &QTableWidget::itemChanged, this, [this] { przepisz(); });
  connect(grid, &QTableWidget::currentCellChanged, this, [this] { odswiez_licznik(); });
  connect(dodaj, &QToolButton::clicked, this, [this] {
    // Clearing the search first shows all rows again, so the new one appears at the end of the
    // full list. With 5 rows the new index is 5 and the counter reads "6 z 6".
    szukaj->clear();
    const int r = grid->rowCount();
    grid->insertRow(r);
    for (int c = 0; c < 3; ++c) grid->setItem(r, c, new QTableWidgetItem());
    grid->setCurrentCell(r, 0);
    grid->editItem(grid->item(r, 0));
    przepisz();
  });
  connect(usun, &QToolButton::clicked, this, [this] {
    if (grid->currentRow() < 0) return;
    grid->removeRow(grid->currentRow());
    // Removing a row does not emit itemChanged, so the vector has to be rebuilt here.
    przepisz();
  });
  connect(szukaj, &QLineEdit::textChanged, this, [this](const QString& t) {
    for (int r = 0; r < grid->rowCount(); ++r) {
      // An empty search shows every row. Otherwise one matching column is enough, in any letter
      // case, and the loop stops at it. Hiding is only for display: przepisz still copies hidden
      // rows.
      bool jest = t.isEmpty();
      for (int c = 0; c < 3 && !jest; ++c)
        if (grid->item(r, c) && grid->item(r, c)->text().contains(t, Qt::CaseInsensitive)) jest = true;
      grid->setRowHidden(r, !jest);
    }
  });
}

// Fills the grid from a sorted copy and leaves m_tslo in its own order until the next przepisz.
void Trap_slo_uz_dlg::wczytaj() {
  auto v = m_tslo;
  // Ordered by `ofu`, then `ozu`: (B, b), (A, z), (A, c) become (A, c), (A, z), (B, b). `ozk` is
  // not compared, and the stable sort keeps rows with an equal pair in their stored order.
  std::stable_sort(v.begin(), v.end(), [](const klasa_slownika& a, const klasa_slownika& b) {
    return std::tie(a.ofu, a.ozu) < std::tie(b.ofu, b.ozu);
  });
  // Keeps setItem from firing itemChanged, whose handler would rebuild m_tslo from a half-filled
  // grid. The current-cell signal is held back as well, hence the direct call to odswiez_licznik
  // at the end.
  const QSignalBlocker b(grid);
  grid->setRowCount(static_cast<int>(v.size()));
  for (int r = 0; r < static_cast<int>(v.size()); ++r) {
    grid->setItem(r, 0, new QTableWidgetItem(q(v[static_cast<size_t>(r)].ofu)));
    grid->setItem(r, 1, new QTableWidgetItem(q(v[static_cast<size_t>(r)].ozu)));
    grid->setItem(r, 2, new QTableWidgetItem(q(v[static_cast<size_t>(r)].ozk)));
  }
  if (!v.empty()) grid->setCurrentCell(0, 0);
  odswiez_licznik();
}

void Trap_slo_uz_dlg::przepisz() {
  m_tslo.clear();
  const auto txt = [this](int r, int c) {
    // A cell may have no item yet: while a row is being added its cells are set one at a time, and
    // each one can trigger przepisz. Such a cell counts as empty.
    return grid->item(r, c) ? obetnij_spacje(grid->item(r, c)->text().toStdString()) : std::string();
  };
  for (int r = 0; r < grid->rowCount(); ++r) m_tslo.push_back({txt(r, 0), txt(r, 1), txt(r, 2)});
  odswiez_licznik();
}

void Trap_slo_uz_dlg::odswiez_licznik() {
  // With no current row currentRow() is -1, so an empty grid shows "0 z 0"; the third row of
  // twelve shows "3 z 12".
  licznik->setText(QString("%1 z %2").arg(grid->currentRow() + 1).arg(grid->rowCount()));
}

Trap_ana_kl_dlg::Trap_ana_kl_dlg(std::vector<klasa_slownika> t, QStringList warstwy, QWidget* parent)
    : QDialog(parent), tslo(std::move(t)), m_warstwy(std::move(warstwy)) {
  setWindowTitle("Raport");
  setObjectName("Trap_ana_kl_dlg");
  auto* lay = new QVBoxLayout(this);
  auto* zakres = new QGroupBox("Zakres:", this);
  auto* z = new QVBoxLayout(zakres);
  rb_1 = new QRadioButton("wszystkie działki", zakres);
  rb_1->setObjectName("rb_1");
  rb_2 = new QRadioButton("zaznaczone działki", zakres);
  rb_2->setObjectName("rb_2");
  z->addWidget(rb_1);
  z->addWidget(rb_2);
  lay->addWidget(zakres);

  auto* analiza = new QGroupBox("Analiza:", this);
  auto* a = new QGridLayout(analiza);
  cx_l_kl = new QCheckBox("różnice w liczbie klasoużytków", analiza);
  cx_l_kl->setObjectName("cx_l_kl");
  cx_pow_kl = new QCheckBox("różnice w powierzchni większe (lub równe) od wartości [m2]:", analiza);
  cx_pow_kl->setObjectName("cx_pow_kl");
  cx_pow = new QDoubleSpinBox(analiza);
  cx_pow->setObjectName("cx_pow");
  // Has to come before the value is set: the spin box's default maximum is 99.99, which would cut
  // the default of 100.
  cx_pow->setRange(0, 1e9);
  cx_pow->setDecimals(2);
  cx_slow = new QCheckBox("oznaczenie klasoużytku spoza słownika:", analiza);
  cx_slow->setObjectName("cx_slow");
  auto* slo = new QPushButton("Słownik", analiza);
  slo->setObjectName("cxButton1");
  a->addWidget(cx_l_kl, 0, 0, 1, 2);
  a->addWidget(cx_pow_kl, 1, 0);
  a->addWidget(cx_pow, 1, 1);
  a->addWidget(cx_slow, 2, 0);
  a->addWidget(slo, 2, 1);
  lay->addWidget(analiza);

  auto* war = new QGroupBox("Warstwy do rozliczenie klasoużytków:", this);
  auto* w = new QGridLayout(war);
  // Adds one row with a caption, a field and a chooser button, and returns the field. The field is
  // read-only, so its text comes from the stored option or from get_war, not from typing.
  const auto pole_warstwy = [&](int wiersz, const char* podpis, const char* nazwa) {
    auto* ed = new QLineEdit(war);
    ed->setObjectName(nazwa);
    ed->setReadOnly(true);
    ed->setMinimumWidth(260);
    auto* wybierz = new QToolButton(war);
    wybierz->setObjectName(QString(nazwa) + "_btn");
    wybierz->setText("...");
    connect(wybierz, &QToolButton::clicked, this, [this, ed] {
      // An empty name means the choice was cancelled, and the field keeps its layer.
      if (const QString n = get_war(); !n.isEmpty()) ed->setText(n);
    });
    w->addWidget(new QLabel(podpis, war), wiersz, 0);
    w->addWidget(ed, wiersz, 1);
    w->addWidget(wybierz, wiersz, 2);
    return ed;
  };
  ed_nowe_uz = pole_warstwy(0, "Użytki gruntowe:", "ed_nowe_uz");
  ed_nowe_kl = pole_warstwy(1, "Klasyfikacja gruntów:", "ed_nowe_kl");
  lay->addWidget(war);

  auto* p = przyciski(this);
  connect(p, &QDialogButtonBox::accepted, this, [this] { BitBtn1Click(); });
  lay->addWidget(p);
  connect(slo, &QPushButton::clicked, this, [this] { slownik(); });

  const int zak = opcje_sesji().czytaj(opc::rap_ana_kl_zak, id_usera());
  // Only a stored 2 selects the marked parcels; any other value, such as 0 or 7, falls back to all
  // parcels.
  rb_1->setChecked(zak != 2);
  rb_2->setChecked(zak == 2);
  cx_l_kl->setChecked(opcje_sesji().czytaj(opc::rap_ana_l_kl, id_usera()));
  cx_pow_kl->setChecked(opcje_sesji().czytaj(opc::rap_ana_pow_kl, id_usera()));
  cx_slow->setChecked(opcje_sesji().czytaj(opc::rap_ana_slow, id_usera()));
  cx_pow->setValue(100);
  const std::string prog = opcje_sesji().czytaj(opc::rap_ana_pow, id_usera());
  // A result of 0 is accepted only when the text really is a zero, such as "0" or "0.00"; for
  // other texts that give 0 the default of 100 stays. A stored "250.50" gives 250.5.
  if (const auto v = txt_float(prog); v != 0 || prog == "0" || prog.starts_with("0.")) cx_pow->setValue(v);
  // The layer names are read without a user id, as BitBtn1Click stores them with the project and
  // not per user.
  ed_nowe_uz->setText(q(opcje_sesji().czytaj(opc::rap_ana_nowe_uz)));
  ed_nowe_kl->setText(q(opcje_sesji().czytaj(opc::rap_ana_nowe_kl)));
}

QString Trap_ana_kl_dlg::get_war() {
  Tgis_war_dlg d("", m_warstwy, 0, false, this);
  d.exec();
  return d.ok ? d.wybrana() : QString();
}

void Trap_ana_kl_dlg::slownik() {
  Trap_slo_uz_dlg d(tslo, this);
  // Has to be set before exec, since the editor looks for the callback when "OK" is pressed.
  d.zapisz = zapisz_slownik;
  d.exec();
}

// Reads the widgets as they stand. The choice between all and marked parcels is not included; it
// is found in rb_1 and rb_2. The layers go in a fixed order, land uses first and classification
// second.
opcje_analizy_klu Trap_ana_kl_dlg::opcje() const {
  opcje_analizy_klu o;
  o.l_kl = cx_l_kl->isChecked();
  o.pow_kl = cx_pow_kl->isChecked();
  o.prog = cx_pow->value();
  o.slow = cx_slow->isChecked();
  o.warstwy = {ed_nowe_uz->text().toStdString(), ed_nowe_kl->text().toStdString()};
  return o;
}

void Trap_ana_kl_dlg::BitBtn1Click() {
  auto& m = opcje_sesji();
  const std::string id = id_usera();
  // The options are written in two groups by where they are kept: the user's own choices on the
  // server under the user id, the layer names in the project.
  m.razem(miejsce_opcji::serwer, [&] {
    m.ustaw(opc::rap_ana_kl_zak, rb_1->isChecked() ? 1 : 2, id);
    m.ustaw(opc::rap_ana_l_kl, cx_l_kl->isChecked(), id);
    m.ustaw(opc::rap_ana_pow_kl, cx_pow_kl->isChecked(), id);
    m.ustaw(opc::rap_ana_slow, cx_slow->isChecked(), id);
    m.ustaw(opc::rap_ana_pow, liczba_txt(cx_pow->value(), 2), id);
  });
  m.razem(miejsce_opcji::projekt, [&] {
    m.ustaw(opc::rap_ana_nowe_uz, ed_nowe_uz->text().toStdString());
    m.ustaw(opc::rap_ana_nowe_kl, ed_nowe_kl->text().toStdString());
  });
  ok = true;
  accept();
}

}  // namespace dira
