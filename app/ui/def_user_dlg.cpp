/*
 * Two dialogs over one list of user field definitions: one shows the fields with their order, the
 * other edits a copy of a single field. The list dialog reads the definitions from the server in
 * its constructor and keeps them in m_wiersze; adding, editing, deleting and reordering change
 * those rows and then rebuild the table from them with odswiez. Nothing goes back to the server
 * before zatwierdz, which sends the whole list at once. The caller runs exec, then tests ok, and
 * takes nowe_nazwy to carry stored values over to renamed fields.
 */
#include "app/ui/def_user_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/session.h"

namespace dira {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
// Stands first in the combo of default items and means "no default"; zaladuj_dom compares the
// combo's text with it, so both have to use this constant.
constexpr const char* brak = "--brak--";

QPushButton* przycisk(QWidget* rodzic, QBoxLayout* l, const QString& tekst, const char* nazwa) {
  auto* b = new QPushButton(tekst, rodzic);
  b->setObjectName(nazwa);
  l->addWidget(b);
  return b;
}
}  // namespace

// --- one field ---

Tdef_user_edit_dlg::Tdef_user_edit_dlg(const pole_uzytkownika& pole, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Pole danych");
  setObjectName("Tdef_user_edit_dlg");
  auto* v = new QVBoxLayout(this);
  auto* gn = new QGroupBox("Nazwa", this);
  auto* ln = new QVBoxLayout(gn);
  ed_nazwa = new QLineEdit(q(pole.nazwa), gn);
  ed_nazwa->setObjectName("ed_nazwa");
  ed_nazwa->setMaxLength(50);
  ln->addWidget(ed_nazwa);
  v->addWidget(gn);
  auto* gt = new QGroupBox("Typ", this);
  auto* lt = new QVBoxLayout(gt);
  ed_typ = new QComboBox(gt);
  ed_typ->setObjectName("ed_typ");
  ed_typ->setMaxVisibleItems(10);
  for (const auto& t : typy_pol) ed_typ->addItem(q(t));
  // A field without a type opens as "Tekst". A type missing from typy_pol gives -1, which max
  // turns into the first entry, and pole() then returns that entry as the type.
  const int i_typ = ed_typ->findText(q(pole.typ.empty() ? std::string("Tekst") : pole.typ), Qt::MatchExactly);
  ed_typ->setCurrentIndex(std::max(i_typ, 0));
  lt->addWidget(ed_typ);
  v->addWidget(gt);

  gb_lista = new QGroupBox("Słownik dla pola typu \"Lista\"", this);
  auto* ll = new QVBoxLayout(gb_lista);
  auto* hl = new QHBoxLayout;
  lb = new QListWidget(gb_lista);
  lb->setObjectName("lb");
  hl->addWidget(lb);
  auto* vb = new QVBoxLayout;
  auto* b_dod = przycisk(gb_lista, vb, "Dodaj", "sb_wl_dod");
  auto* b_edit = przycisk(gb_lista, vb, "Zmień", "sb_wl_edit");
  auto* b_del = przycisk(gb_lista, vb, "Usuń", "sb_wl_del");
  vb->addStretch(1);
  hl->addLayout(vb);
  ll->addLayout(hl);
  ll->addWidget(new QLabel("Wartość domyślna:", gb_lista));
  cb = new QComboBox(gb_lista);
  cb->setObjectName("cb");
  ll->addWidget(cb);
  v->addWidget(gb_lista);

  const auto lista = czytaj_liste(pole.lista);
  cb->addItem(brak);
  for (const auto& p : lista.pozycje) {
    lb->addItem(q(p));
    cb->addItem(q(p));
  }
  // A stored default that is not among the items falls back to index 0, "--brak--".
  const int i_dom = lista.domyslna.empty() ? 0 : cb->findText(q(lista.domyslna), Qt::MatchExactly);
  cb->setCurrentIndex(std::max(i_dom, 0));
  // The signal is connected after the type was chosen above, so the group's first state has to be
  // set by hand.
  gb_lista->setEnabled(typ_listy(ed_typ->currentText().toStdString()));
  connect(ed_typ, &QComboBox::currentTextChanged, this,
          [this](const QString& t) { gb_lista->setEnabled(typ_listy(t.toStdString())); });

  connect(b_dod, &QPushButton::clicked, this, [this] {
    bool ok_ = false;
    const QString t = QInputDialog::getText(this, "Wprowadź element listy", "Nazwa", QLineEdit::Normal, {}, &ok_);
    if (ok_) dodaj_pozycje(t);
  });
  connect(b_edit, &QPushButton::clicked, this, [this] {
    const int i = lb->currentRow();
    if (i < 0) return;
    bool ok_ = false;
    const QString t =
        QInputDialog::getText(this, "Wprowadź element listy", "Nazwa", QLineEdit::Normal, lb->item(i)->text(), &ok_);
    if (ok_) zmien_pozycje(i, t);
  });
  connect(b_del, &QPushButton::clicked, this, [this] { usun_pozycje(lb->currentRow()); });

  auto* przyciski = new QDialogButtonBox(this);
  przyciski->addButton("OK", QDialogButtonBox::AcceptRole);
  przyciski->addButton("Anuluj", QDialogButtonBox::RejectRole);
  // Callers test ok after exec rather than exec's result; closing the dialog any other way leaves
  // it false.
  connect(przyciski, &QDialogButtonBox::accepted, this, [this] {
    ok = true;
    accept();
  });
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  v->addWidget(przyciski);
}

