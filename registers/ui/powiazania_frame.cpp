/*
 * Lists the links of one object in a two-column grid and lets the user move along them. ustaw_dane
 * fills the grid and stores each target's identifier in the second cell; follow_link reads it
 * back, resolves it to an object id and asks the shared context to show that object. The arrows
 * instead take an id from the wstecz and naprzod callbacks, which are empty until someone sets
 * them. The last id is kept in m_ostatni and also handed to the map.
 */
#include "registers/ui/powiazania_frame.h"

#include <QAction>
#include <QLabel>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "map_service/usluga_mapy.h"
#include "registers/powiazania.h"
#include "registers/ui/grop_siatka.h"

namespace dira {

Tlinki_frame::Tlinki_frame(std::shared_ptr<kontekst_rejestrow> k, QWidget* parent) : QWidget(parent), m_k(std::move(k)) {
  setObjectName("flinki");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  bar = new QToolBar(this);
  bar->setObjectName("barm");
  bar->setContextMenuPolicy(Qt::PreventContextMenu);
  dxBarButton1 = bar->addAction(style()->standardIcon(QStyle::SP_BrowserReload), "Odśwież", this,
                                [this] { dxBarButton1Click(); });
  dxBarButton1->setObjectName("dxBarButton1");
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btn_back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), {}, this, [this] { btn_backClick(); });
  btn_back->setObjectName("btn_back");
  btn_back->setToolTip("Poprzedni obiekt");
  btn_forward = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), {}, this, [this] { btn_forwardClick(); });
  btn_forward->setObjectName("btn_forward");
  btn_forward->setToolTip("Przejdź do obiektu");
  dx_lbl_1 = new QLabel("Wyświetlanie ograniczone do 100 rekordów - kliknij \"Odśwież\" aby pokazać wszystkie", bar);
  dx_lbl_1->setObjectName("dx_lbl_1");
  bar->addWidget(dx_lbl_1);
  l->addWidget(bar);

  vdane = siatka_pionowa(this);
  connect(vdane, &QTableWidget::cellDoubleClicked, this, [this] { follow_link(); });
  l->addWidget(vdane, 1);
}

// The width is read and written under the same "Form_linki" key, so save() has to run for init()
// to find the user's width next time.
void Tlinki_frame::init() { wczytaj_szerokosc(vdane, m_k->dir_user, "Form_linki"); }

void Tlinki_frame::save() { zapisz_szerokosc(vdane, m_k->dir_user, "Form_linki"); }

void Tlinki_frame::ustaw_dane(int64_t id, bool all) {
  // The id is recorded before anything is looked up, so it is remembered even when there is no
  // database or no link. An id of 0 or less is recorded too, but gives an empty grid.
  m_ostatni = id;
  m_k->mapa.ustaw_ostatni(id);
  const auto l = m_k->db && id > 0 ? linki(*m_k->db, id, all) : std::nullopt;
  if (!l) {
    // No links: the grid empties and the notice keeps its state.
    wypelnij_siatke(vdane, {});
    return;
  }
  std::vector<std::pair<QString, QString>> wiersze;
  for (const auto& w : l->wiersze) wiersze.emplace_back(QString::fromStdString(w.nazwa), QString::fromStdString(w.opis));
  wypelnij_siatke(vdane, wiersze);
  // A row names its target; the identifier it follows stays with it and shows as its hint.
  for (int r = 0; r < vdane->rowCount() && r < static_cast<int>(l->wiersze.size()); ++r)
    if (auto* it = vdane->item(r, 1)) {
      it->setData(Qt::UserRole, QString::fromStdString(l->wiersze[static_cast<size_t>(r)].cel));
      it->setToolTip(QString::fromStdString(l->wiersze[static_cast<size_t>(r)].cel));
    }
  dx_lbl_1->setVisible(l->obciete);
}

// currentRow() is -1 when no cell is current. An identifier that does not resolve to a positive id
// is ignored, so a link to an object that cannot be found leaves the display as it is.
void Tlinki_frame::follow_link() {
  const int r = vdane->currentRow();
  if (r < 0 || !vdane->item(r, 1) || !m_k->db) return;
  if (const int64_t id = obiekt_linku(*m_k->db, vdane->item(r, 1)->data(Qt::UserRole).toString().toStdString()); id > 0)
    m_k->pokaz_obiekt(static_cast<int32_t>(id), true);
}

void Tlinki_frame::btn_backClick() {
  // Calling an empty std::function throws, hence the test before the step.
  if (!wstecz) return;
  // The callback has already moved the history, so the object is shown with false; follow_link
  // passes true because it makes a new entry.
  if (const auto id = wstecz()) m_k->pokaz_obiekt(*id, false);
}

void Tlinki_frame::btn_forwardClick() {
  if (naprzod)
    if (const auto id = naprzod()) {
      // A successful step must return here, otherwise the focused link would be followed as well.
      m_k->pokaz_obiekt(*id, false);
      return;
    }
  // At the newest entry "forward" follows the focused link.
  follow_link();
}

// The map's last object takes precedence over m_ostatni, which serves only when the map has no
// frame. ustaw_dane then writes the chosen id back to both places.
void Tlinki_frame::dxBarButton1Click() {
  int64_t id = m_ostatni;
  if (auto* f = m_k->mapa.frame()) id = f->ostatni_obiekt();
  ustaw_dane(id, true);
}

}  // namespace dira
