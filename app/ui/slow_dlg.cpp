/*
 * Edits one user dictionary through the in-memory table tt, which the constructor loads and
 * zatwierdz writes back. The grid is a read-only picture of tt's "n" column, rebuilt by odswiez
 * after each change. Grid row r stands for record r + 1, so the code moves tt with set_rec_no
 * before it reads or changes the current entry. Adding, changing and deleting set refresh, and
 * without it zatwierdz skips the save. The small entry dialog just collects a text and a colour;
 * its caller reads them from public fields after exec returns.
 */
#include "app/ui/slow_dlg.h"

#include <QColorDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/session.h"
#include "model/opcje.h"
#include "model/slowniki_uzytkownika.h"

namespace dira {

Tslow_pyt_dlg::Tslow_pyt_dlg(bool z_kolorem, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Wprowadź treść");
  auto* g = new QGroupBox("Tekst:", this);
  ed = new QLineEdit(g);
  ed->setToolTip("D.O.");
  (new QVBoxLayout(g))->addWidget(ed);
  gb_kolor = new QGroupBox("Kolor:", this);
  auto* cx_kolor = new QPushButton(gb_kolor);
  (new QVBoxLayout(gb_kolor))->addWidget(cx_kolor);
  // With the group hidden, kolor keeps what the caller put there, so editing an entry passes its
  // stored colour through unchanged.
  gb_kolor->setVisible(z_kolorem);
  connect(cx_kolor, &QPushButton::clicked, this, [this] {
    const QColor c = QColorDialog::getColor(Qt::white, this);
    // Red goes to the low byte: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023. A
    // cancelled colour dialog returns an invalid colour and the former value stays.
    if (c.isValid()) kolor = c.red() | (c.green() << 8) | (c.blue() << 16);
  });
  auto* okb = new QPushButton("OK", this);
  okb->setDefault(true);
  auto* anuluj = new QPushButton("Anuluj", this);
  auto* p = new QHBoxLayout;
  p->addStretch();
  p->addWidget(okb);
  p->addWidget(anuluj);
  auto* u = new QVBoxLayout(this);
  u->addWidget(g);
  u->addWidget(gb_kolor);
  u->addLayout(p);
  // zapytaj_i_dodaj checks this flag, not the result of exec, so it has to be set before the
  // dialog closes.
  connect(okb, &QPushButton::clicked, this, [this] {
    ok = true;
    accept();
  });
  connect(anuluj, &QPushButton::clicked, this, &QDialog::reject);
  ed->setFocus();
}

Tslow_dlg::Tslow_dlg(std::string tytul_, std::string ini_, QWidget* parent)
    : QDialog(parent), tytul(std::move(tytul_)), ini(std::move(ini_)) {
  setWindowTitle(QString::fromStdString(tytul));
  auto* g = new QGroupBox("Pozycje:", this);
  grid = new QTableWidget(0, 1, g);
  grid->setHorizontalHeaderLabels({"Tekst"});
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->verticalHeader()->setFixedWidth(30);
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Cells are not edited in place, since such a change would never reach tt; a double click opens
  // the entry dialog instead.
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setWordWrap(true);
  connect(grid, &QTableWidget::currentCellChanged, this, [this] { oznacz_biezacy(); });
  (new QVBoxLayout(g))->addWidget(grid);
  auto* p = new QHBoxLayout;
  auto* dodaj_b = new QPushButton("Dodaj", this);
  auto* edytuj_b = new QPushButton("Edytuj", this);
  auto* usun_b = new QPushButton("Usuń", this);
  auto* ok_b = new QPushButton("&OK", this);
  auto* anuluj_b = new QPushButton("&Anuluj", this);
  for (auto* b : {dodaj_b, edytuj_b, usun_b}) p->addWidget(b);
  p->addStretch();
  p->addWidget(ok_b);
  p->addWidget(anuluj_b);
  auto* u = new QVBoxLayout(this);
  u->addWidget(g);
  u->addLayout(p);
  // tt must be loaded before odswiez, which fills the grid from it.
  slownik_wczytaj(opcje_sesji(), tt, ini);
  odswiez();
  connect(dodaj_b, &QPushButton::clicked, this, [this] { zapytaj_i_dodaj(false); });
  connect(edytuj_b, &QPushButton::clicked, this, [this] { zapytaj_i_dodaj(true); });
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { zapytaj_i_dodaj(true); });
  connect(usun_b, &QPushButton::clicked, this, [this] {
    if (tt.record_count() == 0) return;
    // Grid rows count from 0 and records from 1. The record is made current here so that the
    // question can quote its text.
    tt.set_rec_no(grid->currentRow() + 1);
    if (QMessageBox::question(this, windowTitle(), QString::fromStdString(pytanie_usun_pozycje(tt.as_text("n")))) ==
        QMessageBox::Yes)
      usun();
  });
  connect(ok_b, &QPushButton::clicked, this, [this] {
    zatwierdz();
    accept();
  });
  connect(anuluj_b, &QPushButton::clicked, this, &QDialog::reject);
}