void Tdef_user_edit_dlg::dodaj_pozycje(const QString& tekst) {
  // "|" separates the items where they are stored.
  QString t = tekst;
  // Typing "a|b" gives the item "a/b"; with the bar left in, it would be read back as two items.
  t.replace('|', '/');
  lb->addItem(t);
  zaladuj_dom();
}
// Replaces the text in place, so the item keeps its position; "|" is turned into "/" as in
// dodaj_pozycje, and an index outside the list is ignored.
void Tdef_user_edit_dlg::zmien_pozycje(int i, const QString& tekst) {
  if (i < 0 || i >= lb->count()) return;
  QString t = tekst;
  t.replace('|', '/');
  lb->item(i)->setText(t);
  zaladuj_dom();
}
void Tdef_user_edit_dlg::usun_pozycje(int i) {
  if (i < 0 || i >= lb->count()) return;
  // takeItem hands the item over to the caller, so it has to be deleted here.
  delete lb->takeItem(i);
  zaladuj_dom();
}

// Rebuilds the combo of defaults from the list after a change and keeps the choice by its text,
// not its index. With items A, B, C and default B (index 2), deleting A leaves B chosen at index
// 1, while deleting B leaves "--brak--".
void Tdef_user_edit_dlg::zaladuj_dom() {
  const QString byla = cb->currentText();
  cb->clear();
  cb->addItem(brak);
  for (int i = 0; i < lb->count(); ++i) cb->addItem(lb->item(i)->text());
  const int i = byla == brak ? 0 : cb->findText(byla, Qt::MatchExactly);
  cb->setCurrentIndex(std::max(i, 0));
}

// Builds a new field from the widgets; the dialog never writes to the one it was opened with. The
// items are packed into the string for list types alone, so another type returns an empty lista.
pole_uzytkownika Tdef_user_edit_dlg::pole() const {
  pole_uzytkownika p;
  p.nazwa = ed_nazwa->text().trimmed().toStdString();
  p.typ = ed_typ->currentText().toStdString();
  if (typ_listy(p.typ)) {
    pozycje_listy l;
    for (int i = 0; i < lb->count(); ++i) l.pozycje.push_back(lb->item(i)->text().toStdString());
    // Index 0 is "--brak--", which must not be stored as if it were an item.
    if (cb->currentIndex() > 0) l.domyslna = cb->currentText().toStdString();
    p.lista = zapisz_liste(l);
  }
  return p;
}

// --- the definitions ---

