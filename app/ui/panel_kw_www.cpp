/*
 * Shows two lists of the open project: the KW pages already downloaded, in a tree, and the user's
 * own KW numbers, in a table. m_db is set by init and cleared by zamykanie, and the actions that
 * work on the project test it first. m_kw is edited in memory, saved with zapisz_tt_kw and redrawn
 * with pokaz_kw, whereas m_www is read again from the database by zaladuj_tt_www after a page is
 * stored or deleted. The lists meet in zapisana and dodaj_numery, which mark numbers whose pages
 * are present. Work that belongs to the window is asked for through the functions in m_u.
 */
#include "app/ui/panel_kw_www.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/zbiorczy_pdf.h"
#include "common/katalogi.h"
#include "common/session.h"
#include "common/ui/dialog_zapisu.h"
#include "kit/db/store.h"
#include "kit/io/files.h"
#include "model/operat_linki.h"

namespace dira {

namespace fs = std::filesystem;

namespace {
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

bool pytanie(QWidget* w, const QString& tekst) {
  return QMessageBox::question(w, "DIRA.k5", tekst, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QToolBar* pasek(QWidget* rodzic) {
  auto* b = new QToolBar(rodzic);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setIconSize(QSize(16, 16));
  return b;
}

QAction* przycisk(QToolBar* b, const char* nazwa, const QString& tekst, const QString& podpowiedz,
                  std::function<void()> f) {
  QAction* a = b->addAction(tekst);
  a->setObjectName(nazwa);
  a->setToolTip(podpowiedz);
  // The toolbar is also the context of the connection, so the handler goes away together with the
  // bar.
  QObject::connect(a, &QAction::triggered, b, std::move(f));
  return a;
}
}  // namespace

Tpanel_kw_www::Tpanel_kw_www(uslugi_panelu_kw u, QWidget* parent) : QWidget(parent), m_u(std::move(u)) {
  setObjectName("pnl_www_pdf");
  auto* uklad = new QVBoxLayout(this);
  uklad->setContentsMargins(2, 2, 2, 2);
  auto* podzial = new QSplitter(Qt::Vertical, this);
  uklad->addWidget(podzial);

  auto* gora = new QWidget(podzial);
  auto* ug = new QVBoxLayout(gora);
  ug->setContentsMargins(0, 0, 0, 0);
  ug->addWidget(new QLabel("<b>Pobrane strony KW</b>", gora));
  auto* bg = pasek(gora);
  przycisk(bg, "btn_www_pdf_new", "Nowe", "Nowe pobieranie - usuwa wszystkie pobrane pliki",
           [this] { btn_www_pdf_newClick(); });
  przycisk(bg, "btn_www_pdf_save", "Pobierz PDF", "Pobierz PDF", [this] {
    // The services in m_u may be left unset; calling an empty std::function would throw, hence the
    // test here and at the other uses.
    if (m_u.pobierz_pdf) m_u.pobierz_pdf();
  });
  przycisk(bg, "btn_www_pdf_del", "Usuń", "Usuń PDF", [this] { btn_www_pdf_delClick(); });
  QAction* zbiorczy =
      przycisk(bg, "btn_www_pdf_save_all", "Zbiorczy PDF", "Utwórz zbiorczy PDF", [this] { btn_www_pdf_save_allClick(); });
  auto* pop = new QMenu(this);
  pop->setObjectName("pop_www_save_kw");
  pop->addAction("Zapisz wszystkie numery KW do zbiorczego pliku PDF", this, [this] { btn_www_pdf_save_allClick(); })
      ->setObjectName("mnu_save_www_all");
  pop->addAction("Zapisz każdy numer KW w oddzielnym pliku", this, [this] { mnu_save_www_1Click(); })
      ->setObjectName("mnu_save_www_1");
  zbiorczy->setMenu(pop);
  // With MenuButtonPopup a click on the button itself still makes one joined PDF, and the arrow
  // opens the menu. The menu sits on the action, but the popup mode belongs to the tool button the
  // bar made for it.
  if (auto* t = qobject_cast<QToolButton*>(bg->widgetForAction(zbiorczy))) t->setPopupMode(QToolButton::MenuButtonPopup);
  przycisk(bg, "btn_www_save_operat", "Do operatu", "Utwórz zbiorczy PDF i zapisz do operatu",
           [this] { btn_www_save_operatClick(); });
  ug->addWidget(bg);
  m_view_www = new QTreeWidget(gora);
  m_view_www->setObjectName("view_www");
  m_view_www->setHeaderHidden(true);
  m_view_www->setColumnCount(1);
  m_view_www->setRootIsDecorated(false);
  m_view_www->setItemsExpandable(false);
  ug->addWidget(m_view_www, 1);

  auto* dol = new QWidget(podzial);
  auto* ud = new QVBoxLayout(dol);
  ud->setContentsMargins(0, 0, 0, 0);
  ud->addWidget(new QLabel("<b>Własna lista KW do badania</b>", dol));
  auto* bd = pasek(dol);
  przycisk(bd, "btn_kw_new", "Nowa", "Nowe dane - wyczyść listę KW", [this] { btn_kw_newClick(); });
  // The handler is empty because InstantPopup opens the menu on a press; the work is in the two
  // menu entries.
  QAction* wczytaj = przycisk(bd, "btn_litsa_kw_open", "Wczytaj", "Wczytaj numery KW", [] {});
  auto* popw = new QMenu(this);
  popw->addAction("Wczytaj numery KW z zaznaczonych działek", this, [this] { mnu_www_wczytaj_zaz_dzClick(); })
      ->setObjectName("mnu_www_wczytaj_zaz_dz");
  popw->addAction("Wczytaj numery KW z pliku tekstowego (numery w pliku jeden pod drugim)", this,
                  [this] { mnu_www_wczytaj_kw_txtClick(); })
      ->setObjectName("mnu_www_wczytaj_kw_txt");
  wczytaj->setMenu(popw);
  if (auto* t = qobject_cast<QToolButton*>(bd->widgetForAction(wczytaj))) t->setPopupMode(QToolButton::InstantPopup);
  przycisk(bd, "btn_kw_add", "Dodaj", "Dodaj KW", [this] { btn_kw_addClick(); });
  przycisk(bd, "btn_kw_www", "EKW", "Otwórz stronę EKW", [this] { btn_kw_wwwClick(); });
  przycisk(bd, "btn_www_auto_10", "Pobierz 10 KW", "Pobierz 10 KW zaczynając od wskazanego na liście", [this] {
    if (m_u.auto_10) m_u.auto_10();
  });
  ud->addWidget(bd);
  m_view_kw = new QTableWidget(0, 2, dol);
  m_view_kw->setObjectName("view_kw");
  m_view_kw->setHorizontalHeaderLabels({"KW", "Pobrane"});
  m_view_kw->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  m_view_kw->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  m_view_kw->verticalHeader()->hide();
  m_view_kw->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_view_kw->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(m_view_kw, &QTableWidget::cellDoubleClicked, this, [this] { btn_kw_wwwClick(); });
  // itemChanged also fires for changes made by code. m_laduje shuts out the filling in pokaz_kw,
  // and the column test shuts out the mark that zapisana sets in column 1. What remains is an
  // edited number: the table row equals the index in m_kw, so it is written there and the list is
  // saved.
  connect(m_view_kw, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
    // Edits are the list's at once.
    if (m_laduje || it->column() != 0 || it->row() >= static_cast<int>(m_kw.size())) return;
    m_kw[static_cast<size_t>(it->row())].kw = it->text().toStdString();
    zapisz_tt_kw();
  });
  ud->addWidget(m_view_kw, 1);
  podzial->setStretchFactor(0, 3);
  podzial->setStretchFactor(1, 2);
  setMinimumWidth(420);
}

// Keeps a pointer to the store, which must therefore stay alive until zamykanie.
void Tpanel_kw_www::init(kit::db::store& projekt) {
  m_db = &projekt;
  zaladuj_tt_kw();
  zaladuj_tt_www();
}

// The list is saved while m_db still points at the store, since zapisz_tt_kw does nothing without
// it. This save also passes on the marks that zapisana put into m_kw without saving. Both lists
// are then emptied, so no row of the closed project is left to act on.
void Tpanel_kw_www::zamykanie() {
  zapisz_tt_kw();
  m_db = nullptr;
  m_kw.clear();
  m_www.clear();
  pokaz_kw();
  m_view_www->clear();
}

void Tpanel_kw_www::zaladuj_tt_kw() {
  m_kw = m_db ? zaladuj_liste_kw(*m_db) : std::vector<wiersz_kw>{};
  pokaz_kw();
  if (!m_kw.empty()) ustaw_wiersz_kw(0);
}

bool Tpanel_kw_www::zapisz_tt_kw() { return m_db && zapisz_liste_kw(*m_db, m_kw); }

// Rebuilds the table with row r for element r of m_kw, which the other methods rely on. m_laduje
// is raised meanwhile, otherwise the itemChanged handler would save the list while it is being
// filled. Callers that need a certain current row set it afterwards.
void Tpanel_kw_www::pokaz_kw() {
  m_laduje = true;
  m_view_kw->setRowCount(static_cast<int>(m_kw.size()));
  for (int r = 0; r < static_cast<int>(m_kw.size()); ++r) {
    const auto& w = m_kw[static_cast<size_t>(r)];
    m_view_kw->setItem(r, 0, new QTableWidgetItem(q(w.kw)));
    auto* p = new QTableWidgetItem;
    // Without the user-checkable flag the mark is shown but cannot be clicked on or off.
    p->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    p->setCheckState(w.p ? Qt::Checked : Qt::Unchecked);
    m_view_kw->setItem(r, 1, p);
  }
  m_laduje = false;
}

int Tpanel_kw_www::biezacy_kw() const { return m_view_kw->currentRow(); }

// A row out of range is ignored, so callers may ask for row 0 of an empty table.
void Tpanel_kw_www::ustaw_wiersz_kw(int r) {
  if (r >= 0 && r < m_view_kw->rowCount()) m_view_kw->setCurrentCell(r, 0);
}

// Rebuilds the tree and keeps the selection by page id, because clear() deletes the old items. A
// new heading starts when the name differs from the previous page's: names A, A, B give two
// headings, while A, B, A would give three, so the grouping depends on the order strony_kw
// returns.
void Tpanel_kw_www::zaladuj_tt_www() {
  int64_t biezacy = 0;
  if (auto* it = m_view_www->currentItem()) biezacy = it->data(0, Qt::UserRole).toLongLong();
  m_www = m_db ? strony_kw(*m_db) : std::vector<strona_kw>{};
  m_view_www->clear();
  QTreeWidgetItem* grupa = nullptr;
  QTreeWidgetItem* wybrany = nullptr;
  for (const auto& s : m_www) {
    if (!grupa || grupa->text(0) != q(s.nazwa)) {
      grupa = new QTreeWidgetItem(m_view_www, {q(s.nazwa)});
      QFont f = grupa->font(0);
      f.setBold(true);
      grupa->setFont(0, f);
      grupa->setFlags(Qt::ItemIsEnabled);
      grupa->setExpanded(true);
    }
    auto* it = new QTreeWidgetItem(grupa, {q(s.opis)});
    it->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(s.id));
    // The first page is a fallback, replaced when the former one turns up: with pages 4, 7, 9 and
    // 7 selected before, wybrany goes from 4 to 7 and stays there.
    if (s.id == biezacy || !wybrany) wybrany = it;
  }
  m_view_www->expandAll();
  if (wybrany) m_view_www->setCurrentItem(wybrany);
}

// The tree is loaded first because the stored page may have no item before that. The second loop
// does not stop at a match, as a number added by hand may be listed twice. Setting the mark on the
// existing item, without pokaz_kw, leaves the current row alone.
void Tpanel_kw_www::zapisana(const zapisana_strona& z) {
  zaladuj_tt_www();
  for (int i = 0; i < m_view_www->topLevelItemCount(); ++i)
    for (int j = 0; j < m_view_www->topLevelItem(i)->childCount(); ++j)
      if (auto* it = m_view_www->topLevelItem(i)->child(j); it->data(0, Qt::UserRole).toLongLong() == z.id)
        m_view_www->setCurrentItem(it);
  for (size_t r = 0; r < m_kw.size(); ++r)
    if (m_kw[r].kw == z.nazwa && !m_kw[r].p) {
      m_kw[r].p = true;
      if (auto* it = m_view_kw->item(static_cast<int>(r), 1)) it->setCheckState(Qt::Checked);
    }
  // The toast names the part of the title before " - ": "ABC - DEF" gives "ABC". A title without
  // the separator is shown whole, because npos makes substr take everything.
  if (z.zastapiona)
    toast(z.tytul.substr(0, z.tytul.find(" - ")) + " był już pobrany\nPobrane dane zostały zastąpione nowymi.");
}

int Tpanel_kw_www::dodaj_numery(const std::vector<std::string>& numery) {
  const int biezacy = biezacy_kw();
  // The n new rows are taken to be at the end of m_kw: with 7 rows and n = 2 the loop below visits
  // rows 5 and 6, and with n = 0 it does not run.
  const int n = dodaj_numery_kw(m_kw, numery);
  // A number whose pages the project holds comes in marked.
  for (size_t r = m_kw.size() - static_cast<size_t>(n); r < m_kw.size(); ++r)
    for (const auto& s : m_www) m_kw[r].p = m_kw[r].p || s.nazwa == m_kw[r].kw;
  // Each change goes into the project at once: a program that does not close normally loses
  // no number.
  if (n > 0) zapisz_tt_kw();
  pokaz_kw();
  // The row current before the rebuild is set again; if there was none, the first is chosen.
  ustaw_wiersz_kw(biezacy < 0 ? 0 : biezacy);
  return n;
}

void Tpanel_kw_www::btn_kw_newClick() {
  if (!m_db) {
    if (m_u.brak_projektu) m_u.brak_projektu();
    return;
  }
  if (m_kw.empty() || !pytanie(this, "Na pewno usunąć wszystkie numery KW?")) return;
  m_kw.clear();
  zapisz_tt_kw();
  pokaz_kw();
}

void Tpanel_kw_www::btn_kw_addClick() {
  if (!m_db) {
    if (m_u.brak_projektu) m_u.brak_projektu();
    return;
  }
  bool ok = false;
  const QString kw = QInputDialog::getText(this, "Wprowadź numer KW", "Numer KW", QLineEdit::Normal, "", &ok);
  if (!ok) return;
  // By hand a number may be listed twice.
  m_kw.push_back({.kw = kw.toStdString()});
  zapisz_tt_kw();
  pokaz_kw();
  ustaw_wiersz_kw(static_cast<int>(m_kw.size()) - 1);
}

void Tpanel_kw_www::btn_kw_wwwClick() {
  if (!m_db) {
    if (m_u.brak_projektu) m_u.brak_projektu();
    return;
  }
  const int r = biezacy_kw();
  if (r < 0 || r >= static_cast<int>(m_kw.size()) || !m_u.otworz_kw) return;
  const std::string& kw = m_kw[static_cast<size_t>(r)].kw;
  // The number is passed on twice, without spaces in square brackets and then as listed: "AB1C /
  // 00012345 / 6" gives "[AB1C/00012345/6]" as the first argument.
  std::string bez;
  for (char c : kw)
    if (c != ' ') bez += c;
  m_u.otworz_kw("[" + bez + "]", kw);
}

void Tpanel_kw_www::mnu_www_wczytaj_zaz_dzClick() {
  if (!m_db) {
    if (m_u.brak_projektu) m_u.brak_projektu();
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto ids = m_u.zaznaczone_dzialki ? m_u.zaznaczone_dzialki() : std::vector<int64_t>{};
  dodaj_numery(numery_kw_obiektow(*m_db, ids));
  QApplication::restoreOverrideCursor();
  // Overrides the row dodaj_numery has just restored, so after a bulk load the list starts from
  // the top.
  ustaw_wiersz_kw(0);
}

// Returns how many numbers were added. An unreadable file gives 0 with no message, whereas a
// readable file that adds nothing still gets the closing toast, with 0.
int Tpanel_kw_www::wczytaj_plik_kw(const fs::path& plik) {
  const auto bajty = kit::io::read_file_bytes(plik);
  if (!bajty) return 0;
  const int n = dodaj_numery(linie_pliku_kw(*bajty));
  ustaw_wiersz_kw(0);
  toast("Import zakończony (" + std::to_string(n) + " szt.)");
  return n;
}

void Tpanel_kw_www::mnu_www_wczytaj_kw_txtClick() {
  if (!m_db) {
    if (m_u.brak_projektu) m_u.brak_projektu();
    return;
  }
  const QString plik = QFileDialog::getOpenFileName(this, "Wczytaj numery KW", QString(),
                                                    "Pliki tekstowe TXT, CSV (*.txt *.csv);;Wszystkie pliki (*)");
  if (!plik.isEmpty()) wczytaj_plik_kw(plik.toStdString());
}

void Tpanel_kw_www::btn_www_pdf_newClick() {
  if (!m_db || m_www.empty() || !pytanie(this, "Usunąć wszystkie pobrane dane?")) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The loop walks the list in memory, which zaladuj_tt_www replaces after the last removal, so
  // deleting records does not disturb it.
  for (const auto& s : m_www) m_db->remove("Dok", s.id);
  QApplication::restoreOverrideCursor();
  zaladuj_tt_www();
}

void Tpanel_kw_www::btn_www_pdf_delClick() {
  auto* it = m_view_www->currentItem();
  // A heading has no parent and carries no page id, so the deletion applies to a single page.
  if (!m_db || !it || !it->parent()) return;
  // Copied before the question, so the item is not needed once the question's event loop has run.
  const int64_t id = it->data(0, Qt::UserRole).toLongLong();
  if (!pytanie(this, "Usunąć \"" + it->parent()->text(0) + "; " + it->text(0) + "\"?")) return;
  m_db->remove("Dok", id);
  zaladuj_tt_www();
}

std::vector<int64_t> Tpanel_kw_www::ids_stron() const {
  std::vector<int64_t> w;
  for (const auto& s : m_www) w.push_back(s.id);
  return w;
}

// Hands its argument back, so the saving methods can warn and return in one step.
bool Tpanel_kw_www::blad_pdf(bool ok) {
  if (!ok) QMessageBox::warning(this, "DIRA.k5", msg_zapis_pliku_pdf);
  return ok;
}

// false means either that there was nothing to join, with no message, or that joining failed,
// after a warning. btn_www_save_operatClick relies on it to stop before filing.
bool Tpanel_kw_www::zapisz_zbiorczy(const fs::path& plik) {
  if (!m_db || m_www.empty()) return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto r = polacz_strony_kw(*m_db, ids_stron(), m_u.dir_user / "tmp", plik);
  QApplication::restoreOverrideCursor();
  return blad_pdf(r.has_value());
}

bool Tpanel_kw_www::zapisz_kazdy(const fs::path& folder) {
  if (!m_db || m_www.empty()) return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto r = pdf_kazdego_kw(*m_db, m_www, m_u.dir_user / "tmp", folder);
  QApplication::restoreOverrideCursor();
  return blad_pdf(r.has_value());
}

void Tpanel_kw_www::btn_www_pdf_save_allClick() {
  if (!m_db || m_www.empty()) return;
  const QString plik = plik_do_zapisu(this, "Utwórz zbiorczy PDF", q(nazwa_pliku_zbiorczego(m_www)), "Pliki PDF (*.pdf)");
  if (!plik.isEmpty()) zapisz_zbiorczy(plik.toStdString());
}

void Tpanel_kw_www::mnu_save_www_1Click() {
  if (!m_db || m_www.empty()) return;
  QSettings ini(QString::fromStdString((m_u.dir_user / "opcje.ini").string()), QSettings::IniFormat);
  const QString byl = ini.value("WWW/Path").toString();
  // Opens in the folder used last, provided it still exists.
  QFileDialog d(this, "Wybierz katalog do zapisu PDF-ów", QDir(byl).exists() ? byl : QString());
  d.setFileMode(QFileDialog::Directory);
  d.setOption(QFileDialog::ShowDirsOnly);
  d.setLabelText(QFileDialog::LookIn, "Aktualny katalog:");
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return;
  const QString folder = d.selectedFiles().front();
  // Remembered before the files are written, so the choice is kept even when writing fails.
  ini.setValue("WWW/Path", folder);
  zapisz_kazdy(folder.toStdString());
}

void Tpanel_kw_www::btn_www_save_operatClick() {
  if (!m_db || m_www.empty()) return;
  // Joined aside first: only a document the surveyor names replaces rap.pdf, a cancelled
  // "Zapis do operatu" leaves an earlier one as it was.
  const fs::path robocze = m_u.dir_user / "tmp" / "badanie_kw.pdf";
  if (!zapisz_zbiorczy(robocze)) return;
  std::error_code ec;
  // A result of 0 or less leaves rap.pdf alone. Otherwise the old one is removed and the joined
  // file takes its name; both calls report through ec, so a missing rap.pdf raises no exception.
  if (plik_do_operatu(session(), robocze.string(), tytul_badania_kw(m_www)) > 0) {
    const fs::path rap = m_u.dir_user / "rap.pdf";
    fs::remove(rap, ec);
    fs::rename(robocze, rap, ec);
  }
  // After a successful rename nothing is left at this path and the call does nothing; after a
  // cancelled filing it deletes the working file.
  fs::remove(robocze, ec);
}

}  // namespace dira
