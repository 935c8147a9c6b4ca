/*
 * Lets the user give numbers to new parcels in a table and writes them to the project in one step.
 * The constructor fills tt through wczytaj_numery_dzialek for the condition war, and typing, file
 * import and the prefix command then change only that table in memory. pisz_mem turns it into the
 * description below the grid. mnu_3Click passes tt to zapisz_numery_dzialek with the same war and
 * closes only on success; "Anuluj" drops the changes. Optional callbacks can stand in for the
 * import, the prefix question and the error message.
 */
#include "registers/ui/podzial_nr_dlg.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/session.h"
#include "common/ui/import_tabeli_dlg.h"
#include "common/ui/klepsydra.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"
#include "kit/ui/tool_bar.h"
#include "registers/numery_dzialek.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

Tpodzial_nr_dlg::Tpodzial_nr_dlg(kit::db::store& db, const QString& war_, bool lokalnie,
                                 std::filesystem::path folder_usera, QWidget* parent)
    : QDialog(parent), war(war_), m_db(db), m_lokalnie(lokalnie), m_folder(std::move(folder_usera)) {
  setObjectName("Tpodzial_nr_dlg");
  setWindowTitle(QString::fromUtf8("Numery nowych działek"));

  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  mnu_1 = bar->addAction(QStringLiteral("Importuj z pliku"), this, &Tpodzial_nr_dlg::mnu_1Click);
  mnu_1->setObjectName("mnu_1");
  mnu_1->setToolTip(QStringLiteral(
      "Import z pliku TXT/CSV/XLS (plik musi zawierać 2 kolumny: id. tymczasowym i nowym numerem)"));
  auto* narzedzia = new QMenu(this);
  mnu_dodaj_id = narzedzia->addAction(QString::fromUtf8("Dopisz przedrostek do wartości w kolumnie \"Id. nowej działki\""),
                                      this, &Tpodzial_nr_dlg::mnu_dodaj_idClick);
  mnu_dodaj_id->setObjectName("mnu_dodaj_id");
  kit::ui::add_menu_button(bar, QString::fromUtf8("Narzędzia"), narzedzia)->setObjectName("btn_narzedzia");
  mnu_3 = bar->addAction(QStringLiteral("Zapisz"), this, &Tpodzial_nr_dlg::mnu_3Click);
  mnu_3->setObjectName("mnu_3");
  mnu_2 = bar->addAction(QStringLiteral("Anuluj"), this, &QDialog::reject);
  mnu_2->setObjectName("mnu_2");

  wczytaj_numery_dzialek(m_db, war.toStdString(), tt);
  m_model = new kit::ui::table_model(tt, this);
  // The last flag sets this column apart: false leaves "Nowy numer" open to typing, while true
  // makes the other three read-only.
  m_model->add_column({QStringLiteral("nr_new"), QStringLiteral("Nowy numer"), true, false});
  m_model->add_column({QStringLiteral("id_new"), QString::fromUtf8("Id. nowej działki"), true, true});
  m_model->add_column({QStringLiteral("pew_new"), QStringLiteral("Pow. [m2]"), true, true});
  m_model->add_column({QStringLiteral("id_old"), QString::fromUtf8("Id. dotychczasowej działki"), true, true});
  grid = new kit::ui::grid_view(this);
  grid->setObjectName("view_tt");
  grid->set_model(m_model);
  grid->show_find_panel(true);
  // "Nowy numer" is typed in place (the model lets only that column be edited).
  grid->view()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  grid->set_column_width("nr_new", 90);
  grid->set_column_width("id_new", 190);
  grid->set_column_width("pew_new", 80);
  grid->set_column_width("id_old", 190);
  dolacz_regule_numerow(tt);

  cxm1 = new QPlainTextEdit(this);
  cxm1->setObjectName("cxm1");
  cxm1->setLineWrapMode(QPlainTextEdit::NoWrap);
  cxm1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  cxm1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  btn_copy = new QToolButton(this);
  btn_copy->setObjectName("btn_copy");
  btn_copy->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  btn_copy->setToolTip(QStringLiteral("Kopiuj do schowka"));
  connect(btn_copy, &QToolButton::clicked, this, &Tpodzial_nr_dlg::btn_copyClick);
  btn_ref = new QToolButton(this);
  btn_ref->setObjectName("btn_ref");
  btn_ref->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  btn_ref->setToolTip(QString::fromUtf8("Odswież opis"));
  // Typing a number does not rewrite the description by itself, so this button rebuilds it on
  // demand.
  connect(btn_ref, &QToolButton::clicked, this, &Tpodzial_nr_dlg::pisz_mem);
  auto* przyciski = new QVBoxLayout;
  przyciski->addWidget(btn_copy);
  przyciski->addWidget(btn_ref);
  przyciski->addStretch(1);
  auto* opis = new QHBoxLayout;
  opis->addWidget(cxm1, 1);
  opis->addLayout(przyciski);

  auto* l = new QVBoxLayout(this);
  // Set as the layout's menu bar, the tool bar sits at the top edge outside the layout's margins.
  l->setMenuBar(bar);
  l->addWidget(grid, 3);
  l->addLayout(opis, 1);
  resize(640, 600);
  if (tt.record_count() > 0) grid->focus_display_row(0);
  pisz_mem();
}

