/*
 * Builds a TERYT code from five dependent lists. Each combo box is paired with a vector in the
 * same order, so an index in one is an index in the other. Choosing a level fills the next list
 * from the base and rewrites the code field through pisz_teryt. A search hit and the choice
 * restored from opcje.ini take the same wybierz_ methods, from the top level down, because a
 * level's list is filled by the choice above it. If the base did not open, the lists stay empty
 * and the code can still be typed.
 */
#include "app/ui/teryt_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/io/ini.h"

namespace dira {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// The -1 for a missing code can go straight to a wybierz_ method, where it means that nothing is
// chosen.
int indeks_kodu(const std::vector<pozycja_teryt>& l, const std::string& kod) {
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i].kod == kod) return static_cast<int>(i);
  return -1;
}
int indeks_nazwy(const std::vector<pozycja_teryt>& l, const std::string& nazwa) {
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i].nazwa == nazwa) return static_cast<int>(i);
  return -1;
}
}  // namespace

Tteryt_dlg::Tteryt_dlg(const std::filesystem::path& teryt_dat, std::filesystem::path dir_user, QWidget* parent)
    : QDialog(parent), m_baza(baza_teryt::otworz(teryt_dat)), m_dir_user(std::move(dir_user)) {
  setWindowTitle("Numer teryt");
  setObjectName("Tteryt_dlg");
  auto* v = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  ed_teryt = new QLineEdit(this);
  ed_teryt->setObjectName("ed_teryt");
  f->addRow("Wprowadź numer teryt:", ed_teryt);
  v->addLayout(f);
  v->addWidget(new QLabel("lub wybierz korzystając z poniższych list:", this));
  auto* l = new QFormLayout;
  // Takes the member pointer by reference, so the new combo box is stored in the dialog's own
  // field.
  auto lista = [&](QComboBox*& cb, const char* nazwa, const char* etykieta, void (Tteryt_dlg::*wybor)(int)) {
    cb = new QComboBox(this);
    cb->setObjectName(nazwa);
    cb->setMaxVisibleItems(20);
    cb->setMinimumWidth(360);
    // activated comes from the user's choice and not from setCurrentIndex, so the wybierz_ methods
    // can set the index without calling themselves again.
    connect(cb, &QComboBox::activated, this, wybor);
    l->addRow(etykieta, cb);
  };
  lista(cb_woj, "cb_woj", "- województwo:", &Tteryt_dlg::wybierz_woj);
  lista(cb_pow, "cb_pow", "- powiat:", &Tteryt_dlg::wybierz_pow);
  lista(cb_gmi, "cb_gmi", "- gmina:", &Tteryt_dlg::wybierz_gmi);
  lista(cb_jew, "cb_jew", "- jedn. ew.:", &Tteryt_dlg::wybierz_jew);
  lista(cb_obr, "cb_obr", "- obręb:", &Tteryt_dlg::wybierz_obr);
  v->addLayout(l);

  auto* fs = new QFormLayout;
  ed_szukaj = new QLineEdit(this);
  ed_szukaj->setObjectName("ed_szukaj");
  ed_szukaj->setPlaceholderText("początek nazwy lub identyfikatora obrębu");
  connect(ed_szukaj, &QLineEdit::textEdited, this, [this](const QString& t) { szukaj(t.toStdString()); });
  fs->addRow("Szukaj obrębu:", ed_szukaj);
  v->addLayout(fs);
  lb_znalezione = new QListWidget(this);
  lb_znalezione->setObjectName("lb_znalezione");
  lb_znalezione->setMaximumHeight(140);
  connect(lb_znalezione, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* it) { wybierz_znaleziony(lb_znalezione->row(it)); });
  v->addWidget(lb_znalezione);

  auto* przyciski = new QDialogButtonBox(this);
  przyciski->addButton("OK", QDialogButtonBox::AcceptRole);
  przyciski->addButton("Anuluj", QDialogButtonBox::RejectRole);
  connect(przyciski, &QDialogButtonBox::accepted, this, &Tteryt_dlg::zatwierdz);
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  v->addWidget(przyciski);

  // The voivodeships must be listed before przywroc looks up the saved names.
  if (m_baza) wypelnij(cb_woj, m_woj, m_baza->wojewodztwa());
  przywroc();
}