Tdef_user_dlg::Tdef_user_dlg(kit::db::rest_client& srv, int main_user_id, QWidget* parent)
    : QDialog(parent), m_srv(srv), m_main_user_id(main_user_id) {
  setWindowTitle("Definicja pól użytkownika");
  setObjectName("Tdef_user_dlg");
  resize(560, 380);
  std::optional<blad_serwera> blad;
  const auto pola = pobierz_definicje(srv, &blad);
  if (blad) m_blad_odczytu = msg_definicje_nieodczytane(komunikat(*blad));
  // Order numbers go up in tens, 10, 20, 30, so that a field can be moved between two others by
  // typing one number. The loaded name is kept beside the field as dawna_nazwa, and later edits
  // leave it alone so that nowe_nazwy can compare the two.
  if (pola)
    for (size_t i = 0; i < pola->size(); ++i)
      m_wiersze.push_back({(*pola)[i], static_cast<int>(10 * (i + 1)), (*pola)[i].nazwa});

  auto* v = new QVBoxLayout(this);
  if (!m_blad_odczytu.empty()) {
    auto* l = new QLabel(q(m_blad_odczytu), this);
    l->setObjectName("lb_blad");
    l->setWordWrap(true);
    l->setStyleSheet("color: #b00000");
    v->addWidget(l);
  }
  auto* h = new QHBoxLayout;
  auto* b_dod = przycisk(this, h, "Dodaj pole", "sb_dod");
  auto* b_edit = przycisk(this, h, "Edytuj pole", "sb_edit");
  auto* b_del = przycisk(this, h, "Usuń pole", "sb_del");
  h->addStretch(1);
  v->addLayout(h);
  grid = new QTableWidget(0, 3, this);
  grid->setObjectName("grid");
  grid->setHorizontalHeaderLabels({"Nazwa", "Typ pola", "Kolejność"});
  grid->verticalHeader()->setVisible(false);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  v->addWidget(grid);
  odswiez();
  // Only the order column can be edited in place. Text that is not a number becomes 0 through
  // toInt, which puts the field before those with positive numbers.
  connect(grid, &QTableWidget::cellChanged, this, [this](int r, int c) {
    if (c == 2) ustaw_kolejnosc(r, grid->item(r, 2)->text().toInt());
  });
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { edytuj_biezacy(); });

  connect(b_dod, &QPushButton::clicked, this, [this] {
    pole_uzytkownika nowe;
    nowe.typ = "Tekst";
    Tdef_user_edit_dlg d(nowe, this);
    d.exec();
    if (d.ok) dodaj(d.pole());
  });
  connect(b_edit, &QPushButton::clicked, this, [this] { edytuj_biezacy(); });
  connect(b_del, &QPushButton::clicked, this, [this] {
    const int r = grid->currentRow();
    if (r < 0 || r >= static_cast<int>(m_wiersze.size())) return;
    if (QMessageBox::question(this, windowTitle(), q("Na pewno usunąć pole \"" + m_wiersze[r].pole.nazwa + "\"?")) ==
        QMessageBox::Yes)
      usun(r);
  });

  auto* przyciski = new QDialogButtonBox(this);
  auto* b_ok = przyciski->addButton("OK", QDialogButtonBox::AcceptRole);
  przyciski->addButton("Anuluj", QDialogButtonBox::RejectRole);
  if (!m_blad_odczytu.empty()) {
    // Nothing here is the user's definitions: nothing can be changed or stored.
    for (QWidget* w : std::initializer_list<QWidget*>{b_dod, b_edit, b_del, b_ok, grid}) w->setEnabled(false);
  }
  // When the server refuses the list the dialog stays open, so the edits are not lost and "OK" can
  // be tried again.
  connect(przyciski, &QDialogButtonBox::accepted, this, [this] {
    if (zatwierdz()) accept();
  });
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  v->addWidget(przyciski);
}

// The field dialog works on its own copy; the row changes only through edytuj, and only after
// "OK".
void Tdef_user_dlg::edytuj_biezacy() {
  const int r = grid->currentRow();
  if (r < 0 || r >= static_cast<int>(m_wiersze.size())) return;
  Tdef_user_edit_dlg d(m_wiersze[r].pole, this);
  d.exec();
  if (d.ok) edytuj(r, d.pole());
}

// Sorts the rows and refills the table, so that table row r is always m_wiersze[r]; the methods
// taking a row number depend on this. The sort is stable: fields with equal numbers keep their
// previous order.
void Tdef_user_dlg::odswiez() {
  std::stable_sort(m_wiersze.begin(), m_wiersze.end(), [](const wiersz& a, const wiersz& b) { return a.i_sort < b.i_sort; });
  // setItem emits cellChanged, which would call ustaw_kolejnosc and so this method again while the
  // table is half filled.
  const QSignalBlocker blokada(grid);
  grid->setRowCount(static_cast<int>(m_wiersze.size()));
  for (int r = 0; r < static_cast<int>(m_wiersze.size()); ++r) {
    auto* n = new QTableWidgetItem(q(m_wiersze[r].pole.nazwa));
    n->setFlags(n->flags() & ~Qt::ItemIsEditable);
    auto* t = new QTableWidgetItem(q(m_wiersze[r].pole.typ));
    t->setFlags(t->flags() & ~Qt::ItemIsEditable);
    grid->setItem(r, 0, n);
    grid->setItem(r, 1, t);
    grid->setItem(r, 2, new QTableWidgetItem(QString::number(m_wiersze[r].i_sort)));
  }
}

