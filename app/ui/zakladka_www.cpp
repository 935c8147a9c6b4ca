#include "app/ui/zakladka_www.h"

#include <QApplication>
#include <QMenu>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/session.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/json/iso8601.h"

namespace dira {

namespace {
fabryka_przegladarek& fabryka() {
  static fabryka_przegladarek f;
  return f;
}
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

void ustaw_fabryke_przegladarek(fabryka_przegladarek f) { fabryka() = std::move(f); }

bool jest_przegladarka() { return static_cast<bool>(fabryka()); }

std::unique_ptr<przegladarka_strony> nowa_przegladarka(const std::filesystem::path& folder) {
  return fabryka() ? fabryka()(folder) : nullptr;
}

/// One page of pg_www: its browser and the automation's record of it.
class Twww_frame::strona_karty : public QWidget {
 public:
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

 private:
  std::unique_ptr<przegladarka_strony> m_przegladarka;
  strona_www m_strona;
};

/// The automation's timer over the tab's QTimer (repeating while on).
class Twww_frame::zegar : public zegar_www {
 public:
  explicit zegar(QTimer& t) : m_t(t) {}
  void ustaw_interwal(int ms) override { m_t.setInterval(ms); }
  void wlacz(bool w) override { w ? m_t.start() : m_t.stop(); }