// Replaces a combo box's entries together with its paired vector, which keeps their indexes in
// step. An empty list clears the level.
void Tteryt_dlg::wypelnij(QComboBox* cb, std::vector<pozycja_teryt>& cel, std::vector<pozycja_teryt> lista) {
  cel = std::move(lista);
  cb->clear();
  // A name "A" with code "02" is shown as "A (02)"; where the base gives the code as the name, the
  // code is shown once.
  for (const auto& p : cel) cb->addItem(q(p.nazwa == p.kod ? p.kod : p.nazwa + " (" + p.kod + ")"));
  // Qt selects the first item added to an empty combo box. Without this reset it would count as
  // chosen and pisz_teryt would put its code in the field.
  cb->setCurrentIndex(-1);
}

std::string Tteryt_dlg::nazwa(const QComboBox* cb, const std::vector<pozycja_teryt>& l) const {
  const int i = cb->currentIndex();
  // A name equal to the code means that no real name is known, so callers get an empty text.
  if (i < 0 || i >= static_cast<int>(l.size()) || l[i].nazwa == l[i].kod) return {};
  return l[i].nazwa;
}

std::string Tteryt_dlg::kod() const { return ed_teryt->text().trimmed().toStdString(); }
std::string Tteryt_dlg::woj() const { return nazwa(cb_woj, m_woj); }
std::string Tteryt_dlg::pow() const { return nazwa(cb_pow, m_pow); }
std::string Tteryt_dlg::gmi() const { return nazwa(cb_gmi, m_gmi); }
std::string Tteryt_dlg::obr() const { return nazwa(cb_obr, m_obr); }

void Tteryt_dlg::wybierz_woj(int i) {
  // Already so after a user's choice, but needed when the method is called from code.
  cb_woj->setCurrentIndex(i);
  // The levels below belong to the former choice.
  wypelnij(cb_gmi, m_gmi, {});
  wypelnij(cb_jew, m_jew, {});
  wypelnij(cb_obr, m_obr, {});
  if (m_baza && i >= 0) wypelnij(cb_pow, m_pow, m_baza->powiaty(m_woj[i].kod));
  pisz_teryt();
}
void Tteryt_dlg::wybierz_pow(int i) {
  cb_pow->setCurrentIndex(i);
  wypelnij(cb_jew, m_jew, {});
  wypelnij(cb_obr, m_obr, {});
  if (m_baza && i >= 0) wypelnij(cb_gmi, m_gmi, m_baza->gminy(m_pow[i].kod));
  pisz_teryt();
}
void Tteryt_dlg::wybierz_gmi(int i) {
  cb_gmi->setCurrentIndex(i);
  wypelnij(cb_obr, m_obr, {});
  if (m_baza && i >= 0) {
    wypelnij(cb_jew, m_jew, m_baza->jednostki(m_gmi[i].kod));
    // A commune of one unit: its precincts are listed at once.
    if (m_jew.size() == 1) {
      // Sets the index directly instead of calling wybierz_jew, as pisz_teryt follows below
      // anyway.
      cb_jew->setCurrentIndex(0);
      wypelnij(cb_obr, m_obr, m_baza->obreby(m_jew[0].kod));
    }
  }
  pisz_teryt();
}
void Tteryt_dlg::wybierz_jew(int i) {
  cb_jew->setCurrentIndex(i);
  if (m_baza && i >= 0) wypelnij(cb_obr, m_obr, m_baza->obreby(m_jew[i].kod));
  pisz_teryt();
}
void Tteryt_dlg::wybierz_obr(int i) {
  cb_obr->setCurrentIndex(i);
  pisz_teryt();
}

