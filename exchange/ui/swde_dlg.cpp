/*
 * Takes one SWD import from the menu item to the summary text. importuj_swd_z_menu checks the
 * project and the file, prepares settings and the map helper, and then runs the modal window. Once
 * shown, the window starts a worker thread, which opens the project file itself and leaves its
 * outcome in m_wynik. The thread's finished signal brings koniec back to the UI thread, and only
 * from there is the outcome read for the labels. Until then the two threads share the atomic
 * m_stop, set here and polled by the import.
 */
#include "exchange/ui/swde_dlg.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <fstream>

#include "common/katalogi.h"
#include "exchange/ui/eksport_menu.h"
#include "kit/io/files.h"
#include "model/import_mapa.h"
#include "model/project_model.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

Timp_swd_dlg::Timp_swd_dlg(std::filesystem::path projekt, QWidget* parent)
    : QDialog(parent), m_projekt(std::move(projekt)) {
  setWindowTitle("Import SWD");
  setModal(true);
  resize(520, 150);
  label2 = new QLabel(this);
  label2->setObjectName("label2");
  lb_1 = new QLabel(
      "Wersja eksperymentalna importu plików w formacie SWD - proszę zweryfikować poprawność importu w programie Lorvin",
      this);
  lb_1->setObjectName("lb_1");
  lb_1->setWordWrap(true);
  lb_wynik = new QLabel(this);
  lb_wynik->setObjectName("lb_wynik");
  lb_wynik->setWordWrap(true);
  btn_przerwij = new QPushButton("Przerwij", this);
  btn_przerwij->setObjectName("btn_przerwij");
  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn2 = new QPushButton("Zamknij", this);
  BitBtn2->setObjectName("BitBtn2");
  // Stays disabled until koniec, because done ignores a reject while the run goes on.
  BitBtn2->setEnabled(false);
  auto* przyciski = new QHBoxLayout;
  przyciski->addStretch();
  for (auto* b : {btn_przerwij, BitBtn1, BitBtn2}) przyciski->addWidget(b);
  auto* l = new QVBoxLayout(this);
  l->addWidget(lb_1);
  l->addWidget(label2);
  l->addWidget(lb_wynik);
  l->addStretch();
  l->addLayout(przyciski);
  connect(btn_przerwij, &QPushButton::clicked, this, [this] {
    // This only raises a flag that the import polls, so the worker ends some time later and koniec
    // still follows.
    m_stop = true;
    btn_przerwij->setEnabled(false);
  });
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    // accept ends in done, which during the run only notes the wish to close.
    m_ok = true;
    accept();
  });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

Timp_swd_dlg::~Timp_swd_dlg() {
  // After koniec the pointer is null. Before it the worker still uses this object's members, so
  // they must not be destroyed until the thread has ended.
  if (m_watek) {
    m_stop = true;
    m_watek->wait();
  }
}

void Timp_swd_dlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The run starts by itself once the window is on screen.
  if (!m_start) {
    // A window can be shown more than once; the flag keeps a second worker from being started.
    m_start = true;
    QTimer::singleShot(0, this, [this] { start(); });
  }
}

void Timp_swd_dlg::done(int r) {
  // "OK" before the run's end closes the window when the run has ended; nothing else closes it then.
  if (!m_koniec) {
    // Escape and the title bar's close button arrive as a reject and are dropped here. An "OK"
    // pressed halfway sets the flag, and koniec then closes the window.
    if (r == QDialog::Accepted) m_zamknij_po = true;
    return;
  }
  QDialog::done(r);
}

void Timp_swd_dlg::start() {
  m_watek = QThread::create([this] {
    zdarzenia_swd z;
    z.krok = [this](const std::string& t) {
      // Widgets belong to the UI thread, so the text is copied into a queued call instead of being
      // set from the worker.
      QMetaObject::invokeMethod(this, [this, t] { label2->setText(q(t)); }, Qt::QueuedConnection);
    };
    z.przerwij = [this] { return m_stop.load(); };
    // The worker's own connection: a connection stays on the thread that opened it.
    kit::db::open_options o;
    o.cache_kib = 40000;
    auto db = kit::db::store::open(m_projekt, model_projektu(), o);
    if (!db) {
      // A failed open is reported through the same result as a failed import, so koniec and the
      // menu code need no separate path.
      m_wynik = {};
      m_wynik.blad = blad_swd::zapis;
      m_wynik.komunikat = "Nie można otworzyć projektu: " + db.error().text;
      m_wynik.tekst_konca = m_wynik.komunikat;
      return;
    }
    m_wynik = importuj_swd(**db, nazwa_pliku, ustawienia, z);
  });
  // Connected before start, so that even a very short run is noticed. The window as context makes
  // koniec run on the UI thread.
  connect(m_watek, &QThread::finished, this, [this] { koniec(); });
  m_watek->start();
}

