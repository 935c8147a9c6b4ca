/*
 * Collects the settings for exporting the register, runs the export and reports its outcome. OK
 * takes one snapshot of the controls and runs it on a worker thread or, with cx_1 off, inside the
 * click handler; both ways leave their result in m_wynik and end in fTaskCompleted(). Progress
 * goes to postep() on the dialog's thread. The atomic StopRunning carries a cancel to the export.
 * A run is under way while m_watek is set or BitBtn1 is disabled, and the dialog refuses to close
 * until neither holds.
 */
#include "exchange/ui/eksport_dbf_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/session.h"
#include "exchange/ui/eksport_komunikaty.h"
#include "kit/db/store.h"
#include "model/project_model.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

Texp_dbf_dlg::Texp_dbf_dlg(kit::db::store& projekt, std::filesystem::path opcje_ini, QWidget* parent)
    : QDialog(parent), m_projekt(projekt), m_opcje(std::move(opcje_ini)) {
  setWindowTitle("Eksport danych do formatu DBF/XLS");
  setModal(true);
  auto* l = new QVBoxLayout(this);

  auto* g_dir = new QGroupBox("Katalog w którym utworzone zostaną pliki:", this);
  auto* h_dir = new QHBoxLayout(g_dir);
  dir = new QLineEdit(g_dir);
  dir->setObjectName("dir");
  auto* wybierz = new QToolButton(g_dir);
  wybierz->setText("...");
  h_dir->addWidget(dir);
  h_dir->addWidget(wybierz);
  l->addWidget(g_dir);
  connect(wybierz, &QToolButton::clicked, this, [this] { wybierz_katalog(); });

  auto* srodek = new QHBoxLayout;
  auto* g_cp = new QGroupBox("Strona kodowa dla plików DBF", this);
  auto* v_cp = new QVBoxLayout(g_cp);
  cb1 = new QComboBox(g_cp);
  cb1->setObjectName("cb1");
  // The order of the names matters: the chosen index is what the options store and what
  // strona_z_indeksu() turns into a code page.
  for (const char* n : nazwy_stron_kodowych) cb1->addItem(n);
  v_cp->addWidget(cb1);
  srodek->addWidget(g_cp);
  auto* g_fmt = new QGroupBox("Format:", this);
  auto* v_fmt = new QVBoxLayout(g_fmt);
  rb_dbf = new QRadioButton("dBase DBF", g_fmt);
  rb_xls = new QRadioButton("Excel XLSX", g_fmt);
  // The format is not among the saved options, so each new dialog starts with DBF.
  rb_dbf->setChecked(true);
  v_fmt->addWidget(rb_dbf);
  v_fmt->addWidget(rb_xls);
  srodek->addWidget(g_fmt);
  auto* g_xls = new QGroupBox("Zestaw znaków dla plików XLS", this);
  auto* v_xls = new QVBoxLayout(g_xls);
  cb2 = new QComboBox(g_xls);
  cb2->setObjectName("cb2");
  cb2->addItems({"ANSI WINDOWS", "ASCII MSDOS", "EBCDIC", "UNICODE", "UTF8"});
  v_xls->addWidget(cb2);
  srodek->addWidget(g_xls);
  l->addLayout(srodek);

  auto* g_opc = new QGroupBox("Opcje:", this);
  auto* v_opc = new QVBoxLayout(g_opc);
  cx_1 = new QCheckBox("eksportuj w oddzielnym wątku", g_opc);
  cx_1->setChecked(true);
  v_opc->addWidget(cx_1);
  v_opc->addWidget(new QLabel("Eksportuj tylko działki z Id. zaczynającym się od:", g_opc));
  ed_t = new QLineEdit(g_opc);
  ed_t->setObjectName("ed_t");
  v_opc->addWidget(ed_t);
  l->addWidget(g_opc);

  lb_1 = new QLabel(this);
  pb1 = new QProgressBar(this);
  pb1->setTextVisible(false);
  l->addWidget(lb_1);
  auto* dol = new QHBoxLayout;
  dol->addWidget(pb1, 1);
  BitBtn1 = new QPushButton("OK", this);
  BitBtn2 = new QPushButton("Anuluj", this);
  BitBtn1->setDefault(true);
  dol->addWidget(BitBtn1);
  dol->addWidget(BitBtn2);
  l->addLayout(dol);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { SpeedButton4Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });

  const auto o = czytaj_opcje_dbf(m_opcje);
  dir->setText(q(o.path));
  // An index from the options file may not fit the list: with the five entries of cb2, both -1 and
  // 5 fall back to 0.
  cb1->setCurrentIndex(o.pol_dbf >= 0 && o.pol_dbf < cb1->count() ? o.pol_dbf : 0);
  cb2->setCurrentIndex(o.pol_xls >= 0 && o.pol_xls < cb2->count() ? o.pol_xls : 0);
  resize(560, sizeHint().height());
}

