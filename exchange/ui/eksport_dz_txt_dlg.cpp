/*
 * Asks for a text file and three options, checks the path, then exports the parcels on a worker
 * thread. The worker gets its settings by value, opens its own store and writes m_wynik; the
 * dialog reads that in koniec() after the thread's finished signal. Progress comes back as queued
 * calls, and the atomic m_stop carries a cancel the other way. A non-null m_watek marks a run and
 * blocks both a second start and closing.
 */
#include "exchange/ui/eksport_dz_txt_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/session.h"
#include "exchange/ui/eksport_komunikaty.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "common/ui/dialog_zapisu.h"

namespace dira {

Texp_dz_txt_dlg::Texp_dz_txt_dlg(kit::db::store& projekt, std::filesystem::path opcje_ini, QWidget* parent)
    : QDialog(parent), m_projekt(projekt), m_opcje(std::move(opcje_ini)) {
  setWindowTitle("Eksport działek do pliku tekstowego");
  setModal(true);
  auto* l = new QVBoxLayout(this);
  auto* g = new QGroupBox("Plik tekstowy", this);
  auto* h = new QHBoxLayout(g);
  dir = new QLineEdit(g);
  dir->setObjectName("dir");
  dir->setPlaceholderText("wpisz ścieżkę pliku lub wskaż go przyciskiem \"...\"");
  auto* wybierz = new QToolButton(g);
  wybierz->setText("...");
  h->addWidget(dir);
  h->addWidget(wybierz);
  l->addWidget(g);
  connect(wybierz, &QToolButton::clicked, this, [this] {
    const QString f = plik_do_zapisu(this, windowTitle(), dir->text(), "Pliki tekstowe (*.txt)");
    if (f.isEmpty()) return;
    // The test ignores case: "a.TXT" stays as it is, while "a.csv" becomes "a.csv.txt".
    dir->setText(f.endsWith(".txt", Qt::CaseInsensitive) ? f : f + ".txt");
  });
  auto* go = new QGroupBox("Opcje:", this);
  auto* v = new QVBoxLayout(go);
  cx_uz_row = new QCheckBox("eksportuj tyle wierszy ile użytków w działce", go);
  cx_tyt = new QCheckBox("eksportuj tytuły kolumn", go);
  cx_sti = new QCheckBox("eksportuj przy osobach status (STI)", go);
  for (auto* c : {cx_uz_row, cx_tyt, cx_sti}) v->addWidget(c);
  l->addWidget(go);
  auto* dol = new QHBoxLayout;
  pb1 = new QProgressBar(this);
  pb1->setTextVisible(false);
  BitBtn1 = new QPushButton("OK", this);
  BitBtn2 = new QPushButton("Anuluj", this);
  dol->addWidget(pb1, 1);
  dol->addWidget(BitBtn1);
  dol->addWidget(BitBtn2);
  l->addLayout(dol);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { SpeedButton4Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] {
    // During a run this only asks for a stop; koniec() then enables OK again and the dialog stays
    // open.
    if (m_watek) m_stop = true;
    else reject();
  });
  const auto o = czytaj_opcje_dzialek_txt(m_opcje);
  cx_uz_row->setChecked(o.uz_row);
  cx_tyt->setChecked(o.tyt);
  cx_sti->setChecked(o.sti);
  resize(480, sizeHint().height());
}

// The worker's function uses m_stop and m_wynik of this object, so destruction waits until it has
// returned. Setting the flag first keeps the wait from lasting the whole export.
Texp_dz_txt_dlg::~Texp_dz_txt_dlg() {
  if (!m_watek) return;
  m_stop = true;
  m_watek->wait();
}

