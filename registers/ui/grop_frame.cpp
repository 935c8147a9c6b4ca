/*
 * Shows one object of the project as caption and value rows, and runs the commands that act on it.
 * The hub is ustaw_dane: it settles which object really stands behind an id, finds its attributes
 * in the database or on the clicked map shape, and fills the grid. It leaves that object's id and
 * type in id_active and obj_active, which the map, attribute, label and layer commands then use.
 * Dialogs that change data do not touch the grid; after OK the shared context is asked to show the
 * object again. Without an open project the grid loses its attributes and most commands return at
 * once.
 */
#include "registers/ui/grop_frame.h"
#include "registers/ui/tgrop_dod_dlg.h"
#include "registers/ui/grop_wartosci_dlg.h"
#include "registers/ui/label_map_dlg.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/konwersje.h"
#include "kit/ui/tool_bar.h"
#include "registers/grop_dane.h"
#include "registers/ui/grop_siatka.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Builds the widgets from the context alone, so the panel can be created before a project is open;
// each handler checks for the database itself.
Tgrop_frame::Tgrop_frame(std::shared_ptr<kontekst_rejestrow> k, QWidget* parent) : QWidget(parent), m_k(std::move(k)) {
  setObjectName("fdane");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  bar = new QToolBar(this);
  bar->setObjectName("barm");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* menu = new QMenu("Menu", this);
  menu->addAction("Oblicz i zapisz powierzchnię/długość (dla wszystkich obiektów z warstwy)", this, [this] {
        wartosci<Tgrop_policz_pow_dlg>();
      })->setObjectName("mnu_dod_pow");
  menu->addAction("Zanumeruj obiekty", this, [this] { wartosci<Tgrop_numeracja_dlg>(); })->setObjectName("mnu_numeracja");
  kit::ui::add_menu_button(bar, "Menu", menu);
  btn_dodi = bar->addAction("Pokaż na mapie", this, [this] { btn_dodiClick(); });
  btn_dodi->setObjectName("btn_dodi");
  mnu_etyk = bar->addAction("Etykieta", this, [this] { mnu_etykClick(); });
  mnu_etyk->setObjectName("mnu_etyk");
  mnu_etyk->setToolTip("Wstaw wybrane pole jako etykietę obiektu na mapie");
  mnu_ed_gml = bar->addAction("Edytor obiektu GML", this, [this] { mnu_ed_gmlClick(); });
  mnu_ed_gml->setObjectName("mnu_ed_gml");
  mnu_add = bar->addAction("Dodaj atrybut", this, [this] { mnu_addClick(); });
  mnu_add->setObjectName("mnu_add");
  mnu_edit = bar->addAction("Edytuj atrybut", this, [this] { mnu_editClick(); });
  mnu_edit->setObjectName("mnu_edit");
  bar->addSeparator();
  bar->addAction("Szukaj", this, [this] { szukaj(); })->setObjectName("mnu_find");
  cx_find = new QLineEdit(bar);
  cx_find->setObjectName("cx_find");
  cx_find->setFixedWidth(120);
  connect(cx_find, &QLineEdit::returnPressed, this, [this] { szukaj(); });
  bar->addWidget(cx_find);
  // Keeps a right click on the bar from being passed on to the parent's context menu.
  bar->setContextMenuPolicy(Qt::PreventContextMenu);
  l->addWidget(bar);

  vdane = siatka_pionowa(this);
  connect(vdane, &QTableWidget::cellDoubleClicked, this, [this] { mnu_editClick(); });
  l->addWidget(vdane, 1);
  // Evaluated once, here: the context's edytor_gml has to be set before the panel is constructed,
  // or the action stays disabled.
  mnu_ed_gml->setEnabled(static_cast<bool>(m_k->edytor_gml));
}

// Needs no database. Emptying the type makes the layer dialogs of "Menu" do nothing until
// ustaw_dane names a new one.
void Tgrop_frame::init() {
  wczytaj_szerokosc(vdane, m_k->dir_user, "Form_dane");
  obj_active.clear();
}

void Tgrop_frame::save() { zapisz_szerokosc(vdane, m_k->dir_user, "Form_dane"); }