Texp_dbf_dlg::~Texp_dbf_dlg() { zatrzymaj(); }

void Texp_dbf_dlg::wybierz_katalog() {
  const QString start = QDir(dir->text()).exists() ? dir->text() : QString();
  const QString k = QFileDialog::getExistingDirectory(this, "Wybierz katalog", start);
  if (!k.isEmpty()) dir->setText(k);
}

zadanie_eksportu_rejestru Texp_dbf_dlg::zadanie() const {
  return zadanie_rejestru(session(), dir->text().toStdString(),
                          rb_xls->isChecked() ? format_eksportu::xlsx : format_eksportu::dbf,
                          strona_z_indeksu(cb1->currentIndex()), ed_t->text().toStdString());
}

void Texp_dbf_dlg::SpeedButton4Click() {
  if (m_watek) return;
  // The controls stay editable during a run, so the export works from this copy and later edits do
  // not reach it.
  const auto z = zadanie();
  const std::string e = rozszerzenie(z.format);
  if (pliki_rejestru_istnieja(z.katalog, z.format)) {
    if (QMessageBox::question(this, windowTitle(),
                              q("Plik działki." + e + " istnieje w podanym katalogu. Zastąpić go nowym?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
      return;
    // Anything but a full removal ends the attempt here, before the button and cursor change, so
    // there is nothing to restore.
    if (usun_pliki_rejestru(z.katalog, z.format) != usuwanie_plikow::usuniete) {
      QMessageBox::information(this, windowTitle(),
                               "Nie mogę zastąpić istniejących plików - prawdopodobnie są one otwarte w innym programie.");
      return;
    }
  }
  // A cancelled run leaves the flag set; without this reset the next run would start already
  // stopped.
  StopRunning = false;
  // Besides blocking a second start, the disabled button is the only mark of a run on this thread,
  // where m_watek stays null. SpeedButton2Click(), closeEvent() and done() all test it.
  BitBtn1->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!cx_1->isChecked()) {
    m_wynik = eksportuj_rejestr(m_projekt, z, StopRunning, [this](const postep_eksportu& p) {
      postep(p);
      QApplication::processEvents();  // "Anuluj" gets through
    });
    fTaskCompleted();
    return;
  }
  // Read here, so that the worker gets the path by value and does not touch m_projekt.
  const auto plik = m_projekt.db().file();
  m_watek = QThread::create([this, z, plik] {
    // The worker's own connection: a connection stays on the thread that opened it.
    auto db = kit::db::store::open(plik, model_projektu(), {.create = false});
    if (!db) {
      // The whole result is replaced, so lists left by an earlier run are not reported again with
      // this error.
      m_wynik = {};
      m_wynik.blad = blad_eksportu::zapytanie;
      m_wynik.szczegoly = db.error().text;
      return;
    }
    m_wynik = eksportuj_rejestr(**db, z, StopRunning, [this](const postep_eksportu& p) {
      // Widgets may be touched only on the dialog's thread, so the step is copied and queued
      // there. The worker does not wait for it, which lets zatrzymaj() block that thread without a
      // deadlock.
      QMetaObject::invokeMethod(this, [this, p] { postep(p); }, Qt::QueuedConnection);
    });
  });
  connect(m_watek, &QThread::finished, this, [this] {
    m_watek->deleteLater();
    // Must be cleared before fTaskCompleted(): its accept() ends in done(), which refuses to close
    // while m_watek is set.
    m_watek = nullptr;
    fTaskCompleted();
  });
  m_watek->start();
}

void Texp_dbf_dlg::postep(const postep_eksportu& p) {
  switch (p.etap) {
    case etap_eksportu::start_dzialek:
    case etap_eksportu::start_lokali:
    case etap_eksportu::start_zapisu:
      // A maximum of 0 would turn the bar into Qt's busy indicator; an empty stage gets the range
      // 0 to 1 instead.
      pb1->setMaximum(std::max(1, p.maksimum));
      pb1->setValue(0);
      // For start_zapisu, numer counts tables from 1: numer 1 names tabele_rejestru[0]. A number
      // outside the table makes at() throw.
      lb_1->setText(p.etap == etap_eksportu::start_lokali  ? "Eksport lokali:"
                    : p.etap == etap_eksportu::start_zapisu ? q("Zapis: " + std::string(tabele_rejestru.at(
                                                                               static_cast<size_t>(p.numer - 1))))
                                                            : "Eksport działek:");
      break;
    case etap_eksportu::dzialka:
      lb_1->setText(QString("Działka: %1").arg(p.numer));
      // More steps than announced leave the bar full: at 3 of 3, the next step gives min(3, 4) =
      // 3.
      pb1->setValue(std::min(pb1->maximum(), pb1->value() + 1));
      break;
    case etap_eksportu::koniec_lokali: lb_1->setText("Eksport działek:"); break;
    case etap_eksportu::lokal:
    case etap_eksportu::zapis: pb1->setValue(std::min(pb1->maximum(), pb1->value() + 1)); break;
  }
}

// Common end of both kinds of run, called once per run to match the single override cursor. OK is
// enabled again first, because done() would otherwise refuse the accept(). Cancelled and failed
// runs leave the dialog open for another try; a non-empty przyciete is reported, yet the run still
// counts as done.
void Texp_dbf_dlg::fTaskCompleted() {
  QApplication::restoreOverrideCursor();
  BitBtn1->setEnabled(true);
  for (const auto& f : m_wynik.zajete) QMessageBox::information(this, windowTitle(), q(msg_brak_dostepu(f)));
  if (m_wynik.blad == blad_eksportu::przerwany) {
    lb_1->setText("Przerwano.");
    pb1->setValue(0);
    return;
  }
  if (!m_wynik.ok()) {
    QMessageBox::warning(this, windowTitle(), q(msg_eksportu(m_wynik)));
    return;
  }
  if (!m_wynik.przyciete.empty()) QMessageBox::information(this, windowTitle(), q(msg_eksportu(m_wynik)));
  accept();
}

// Blocks until the worker returns. Its function uses this object's m_wynik and StopRunning, so the
// destructor may not go on before that. The flag is set first, or the wait could last the whole
// export.
void Texp_dbf_dlg::zatrzymaj() {
  if (!m_watek) return;
  StopRunning = true;
  m_watek->wait();
}

void Texp_dbf_dlg::SpeedButton2Click() {
  if (m_watek) {
    StopRunning = true;
    return;  // the dialog stays open; the completion enables OK again
  }
  // With no worker, an enabled OK means idle. A disabled one means this click arrived through
  // processEvents() inside a running export, so it may only ask for a stop.
  if (BitBtn1->isEnabled()) reject();
  else StopRunning = true;  // the export on this thread stops at its next step
}

void Texp_dbf_dlg::closeEvent(QCloseEvent* e) {
  // The task never outlives the dialog: closing stops it and waits.
  if (m_watek || !BitBtn1->isEnabled()) {
    // The close is dropped, not postponed: once the run has ended, the window has to be closed
    // again.
    StopRunning = true;
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

// accept() and reject() both pass through here, Escape included, so this one check covers them.
// The options are saved for either result, so a cancelled dialog keeps its settings too.
void Texp_dbf_dlg::done(int r) {
  if (m_watek || !BitBtn1->isEnabled()) {
    StopRunning = true;
    return;
  }
  zapisz_opcje_dbf(m_opcje, {dir->text().toStdString(), cb1->currentIndex(), cb2->currentIndex()});
  QDialog::done(r);
}

}  // namespace dira