 private:
  QTimer& m_t;
};

Twww_frame::Twww_frame(uslugi_www uslugi, QWidget* parent)
    : QWidget(parent), m_uslugi(std::move(uslugi)), m_zegar(std::make_unique<zegar>(m_timer)), m_automat(*m_zegar) {
  setObjectName("fwww");
  auto* uklad = new QVBoxLayout(this);
  uklad->setContentsMargins(0, 0, 0, 0);
  uklad->setSpacing(0);
  m_bar = new QToolBar("WWW", this);
  m_bar->setObjectName("dxBarManager1Bar2");
  m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto dodaj = [this](const char* nazwa, const QString& tytul, void (Twww_frame::*f)()) {
    QAction* a = m_bar->addAction(tytul, this, f);
    a->setObjectName(nazwa);
    return a;
  };
  dodaj("mnu_www_prev", "Cofnij", &Twww_frame::mnu_www_prevClick);
  dodaj("mnu_www_next", "Ponów", &Twww_frame::mnu_www_nextClick);
  dodaj("mnu_www_refresh", "Odśwież", &Twww_frame::mnu_www_refreshClick);
  dodaj("mnu_www_zmien_kw", "Zmień KW", &Twww_frame::mnu_www_zmien_kwClick)->setVisible(bool(m_uslugi.zmien_kw));
  m_ekw = new QMenu("EKW", this);
  m_ekw->setObjectName("mnu_ekw_sub");
  auto* ekw = m_ekw->menuAction();
  ekw->setObjectName("mnu_ekw_sub");
  m_bar->addAction(ekw);
  if (auto* b = qobject_cast<QToolButton*>(m_bar->widgetForAction(ekw))) b->setPopupMode(QToolButton::InstantPopup);
  // Shown while it holds a command (the window and other subsystems add theirs).
  ekw->setVisible(false);
  m_ekw->installEventFilter(this);
  dodaj("mnu_www_geoportal", "Geoportal", &Twww_frame::mnu_www_geoportalClick);
  dodaj("mnu_www_pomoc", "Opis działania", &Twww_frame::mnu_www_pomocClick)
      ->setEnabled(!adres_opisu_www(m_uslugi.strona).empty());
  uklad->addWidget(m_bar);

  m_pg = new QTabWidget(this);
  m_pg->setObjectName("pg_www");
  m_pg->setTabsClosable(true);
  m_pg->setDocumentMode(true);
  connect(m_pg, &QTabWidget::tabCloseRequested, this, &Twww_frame::zamknij_strone);
  uklad->addWidget(m_pg, 1);

  m_timer.setObjectName("timer_fnc");
  connect(&m_timer, &QTimer::timeout, this, &Twww_frame::timer_fncTimer);
}

Twww_frame::~Twww_frame() {
  m_timer.stop();
  kursor_normalny();
}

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

przegladarka_strony* Twww_frame::open_www(const std::string& nazwa, const std::string& adres,
                                          const std::string& kw_egib) {
  if (!fabryka()) {
    toast("Przeglądarka stron nie jest dostępna w tej instalacji programu.");
    return nullptr;
  }
  // The hour-glass lasts until the automation's first tick after the first completed document.
  if (!m_klepsydra) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_klepsydra = true;
  }
  auto p = fabryka()(m_uslugi.dir_tmp / kit::json::new_guid());
  if (!p) {
    kursor_normalny();
    return nullptr;
  }
  auto* k = new strona_karty(std::move(p), strona_www{.podpis = nazwa, .kw_egib = kw_egib}, m_pg);
  k->przegladarka()->widget()->setToolTip(q(adres));
  k->przegladarka()->po_dokumencie = [this, k](bool) { fnc_wwwDocumentComplete2(k); };
  m_pg->setCurrentIndex(m_pg->addTab(k, q(nazwa)));
  k->przegladarka()->zaladuj(adres);
  return k->przegladarka();
}

QAction* Twww_frame::dodaj_ekw(const char* nazwa, const QString& tytul, std::function<void()> f) {
  QAction* a = m_ekw->addAction(tytul, this, std::move(f));
  a->setObjectName(nazwa);
  return a;
}

bool Twww_frame::eventFilter(QObject* o, QEvent* e) {
  if (o == m_ekw && (e->type() == QEvent::ActionAdded || e->type() == QEvent::ActionRemoved))
    m_ekw->menuAction()->setVisible(!m_ekw->actions().isEmpty());
  return QWidget::eventFilter(o, e);
}

przegladarka_strony* Twww_frame::otworz_kw(const std::string& podpis, const std::string& kw_egib) {
  if (m_uslugi.pokaz) m_uslugi.pokaz();
  return open_www(podpis, m_uslugi.ekw, kw_egib);
}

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

void Twww_frame::kursor_normalny() {
  if (!m_klepsydra) return;
  m_klepsydra = false;
  QApplication::restoreOverrideCursor();
}

void Twww_frame::timer_fncTimer() {
  if (m_automat.w_tiku()) return;
  auto* k = aktywna();
  if (!k) return;
  kursor_normalny();
  const bool klik = m_uslugi.klik && m_uslugi.klik();
  m_automat.tik(&k->strona(), klik, static_cast<int>(QRandomGenerator::global()->bounded(300)));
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
  m_uslugi.zmien_kw(s->kw_egib, kw_w_nawiasach(s->podpis).value_or(""));
}

void Twww_frame::mnu_www_geoportalClick() {
  if (!m_uslugi.projekt || !m_uslugi.projekt()) return;
  const auto z = m_uslugi.zasieg_2180 ? m_uslugi.zasieg_2180() : std::nullopt;
  if (!z) return;
  open_www("Geoportal", adres_geoportalu(m_uslugi.geoportal, (*z)[0], (*z)[1], (*z)[2], (*z)[3]), "");
}

void Twww_frame::mnu_www_pomocClick() {
  const std::string adres = adres_opisu_www(m_uslugi.strona);
  if (!adres.empty()) open_www("Opis programu", adres, "");
}

Twww_frame* dodaj_zakladke_www(rejestr_ramek& ramki, uslugi_www uslugi) {
  auto* f = new Twww_frame(std::move(uslugi));
  // The pages live while the program runs: a project's closing leaves them open.
  if (!ramki.dodaj({.nazwa = "fwww", .panel = "tab_www", .widget = f})) {
    delete f;
    return nullptr;
  }
  return f;
}

}  // namespace dira
