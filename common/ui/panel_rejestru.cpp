/*
 * Builds a list panel from a layout description: the table's fields first, then the model over
 * them, then the bar and the grid that shows the model. Commands go to the bar or into menus made
 * on demand, and their enable rules sit in one list, asked when a menu opens or when
 * odswiez_polecenia is called. The marks live in the grid; a published list reads them on each
 * call, through a function the destructor withdraws before the grid goes.
 */
#include "common/ui/panel_rejestru.h"

#include <set>

#include <QAction>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "kit/ui/table_model.h"
#include "kit/ui/tool_bar.h"

namespace dira {

panel_rejestru::panel_rejestru(uklad_panelu u, QWidget* parent) : QWidget(parent) {
  setObjectName(u.nazwa);
  if (u.definicja) u.definicja(m_tabela);
  m_model = std::make_unique<kit::ui::table_model>(m_tabela);
  for (const auto& k : u.kolumny) m_model->add_column({k.pole, k.tytul, k.w_siatce, k.tylko_odczyt});

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(u.odstep);
  m_pasek = new QToolBar(this);
  m_pasek->setObjectName(u.nazwa_paska);
  // The bar cannot be customised.
  m_pasek->setContextMenuPolicy(Qt::PreventContextMenu);
  l->addWidget(m_pasek);

  // Made before the grid, which takes the splitter as its parent when there is one and the panel
  // itself otherwise.
  if (u.podglad) m_rozdzielacz = new QSplitter(this);
  m_siatka = new kit::ui::grid_view(m_rozdzielacz ? static_cast<QWidget*>(m_rozdzielacz) : this);
  m_siatka->setObjectName(u.nazwa_siatki);
  m_siatka->set_model(m_model.get());
  if (!u.klucz.isEmpty()) m_siatka->set_key_field(u.klucz);
  for (const auto& [pole, klucz] : u.klucze_sortu) m_siatka->set_sort_key(pole, klucz);
  for (const auto& k : u.kolumny) {
    if (!k.widoczna) m_siatka->set_column_visible(k.pole, false);
    if (!k.do_wyboru) m_siatka->set_column_choosable(k.pole, false);
    if (k.szerokosc > 0) m_siatka->set_column_width(k.pole, k.szerokosc);
  }
  if (!u.sortuj.isEmpty()) m_siatka->sort_by(u.sortuj);
  m_siatka->set_multiselect(u.znaczniki);
  if (u.pole_filtra) m_siatka->show_filter_box(true);
  if (u.szukanie) m_siatka->show_find_panel(true, u.szukanie->zwloka_ms, u.szukanie->podpowiedz, u.szukanie->tryb);
  if (!u.nawigator.isEmpty()) m_siatka->set_navigator_text(u.nawigator);
  if (m_rozdzielacz) {
    m_miejsce_podgladu = new QWidget(m_rozdzielacz);
    auto* ml = new QVBoxLayout(m_miejsce_podgladu);
    ml->setContentsMargins(0, 0, 0, 0);
    m_rozdzielacz->addWidget(m_siatka);
    m_rozdzielacz->addWidget(m_miejsce_podgladu);
    m_rozdzielacz->setStretchFactor(0, 1);
    m_rozdzielacz->setStretchFactor(1, 1);
    l->addWidget(m_rozdzielacz, 1);
  } else {
    l->addWidget(m_siatka, 1);
  }
}

panel_rejestru::~panel_rejestru() {
  // The published function captures this panel, so it is emptied first and later callers find
  // nothing to call.
  if (m_publikacja) *m_publikacja = {};
  // The grid and the bar's widgets watch the table, which goes before the child widgets would.
  delete m_siatka;
  m_siatka = nullptr;
  delete m_pasek;
  m_pasek = nullptr;
}

// Walks the path one level at a time. For "Menu/Układ listy adresowej" it looks for "Menu" on the
// bar, then for the second caption inside that menu; only the last level takes the name, and only
// when it is made here. An empty path gives nullptr.
QMenu* panel_rejestru::menu(const QString& sciezka, const char* nazwa) {
  QMenu* m = nullptr;
  const QStringList poziomy = sciezka.split('/', Qt::SkipEmptyParts);
  for (qsizetype i = 0; i < poziomy.size(); ++i) {
    const QList<QAction*> akcje = m ? m->actions() : m_pasek->actions();
    QMenu* znaleziony = nullptr;
    for (QAction* a : akcje)
      if (a->menu() && a->text() == poziomy[i]) znaleziony = a->menu();
    if (!znaleziony) {
      znaleziony = new QMenu(poziomy[i], this);
      if (i + 1 == poziomy.size()) znaleziony->setObjectName(nazwa);
      if (m)
        m->addMenu(znaleziony);
      else
        kit::ui::add_menu_button(m_pasek, poziomy[i], znaleziony);
      // Connected once, when the menu is made; the actions are read at opening, so commands added
      // later are covered too.
      connect(znaleziony, &QMenu::aboutToShow, this, [this, znaleziony] { zastosuj_reguly(znaleziony->actions()); });
    }
    m = znaleziony;
  }
  return m;
}

QAction* panel_rejestru::akcja_menu(const QMenu* m) const {
  const QList<QAction*> bar = m_pasek->actions();
  for (QAction* a : bar)
    if (a->menu() == m) return a;
  // Menus are created with the panel as parent, so this search also reaches those nested below the
  // bar's own.
  for (const QMenu* inne : findChildren<QMenu*>())
    for (QAction* a : inne->actions())
      if (a->menu() == m) return a;
  return nullptr;
}

void panel_rejestru::podpisy_kodow(const QString& pole, const std::function<std::string(std::string_view kod)>& podpis) {
  std::vector<std::pair<QString, QString>> teksty;
  // -1 stands for a closed table or an unknown field; the grid then gets an empty list of
  // captions.
  const int f = m_tabela.active() ? m_tabela.find_field(pole.toStdString()) : -1;
  if (f >= 0) {
    // A set asks for each caption once: rows holding "A", "B", "A" call podpis twice.
    std::set<std::string> kody;
    for (int i = 0; i < m_tabela.record_count(); ++i) kody.insert(kit::to_text(m_tabela.cell(i, f)));
    for (const auto& kod : kody)
      if (const std::string t = kod.empty() ? std::string() : podpis(kod); !t.empty())
        teksty.emplace_back(QString::fromStdString(kod), QString::fromStdString(t));
  }
  m_siatka->set_value_texts(pole, std::move(teksty));
}

QAction* panel_rejestru::dodaj(polecenie_panelu p) {
  QAction* a = nullptr;
  if (p.menu.isEmpty()) {
    a = m_pasek->addAction(p.tytul);
  } else {
    a = menu(p.menu)->addAction(p.tytul);
  }
  a->setObjectName(QString::fromStdString(p.nazwa));
  if (!p.skrot.isEmpty()) a->setShortcut(p.skrot);
  a->setCheckable(p.zaznaczalne);
  if (p.wykonaj) connect(a, &QAction::triggered, this, [f = std::move(p.wykonaj)] { f(); });
  if (p.skrot_w_panelu) {
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // With this context the shortcut answers to the widgets holding the action, so the panel must
    // hold it as well as the bar or menu.
    addAction(a);
  }
  if (p.dostepne) m_reguly.emplace_back(a, std::move(p.dostepne));
  return a;
}

void panel_rejestru::separator(const QString& m) {
  if (m.isEmpty())
    m_pasek->addSeparator();
  else
    menu(m)->addSeparator();
}

void panel_rejestru::zastosuj_reguly(const QList<QAction*>& akcje) {
  // Rules of actions outside the given list are not run, so opening one menu doesn't pay for the
  // others.
  for (const auto& [a, regula] : m_reguly)
    if (akcje.contains(a)) a->setEnabled(regula());
}

void panel_rejestru::odswiez_polecenia() { zastosuj_reguly(m_pasek->actions()); }

// Each call connects another handler, so call it once with the full list of commands.
void panel_rejestru::menu_kontekstowe(std::vector<QAction*> akcje) {
  m_siatka->view()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_siatka->view(), &QWidget::customContextMenuRequested, this, [this, akcje](const QPoint& p) {
    QMenu m(this);
    QList<QAction*> lista(akcje.begin(), akcje.end());
    m.addActions(lista);
    // Must come before exec, which blocks until the menu closes.
    zastosuj_reguly(lista);
    m.exec(m_siatka->view()->viewport()->mapToGlobal(p));
  });
}

void panel_rejestru::przed_zaznaczaniem(bool) {}

bool panel_rejestru::zaznacz_klucz(int64_t klucz) { return m_siatka->set_marked(klucz, true); }

std::vector<int64_t> panel_rejestru::zaznaczone(kit::ui::selection_order kolejnosc) const {
  return m_siatka->selected_keys(kolejnosc);
}

void panel_rejestru::publikuj_zaznaczenia(std::function<std::vector<kit::value>()>& lista,
                                          kit::ui::selection_order kolejnosc) {
  // The address is kept for the destructor to write to, so `lista` has to outlive the panel.
  m_publikacja = &lista;
  lista = [this, kolejnosc] {
    std::vector<kit::value> out;
    for (const int64_t id : zaznaczone(kolejnosc)) out.emplace_back(id);
    return out;
  };
}

}  // namespace dira
