/*
 * Prints the chosen sheets of an atlas to PDF and reports how it went. BitBtn1Click collects
 * sheets, templates and styles on the GUI thread into one order, then hands it to generuj_pdfy,
 * either on a QThread with its own connection or, when the store has no file, directly. Both ways
 * end in timer_endTimer, which tells the problems and then closes the dialog or makes it ready for
 * another run. The threads share the atomic przerwij; wynik and m_blad_polaczenia are written by
 * the worker and read by the GUI thread only after it has finished.
 */
#include "map/ui/atlas_pdfy_dlg.h"

#include <QApplication>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>

#include "common/katalogi.h"
#include "common/session.h"
#include "kit/io/ini.h"
#include "kit/json/iso8601.h"
#include "map/mapa_projektu.h"
#include "map/style_zestawy.h"
#include "map/ui/atlas_frame.h"
#include "map/ui/atlas_szkice_dlg.h"
#include "map/ui/druk_mapy_ui.h"
#include "map/ui/tgis_frame.h"
#include "map/wyglad_arkusza.h"
#include "model/project_model.h"

namespace dira {

Tatlas_pdfy_dlg::Tatlas_pdfy_dlg(Tgis_frame& glowna, kit::db::store& db, Tatlas_frame& atlas, QString warstwa,
                                 QWidget* parent)
    : QDialog(parent), atlas_layer(std::move(warstwa)), m_glowna(glowna), m_db(db), m_atlas(atlas) {
  setObjectName("Tatlas_pdfy_dlg");
  setWindowTitle("PDF");
  auto* l = new QVBoxLayout(this);
  l->addWidget(grupa_zakresu(this, &m_atlas, rb_0, rb_1, rb_2, rb_3));
  pb1 = new QProgressBar(this);
  pb1->setObjectName("pb1");
  pb1->setValue(0);
  l->addWidget(pb1);
  lb_1 = new QLabel(this);
  lb_1->setObjectName("lb_1");
  l->addWidget(lb_1);
  przyciski_dialogu(this, l, BitBtn1, BitBtn2);
  connect(BitBtn1, &QPushButton::clicked, this, &Tatlas_pdfy_dlg::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &Tatlas_pdfy_dlg::BitBtn2Click);
  timer_end.setSingleShot(true);
  timer_end.setInterval(50);
  connect(&timer_end, &QTimer::timeout, this, &Tatlas_pdfy_dlg::timer_endTimer);
  resize(360, sizeHint().height());
}

// The worker's lambda works on members of this object, so they have to outlive it: the flag asks
// the run to stop, and wait() blocks until the thread has ended.
Tatlas_pdfy_dlg::~Tatlas_pdfy_dlg() {
  if (!m_watek) return;
  przerwij = true;
  m_watek->wait();
}

void Tatlas_pdfy_dlg::powiedz(const QString& s) {
  if (informacja) return informacja(s);
  QMessageBox::warning(this, windowTitle(), s);
}

// Touches widgets, so it has to run on the GUI thread. The maximum is kept at 1 or more because a
// QProgressBar with the range 0 to 0 shows a busy animation instead of a value.
void Tatlas_pdfy_dlg::postep(int k, int n, const std::string& nr, etap_pdf e) {
  pb1->setMaximum(std::max(1, n));
  pb1->setValue(k);
  lb_1->setText(QString::fromUtf8(e == etap_pdf::eksport ? "Eksport do PDF: " : "Dira: ") + QString::fromStdString(nr));
}

void Tatlas_pdfy_dlg::BitBtn1Click() {
  if (w_toku()) return;
  stan_przebiegu(BitBtn1, BitBtn2, true);
  przerwij = false;
  wynik = {};
  const zakres_arkuszy zakres = zakres_grupy(rb_1, rb_2, rb_3);
  zlecenie_pdfow z;
  z.atlas = atlas_layer.mid(6).toStdString();
  // The scope and the templates are taken now, on this thread: the task only prints.
  bool brak_warstwy = false;
  z.arkusze = arkusze_zakresu(m_glowna, m_db, &m_atlas, atlas_layer, zakres, &brak_warstwy);
  if (brak_warstwy) {
    powiedz(msg_brak_warstwy_atlasu(atlas_layer));
    return stan_przebiegu(BitBtn1, BitBtn2, false);
  }
  // One fetch per distinct template id: sheets with ids 5, 5 and 7 cause two. Id 0 and a failed
  // fetch are stored as an empty optional, so that id counts as handled and is not asked for
  // again.
  for (const auto& a : z.arkusze)
    if (!z.szablony.count(a.id_sz)) {
      std::optional<kit::report::report_template> t;
      if (a.id_sz != 0) t = szablon ? szablon(a.id_sz) : szablon_druku(a.id_sz, this);
      z.szablony[a.id_sz] = std::move(t);
    }
  z.serwer = !session().lokalnie;
  if (const auto d = kit::json::parse_iso8601(QDateTime::currentDateTime().toString(Qt::ISODate).toStdString())) z.dzis = *d;
  // Style places and colour are copied into the callback by value, so drawing on the worker does
  // not reach back into the tab or the dialog.
  const miejsca_stylow style = m_atlas.fgis ? m_atlas.fgis->style : miejsca_stylow_programu();
  const int kolor =
      kit::io::ini_file::load(std::filesystem::path(dir_user) / "opcje.ini").read_int("Atlas", "color_obw", 65535);
  z.wyglad = [style, kolor](mapa_projektu& mp, double skala) {
    wczytaj_stylizacje(mp.kontekst_mapy(), mp, "Dira", 0, false, {}, style);
    wyglad_arkusza(mp.scena(), skala, kolor);
  };
  // Called on the worker thread: the values are copied and queued to the dialog's thread, where
  // widgets may be changed.
  z.postep = [this](int k, int n, const std::string& nr, etap_pdf e) {
    QMetaObject::invokeMethod(this, [this, k, n, nr, e] { postep(k, n, nr, e); }, Qt::QueuedConnection);
  };
  const kontekst_watku kw(session());
  const auto plik = m_db.db().file();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (plik.empty()) {
    // A served project has no file for a second connection: the run goes on this thread, its
    // progress told at once.
    m_na_watku_glownym = true;
    // processEvents lets a click on the cancel button in between steps. As w_toku() is already
    // true then, that click only sets przerwij, and done() refuses to close the window.
    z.postep = [this](int k, int n, const std::string& nr, etap_pdf e) {
      postep(k, n, nr, e);
      QApplication::processEvents();
    };
    wynik = generuj_pdfy(kw.w_polaczeniu(m_db), z, przerwij);
    m_na_watku_glownym = false;
    timer_end.start();
    return;
  }
  // The program holds its project alone: shared with the worker's connection for the run.
  m_udostepniony = m_atlas.udostepnij ? m_atlas.udostepnij(m_db) : nullptr;
  m_blad_polaczenia.clear();
  m_watek = QThread::create([this, z, kw, plik] {
    // The worker's own connection: a connection stays on the thread that opened it.
    auto db = kit::db::store::open(plik, model_projektu(), {.create = false});
    if (!db) {
      m_blad_polaczenia = QString::fromStdString(db.error().text);
      return;
    }
    wynik = generuj_pdfy(kw.w_polaczeniu(**db), z, przerwij);
  });
  // With the dialog as context this runs on its thread. m_watek must be null before the timer
  // fires, or the accept() in timer_endTimer would end in done() as a run still in progress.
  connect(m_watek, &QThread::finished, this, [this] {
    m_watek->deleteLater();
    m_watek = nullptr;
    m_udostepniony.reset();
    timer_end.start();
  });
  m_watek->start();
}

void Tatlas_pdfy_dlg::BitBtn2Click() {
  if (w_toku()) {
    przerwij = true;
    return;
  }
  QDialog::reject();
}

void Tatlas_pdfy_dlg::reject() { BitBtn2Click(); }

// accept() and reject() of QDialog both pass through here, so this one guard covers them.
void Tatlas_pdfy_dlg::done(int r) {
  if (w_toku()) {
    przerwij = true;
    return;
  }
  QDialog::done(r);
}

void Tatlas_pdfy_dlg::timer_endTimer() {
  QApplication::restoreOverrideCursor();
  // The tab shows the stored PDFs as they are now (its own map was never the run's).
  m_atlas.odswiez_dokumenty();
  if (!wynik.bez_szablonu.empty()) {
    QString s;
    for (const auto& n : wynik.bez_szablonu) s += (s.isEmpty() ? "" : ", ") + QString::fromStdString(n);
    powiedz(QString::fromUtf8("Nie mogę pobrać szablonu - bez nowego PDF-u pozostały mapy: ") + s);
  }
  if (wynik.bledy_zapisu > 0) powiedz(QString::fromUtf8(msg_blad_zapisu_dokumentu));
  // A run that could not reach the project made nothing: said, not ended as a finished one.
  if (!m_blad_polaczenia.isEmpty())
    powiedz(QString::fromUtf8("Nie mogę otworzyć projektu do generowania PDF-ów - nic nie zostało zapisane.\n") +
            m_blad_polaczenia);
  // An interrupted run, or one without a connection, leaves the dialog open with OK enabled again;
  // ok stays untouched.
  if (przerwij || !m_blad_polaczenia.isEmpty()) return stan_przebiegu(BitBtn1, BitBtn2, false);
  ok = true;
  accept();
}

}  // namespace dira
