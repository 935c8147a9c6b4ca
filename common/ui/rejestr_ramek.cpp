/*
 * Keeps the frames and commands that subsystems contribute and passes the window's events on to
 * the frames' hooks. Tabs, panels and frames are placed through the callbacks in m_uslugi, and a
 * refused name is added to m_odrzucone. Enable rules sit in one shared `reguly` object that the
 * menu and action handlers hold weakly, so a menu that outlives the registry finds no menu rules
 * instead of a dangling pointer. The rules are asked again at each opening of a menu.
 */
#include "common/ui/rejestr_ramek.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

namespace dira {

/// The items' own enable rules and the menus' rules, by the object they belong to; an entry goes
/// with its action or menu.
struct rejestr_ramek::reguly {
  std::map<const QObject*, std::function<bool()>> wlasne;
  std::map<const QObject*, zasady_menu> menu;

  bool menu_pozwala(const QMenu* m) const {
    const auto z = menu.find(m);
    return z == menu.end() || !z->second.dostepne || z->second.dostepne();
  }
  void zastosuj(QMenu* m) const {
    const auto z = menu.find(m);
    if (z == menu.end()) return;
    const bool wolno = !z->second.dostepne || z->second.dostepne();
    for (QAction* a : m->actions()) {
      if (a->isSeparator()) continue;
      // Without a `dostepne` rule the enabled states stay as the items' own handlers left them;
      // with one, an action absent from `wlasne` follows the menu's answer alone.
      if (z->second.dostepne) {
        const auto w = wlasne.find(a);
        a->setEnabled(wolno && (w == wlasne.end() || w->second()));
      }
      if (z->second.widoczne && !z->second.widoczne(*a)) a->setVisible(false);
    }
  }
};

rejestr_ramek::rejestr_ramek(uslugi_okna uslugi) : m_uslugi(std::move(uslugi)), m_reguly(std::make_shared<reguly>()) {}

void rejestr_ramek::ustaw_zasady(QMenu* m, zasady_menu z) {
  if (!m) return;
  // Read before the assignment, which creates the entry: replacing a menu's rules must not connect
  // its handlers a second time.
  const bool nowe = !m_reguly->menu.contains(m);
  m_reguly->menu[m] = std::move(z);
  if (nowe) {
    // Connected after the handlers of the items already there, so its word is the last.
    std::weak_ptr<reguly> r = m_reguly;
    QObject::connect(m, &QMenu::aboutToShow, m, [r, m] {
      if (auto p = r.lock()) p->zastosuj(m);
    });
    // The key is a bare address, so the entry has to go with the menu, or a later menu at the same
    // address would inherit its rules.
    QObject::connect(m, &QObject::destroyed, [r, m] {
      if (auto p = r.lock()) p->menu.erase(m);
    });
  }
  m_reguly->zastosuj(m);
}

bool rejestr_ramek::dodaj(const zakladka_okna& z) {
  if (m_uslugi.nowa_zakladka && m_uslugi.nowa_zakladka(z)) return true;
  m_odrzucone.push_back(z.nazwa);
  return false;
}

bool rejestr_ramek::dodaj(const panel_okna& p) {
  if (m_uslugi.nowy_panel && m_uslugi.nowy_panel(p)) return true;
  m_odrzucone.push_back(p.nazwa);
  return false;
}

bool rejestr_ramek::dodaj(ramka r) {
  // `umiesc` is asked last, so a frame with a missing or taken name never gets its widget placed.
  // An empty `panel` skips the placing and is accepted.
  const bool przyjeta = !r.nazwa.empty() && r.widget && !jest(r.nazwa) &&
                        (r.panel.empty() || (m_uslugi.umiesc && m_uslugi.umiesc(r.panel, r.widget)));
  if (!przyjeta) {
    m_odrzucone.push_back(r.nazwa);
    return false;
  }
  if (r.widget->objectName().isEmpty()) r.widget->setObjectName(QString::fromStdString(r.nazwa));
  if (m_skorka && r.skorka) r.skorka(*m_skorka);
  m_ramki.push_back(std::move(r));
  return true;
}

QMenu* rejestr_ramek::menu(const QString& sciezka, const char* nazwa) {
  if (!m_uslugi.menu) return nullptr;
  QWidget* rodzic = m_uslugi.menu;
  QMenu* m = nullptr;
  const auto poziomy = sciezka.split('/', Qt::SkipEmptyParts);
  // For "Narzędzia/Operacje topologiczne" the first pass finds or makes "Narzędzia" and the second
  // searches inside it. A path without levels runs no pass and gives nullptr.
  for (qsizetype i = 0; i < poziomy.size(); ++i) {
    QMenu* dalej = nullptr;
    for (QAction* a : rodzic->actions())
      if (a->menu() && a->text() == poziomy[i]) dalej = a->menu();
    if (!dalej) {
      dalej = new QMenu(poziomy[i], rodzic);
      if (i + 1 == poziomy.size()) dalej->setObjectName(nazwa);
      rodzic->addAction(dalej->menuAction());
    }
    rodzic = m = dalej;
  }
  return m;
}

QAction* rejestr_ramek::dodaj(polecenie p) {
  QMenu* m = menu(p.menu);
  if (!m) {
    // With a menu bar, a path without levels is what leads here, and it counts as refused; a
    // registry without a menu bar records nothing.
    if (m_uslugi.menu) m_odrzucone.push_back(p.nazwa);
    return nullptr;
  }
  auto* a = new QAction(p.tytul, m);
  QAction* przed = nullptr;
  if (!p.po.empty()) {
    const auto akcje = m->actions();
    // Stops one short because the last item has no successor: when `po` names it or is not found,
    // `przed` stays nullptr and insertAction appends.
    for (qsizetype i = 0; i + 1 < akcje.size(); ++i)
      if (akcje[i]->objectName().toStdString() == p.po ||
          (akcje[i]->menu() && akcje[i]->menu()->objectName().toStdString() == p.po))
        przed = akcje[i + 1];
  }
  m->insertAction(przed, a);
  a->setObjectName(QString::fromStdString(p.nazwa));
  if (!p.skrot.isEmpty()) a->setShortcut(p.skrot);
  if (p.wykonaj) QObject::connect(a, &QAction::triggered, m, std::move(p.wykonaj));
  if (p.dostepne) {
    std::weak_ptr<reguly> r = m_reguly;
    m_reguly->wlasne[a] = p.dostepne;
    QObject::connect(a, &QObject::destroyed, [r, a] {
      if (auto w = r.lock()) w->wlasne.erase(a);
    });
    // Gives an item the same answer as zastosuj does, so it does not matter which of the two
    // handlers runs last at an opening.
    const auto wlasna = [r, a, m, regula = std::move(p.dostepne)] {
      const auto w = r.lock();
      a->setEnabled((!w || w->menu_pozwala(m)) && regula());
    };
    wlasna();
    QObject::connect(m, &QMenu::aboutToShow, a, wlasna);
  } else if (m_reguly->menu.contains(m)) {
    m_reguly->zastosuj(m);
  }
  return a;
}

const ramka* rejestr_ramek::znajdz_ramke(std::string_view nazwa) const {
  const auto it = std::find_if(m_ramki.begin(), m_ramki.end(), [&](const ramka& r) { return r.nazwa == nazwa; });
  return it == m_ramki.end() ? nullptr : &*it;
}

QWidget* rejestr_ramek::widget(std::string_view nazwa) const {
  const auto* r = znajdz_ramke(nazwa);
  return r ? r->widget : nullptr;
}

// With frames a, b, c registered and the order {c, x} the result is c, a, b: x is not registered
// and is skipped.
std::vector<std::string> rejestr_ramek::nazwy(std::span<const std::string_view> kolejnosc) const {
  std::vector<std::string> out;
  for (const auto n : kolejnosc)
    if (jest(n)) out.emplace_back(n);
  for (const auto& r : m_ramki)
    if (std::find(kolejnosc.begin(), kolejnosc.end(), r.nazwa) == kolejnosc.end()) out.push_back(r.nazwa);
  return out;
}

void rejestr_ramek::init(std::string_view nazwa, kit::db::store& projekt) const {
  if (const auto* r = znajdz_ramke(nazwa); r && r->init) r->init(projekt);
}

void rejestr_ramek::ustaw_dane(int32_t id, std::span<const std::string_view> kolejnosc) const {
  // Names from nazwy are all registered ones, so the lookup is used without a null check.
  for (const auto& n : nazwy(kolejnosc))
    if (const auto* r = znajdz_ramke(n); r->ustaw_dane) r->ustaw_dane(id);
}

void rejestr_ramek::zamykanie() const {
  for (const auto& r : m_ramki)
    if (r.zamykanie) r.zamykanie();
}

void rejestr_ramek::zastosuj_skorke(const kolory_skorki& k) {
  // Stored as well as passed on, because dodaj hands these colours to frames registered later.
  m_skorka = k;
  for (const auto& r : m_ramki)
    if (r.skorka) r.skorka(k);
}

void rejestr_ramek::pokaz_obiekt(int32_t id, bool historia) const {
  if (m_uslugi.pokaz_obiekt) m_uslugi.pokaz_obiekt(id, historia);
}

void rejestr_ramek::pokaz_panel(const std::string& panel) const {
  if (m_uslugi.pokaz_panel) m_uslugi.pokaz_panel(panel);
}

}  // namespace dira
