/*
 * Builds a parcel identifier from five dependent lists and a typed number. Each list has a vector
 * beside it in which element i describes row i, and choosing a row uses that element's code to
 * load the next level from the base. A choice also empties the levels further down and rebuilds
 * the code in the hidden ed_teryt field. zatwierdz reads that field, not the lists, so every
 * handler has to finish by refreshing it.
 */
#include "registers/ui/teryt_idd_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dira {

Tteryt_idd_dlg::Tteryt_idd_dlg(const std::filesystem::path& teryt_dat, QWidget* parent)
    : QDialog(parent), m_baza(baza_teryt::otworz(teryt_dat)) {
  setWindowTitle("Numer teryt");
  setObjectName("Tteryt_idd_dlg");
  auto* v = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  cb_nr_dz = new QLineEdit(this);
  cb_nr_dz->setObjectName("cb_nr_dz");
  f->addRow("Numer działki:", cb_nr_dz);
  // The combo pointer is passed by reference because the member is still null and is assigned
  // here. `activated` fires only on a user's action, so the setCurrentIndex calls in the handlers
  // do not trigger them again.
  auto lista = [&](QComboBox*& cb, const char* nazwa, const char* etykieta, void (Tteryt_idd_dlg::*wybor)(int)) {
    cb = new QComboBox(this);
    cb->setObjectName(nazwa);
    cb->setMaxVisibleItems(20);
    cb->setMinimumWidth(360);
    connect(cb, &QComboBox::activated, this, wybor);
    f->addRow(etykieta, cb);
  };
  lista(cb_woj, "cb_woj", "Województwo:", &Tteryt_idd_dlg::wybierz_woj);
  lista(cb_pow, "cb_pow", "Powiat:", &Tteryt_idd_dlg::wybierz_pow);
  lista(cb_gmi, "cb_gmi", "Gmina:", &Tteryt_idd_dlg::wybierz_gmi);
  lista(cb_jew, "cb_jew", "Jedn. ew.:", &Tteryt_idd_dlg::wybierz_jew);
  lista(cb_obr, "cb_obr", "Obręb:", &Tteryt_idd_dlg::wybierz_obr);
  v->addLayout(f);
  ed_teryt = new QLineEdit(this);
  ed_teryt->setObjectName("ed_teryt");
  ed_teryt->hide();
  v->addWidget(ed_teryt);
  auto* przyciski = new QDialogButtonBox(this);
  przyciski->addButton("OK", QDialogButtonBox::AcceptRole);
  przyciski->addButton("Anuluj", QDialogButtonBox::RejectRole);
  connect(przyciski, &QDialogButtonBox::accepted, this, &Tteryt_idd_dlg::zatwierdz);
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  v->addWidget(przyciski);
  // Only the top level is filled at the start; without a base all five lists stay empty.
  if (m_baza) wypelnij(cb_woj, m_woj, m_baza->wojewodztwa());
}

// Replaces the vector and the rows together, which keeps their indexes equal. A name "Abc" with
// code "01" shows as "Abc (01)"; when name and code are equal, the code appears once.
void Tteryt_idd_dlg::wypelnij(QComboBox* cb, std::vector<pozycja_teryt>& cel, std::vector<pozycja_teryt> lista) {
  cel = std::move(lista);
  cb->clear();
  for (const auto& p : cel) cb->addItem(QString::fromStdString(p.nazwa == p.kod ? p.kod : p.nazwa + " (" + p.kod + ")"));
  // Qt selects the first row when items are added to an empty combo box, so the selection is
  // cleared to make the user choose.
  cb->setCurrentIndex(-1);
}

// Gives an empty string when nothing is selected, which is how a level not yet chosen reaches
// kod_wyboru.
std::string Tteryt_idd_dlg::kod(const QComboBox* cb, const std::vector<pozycja_teryt>& l) {
  const int i = cb->currentIndex();
  return i >= 0 && i < static_cast<int>(l.size()) ? l[i].kod : std::string();
}

// `i` is -1 for no choice, otherwise it must be a valid index of m_woj, as no upper bound is
// checked here; the handlers below work alike. Setting the index matters for calls from code,
// where the combo box has not moved by itself.
void Tteryt_idd_dlg::wybierz_woj(int i) {
  cb_woj->setCurrentIndex(i);
  // The levels below belong to the former choice.
  wypelnij(cb_gmi, m_gmi, {});
  wypelnij(cb_jew, m_jew, {});
  wypelnij(cb_obr, m_obr, {});
  wypelnij(cb_pow, m_pow, m_baza && i >= 0 ? m_baza->powiaty(m_woj[i].kod) : std::vector<pozycja_teryt>{});
  pisz_teryt();
}

void Tteryt_idd_dlg::wybierz_pow(int i) {
  cb_pow->setCurrentIndex(i);
  wypelnij(cb_jew, m_jew, {});
  wypelnij(cb_obr, m_obr, {});
  wypelnij(cb_gmi, m_gmi, m_baza && i >= 0 ? m_baza->gminy(m_pow[i].kod) : std::vector<pozycja_teryt>{});
  pisz_teryt();
}

void Tteryt_idd_dlg::wybierz_gmi(int i) {
  cb_gmi->setCurrentIndex(i);
  wypelnij(cb_obr, m_obr, {});
  wypelnij(cb_jew, m_jew, m_baza && i >= 0 ? m_baza->jednostki(m_gmi[i].kod) : std::vector<pozycja_teryt>{});
  // A commune of one unit: its precincts are listed at once.
  if (m_jew.size() == 1) {
    // wybierz_jew selects the row and refreshes the code itself, hence the return straight after
    // it.
    wybierz_jew(0);
    return;
  }
  pisz_teryt();
}

void Tteryt_idd_dlg::wybierz_jew(int i) {
  cb_jew->setCurrentIndex(i);
  wypelnij(cb_obr, m_obr, m_baza && i >= 0 ? m_baza->obreby(m_jew[i].kod) : std::vector<pozycja_teryt>{});
  pisz_teryt();
}

void Tteryt_idd_dlg::wybierz_obr(int i) {
  cb_obr->setCurrentIndex(i);
  pisz_teryt();
}

// The unit's code is not among the arguments; the unit affects the result only through the
// precincts it lists.
void Tteryt_idd_dlg::pisz_teryt() {
  ed_teryt->setText(QString::fromStdString(
      kod_wyboru(kod(cb_woj, m_woj), kod(cb_pow, m_pow), kod(cb_gmi, m_gmi), kod(cb_obr, m_obr))));
}

// The dialog is accepted even when the identifier comes out empty, so a caller has to check `idd`
// as well as `ok`.
void Tteryt_idd_dlg::zatwierdz() {
  idd = identyfikator_z_wyboru(ed_teryt->text().toStdString(), cb_nr_dz->text().trimmed().toStdString());
  ok = true;
  accept();
}

}  // namespace dira
