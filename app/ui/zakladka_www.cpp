/*
 * Runs a tab of web pages, each in a browser made by a factory that the program installs
 * beforehand, beside a panel with a list of KW numbers. Opening a page adds a tab and starts the
 * load; the finished document goes to the automation, which then works on the active page in timer
 * ticks. Downloads run through a separate object that prints the page to a file, and a short timer
 * later has that file saved and reported to the panel. The automation and the downloads share one
 * timer. Pages closed in the middle of a tick are parked and deleted when it ends.
 */
#include "app/ui/zakladka_www.h"

#include <QApplication>
#include <QMenu>
#include <QFileDialog>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/ui/www_dlg.h"
#include "common/session.h"
#include "common/ui/dialog_zapisu.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/json/iso8601.h"

namespace dira {

namespace fs = std::filesystem;

namespace {
// A local static is created at first use, so installing the factory doesn't depend on the order in
// which the program's globals are initialised.
fabryka_przegladarek& fabryka() {
  static fabryka_przegladarek f;
  return f;
}
// Why there is no browser, as open_www tells the user; when empty, open_www shows its general text
// instead.
std::string& powod_braku() {
  static std::string p;
  return p;
}
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// Has to run before the first open_www. An empty `f` leaves the program without a browser, with
// `powod` as the explanation; pages already open keep theirs.
void ustaw_fabryke_przegladarek(fabryka_przegladarek f, std::string powod) {
  fabryka() = std::move(f);
  powod_braku() = std::move(powod);
}

bool jest_przegladarka() { return static_cast<bool>(fabryka()); }

// Gives nullptr without a factory, and passes on whatever the factory returns.
std::unique_ptr<przegladarka_strony> nowa_przegladarka(const std::filesystem::path& folder) {
  return fabryka() ? fabryka()(folder) : nullptr;
}

/// One page of pg_www: its browser and the automation's record of it.
class Twww_frame::strona_karty : public QWidget {
 public:
  // `p` must not be null, since its widget is placed in the layout here. The record gets a plain
  // pointer to the browser, which this page owns.
  strona_karty(std::unique_ptr<przegladarka_strony> p, strona_www s, QWidget* parent)
      : QWidget(parent), m_przegladarka(std::move(p)), m_strona(std::move(s)) {
    m_strona.przegladarka = m_przegladarka.get();
    auto* uklad = new QVBoxLayout(this);
    uklad->setContentsMargins(0, 0, 0, 0);
    uklad->addWidget(m_przegladarka->widget());
  }
  ~strona_karty() override {
    // The browser's widget belongs to the browser, which removes its cache folder after it.
    if (auto* w = m_przegladarka->widget()) w->setParent(nullptr);
  }
  przegladarka_strony* przegladarka() const { return m_przegladarka.get(); }
  strona_www& strona() { return m_strona; }
  /// The page of the program's own about an address that could not be loaded is on its way:
  /// its completion is not the address's document.
  bool strona_bledu = false;

 private:
  // Members are destroyed in reverse order, so m_strona, which points at the browser, goes before
  // it. Keep this order.
  std::unique_ptr<przegladarka_strony> m_przegladarka;
  strona_www m_strona;
};

/// The automation's timer over the tab's QTimer (repeating while on).
class Twww_frame::zegar : public zegar_www {
 public:
  // The timer is only borrowed and has to outlive this object.
  explicit zegar(QTimer& t) : m_t(t) {}
  void ustaw_interwal(int ms) override { m_t.setInterval(ms); }
  // Switching on a timer that already runs starts its interval anew.
  void wlacz(bool w) override { w ? m_t.start() : m_t.stop(); }

