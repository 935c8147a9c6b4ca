#include "app/ui/panele_okna.h"

#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <set>

#include "app/ui/polecenia_powloki.h"
#include "app/uklad_okien.h"

namespace dira {

namespace {

const char* nazwa_obszaru(Qt::DockWidgetArea a) {
  switch (a) {
    case Qt::LeftDockWidgetArea: return "left";
    case Qt::RightDockWidgetArea: return "right";
    case Qt::TopDockWidgetArea: return "top";
    case Qt::BottomDockWidgetArea: return "bottom";
    default: return "";
  }
}

/// A caption standing in for the frame that has not registered (or never will).
QLabel* zaslepka(const QString& tytul, QWidget* rodzic) {
  auto* l = new QLabel(tytul, rodzic);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

}  // namespace

panele_okna::panele_okna(QTabWidget* zakladki, bool mini, bool rcn) : m_pg1(zakladki), m_mini(mini), m_rcn(rcn) {}

bool panele_okna::dodaj(const zakladka_okna& z) {
  if (z.nazwa.empty() || strona(z.nazwa) || (z.tylko_pelna && m_mini) || (z.sama && !m_rcn)) return false;
  QWidget* w = nullptr;
  if (z.zwykla) {
    // The page holds its frame once one registers; until then its caption stands in.
    w = new QWidget;
    auto* uklad = new QVBoxLayout(w);
    uklad->setContentsMargins(0, 0, 0, 0);
    uklad->addWidget(zaslepka(z.tytul, w));
  } else {
    auto* miejsce = new QMainWindow(nullptr);
    miejsce->setWindowFlags(Qt::Widget);
    miejsce->setDockNestingEnabled(true);
    m_miejsca[z.nazwa] = miejsce;
    w = miejsce;
  }
  w->setObjectName(QString::fromStdString(z.nazwa));
  // Among the tabs by their order, after those of the same order declared before.
  int i = 0;
  for (const auto& inna : m_zakladki)
    if (inna.kolejnosc <= z.kolejnosc) ++i;
  m_pg1->insertTab(i, w, z.tytul);
  m_zakladki.push_back(z);
  return true;
}

bool panele_okna::dodaj(const panel_okna& p) {
  const auto it = m_miejsca.find(p.zakladka);
  if (p.nazwa.empty() || m_panele.contains(p.nazwa) || it == m_miejsca.end()) return false;
  auto* d = new QDockWidget(p.tytul, it->second);
  d->setObjectName(QString::fromStdString(p.nazwa));
  // Floating panels have no close button and ignore Alt+F4; the view menu shows and hides them.
  d->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  d->setWidget(zaslepka(p.tytul, d));
  d->installEventFilter(this);
  connect(d, &QDockWidget::topLevelChanged, this, [this, d](bool plywa) {
    if (!plywa || undock_width < 0) return;
    undock_width = d->width();
    undock_height = d->height();
    d->resize(static_cast<int>(std::lround(undock_width * 0.8)), static_cast<int>(std::lround(undock_height * 0.8)));
  });
  m_panele[p.nazwa] = d;
  m_deklaracje.push_back(p);
  return true;
}

void panele_okna::rozmiesc() {
  // The splits share their space by the panels' widgets: the frames step out while the panels
  // are placed, so that the default layout does not depend on the frames' size hints.
  std::vector<std::pair<QDockWidget*, QWidget*>> ramki;
  for (const auto& p : m_deklaracje) {
    QDockWidget* d = m_panele.at(p.nazwa);
    if (m_wypelnione.contains(p.nazwa)) {
      ramki.emplace_back(d, d->widget());
      d->setWidget(zaslepka(p.tytul, d));
      ramki.back().second->hide();
    }
  }
  std::set<std::string> umieszczone;
  auto miejsce = [this](const panel_okna& p) { return m_miejsca.at(p.zakladka); };
  auto faza = [&](std::initializer_list<miejsce_panelu> rodzaje) {
    // A panel placed against another waits for it: passes until a pass places nothing more.
    for (bool dalej = true; dalej;) {
      dalej = false;
      for (const auto& p : m_deklaracje) {
        if (umieszczone.contains(p.nazwa) || std::find(rodzaje.begin(), rodzaje.end(), p.miejsce) == rodzaje.end())
          continue;
        QDockWidget* d = m_panele.at(p.nazwa);
        QDockWidget* obok = p.wzgledem.empty() ? nullptr : panel(p.wzgledem);
        switch (p.miejsce) {
          case miejsce_panelu::lewo: miejsce(p)->addDockWidget(Qt::LeftDockWidgetArea, d); break;
          case miejsce_panelu::prawo: miejsce(p)->addDockWidget(Qt::RightDockWidgetArea, d); break;
          case miejsce_panelu::obok:
          case miejsce_panelu::pod:
          case miejsce_panelu::karta:
            if (!obok || !umieszczone.contains(p.wzgledem)) continue;
            if (p.miejsce == miejsce_panelu::karta) miejsce(p)->tabifyDockWidget(obok, d);
            else miejsce(p)->splitDockWidget(obok, d, p.miejsce == miejsce_panelu::obok ? Qt::Horizontal : Qt::Vertical);
            break;
        }
        umieszczone.insert(p.nazwa);
        dalej = true;
      }
    }
  };
  // Splits first: a dock that is already in a tab group would take the new one as a tab.
  faza({miejsce_panelu::lewo});
  faza({miejsce_panelu::obok, miejsce_panelu::pod});
  faza({miejsce_panelu::karta});
  faza({miejsce_panelu::prawo});
  for (const auto& p : m_deklaracje)
    if (!umieszczone.contains(p.nazwa)) miejsce(p)->addDockWidget(Qt::LeftDockWidgetArea, m_panele.at(p.nazwa));
  for (const auto& p : m_deklaracje) {
    if (p.ukryty) m_panele.at(p.nazwa)->hide();
    if (p.na_wierzchu) m_panele.at(p.nazwa)->raise();
  }
  for (const auto& [nazwa, m] : m_miejsca) {
    QList<QDockWidget*> w, h;
    QList<int> sw, sh;
    for (const auto& p : m_deklaracje) {
      if (p.zakladka != nazwa) continue;
      if (p.szerokosc > 0) w << m_panele.at(p.nazwa), sw << p.szerokosc;
      if (p.wysokosc > 0) h << m_panele.at(p.nazwa), sh << p.wysokosc;
    }
    if (!w.isEmpty()) m->resizeDocks(w, sw, Qt::Horizontal);
    if (!h.isEmpty()) m->resizeDocks(h, sh, Qt::Vertical);
  }
  for (const auto& [d, ramka] : ramki) {
    QWidget* z = d->widget();
    d->setWidget(ramka);
    delete z;
  }
  for (const auto& z : m_zakladki)
    if (z.biezaca) m_pg1->setCurrentWidget(strona(z.nazwa));
  const auto sama = std::find_if(m_zakladki.begin(), m_zakladki.end(), [](const zakladka_okna& z) { return z.sama; });
  if (sama == m_zakladki.end()) return;
  // The price-register configuration shows its own tab alone; the others keep their pages
  // (and their docking layout) without a tab.
  QWidget* jej = strona(sama->nazwa);
  for (int i = 0; i < m_pg1->count(); ++i) m_pg1->setTabVisible(i, m_pg1->widget(i) == jej);
  m_pg1->setCurrentWidget(jej);
}

QDockWidget* panele_okna::panel(const std::string& nazwa) const {
  const auto it = m_panele.find(nazwa);
  return it == m_panele.end() ? nullptr : it->second;
}

QWidget* panele_okna::strona(const std::string& nazwa) const {
  for (int i = 0; i < m_pg1->count(); ++i)
    if (m_pg1->widget(i)->objectName() == QString::fromStdString(nazwa)) return m_pg1->widget(i);
  return nullptr;
}

bool panele_okna::umiesc(const std::string& nazwa, QWidget* widget) {
  if (auto* d = panel(nazwa)) {
    delete d->widget();
    d->setWidget(widget);
    m_wypelnione.insert(nazwa);
    return true;
  }
  auto* s = m_miejsca.contains(nazwa) ? nullptr : strona(nazwa);
  if (!s || !s->layout()) return false;
  while (auto* element = s->layout()->takeAt(0)) {
    delete element->widget();
    delete element;
  }
  s->layout()->addWidget(widget);
  return true;
}

void panele_okna::pokaz(const std::string& nazwa) {
  if (auto* s = strona(nazwa)) {
    m_pg1->setCurrentWidget(s);
    return;
  }
  auto* d = panel(nazwa);
  if (!d) return;
  // The tab of the panel's dock site comes forward, then the panel within it.
  if (auto* m = qobject_cast<QMainWindow*>(d->parentWidget()); m && m_pg1->indexOf(m) >= 0) m_pg1->setCurrentWidget(m);
  d->show();
  d->raise();
}

void panele_okna::dodaj_przelaczniki(QMenu* widok) const {
  for (const auto& p : m_deklaracje) {
    // The reduced configuration never shows its panel, so it gets no toggle either.
    if (!p.w_widoku || (p.tylko_pelna && m_mini)) continue;
    auto* a = przelacznik_panelu(m_panele.at(p.nazwa), p.tytul_w_widoku.isEmpty() ? p.tytul : p.tytul_w_widoku);
    a->setObjectName(QString::fromStdString(p.nazwa_w_widoku));
    widok->addAction(a);
  }
}

void panele_okna::ustaw_zakladki(polozenie_zakladek tryb) {
  // Tabs at a side run along it with their captions turned, each 80 pixels long; at the top or
  // the bottom they take the width of their captions.
  static const char* boczne = "QTabBar::tab { height: 80px; }";
  switch (tryb) {
    case polozenie_zakladek::lewo: m_pg1->setTabPosition(QTabWidget::West); break;
    case polozenie_zakladek::gora: m_pg1->setTabPosition(QTabWidget::North); break;
    case polozenie_zakladek::dol: m_pg1->setTabPosition(QTabWidget::South); break;
    case polozenie_zakladek::prawo: m_pg1->setTabPosition(QTabWidget::East); break;
  }
  const bool z_boku = tryb == polozenie_zakladek::lewo || tryb == polozenie_zakladek::prawo;
  m_pg1->tabBar()->setStyleSheet(z_boku ? boczne : "");
}

void panele_okna::pierwsza_zakladka(bool prace_start) {
  auto pokaz = [this](const char* nazwa) {
    QWidget* s = strona(nazwa);
    if (s) m_pg1->setCurrentWidget(s);
    return s ? m_pg1->indexOf(s) : -1;
  };
  // The points tab is shown once first, so that it lays itself out.
  pokaz("tab_pkt");
  pokaz("dock");
  if (!prace_start) return;
  const int prace = pokaz("tab_prace");
  if (prace > 0) m_pg1->tabBar()->moveTab(prace, 0);
}

bool panele_okna::eventFilter(QObject* watched, QEvent* event) {
  auto* d = qobject_cast<QDockWidget*>(watched);
  if (d && d->isFloating()) {
    if (event->type() == QEvent::Close) {
      event->ignore();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(event);
      if (k->key() == Qt::Key_F4 && (k->modifiers() & Qt::AltModifier)) return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

// --- layout.ini ---

void panele_okna::zapisz_uklad(const std::filesystem::path& dir_user) const {
  uklad_okien u;
  for (const auto& [nazwa, miejsce] : m_miejsca)
    u.stany.emplace_back(nazwa, miejsce->saveState(wersja_ukladu).toBase64().toStdString());
  for (const auto& [nazwa, d] : m_panele) {
    panel_ukladu p;
    p.nazwa = nazwa;
    if (auto* m = qobject_cast<QMainWindow*>(d->parentWidget())) p.obszar = nazwa_obszaru(m->dockWidgetArea(d));
    p.widoczny = d->toggleViewAction()->isChecked();  // a panel behind another tab is still shown
    p.plywajacy = d->isFloating();
    p.x = d->x();
    p.y = d->y();
    p.w = d->width();
    p.h = d->height();
    u.panele.push_back(p);
  }
  dira::zapisz_uklad(dir_user, u);
}

void panele_okna::wczytaj_uklad(const std::filesystem::path& dir_user, bool serwer) {
  const auto u = czytaj_uklad(dir_user);
  if (!u) return;
  undock_width = -1;  // loading moves panels: nothing recorded, nothing resized
  std::set<QMainWindow*> odtworzone;
  for (const auto& [nazwa, stan] : u->stany) {
    const auto it = m_miejsca.find(nazwa);
    if (it != m_miejsca.end() &&
        it->second->restoreState(QByteArray::fromBase64(QByteArray::fromStdString(stan)), wersja_ukladu))
      odtworzone.insert(it->second);
  }
  // Sites without a packed state (a layout of an older program) take the panel sections.
  for (const auto& p : u->panele) {
    auto* d = panel(p.nazwa);
    if (!d || p.nazwa == "pnl_test" || odtworzone.contains(qobject_cast<QMainWindow*>(d->parentWidget()))) continue;
    d->setVisible(p.widoczny);
    if (p.plywajacy && p.w > 0 && p.h > 0) d->setGeometry(p.x, p.y, p.w, p.h);
  }
  zastosuj_kroki_ukladu(u->wersja, serwer);
  undock_width = 650;
  undock_height = 500;
}

void panele_okna::ukryj_niepelne() {
  if (!m_mini) return;
  for (const auto& p : m_deklaracje)
    if (p.tylko_pelna) m_panele.at(p.nazwa)->hide();
}

void panele_okna::zastosuj_kroki_ukladu(int wersja, bool serwer) {
  // The steps of the layouts older programs wrote, each naming the panels it moved then.
  auto* dock = m_miejsca.at("dock");
  auto pokaz = [this](const char* nazwa) {
    if (auto* d = panel(nazwa)) d->show();
  };
  for (const auto krok : kroki_aktualizacji(wersja)) {
    switch (krok) {
      case krok_ukladu::dokumenty_lewo:
        dock->addDockWidget(Qt::LeftDockWidgetArea, panel("pnl_dokumenty"));
        pokaz("pnl_dokumenty");
        break;
      case krok_ukladu::google_prawo:
        dock->addDockWidget(Qt::RightDockWidgetArea, panel("pnl_google"));
        pokaz("pnl_google");
        break;
      case krok_ukladu::dokumenty_wypis:
        dock->tabifyDockWidget(panel("pnl_info_dz"), panel("pnl_dokumenty"));
        panel("pnl_dokumenty")->setVisible(serwer);
        break;
      case krok_ukladu::budlok: pokaz("pnl_budlok"); break;
      case krok_ukladu::archiwum:
        dock->tabifyDockWidget(panel("pnl_data"), panel("pnl_arch"));
        pokaz("pnl_arch");
        pokaz("pnl_data");
        panel("pnl_data")->raise();
        break;
      case krok_ukladu::atlas: pokaz("pnl_atlas"); break;
    }
  }
}

void dodaj_panele_okna(rejestr_ramek& ramki) {
  ramki.dodaj(zakladka_okna{.nazwa = "dock", .tytul = "Dira, dane ", .kolejnosc = 0});
  ramki.dodaj(panel_okna{.nazwa = "pnl_map", .tytul = "Dira", .zakladka = "dock", .miejsce = miejsce_panelu::obok,
                         .wzgledem = "pnl_dz", .szerokosc = 700, .wysokosc = 560, .w_widoku = true});
  ramki.dodaj(panel_okna{.nazwa = "pnl_google", .tytul = "Dira OSM/Google", .zakladka = "dock",
                         .miejsce = miejsce_panelu::prawo, .ukryty = true});
  // The spare panels: "test" beside the extract, one for a frame that has no panel yet.
  ramki.dodaj(panel_okna{.nazwa = "pnl_test", .tytul = "test", .zakladka = "dock", .miejsce = miejsce_panelu::karta,
                         .wzgledem = "pnl_info_dz", .ukryty = true});
  ramki.dodaj(panel_okna{.nazwa = "pnl_rez1", .tytul = "", .zakladka = "dock", .miejsce = miejsce_panelu::karta,
                         .wzgledem = "pnl_bud", .ukryty = true});
  ramki.dodaj(zakladka_okna{.nazwa = "tab_www", .tytul = "WWW", .kolejnosc = 100, .zwykla = true});
  ramki.dodaj(zakladka_okna{.nazwa = "tab_prace", .tytul = "Prace", .kolejnosc = 110, .zwykla = true});
}

}  // namespace dira