void Texp_dz_txt_dlg::SpeedButton4Click() {
  if (m_watek) return;
  // A typed path is taken as the button's choice is: the text file's extension added.
  QString sciezka = dir->text().trimmed();
  // Only a name without any suffix is extended: "dzialki" becomes "dzialki.txt", "dzialki.csv"
  // stays.
  if (!sciezka.isEmpty() && QFileInfo(sciezka).suffix().isEmpty()) sciezka += ".txt";
  // The completed path goes back into the field because the overwrite question and the task below
  // read it from there.
  dir->setText(sciezka);
  if (sciezka.isEmpty() || QFileInfo(sciezka).fileName().isEmpty() || QFileInfo(sciezka).isDir()) {
    QMessageBox::information(this, windowTitle(), "Wskaż plik do jakiego zapisać dane!");
    return;
  }
  // The target folder has to exist already. A relative path is resolved against the working
  // directory, and the message shows the resolved folder.
  if (!QFileInfo(QFileInfo(sciezka).absolutePath()).isDir()) {
    QMessageBox::information(this, windowTitle(), "Katalog \"" + QFileInfo(sciezka).absolutePath() + "\" nie istnieje.");
    return;
  }
  if (QFileInfo::exists(dir->text()) &&
      QMessageBox::question(this, windowTitle(),
                            "Plik \"" + QFileInfo(dir->text()).fileName() + "\" istnieje. Czy chcesz go nadpisać?",
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  BitBtn1->setEnabled(false);
  // Still set if the last run was cancelled, which would stop this one at once.
  m_stop = false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Built on the dialog's thread, session context included, and captured by value, so changing a
  // checkbox during the run has no effect on it.
  const zadanie_dzialek_txt z{dir->text().toStdString(), cx_uz_row->isChecked(), cx_tyt->isChecked(),
                              cx_sti->isChecked(), kontekst_watku(session())};
  const auto plik = m_projekt.db().file();
  m_watek = QThread::create([this, z, plik] {
    auto db = kit::db::store::open(plik, model_projektu(), {.create = false});
    if (!db) {
      m_wynik = {blad_txt::odczyt, z.plik, 0};
      return;
    }
    m_wynik = eksportuj_dzialki_txt(**db, z, m_stop, [this](int poz, int maks) {
      QMetaObject::invokeMethod(
          this,
          [this, poz, maks] {
            pb1->setMaximum(std::max(1, maks));
            // Both limits guard the bar: maks 0 gives the range 0 to 1 instead of Qt's busy
            // indicator, and poz 7 with maks 5 shows 5.
            pb1->setValue(std::min(poz, std::max(1, maks)));
          },
          Qt::QueuedConnection);
    });
  });
  connect(m_watek, &QThread::finished, this, [this] {
    m_watek->deleteLater();
    // Cleared before koniec(), since done() takes a non-null m_watek for a run still going and
    // would not close.
    m_watek = nullptr;
    koniec();
  });
  m_watek->start();
}

void Texp_dz_txt_dlg::koniec() {
  QApplication::restoreOverrideCursor();
  BitBtn1->setEnabled(true);
  if (!m_wynik.ok()) {
    // Said, not swallowed: the dialog stays open for another try.
    pb1->setValue(0);
    // A cancel is the user's own choice and gets no message; every other failure does.
    if (m_wynik.blad != blad_txt::przerwany) QMessageBox::warning(this, windowTitle(), QString::fromStdString(msg_eksportu_txt(m_wynik)));
    return;
  }
  ok = true;
  // accept() comes from the event loop 50 ms later, not from inside this call. With the dialog as
  // context, the timer does nothing if the dialog is destroyed first.
  QTimer::singleShot(50, this, &QDialog::accept);
}

// Closing during a run stops the worker, blocks until it returns and leaves the dialog open; the
// finished handler then runs from the event loop and resets the controls. Otherwise the options
// are saved, after a cancel as well as after a success.
void Texp_dz_txt_dlg::done(int r) {
  if (m_watek) {
    m_stop = true;  // the window's own close waits for the task to stop
    m_watek->wait();
    return;
  }
  zapisz_opcje_dzialek_txt(m_opcje, {cx_uz_row->isChecked(), cx_tyt->isChecked(), cx_sti->isChecked()});
  QDialog::done(r);
}

}  // namespace dira