 private:
  QTimer& m_t;
};

// Builds the bar, then the pages with the panel, then the timers and the download object. `uslugi`
// has been moved from by the time the body runs, so everything below reads m_uslugi.
Twww_frame::Twww_frame(uslugi_www uslugi, QWidget* parent)
    : QWidget(parent), m_uslugi(std::move(uslugi)), m_zegar(std::make_unique<zegar>(m_timer)), m_automat(*m_zegar) {
  setObjectName("fwww");
  auto* uklad = new QVBoxLayout(this);
  uklad->setContentsMargins(0, 0, 0, 0);
  uklad->setSpacing(0);
  m_bar = new QToolBar("WWW", this);
  m_bar->setObjectName("dxBarManager1Bar2");
  m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Returns the action so that the call can go straight on to set its visibility or enabled state.
  auto dodaj = [this](const char* nazwa, const QString& tytul, void (Twww_frame::*f)()) {
    QAction* a = m_bar->addAction(tytul, this, f);
    a->setObjectName(nazwa);
    return a;
  };
  dodaj("mnu_www_prev", "Cofnij", &Twww_frame::mnu_www_prevClick);
  dodaj("mnu_www_next", "Ponów", &Twww_frame::mnu_www_nextClick);
  dodaj("mnu_www_refresh", "Odśwież", &Twww_frame::mnu_www_refreshClick);
  dodaj("mnu_7", "Zapisz do PDF", &Twww_frame::mnu_7Click);
  // Decided once, here: without the zmien_kw service the command stays hidden.
  dodaj("mnu_www_zmien_kw", "Zmień KW", &Twww_frame::mnu_www_zmien_kwClick)->setVisible(bool(m_uslugi.zmien_kw));
  m_ekw = new QMenu("EKW", this);
  m_ekw->setObjectName("mnu_ekw_sub");
  auto* ekw = m_ekw->menuAction();
  ekw->setObjectName("mnu_ekw_sub");
  m_bar->addAction(ekw);
  // The menu action has no command of its own, so a plain click on its button has to open the
  // menu.
  if (auto* b = qobject_cast<QToolButton*>(m_bar->widgetForAction(ekw))) b->setPopupMode(QToolButton::InstantPopup);
  // Shown while it holds a command (the window and other subsystems add theirs).
  ekw->setVisible(false);
  // eventFilter watches the menu for added and removed actions and shows or hides its button
  // accordingly.
  m_ekw->installEventFilter(this);
  dodaj("mnu_www_geoportal", "Geoportal", &Twww_frame::mnu_www_geoportalClick);
  m_pobieranie_ekw = m_bar->addAction("Pobieranie EKW");
  m_pobieranie_ekw->setObjectName("mnu_www_pobieranie_ekw");
  m_pobieranie_ekw->setToolTip("Pokaż/ukryj panel pobierania EKW");
  m_pobieranie_ekw->setCheckable(true);
  connect(m_pobieranie_ekw, &QAction::toggled, this, &Twww_frame::mnu_www_pobieranie_ekwClick);
  m_ulubione = new QMenu("Ulubione", this);
  m_ulubione->setObjectName("mnu_www_ulubione");
  m_ulubione->menuAction()->setObjectName("mnu_www_ulubione");
  m_bar->addAction(m_ulubione->menuAction());
  if (auto* b = qobject_cast<QToolButton*>(m_bar->widgetForAction(m_ulubione->menuAction())))
    b->setPopupMode(QToolButton::InstantPopup);
  dodaj("mnu_www_opc", "Ustawienia", &Twww_frame::mnu_www_opcClick);
  dodaj("mnu_www_pomoc", "Opis działania", &Twww_frame::mnu_www_pomocClick)
      ->setEnabled(!adres_opisu_www(m_uslugi.strona).empty());
  uklad->addWidget(m_bar);

  m_split = new QSplitter(Qt::Horizontal, this);
  m_split->setObjectName("split_www");
  m_pg = new QTabWidget(m_split);
  m_pg->setObjectName("pg_www");
  m_pg->setTabsClosable(true);
  m_pg->setDocumentMode(true);
  connect(m_pg, &QTabWidget::tabCloseRequested, this, &Twww_frame::zamknij_strone);
  // A copy of the panel's services, in which these three callbacks are replaced by the tab's own
  // methods; the rest passes through as given.
  uslugi_panelu_kw up = m_uslugi.panel;
  up.otworz_kw = [this](const std::string& podpis, const std::string& kw) { otworz_kw(podpis, kw); };
  up.pobierz_pdf = [this] { btn_www_pdf_saveClick(); };
  up.auto_10 = [this] { btn_www_auto_10Click(); };
  m_panel = new Tpanel_kw_www(std::move(up), m_split);
  m_split->addWidget(m_pg);
  m_split->addWidget(m_panel);
  // Extra width goes to the pages, while the panel keeps its own when the window is resized.
  m_split->setStretchFactor(0, 1);
  m_split->setStretchFactor(1, 0);
  m_split->setSizes({1200, 440});
  uklad->addWidget(m_split, 1);
  // Needs both the panel and its button, so it comes after they are made.
  pokaz_panel_z_opcji();

  m_timer.setObjectName("timer_fnc");
  connect(&m_timer, &QTimer::timeout, this, &Twww_frame::timer_fncTimer);
  m_timer_zapisu.setObjectName("timer_www_save_pdf");
  m_timer_zapisu.setSingleShot(true);
  // One shot per print: `wydrukowana` below starts it, and 50 ms later the printed file is handled
  // from the event loop, not from within the print's callback.
  m_timer_zapisu.setInterval(50);
  connect(&m_timer_zapisu, &QTimer::timeout, this, &Twww_frame::timer_www_save_pdfTimer);

  // The download object knows no widgets: it reaches the panel, the timer and the messages through
  // these callbacks.
  uslugi_pobierania p;
  p.projekt = m_uslugi.panel.projekt;
  p.opcje = [this] { return m_uslugi.opcje ? m_uslugi.opcje() : opcje_www{}; };
  p.plik_wydruku = m_uslugi.panel.dir_user / "www.pdf";
  p.teraz = [] { return kit::json::now_local(); };
  p.wydrukowana = [this] { m_timer_zapisu.start(); };
  p.zapisana = [this](const zapisana_strona& z) { m_panel->zapisana(z); };
  p.blad_pliku = [this] { QMessageBox::warning(this, "DIRA.k5", msg_otwarcie_wydruku); };
  // Moves the panel to the next row and says whether there was one. With three numbers and row 1
  // current, r = 2 is selected; from row 2, r = 3 is past the end and the answer is false.
  p.nastepny_kw = [this] {
    const int r = m_panel->biezacy_kw() + 1;
    if (r >= static_cast<int>(m_panel->tt_kw().size())) return false;
    m_panel->ustaw_wiersz_kw(r);
    return true;
  };
  p.otworz_kw = [this] { m_panel->btn_kw_wwwClick(); };
  p.numery_lokali = [this](const std::vector<std::string>& numery) {
    const int n = m_panel->dodaj_numery(numery);
    toast("Do własnej listy KW dodano numery KW lokali: " + std::to_string(n) + " szt.");
  };
  // Shares m_automat and m_zegar with this frame, so both must exist before this line.
  m_pobieranie = std::make_unique<pobieranie_kw>(m_automat, *m_zegar, std::move(p));
  m_automat.przerwany = [this](strona_www& s) { toast(msg_przerwania_kw(s.podpis)); };
  m_automat.bez_polaczenia = [this](strona_www& s) { toast(msg_brak_polaczenia_kw(s.podpis)); };
  // The favourites come from the account server when the menu opens: nothing is asked of it
  // before the surveyor has signed in.
  m_ulubione->addAction("Zarządzaj listą ulubionych", this, &Twww_frame::mnu_www_ulu_manClick)
      ->setObjectName("mnu_www_ulu_man");
  connect(m_ulubione, &QMenu::aboutToShow, this, &Twww_frame::zaladuj_ulubione);
}

// The override cursor belongs to the whole application: left set, the hour-glass would stay after
// the tab is gone.
Twww_frame::~Twww_frame() {
  m_timer.stop();
  kursor_normalny();
}

// An index out of range gives nullptr, including the -1 that currentIndex() returns when no page
// is open. The callers rely on this instead of checking the index.
Twww_frame::strona_karty* Twww_frame::karta(int indeks) const {
  if (indeks < 0 || indeks >= m_pg->count()) return nullptr;
  return dynamic_cast<strona_karty*>(m_pg->widget(indeks));
}

Twww_frame::strona_karty* Twww_frame::aktywna() const { return karta(m_pg->currentIndex()); }

przegladarka_strony* Twww_frame::SearchChromium(int indeks) const {
  auto* k = karta(indeks);
  return k ? k->przegladarka() : nullptr;
}

strona_www* Twww_frame::strona(int indeks) const {
  auto* k = karta(indeks);
  return k ? &k->strona() : nullptr;
}

// Adds a page, makes it current and starts loading `adres`; nullptr when there is no factory or it
// made no browser. The returned browser belongs to the page and dies with it, so it mustn't be
// kept past the tab's closing.
przegladarka_strony* Twww_frame::open_www(const std::string& nazwa, const std::string& adres,
                                          const std::string& kw_egib) {
  if (!fabryka()) {
    toast(powod_braku().empty() ? std::string_view("Przeglądarka stron nie jest dostępna w tej instalacji programu.")
                                : std::string_view(powod_braku()));
    return nullptr;
  }
  // The hour-glass lasts until the automation's first tick after the first completed document.
  if (!m_klepsydra) {
    // Qt stacks override cursors; the flag lets only one be pushed, so the single restore in
    // kursor_normalny is enough.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_klepsydra = true;
  }
  // A fresh GUID gives this page a folder of its own, shared with no other page.
  auto p = fabryka()(m_uslugi.dir_tmp / kit::json::new_guid());
  if (!p) {
    kursor_normalny();
    return nullptr;
  }
  auto* k = new strona_karty(std::move(p), strona_www{.podpis = nazwa, .kw_egib = kw_egib}, m_pg);
  k->przegladarka()->widget()->setToolTip(q(adres));
  k->przegladarka()->po_dokumencie = [this, k, adres](bool ok) {
    // The page may have been closed while loading, or be parked in m_zamkniete; it is then no
    // longer among the tabs and its completion is ignored.
    if (m_pg->indexOf(k) < 0) return;
    // Reads and clears the mark in one step: the completion of the error page is swallowed once,
    // and a later load in the same page counts again.
    if (std::exchange(k->strona_bledu, false)) return;
    if (ok) {
      fnc_wwwDocumentComplete2(k);
      return;
    }
    // No connection, no server: a page that says so in Polish in place of the engine's own,
    // and a run over the KW list ends here at once.
    kursor_normalny();
    m_automat.blad_ladowania(k->strona());
    k->strona_bledu = true;
    k->przegladarka()->pokaz_html(strona_bledu_www(adres));
  };
  m_pg->setCurrentIndex(m_pg->addTab(k, q(nazwa)));
  // Comes last, when the callback is set and the page is in the tabs: a completion arriving
  // earlier would be missed or dropped by the indexOf check.
  k->przegladarka()->zaladuj(adres);
  return k->przegladarka();
}

// The button needs no care here: adding the action raises the event that eventFilter uses to show
// it.
QAction* Twww_frame::dodaj_ekw(const char* nazwa, const QString& tytul, std::function<void()> f) {
  QAction* a = m_ekw->addAction(tytul, this, std::move(f));
  a->setObjectName(nazwa);
  return a;
}

// Qt changes the action list before it sends these events, so actions() is already up to date
// here. The event itself still goes on to the menu.
bool Twww_frame::eventFilter(QObject* o, QEvent* e) {
  if (o == m_ekw && (e->type() == QEvent::ActionAdded || e->type() == QEvent::ActionRemoved))
    m_ekw->menuAction()->setVisible(!m_ekw->actions().isEmpty());
  return QWidget::eventFilter(o, e);
}

// Brings the tab to the front first, then opens the EKW address; `kw_egib` travels with the page's
// record and isn't part of the address.
przegladarka_strony* Twww_frame::otworz_kw(const std::string& podpis, const std::string& kw_egib) {
  if (m_uslugi.pokaz) m_uslugi.pokaz();
  return open_www(podpis, m_uslugi.ekw, kw_egib);
}

// removeTab only takes the page out of the tabs and doesn't delete it, so it must be deleted here
// or parked for later.
void Twww_frame::zamknij_strone(int indeks) {
  auto* k = karta(indeks);
  if (!k) return;
  m_pg->removeTab(indeks);
  // A tick waiting for a script of this page (the wait lets the click through) still holds
  // the page: it goes when the tick ends.
  if (m_automat.w_tiku()) {
    k->hide();
    m_zamkniete.push_back(k);
  } else {
    delete k;
  }
}

void Twww_frame::fnc_wwwDocumentComplete2(strona_karty* k) {
  if (m_pg->indexOf(k) < 0) return;
  m_automat.dokument_gotowy(k->strona());
}

// Harmless to call again: without the flag it does nothing, so it can't take off a cursor set by
// other code.
void Twww_frame::kursor_normalny() {
  if (!m_klepsydra) return;
  m_klepsydra = false;
  QApplication::restoreOverrideCursor();
}

// A tick can wait for a script while events keep running, so the timer may fire again inside it;
// the first check keeps ticks from nesting.
void Twww_frame::timer_fncTimer() {
  if (m_automat.w_tiku()) return;
  auto* k = aktywna();
  if (!k) return;
  kursor_normalny();
  // The options decide when that service is given; the separate `klik` service is asked only
  // without it, and with neither the answer is no.
  const bool klik = m_uslugi.opcje ? m_uslugi.opcje().klik1 : (m_uslugi.klik && m_uslugi.klik());
  // bounded(300) gives a whole number from 0 to 299.
  m_automat.tik(&k->strona(), klik, static_cast<int>(QRandomGenerator::global()->bounded(300)));
  // The list is emptied before the deleting starts. This must stay after tik(), which may still be
  // using a page closed during its wait.
  for (QWidget* z : std::exchange(m_zamkniete, {})) delete z;
}

void Twww_frame::mnu_www_prevClick() {
  if (auto* p = SearchChromium(m_pg->currentIndex())) p->wstecz();
}

void Twww_frame::mnu_www_nextClick() {
  if (auto* p = SearchChromium(m_pg->currentIndex())) p->naprzod();
}

void Twww_frame::mnu_www_refreshClick() {
  if (auto* p = SearchChromium(m_pg->currentIndex())) p->odswiez();
}

void Twww_frame::mnu_www_zmien_kwClick() {
  auto* s = strona(m_pg->currentIndex());
  if (!s || !m_uslugi.zmien_kw) return;
  // The number comes from the brackets in the page's title; a title without one passes an empty
  // string.
  m_uslugi.zmien_kw(s->kw_egib, kw_w_nawiasach(s->podpis).value_or(""));
}

void Twww_frame::mnu_www_geoportalClick() {
  // Needs an open project and a known map extent; without either the command ends silently.
  if (!m_uslugi.projekt || !m_uslugi.projekt()) return;
  const auto z = m_uslugi.zasieg_2180 ? m_uslugi.zasieg_2180() : std::nullopt;
  if (!z) return;
  open_www("Geoportal", adres_geoportalu(m_uslugi.geoportal, (*z)[0], (*z)[1], (*z)[2], (*z)[3]), "");
}

void Twww_frame::mnu_www_pomocClick() {
  const std::string adres = adres_opisu_www(m_uslugi.strona);
  if (!adres.empty()) open_www("Opis programu", adres, "");
}

void Twww_frame::mnu_7Click() {
  const QString plik = plik_do_zapisu(this, "Zapisz do PDF", "strona.pdf", "Pliki PDF (*.pdf)");
  // An empty name means that the save dialog was cancelled.
  if (plik.isEmpty()) return;
  if (auto* p = SearchChromium(m_pg->currentIndex())) p->drukuj_pdf(plik.toStdString(), [](bool) {});
}

void Twww_frame::pokaz_panel_z_opcji() {
  const bool widoczny = m_uslugi.panel_widoczny && m_uslugi.panel_widoczny();
  m_panel->setVisible(widoczny);
  // setChecked would otherwise emit toggled, and mnu_www_pobieranie_ekwClick would write back the
  // option that has just been read.
  const QSignalBlocker b(m_pobieranie_ekw);
  m_pobieranie_ekw->setChecked(widoczny);
}

void Twww_frame::mnu_www_pobieranie_ekwClick(bool pokaz) {
  m_panel->setVisible(pokaz);
  if (m_uslugi.zapisz_panel_widoczny) m_uslugi.zapisz_panel_widoczny(pokaz);
}

// Starts from default options when no service supplies them; the result is stored only after OK.
void Twww_frame::mnu_www_opcClick() {
  Twww_opc_dlg d(m_uslugi.opcje ? m_uslugi.opcje() : opcje_www{}, this);
  if (d.exec() != QDialog::Accepted) return;
  if (m_uslugi.zapisz_opcje) m_uslugi.zapisz_opcje(d.opcje());
}

void Twww_frame::zaladuj_ulubione() {
  // Takes out the manage command too, hence it is added again first and is there even when no
  // favourites can be read.
  m_ulubione->clear();
  m_ulubione->addAction("Zarządzaj listą ulubionych", this, &Twww_frame::mnu_www_ulu_manClick)
      ->setObjectName("mnu_www_ulu_man");
  if (!m_uslugi.ulubione) return;
  for (const auto& u : m_uslugi.ulubione()) {
    QAction* a = m_ulubione->addAction(q(u.naz));
    a->setToolTip(q(u.link));
    // `u` is captured by value, since the list it comes from is gone once this method returns.
    connect(a, &QAction::triggered, this, [this, u] { open_www(u.naz, u.link, ""); });
  }
}

void Twww_frame::mnu_www_ulu_manClick() {
  Twww_ulu_dlg d(m_uslugi.ulubione ? m_uslugi.ulubione() : std::vector<ulubiona>{}, this);
  if (d.exec() != QDialog::Accepted) return;
  if (m_uslugi.zapisz_ulubione) m_uslugi.zapisz_ulubione(d.lista());
  // Reads the list again through the service, so the menu shows what is stored and not what was
  // typed.
  zaladuj_ulubione();
}

void Twww_frame::btn_www_pdf_saveClick() {
  auto* k = aktywna();
  if (!k) return;
  m_pobieranie->pobierz_pdf(k->strona());
}

// When start_auto refuses, the user may go to the settings. Accepting them doesn't start the run:
// the button has to be pressed again.
void Twww_frame::btn_www_auto_10Click() {
  if (m_pobieranie->start_auto()) return;
  if (QMessageBox::question(this, "DIRA.k5",
                            "Ta opcja wymaga włączenia automatyzacji pobierania danych w \"Ustawieniach\". Czy chcesz "
                            "przejść do ustawień?",
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
    mnu_www_opcClick();
}

// The second half of a download: the print's callback started the timer, and the printed file is
// now handed on with the active page's record. Without a page nothing is saved.
void Twww_frame::timer_www_save_pdfTimer() {
  m_timer_zapisu.stop();
  if (auto* k = aktywna()) m_pobieranie->zapisz_wydruk(k->strona());
}

Twww_frame* dodaj_zakladke_www(rejestr_ramek& ramki, uslugi_www uslugi) {
  // Created without a parent: if the registry refuses the entry, nobody else owns the frame and it
  // is deleted below.
  auto* f = new Twww_frame(std::move(uslugi));
  // The pages live while the program runs: a project's closing leaves them open; the panel's
  // lists are the project's.
  if (!ramki.dodaj({.nazwa = "fwww",
                    .panel = "tab_www",
                    .widget = f,
                    .init =
                        [f](kit::db::store& p) {
                          f->pnl_www_pdf()->init(p);
                          // The option is read again with every project, so the panel's visibility
                          // follows the stored setting and not the last state on the screen.
                          f->pokaz_panel_z_opcji();
                        },
                    .ustaw_dane = {},
                    .zamykanie = [f] { f->pnl_www_pdf()->zamykanie(); }})) {
    delete f;
    return nullptr;
  }
  return f;
}

}  // namespace dira