// Rebuilds the grid from tt and keeps the selection near where it was. The row is read first
// because emptying the grid loses it. After deleting the last of three entries, row 2 is clamped
// to 1; on the first filling, -1 becomes 0. An empty table leaves nothing selected, and the clamp
// is skipped because its upper bound would be -1.
void Tslow_dlg::odswiez() {
  const int wiersz = grid->currentRow();
  grid->setRowCount(0);
  for (tt.first(); !tt.eof(); tt.next()) {
    const int r = grid->rowCount();
    grid->insertRow(r);
    grid->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(tt.as_text("n"))));
    grid->setVerticalHeaderItem(r, new QTableWidgetItem(QString::number(r + 1)));
  }
  grid->resizeRowsToContents();
  if (grid->rowCount() > 0) grid->setCurrentCell(std::clamp(wiersz, 0, grid->rowCount() - 1), 0);
  oznacz_biezacy();
}

void Tslow_dlg::oznacz_biezacy() {
  for (int r = 0; r < grid->rowCount(); ++r) {
    QTableWidgetItem* numer = grid->verticalHeaderItem(r);
    // A row just inserted has no header item until odswiez sets one, and a change of the current
    // cell may call this method in between.
    if (!numer) continue;
    QFont f = numer->font();
    f.setBold(r == grid->currentRow());
    numer->setFont(f);
  }
}

// Serves both adding and editing: the entry dialog is filled from the current record when editing,
// and its answer goes to edytuj or dodaj. Editing an empty dictionary does nothing.
void Tslow_dlg::zapytaj_i_dodaj(bool edycja) {
  if (edycja && tt.record_count() == 0) return;
  if (edycja) tt.set_rec_no(grid->currentRow() + 1);
  // The colour group is shown for the "spr_etap" dictionary alone.
  Tslow_pyt_dlg pyt(ini == "spr_etap", this);
  if (edycja) {
    pyt.ed->setText(QString::fromStdString(tt.as_text("n")));
    pyt.kolor = static_cast<int>(tt.as_int("k"));
  }
  pyt.exec();
  if (!pyt.ok) return;
  if (edycja)
    edytuj(pyt.ed->text().toStdString(), pyt.kolor);
  else
    dodaj(pyt.ed->text().toStdString(), pyt.kolor);
}

void Tslow_dlg::dodaj(const std::string& tekst, int kolor) {
  tt.append();
  tt.set("k", int64_t{kolor});
  tt.set("n", tekst);
  tt.post();
  refresh = true;
  odswiez();
  // odswiez has restored the former selection, so the last row is selected afterwards.
  grid->setCurrentCell(grid->rowCount() - 1, 0);
}

void Tslow_dlg::edytuj(const std::string& tekst, int kolor) {
  // Repeated here because the method is public and can be called without the buttons' own check.
  if (tt.record_count() == 0) return;
  tt.set_rec_no(grid->currentRow() + 1);
  tt.edit();
  tt.set("n", tekst);
  tt.set("k", int64_t{kolor});
  tt.post();
  refresh = true;
  odswiez();
}

void Tslow_dlg::usun() {
  if (tt.record_count() == 0) return;
  tt.set_rec_no(grid->currentRow() + 1);
  tt.remove();
  refresh = true;
  odswiez();
}

// Hands the current entry to the caller in id, wynik and tytul, then saves the dictionary if it
// was changed. With no entry to pick, id becomes 0 and the texts empty; id is -1 until this method
// runs, which tells a cancelled dialog from an empty choice.
void Tslow_dlg::zatwierdz() {
  if (tt.record_count() > 0 && tt.set_rec_no(grid->currentRow() + 1)) {
    id = tt.as_int("id");
    tytul = wynik = tt.as_text("n");
  } else {
    id = 0;
    tytul.clear();
    wynik.clear();
  }
  if (!refresh) return;
  // A failed save is reported by a toast; the dialog's result fields are already set by then.
  if (const auto w = slownik_zapisz(opcje_sesji(), tt, ini); w.blad) toast(komunikat(*w.blad));
}

}  // namespace dira