int64_t Tgrop_frame::ustaw_dane(int64_t id) {
  // Without a project, or for an id of 0 or less, this default stands: the id is kept as given and
  // no database row is read.
  obiekt_danych o{id, false, {}, {}};
  std::optional<kit::json::doc> attr;
  if (m_k->db && id > 0) {
    o = obiekt_do_pokazania(*m_k->db, id);
    // The row is read by o.id, not by the id passed in. For a label 12 that belongs to object 7,
    // the attributes of 7 are read, id_active becomes 7 and 7 is returned.
    if (o.jest)
      if (const auto v = m_k->db->one_field_value("Obj", "Attr", "id=?", {o.id})) attr = kit::json::doc::parse(var_txt(*v));
  }
  m_k->mapa.ustaw_ostatni(o.id);
  obj_active = o.typ;
  id_active = o.id;
  // The clicked shape is only a fallback for missing database attributes. An id of 0 may still be
  // filled from it, while a negative id, meaning no object, may not.
  if (!attr)
    if (const auto k = m_k->mapa.klikniety(); k && id >= 0) attr = dokument_z_ksztaltu(*k, o);
  std::vector<std::pair<QString, QString>> wiersze;
  // The attribute document may be null when neither source had one. A row without a value shows
  // its substitute text instead of an empty cell.
  for (const auto& w : wiersze_danych(o.kod, attr ? &*attr : nullptr))
    wiersze.emplace_back(q(w.nazwa), w.z_wartoscia ? q(w.wartosc) : q(w.brak));
  wypelnij_siatke(vdane, wiersze);
  return o.id;
}

bool Tgrop_frame::ustaw_mape(int64_t ido) { return m_k->db && m_k->mapa.pokaz_obiekt(*m_k->db, ido); }

void Tgrop_frame::btn_dodiClick() { ustaw_mape(id_active); }

void Tgrop_frame::szukaj() {
  if (!m_k->db) return;
  const std::string tekst = cx_find->text().toStdString();
  // When nothing is found the panel keeps the object it had.
  if (const int64_t id = szukaj_obiektu(*m_k->db, tekst); id > 0) m_k->pokaz_obiekt(static_cast<int32_t>(id), true);
}

void Tgrop_frame::mnu_editClick() {
  const int r = vdane->currentRow();
  // The current row is -1 when no row has the focus. The caption in column 0 doubles as the
  // attribute's name.
  if (r < 0 || !vdane->item(r, 0)) return;
  const std::string nazwa = vdane->item(r, 0)->text().toStdString();
  // An empty message means the attribute may be edited; otherwise the message is shown and no
  // dialog opens.
  if (const std::string blad = atrybut_nieedytowalny(nazwa); !blad.empty()) {
    if (m_k->toast) m_k->toast(q(blad));
    return;
  }
  atrybut(true, nazwa);
}

void Tgrop_frame::mnu_addClick() { atrybut(false, {}); }

// Both adding and editing end here; adding passes an empty name. An object with a positive id is
// required.
void Tgrop_frame::atrybut(bool edycja, const std::string& nazwa) {
  if (!m_k->db || id_active <= 0) return;
  Tgrop_dod_dlg d(m_k, edycja, obj_active, nazwa, id_active, this);
  // The dialog is a local read right afterwards, so wykonaj must return only once it has closed.
  if (m_k->wykonaj) m_k->wykonaj(d);
  if (d.ok) m_k->pokaz_obiekt(static_cast<int32_t>(id_active), false);
}

void Tgrop_frame::mnu_etykClick() {
  if (!m_k->db) return;
  const int r = vdane->currentRow();
  // A focused row is optional here: without one the dialog starts with an empty field name.
  const std::string pole = r >= 0 && vdane->item(r, 0) ? vdane->item(r, 0)->text().toStdString() : std::string();
  Tlabel_map_dlg d(m_k, pole, obj_active, this);
  if (m_k->wykonaj) m_k->wykonaj(d);
}

// The definition can stay in this source file because its two uses, the menu actions in the
// constructor, are here too. D must take the context, the layer and a parent, and offer ok.
template <class D>
void Tgrop_frame::wartosci() {
  // Only the layer's type is needed, not a stored object: with id_active at 0 or less the dialog
  // still runs and just the refresh is skipped.
  if (!m_k->db || obj_active.empty()) return;
  D d(m_k, obj_active, this);
  if (m_k->wykonaj) m_k->wykonaj(d);
  // The values are attributes of the objects: the panel shows them anew.
  if (d.ok && id_active > 0) m_k->pokaz_obiekt(static_cast<int32_t>(id_active), false);
}

void Tgrop_frame::mnu_ed_gmlClick() {
  if (id_active < 0 || !m_k->edytor_gml) return;
  m_k->edytor_gml(this, id_active);
}

}  // namespace dira