// Checks a name against the current rows; pomin is the row being edited, which must not clash with
// itself, or -1 for a new field. Only a repeated name brings up the warning; a name refused for
// another reason just returns false.
bool Tdef_user_dlg::nazwa_dobra(const std::string& nazwa, int pomin, bool cicho) {
  std::vector<pole_uzytkownika> p;
  for (const auto& w : m_wiersze) p.push_back(w.pole);
  const auto s = sprawdz_nazwe(p, nazwa, pomin);
  if (s == nazwa_pola::powtorzona && !cicho)
    QMessageBox::warning(this, windowTitle(), q("Pole o nazwie \"" + nazwa + "\" jest już na liście"));
  return s == nazwa_pola::dobra;
}

// The new field gets the highest order number plus 10, for example 40 after 10, 20, 30, or 10 in
// an empty list. That sorts it last, which is why the last row can be selected afterwards. Its
// dawna_nazwa is empty, so it never counts as renamed.
bool Tdef_user_dlg::dodaj(const pole_uzytkownika& p, bool cicho) {
  if (!nazwa_dobra(p.nazwa, -1, cicho)) return false;
  int i_sort = 0;
  for (const auto& w : m_wiersze) i_sort = std::max(i_sort, w.i_sort);
  m_wiersze.push_back({p, i_sort + 10, {}});
  odswiez();
  grid->setCurrentCell(static_cast<int>(m_wiersze.size()) - 1, 0);
  return true;
}

bool Tdef_user_dlg::edytuj(int r, const pole_uzytkownika& p, bool cicho) {
  if (r < 0 || r >= static_cast<int>(m_wiersze.size())) return false;
  // An unchanged name is not checked again, so the type or the items can be edited whatever the
  // check would say of the name.
  if (p.nazwa != m_wiersze[r].pole.nazwa && !nazwa_dobra(p.nazwa, r, cicho)) return false;
  auto& w = m_wiersze[r].pole;
  w.nazwa = p.nazwa;
  w.typ = p.typ;
  // For a type that is not a list, the row keeps its former items: changing the type back before
  // "OK" shows them again. pola() drops them when the list is stored.
  if (typ_listy(p.typ)) w.lista = p.lista;
  odswiez();
  return true;
}

void Tdef_user_dlg::usun(int r) {
  if (r < 0 || r >= static_cast<int>(m_wiersze.size())) return;
  m_wiersze.erase(m_wiersze.begin() + r);
  odswiez();
}

// With fields at 10, 20, 30, giving the third 15 makes the order 10, 15, 20. The numbers are not
// evened out afterwards, and the row index may point to another field once this returns.
void Tdef_user_dlg::ustaw_kolejnosc(int r, int i_sort) {
  if (r < 0 || r >= static_cast<int>(m_wiersze.size())) return;
  m_wiersze[r].i_sort = i_sort;
  odswiez();
}

std::vector<pole_uzytkownika> Tdef_user_dlg::pola() const {
  std::vector<pole_uzytkownika> p;
  for (const auto& w : m_wiersze) {
    p.push_back(w.pole);
    // The items of a field that is no longer a list are not kept.
    if (!typ_listy(p.back().typ)) p.back().lista.clear();
  }
  return p;
}

// Compares each loaded name with the present one, so several renames in a row give a single entry
// from first to last, and a rename undone gives none. New and deleted fields do not appear.
std::map<std::string, std::string> Tdef_user_dlg::nowe_nazwy() const {
  std::map<std::string, std::string> m;
  for (const auto& w : m_wiersze)
    if (!w.dawna_nazwa.empty() && w.dawna_nazwa != w.pole.nazwa) m[w.dawna_nazwa] = w.pole.nazwa;
  return m;
}

// Sends the complete list, with the deletions and the order contained in it, and sets ok only
// after the server took it. The check on the read error also guards callers that do not go through
// the disabled button.
bool Tdef_user_dlg::zatwierdz() {
  if (!m_blad_odczytu.empty()) return false;
  const auto w = zapisz_definicje(m_srv, pola(), m_main_user_id);
  if (!w) {
    toast(komunikat(w.error()));
    return false;
  }
  ok = true;
  return true;
}

}  // namespace dira