void Timp_swd_dlg::koniec() {
  m_koniec = true;
  m_watek->deleteLater();
  // trwa and the destructor both take a null pointer to mean that no thread is running.
  m_watek = nullptr;
  label2->setText(q(m_wynik.tekst_konca));
  lb_wynik->setText(opis_wyniku_swd(m_wynik));
  btn_przerwij->setEnabled(false);
  BitBtn2->setEnabled(true);
  // QDialog::done is called directly with the postponed "OK", from the event loop after koniec has
  // returned.
  if (m_zamknij_po) QTimer::singleShot(0, this, [this] { QDialog::done(QDialog::Accepted); });
}

QString opis_wyniku_swd(const wynik_swd& w) {
  if (!w.ok) return {};
  // The total covers every class, with the three named ones included: 10 parcels, 40 points, 5
  // buildings and 7 others show as 62.
  int razem = 0;
  for (const auto& [klasa, n] : w.dodane) razem += n;
  const auto ile = [&w](const char* klasa) {
    const auto it = w.dodane.find(klasa);
    // A class with nothing added may be missing from the map and counts as 0.
    return it == w.dodane.end() ? 0 : it->second;
  };
  const char* strona = "UTF-8";
  switch (w.strona_kodowa) {
    case kit::io::codepage::cp1250: strona = "Windows-1250"; break;
    case kit::io::codepage::iso8859_2: strona = "ISO-8859-2"; break;
    case kit::io::codepage::mazovia: strona = "Mazovia"; break;
    case kit::io::codepage::cp852: strona = "CP852 (Latin 2 DOS)"; break;
    default: break;
  }
  // Each arg fills the lowest marker left, so the calls below must keep the order of the numbers
  // in the text.
  return QString("Dodano obiektów: %1 (działki: %2, punkty graniczne: %3, budynki: %4). Nowe wersje: %5, bez zmian: "
                 "%6, zmienione w programie (pozostawione): %7.\nStrona kodowa pliku: %8. Układ współrzędnych: %9.")
      .arg(razem)
      .arg(ile("EGB_DzialkaEwidencyjna"))
      .arg(ile("EGB_PunktGraniczny"))
      .arg(ile("EGB_Budynek"))
      .arg(w.nowe_wersje)
      .arg(w.bez_zmian)
      .arg(w.zmienione_w_programie)
      .arg(strona)
      .arg(w.epsg ? "EPSG:" + QString::number(w.epsg) : QString("nieokreślony"));
}

void importuj_swd_z_menu(const kontekst_swd& k) {
  const auto powiedz = [&k](const QString& t) {
    if (k.komunikat) k.komunikat(t);
    else QMessageBox::information(k.okno, k.tytul, t);
  };
  kit::db::store* db = k.projekt ? k.projekt() : nullptr;
  if (!db) return powiedz(msg_brak_projektu);
  std::filesystem::path plik;
  if (k.wybierz_plik) {
    plik = k.wybierz_plik();
  } else {
    const QString p = QFileDialog::getOpenFileName(k.okno, "Importuj SWD", {},
                                                   "Pliki w formacie SWD (*.swd *.swde);;Wszystkie pliki (*)");
    plik = p.toStdString();
  }
  if (plik.empty()) return;
  // The file is only read: a read-only file will do, one another program holds will not.
  std::error_code ec;
  // A missing file and a folder fail the first test, an unreadable file the second; all get the
  // same message. The error_code form keeps the check from throwing.
  if (!std::filesystem::is_regular_file(plik, ec) || !std::ifstream(plik) || kit::io::file_in_use(plik))
    return powiedz(q(msg_brak_dostepu_do_pliku(plik)));
  ustawienia_swd u = k.ustawienia ? k.ustawienia() : ustawienia_swd{};
  // Lives until the run has ended: the settings point to it.
  const std::unique_ptr<mapa_importu> mapa = k.mapa ? k.mapa(u) : nullptr;
  u.mapa = mapa.get();
  wynik_swd w;
  {
    // The guard is declared before the window and so outlives it, including the wait for the
    // worker in its destructor. It is released before the messages and po_imporcie below.
    const auto wspolny = k.udostepnij ? k.udostepnij(*db) : nullptr;
    Timp_swd_dlg dlg(db->db().file(), k.okno);
    dlg.nazwa_pliku = plik;
    dlg.ustawienia = u;
    dlg.exec();
    w = dlg.wynik();
  }
  // A run the user stopped is not announced as an error, though po_imporcie still hears of it.
  if (!w.ok && w.blad != blad_swd::przerwano) powiedz(q(w.komunikat));
  if (k.po_imporcie) k.po_imporcie(w);
}

void dodaj_import_swd(QMenu* plik, kontekst_swd k) {
  if (!plik) return;
  auto* a = new QAction("Importuj SWD", plik);
  a->setObjectName("mnu_imp_swd");
  QAction* przed = nullptr;
  // The first separator is the place; without one the pointer stays null and insertAction appends
  // the item.
  for (auto* x : plik->actions())
    if (x->isSeparator()) {
      przed = x;
      break;
    }
  plik->insertAction(przed, a);
  QObject::connect(a, &QAction::triggered, plik, [k] { importuj_swd_z_menu(k); });
}

}  // namespace dira