// Overwrites the code field, including anything typed there, with the code of the chosen levels.
// The unit is not passed on: it decides which precincts are listed, not the code itself.
void Tteryt_dlg::pisz_teryt() {
  auto kod_z = [](const QComboBox* cb, const std::vector<pozycja_teryt>& l) {
    const int i = cb->currentIndex();
    return i >= 0 && i < static_cast<int>(l.size()) ? l[i].kod : std::string();
  };
  ed_teryt->setText(q(kod_wyboru(kod_z(cb_woj, m_woj), kod_z(cb_pow, m_pow), kod_z(cb_gmi, m_gmi),
                                 kod_z(cb_obr, m_obr))));
}

// Rebuilds the result list and m_znalezione together, because wybierz_znaleziony uses the list's
// row as an index into the vector.
void Tteryt_dlg::szukaj(const std::string& tekst) {
  lb_znalezione->clear();
  m_znalezione.clear();
  if (!m_baza || tekst.empty()) return;
  m_znalezione = m_baza->szukaj(tekst);
  for (const auto& o : m_znalezione) lb_znalezione->addItem(q(o.id_obr + "  " + o.nazwa_obr));
}

void Tteryt_dlg::wybierz_znaleziony(int i) {
  if (!m_baza || i < 0 || i >= static_cast<int>(m_znalezione.size())) return;
  const auto o = m_znalezione[i];
  // The order matters: each call fills the list in which the next line looks up its code.
  wybierz_woj(indeks_kodu(m_woj, o.kod_woj));
  wybierz_pow(indeks_kodu(m_pow, o.kod_pow2));
  wybierz_gmi(indeks_kodu(m_gmi, o.kod_gmi2));
  wybierz_jew(indeks_kodu(m_jew, o.kod_jed));
  wybierz_obr(indeks_kodu(m_obr, o.id_obr));
}

// Repeats the saved choice level by level and stops at the first name not found. If the
// voivodeship and county match but the commune does not, those two stay chosen and the code is
// theirs.
void Tteryt_dlg::przywroc() {
  const auto ini = kit::io::ini_file::load(m_dir_user / "opcje.ini");
  // Pointers, not copies: m_pow is still empty here and is filled by wybierz_woj in the round
  // before it is searched.
  const std::vector<pozycja_teryt>* poziomy[] = {&m_woj, &m_pow, &m_gmi, &m_jew};
  const char* klucze[] = {"woj", "pow", "gmi", "jew"};
  for (int k = 0; k < 4; ++k) {
    const int i = indeks_nazwy(*poziomy[k], ini.read("TERYT", klucze[k]));
    if (i < 0) return;
    switch (k) {
      case 0: wybierz_woj(i); break;
      case 1: wybierz_pow(i); break;
      case 2: wybierz_gmi(i); break;
      default: wybierz_jew(i); break;
    }
  }
  // The precinct is shown chosen; the code stays the one of the levels above until it is
  // chosen again.
  cb_obr->setCurrentIndex(indeks_nazwy(m_obr, ini.read("TERYT", "obr")));
}

void Tteryt_dlg::zatwierdz() {
  // Loaded afresh so that the file's other settings are written back with the new names.
  auto ini = kit::io::ini_file::load(m_dir_user / "opcje.ini");
  // Unlike nazwa(), this keeps a name that equals its code, since przywroc must find the same text
  // in the list next time.
  auto nazwa_listy = [](const QComboBox* cb, const std::vector<pozycja_teryt>& l) {
    const int i = cb->currentIndex();
    return i >= 0 && i < static_cast<int>(l.size()) ? l[i].nazwa : std::string();
  };
  // A level without a choice is written as an empty text, replacing the name from an earlier use.
  ini.write("TERYT", "woj", nazwa_listy(cb_woj, m_woj));
  ini.write("TERYT", "pow", nazwa_listy(cb_pow, m_pow));
  ini.write("TERYT", "gmi", nazwa_listy(cb_gmi, m_gmi));
  ini.write("TERYT", "jew", nazwa_listy(cb_jew, m_jew));
  ini.write("TERYT", "obr", nazwa_listy(cb_obr, m_obr));
  ini.save(m_dir_user / "opcje.ini");
  ok = true;
  accept();
}

}  // namespace dira
