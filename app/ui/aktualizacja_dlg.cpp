/*
 * Offers a program update, downloads its package and runs the installer. At startup the session's
 * data go to aktualizacja, which chooses between no step, a required update and an optional offer;
 * an accepted offer continues in pobierz_i_instaluj. Dialogs, messages and the installer are
 * reached through the functions in uslugi_aktualizacji, so a caller can supply its own. The
 * download runs on a second thread that shares the byte counters and the stop flag with its
 * dialog, while a timer on the window's thread reads the counters and closes the dialog.
 */
#include "app/ui/aktualizacja_dlg.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/ui/tmainfrm.h"
#include "common/katalogi.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"

namespace dira {

namespace fs = std::filesystem;

namespace {
// Passes the length along, so the view needs no terminating zero.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

// typ is 1 for a required update and 0 for an optional one. Callers read the ok field, not the
// dialog's return code; here only the "Aktualizuj" button sets it.
Tupdate_dlg::Tupdate_dlg(int typ_, int wersja, int wersja_dostepna, const std::string& strona, QWidget* parent)
    : QDialog(parent), typ(typ_) {
  setObjectName("Tupdate_dlg");
  setWindowTitle(q("Aktualizacja programu"));
  auto* l = new QVBoxLayout(this);
  cxLabel1 = new QLabel(q("Dostępna jest aktualizacja programu Dira.k5"), this);
  QFont f = cxLabel1->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.3);
  cxLabel1->setFont(f);
  l->addWidget(cxLabel1);
  lb_1 = new QLabel(q(tekst_aktualizacji(typ, wersja, wersja_dostepna, strona)), this);
  lb_1->setObjectName("lb_1");
  lb_1->setWordWrap(true);
  l->addWidget(lb_1);
  cx_1 = new QCheckBox(q("nie przypominaj o tej wersji"), this);
  cx_1->setObjectName("cx_1");
  // A required update cannot be put off.
  cx_1->setVisible(typ == 0);
  l->addWidget(cx_1);
  auto* dol = new QHBoxLayout;
  cxButton1 = new QPushButton(q("Informacje o aktualizacji"), this);
  // Without a page address the button stays disabled. The lambda below keeps its own copy, because
  // it runs after the constructor's arguments may be gone.
  const QString nowosci = strona.empty() ? QString() : q(strona + "/nowosci");
  cxButton1->setEnabled(!nowosci.isEmpty());
  connect(cxButton1, &QPushButton::clicked, this, [nowosci] { QDesktopServices::openUrl(QUrl(nowosci)); });
  BitBtn1 = new QPushButton(q("Aktualizuj"), this);
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    ok = true;
    accept();
  });
  BitBtn2 = new QPushButton(q("Anuluj"), this);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  dol->addWidget(cxButton1);
  dol->addStretch(1);
  dol->addWidget(BitBtn1);
  dol->addWidget(BitBtn2);
  l->addLayout(dol);
  resize(560, 260);
}

// Only builds the window; the download starts when it is first shown, so czas can still be set in
// between.
Takt_download_dlg::Takt_download_dlg(std::string link_, fs::path file_name_, std::string klucz, QWidget* parent)
    : QDialog(parent), link(std::move(link_)), file_name(std::move(file_name_)), m_klucz(std::move(klucz)) {
  setObjectName("Takt_download_dlg");
  setWindowTitle(q("Pobieranie aktualizacji"));
  auto* l = new QVBoxLayout(this);
  l->addWidget(new QLabel(q("Pobieranie aktualizacji programu..."), this));
  progress_bar = new QProgressBar(this);
  // An empty range makes Qt show a busy bar, which stays until the timer sees a total above zero.
  progress_bar->setRange(0, 0);  // no length known yet
  l->addWidget(progress_bar);
  auto* dol = new QHBoxLayout;
  dol->addStretch(1);
  btn_anuluj = new QPushButton(q("Anuluj"), this);
  connect(btn_anuluj, &QPushButton::clicked, this, &Takt_download_dlg::reject);
  dol->addWidget(btn_anuluj);
  l->addLayout(dol);
  Timer1 = new QTimer(this);
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, [this] {
    // The worker may change the counters at any moment, so each is read once per tick. With 30 of
    // 120 bytes the bar shows 25.
    const int64_t n = m_pobrane, z = m_calosc;
    if (z > 0) {
      progress_bar->setRange(0, 100);
      progress_bar->setValue(static_cast<int>(n * 100 / z));
    }
    // A wait of zero only asks whether the worker has ended and never blocks the window. The get()
    // that follows empties the future, so the destructor has nothing left to wait for.
    if (m_praca.valid() && m_praca.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      Timer1->stop();
      wynik = m_praca.get();
      ok = wynik.stan == stan_pobrania::pobrany;
      if (ok) accept();
      else QDialog::reject();
    }
  });
  resize(420, 120);
}

Takt_download_dlg::~Takt_download_dlg() {
  // The worker uses this object's members, so the destructor must wait for its end. The flag is
  // set first to keep that wait short.
  m_przerwij = true;
  if (m_praca.valid()) m_praca.wait();
}

void Takt_download_dlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Qt sends this event each time the window is shown again; a second run would write to the same
  // file.
  if (m_start) return;
  m_start = true;
  // The exchange runs off the window's thread; the bar follows it and "Anuluj" stops it.
  m_praca = std::async(std::launch::async, [this, link = link, plik = file_name, klucz = m_klucz, czas = czas] {
    return pobierz_aktualizacje(link, plik, klucz,
                                [this](int64_t n, int64_t z) {
                                  m_pobrane = n;
                                  m_calosc = z;
                                  return !m_przerwij.load();
                                },
                                czas);
  });
  Timer1->start();
}