Tpodzial_nr_dlg::~Tpodzial_nr_dlg() {
  // The model watches tt, which goes before the window's children do.
  grid->set_model(nullptr);
  // Deleting the model here also removes it from the dialog's children, so QDialog does not delete
  // it a second time.
  delete m_model;
}

// Replaces the whole text with one built from the present tt, so anything the user typed into the
// description is lost.
void Tpodzial_nr_dlg::pisz_mem() { cxm1->setPlainText(q(opis_podzialu(tt, session().ar_map))); }

// The import_pliku callback, when set, replaces both the file choice and the import dialog.
// Cancelling either of those gives nullopt, which the caller treats as no change.
std::optional<kit::mem::table> Tpodzial_nr_dlg::importuj() {
  if (import_pliku) return import_pliku();
  const QString plik = QFileDialog::getOpenFileName(
      this, QStringLiteral("Importuj z pliku"), {},
      QStringLiteral("Pliki do importu (*.txt *.csv *.xls *.xlsx);;Wszystkie pliki (*)"));
  if (plik.isEmpty()) return std::nullopt;
  Tpkt_txt_import_dlg d(3, plik.toStdString(), m_folder, this);
  d.setObjectName("Tpkt_txt_import_dlg");
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  // tt is a member of the local dialog, so it is not moved without being asked; the table is taken
  // out before d is destroyed.
  return std::move(d.tt);
}

void Tpodzial_nr_dlg::mnu_1Click() {
  // An empty result returns before tt is touched, keeping the numbers typed so far. Otherwise kl
  // ends with the inner block, before the focus and the description are renewed.
  auto imp = importuj();
  if (!imp) return;
  {
    klepsydra kl;
    zastosuj_import_numerow(tt, *imp);
  }
  if (tt.record_count() > 0) grid->focus_display_row(0);
  pisz_mem();
}

void Tpodzial_nr_dlg::mnu_dodaj_idClick() {
  // Tells a cancelled question from an empty answer: after a cancel p has no value and nothing
  // happens, while an empty text confirmed with OK still goes to dopisz_przedrostek.
  std::optional<QString> p;
  if (zapytaj_przedrostek) {
    p = zapytaj_przedrostek();
  } else {
    bool tak = false;
    const QString t = QInputDialog::getText(this, QStringLiteral("Wprowadź przedrostek"), QStringLiteral("Przedrostek"),
                                            QLineEdit::Normal, {}, &tak);
    if (tak) p = t;
  }
  if (!p) return;
  dopisz_przedrostek(tt, p->toStdString());
  if (tt.record_count() > 0) grid->focus_display_row(0);
}

void Tpodzial_nr_dlg::mnu_3Click() {
  // The save runs inside a lambda so that kl is gone before a warning can appear.
  const auto w = [this] {
    klepsydra kl;
    return zapisz_numery_dzialek(m_db, war.toStdString(), tt, m_lokalnie);
  }();
  // A failed save leaves the dialog open with tt as it was, so the user can try again without
  // retyping the numbers.
  if (!w.zapisano) {
    const QString t = QString::fromUtf8("Nie udało się zapisać numerów w projekcie - nic nie zmieniono.");
    if (blad)
      blad(t);
    else
      QMessageBox::warning(this, windowTitle(), t);
    return;
  }
  // Called once the numbers are stored and while the dialog is still open; ok and accept follow
  // only after it returns.
  if (po_zapisie) po_zapisie();
  ok = true;
  accept();
}

// QPlainTextEdit copies just its selection, so the whole text is selected first. textCursor()
// returns a copy, which is why the cleared cursor has to be set back for the highlight to
// disappear.
void Tpodzial_nr_dlg::btn_copyClick() {
  cxm1->selectAll();
  cxm1->copy();
  auto c = cxm1->textCursor();
  c.clearSelection();
  cxm1->setTextCursor(c);
}

}  // namespace dira