void Takt_download_dlg::reject() {
  // "Anuluj" stops the exchange; the dialog closes when it has ended.
  if (m_praca.valid()) {
    m_przerwij = true;
    btn_anuluj->setEnabled(false);
    return;
  }
  QDialog::reject();
}

uslugi_aktualizacji uslugi_aktualizacji_programu(QWidget* okno) {
  uslugi_aktualizacji u;
  u.pokaz_oferte = [](Tupdate_dlg& d) { return d.exec(); };
  u.pokaz_pobieranie = [](Takt_download_dlg& d) { return d.exec(); };
  u.ostrzez = [okno](const QString& t) { QMessageBox::warning(okno, "Dira.k5", t); };
  u.informuj = [okno](const QString& t) { QMessageBox::information(okno, "Dira.k5", t); };
  u.instaluj = [](const std::vector<std::string>& argv) {
    // The first element is the program and the rest are its arguments, so an empty command must be
    // caught before front() is used.
    if (argv.empty()) return kit::io::run_result{};
    return kit::io::run(argv.front(), std::vector<std::string>(argv.begin() + 1, argv.end()), std::chrono::hours(1), true);
  };
  u.klucz = std::string(klucz_aktualizacji());
  return u;
}

koniec_aktualizacji pobierz_i_instaluj(bool wymagana, const fs::path& dir_user, bool rcn, bool mini,
                                       const std::string& strona, const uslugi_aktualizacji& u, QWidget* okno) {
  const fs::path plik = dir_user / plik_pakietu_aktualizacji;
  // An address set in the services takes precedence over the program's page, but the problem
  // message still names the page.
  const std::string zrodlo = u.adres_pobierania.empty() ? strona : u.adres_pobierania;
  Takt_download_dlg d(zrodlo + sciezka_pakietu(rcn, mini), plik, u.klucz, okno);
  d.czas = u.czas;
  u.pokaz_pobieranie(d);
  // Shows the message and picks the result; for a required update that result makes the startup
  // code close the program.
  const auto blad = [&] {
    u.ostrzez(q(msg_problem_aktualizacji(strona)));
    return wymagana ? koniec_aktualizacji::blad_wymagana : koniec_aktualizacji::blad;
  };
  if (!d.ok) {
    // Cancelling an optional download ends without a message. Cancelling a required one counts as
    // a failure, since the program may not go on without it.
    if (d.wynik.stan == stan_pobrania::przerwany && !wymagana) return koniec_aktualizacji::nic;
    return blad();
  }
  kit::io::run_result r;
  {
    // The braces end the life of k before any message box opens.
    klepsydra k;
    r = u.instaluj(polecenie_instalacji(u.instalator, plik));
  }
  std::error_code ec;
  // The package is removed before the installer's result is judged, so it does not remain after a
  // failed installation either.
  fs::remove(plik, ec);
  if (!r.started || r.exit_code != 0) return blad();
  u.informuj(q("Aktualizacja została zainstalowana. Program zostanie zamknięty - uruchom go ponownie."));
  return koniec_aktualizacji::zainstalowana;
}

void aktualizacja_przy_starcie(Tmainfrm& okno) {
  const auto& s = session();
  // Nothing is offered without db_srv, or when the session holds neither an available version nor
  // the required flag.
  if (!s.db_srv || (s.wersja_dostepna <= 0 && !s.aktualizacja_wymagana)) return;
  const auto w = aktualizacja(wersja_glowna(), s.wersja_dostepna, s.aktualizacja_wymagana, okno.dir_user(), s.wersja_rcn,
                              okno.ustawienia().wersja_mini, okno.ustawienia().strona,
                              uslugi_aktualizacji_programu(&okno), &okno);
  if (w == koniec_aktualizacji::zainstalowana) okno.close();
  // The close is put off by a second, after this function has returned. With the window given as
  // context, Qt drops the call if the window is destroyed first.
  if (w == koniec_aktualizacji::odrzucona_wymagana || w == koniec_aktualizacji::blad_wymagana)
    QTimer::singleShot(1000, &okno, [&okno] { okno.close(); });
}

koniec_aktualizacji aktualizacja(int wersja, int wersja_dostepna, bool wymagana, const fs::path& dir_user, bool rcn,
                                 bool mini, const std::string& strona, const uslugi_aktualizacji& u, QWidget* okno) {
  const fs::path opcje = dir_user / "opcje.ini";
  switch (sprawdz_aktualizacje(wersja, wersja_dostepna, wymagana, czytaj_pominieta_wersje(opcje))) {
    case krok_aktualizacji::nic: return koniec_aktualizacji::nic;
    case krok_aktualizacji::wymagana: {
      Tupdate_dlg d(1, wersja, wersja_dostepna, strona, okno);
      u.pokaz_oferte(d);
      if (!d.ok) return koniec_aktualizacji::odrzucona_wymagana;
      return pobierz_i_instaluj(true, dir_user, rcn, mini, strona, u, okno);
    }
    case krok_aktualizacji::oferta: {
      Tupdate_dlg d(0, wersja, wersja_dostepna, strona, okno);
      u.pokaz_oferte(d);
      // Stored whichever button closed the offer, so a user can decline this version and not be
      // reminded of it again.
      if (d.cx_1->isChecked()) zapisz_pominieta_wersje(opcje, wersja_dostepna);
      if (!d.ok) return koniec_aktualizacji::nic;
      return pobierz_i_instaluj(false, dir_user, rcn, mini, strona, u, okno);
    }
  }
  return koniec_aktualizacji::nic;
}

}  // namespace dira
