/*
 * Shows the layers of a viewer's map as a tree of check boxes under optional groups, and a shape's
 * fields in a two-column table. The tree is rebuilt whole by refresh() from the map's layer list
 * and the stored groups; its items carry plain pointers back to the layer or group they stand for.
 * A click on a check box travels through item_changed() to the layer's active flag, then out as a
 * signal and a redraw of the map. Code that touches the items itself raises m_building first, so
 * that its own changes are not taken for the user's. A watch on the map's removals calls forget(),
 * which takes a freed layer out of the groups and the tree before its pointer can be used again.
 */
#include "kit/gis/ui/legend.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

namespace kit::gis {

namespace {

// An item holds a pointer under one of these roles, which is how a layer's item is told from a
// group's.
enum role { layer_role = Qt::UserRole + 1, group_role };

// Null for a null item and for a group's item: a role that was not set gives an invalid variant,
// whose pointer value is null. Callers use this as the test for the kind of item.
layer* layer_of(const QTreeWidgetItem* it) {
  return it ? static_cast<layer*>(it->data(0, layer_role).value<void*>()) : nullptr;
}
legend_group* group_of(const QTreeWidgetItem* it) {
  return it ? static_cast<legend_group*>(it->data(0, group_role).value<void*>()) : nullptr;
}

}  // namespace

legend::legend(QWidget* parent) : QWidget(parent), m_tree(new QTreeWidget(this)) {
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(m_tree);
  m_tree->setHeaderHidden(true);
  m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
  m_tree->installEventFilter(this);
  // Mouse events of a scrolling view arrive at its viewport, key events at the view itself, so
  // both need the filter.
  m_tree->viewport()->installEventFilter(this);
  // Qt sends itemChanged for a new text, tooltip or data as well as for a check mark, and for
  // changes made by code too.
  connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* it, int) { item_changed(it); });
  connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* it, QTreeWidgetItem*) {
    // Emptying or refilling the tree moves the current item; the guard keeps that from being
    // reported as a selection.
    if (!m_building)
      if (layer* l = layer_of(it)) Q_EMIT layer_selected(l);
  });
  connect(m_tree, &QTreeWidget::customContextMenuRequested, this, [this](QPoint p) { Q_EMIT context_menu(p); });
  set_font_size(m_font_pt);
}

legend::~legend() {
  // m_watched is a QPointer, null when the viewer was destroyed first, and then there is no
  // registration left to undo.
  if (m_watched) m_watched->scene().unwatch_removals(m_watch_id);
}

// Moves the removal watch to v, keeping at most one registration; the same viewer again changes
// nothing. The callback captures this, so it must be withdrawn before the legend dies, as the
// destructor does.
void legend::watch(viewer* v) {
  if (v == m_watched) return;
  if (m_watched) m_watched->scene().unwatch_removals(m_watch_id);
  m_watched = v;
  m_watch_id = v ? v->scene().watch_removals([this](layer* l) { forget(l); }) : 0;
}

// Runs while l is being removed. Its sub-layers are dropped with it, since their items and group
// entries would point at layers going the same way.
void legend::forget(layer* l) {
  std::set<layer*> going{l};
  for (layer* sub : l->sub_layers()) going.insert(sub);
  for (auto& g : m_groups) std::erase_if(g->layers, [&](layer* x) { return going.count(x) > 0; });
  // Only the outermost items: one deleted takes its children along.
  std::vector<QTreeWidgetItem*> items;
  // The items are gathered first and deleted afterwards, because deleting one under the iterator
  // would break the walk.
  for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
    if (!going.count(layer_of(*it))) continue;
    bool inner = false;
    for (auto* p = (*it)->parent(); p && !inner; p = p->parent()) inner = going.count(layer_of(p)) > 0;
    if (!inner) items.push_back(*it);
  }
  if (items.empty()) return;
  // The earlier value is put back instead of false, so a call made while another method holds the
  // guard does not release it.
  const bool was = m_building;
  m_building = true;
  for (auto* it : items) {
    // The parent is read before the item is gone. Its mark can change with the loss: a group with
    // one layer on and one off goes from partial to checked when the second is removed.
    QTreeWidgetItem* parent = it->parent();
    delete it;
    if (parent && group_of(parent)) update_group_check(parent);
  }
  m_building = was;
}

void legend::attach(viewer* v) {
  watch(v);
  m_viewer = v;
  refresh();
}

// The groups and the removal watch stay, so a later attach() can list the same groups again
// without freed layers in them.
void legend::detach() {
  m_viewer = nullptr;
  m_building = true;
  m_tree->clear();
  m_building = false;
}

// Groups are held by unique_ptr, so the returned pointer stays good while more groups are created,
// until clear_groups().
legend_group* legend::create_group(QString caption) {
  m_groups.push_back(std::make_unique<legend_group>());
  m_groups.back()->caption = std::move(caption);
  return m_groups.back().get();
}

// Adding a layer again to its own group moves it to the end rather than listing it twice. The tree
// shows the change after the next refresh().
void legend::add_to_group(legend_group* g, layer* l) {
  if (!g || !l) return;
  for (auto& other : m_groups) std::erase(other->layers, l);  // a layer is in one group
  g->layers.push_back(l);
}

void legend::add_other_layers() { m_others = true; }

void legend::clear_groups() {
  m_groups.clear();
  m_others = false;
}

void legend::set_font_size(int pt) {
  m_font_pt = std::clamp(pt, 8, 20);
  QFont f = m_tree->font();
  f.setPointSize(m_font_pt);
  m_tree->setFont(f);
}

// Adds l and, by recursion, its sub-layers; a null parent makes a top-level item. A layer hidden
// from the legend takes its whole branch with it. Callers hold m_building, as the setters here
// fire itemChanged.
void legend::add_layer_item(QTreeWidgetItem* parent, layer* l) {
  if (l->hide_from_legend) return;
  auto* it = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
  it->setText(0, l->caption.isEmpty() ? l->name : l->caption);
  it->setToolTip(0, l->caption.isEmpty() || l->caption == l->name ? l->name : l->caption + " (" + l->name + ")");
  it->setData(0, layer_role, QVariant::fromValue(static_cast<void*>(l)));
  it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
  it->setCheckState(0, l->active ? Qt::Checked : Qt::Unchecked);
  for (layer* sub : l->sub_layers()) add_layer_item(it, sub);
}

// Derives the group's mark from its direct children: 3 of 3 on is checked, 2 of 3 partial, 0 of 3
// unchecked. An empty group is unchecked.
void legend::update_group_check(QTreeWidgetItem* g) {
  int on = 0, n = g->childCount();
  for (int i = 0; i < n; ++i) on += g->child(i)->checkState(0) == Qt::Checked;
  g->setCheckState(0, n > 0 && on == n ? Qt::Checked : on == 0 ? Qt::Unchecked : Qt::PartiallyChecked);
}

void legend::refresh() {
  // Read before the tree is cleared, since the selection lives in the items.
  layer* keep = selected_layer();
  m_building = true;
  m_tree->clear();
  if (m_viewer) {
    std::vector<layer*> order = m_viewer->scene().layers();  // top first
    std::set<layer*> present(order.begin(), order.end()), grouped;
    for (auto& g : m_groups) {
      std::erase_if(g->layers, [&](layer* l) { return !present.count(l); });  // removed from the map
      auto* gi = new QTreeWidgetItem(m_tree);
      gi->setText(0, g->caption);
      gi->setData(0, group_role, QVariant::fromValue(static_cast<void*>(g.get())));
      gi->setFlags(gi->flags() | Qt::ItemIsUserCheckable);
      // Walking the map's order, not the group's, is what lists a group's layers as they are
      // stacked on the map.
      for (layer* l : order)
        if (std::find(g->layers.begin(), g->layers.end(), l) != g->layers.end()) {
          grouped.insert(l);
          add_layer_item(gi, l);
        }
      update_group_check(gi);
      gi->setExpanded(true);
    }
    if (m_others)
      for (layer* l : order)
        if (!grouped.count(l)) add_layer_item(nullptr, l);
  }
  m_building = false;
  // The guard is down by now, so a change of the current item here is announced by layer_selected.
  if (keep) set_selected_layer(keep);
}

int legend::names_width() const {
  const QFontMetrics fm(m_tree->font());
  const int check = m_tree->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                    m_tree->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
  int widest = 0;
  // Visits items of collapsed branches too. With an indentation of 20, a check box taking 19 and a
  // name 80 wide, an item inside a group needs 2 * 20 + 19 + 80 = 139.
  for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
    int depth = 1;  // the root's own indentation
    for (auto* p = (*it)->parent(); p; p = p->parent()) ++depth;
    widest = std::max(widest, depth * m_tree->indentation() + check + fm.horizontalAdvance((*it)->text(0)));
  }
  // The frames of the list and its items, and room for a vertical scroll bar.
  return widest + 2 * m_tree->frameWidth() + 8 + m_tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

layer* legend::selected_layer() const { return layer_of(m_tree->currentItem()); }

// Climbs from a layer's item to the group around it; a layer outside the groups, or no selection,
// ends at null.
legend_group* legend::selected_group() const {
  QTreeWidgetItem* it = m_tree->currentItem();
  while (it && !group_of(it)) it = it->parent();
  return group_of(it);
}

void legend::set_selected_layer(layer* l) {
  for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
    if (layer_of(*it) == l) {
      m_tree->setCurrentItem(*it);
      return;
    }
}

void legend::item_changed(QTreeWidgetItem* it) {
  if (m_building) return;
  m_building = true;
  bool changed = false;
  if (layer* l = layer_of(it)) {
    bool on = it->checkState(0) == Qt::Checked;
    // A change of text or data arrives here with the mark unaltered and stops at this test.
    if (l->active != on) {
      l->active = on;
      changed = true;
      if (it->parent() && group_of(it->parent())) update_group_check(it->parent());
      // Lowered before the signal, so that a slot which changes check boxes is heard.
      m_building = false;
      Q_EMIT layer_active_changed(l);
    }
  } else if (legend_group* g = group_of(it)) {
    Qt::CheckState st = it->checkState(0);
    // The partial mark comes from the children and says nothing about switching them, so it is not
    // passed down.
    if (st != Qt::PartiallyChecked) {
      bool on = st == Qt::Checked;
      // The flags are set directly because the guard silences the children's own signals; one
      // group signal stands for them all.
      for (layer* l : g->layers) l->active = on;
      for (int i = 0; i < it->childCount(); ++i) it->child(i)->setCheckState(0, st);
      changed = true;
      m_building = false;
      Q_EMIT group_active_changed(g);
    }
  }
  m_building = false;
  // Comes after the signals, so what the slots changed is covered by the redraw as well.
  if (changed && m_viewer) m_viewer->invalidate_whole_map();
}

bool legend::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyRelease && o == m_tree) Q_EMIT key_up(static_cast<QKeyEvent*>(e));
  if (e->type() == QEvent::MouseButtonRelease && o == m_tree->viewport()) Q_EMIT mouse_up(static_cast<QMouseEvent*>(e));
  return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------- attribute_panel

attribute_panel::attribute_panel(QWidget* parent) : QWidget(parent), m_table(new QTableWidget(0, 2, this)) {
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(m_table);
  m_table->setHorizontalHeaderLabels({"Pole", "Wartość"});
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->verticalHeader()->hide();
  m_table->horizontalHeader()->setStretchLastSection(true);
}

// The old rows go first, so null leaves an empty table. Field names come from the shape's layer,
// or from the shape itself when it belongs to none.
void attribute_panel::show_shape(const shape* s) {
  m_table->setRowCount(0);
  if (!s) return;
  std::vector<std::string> names;
  if (s->layer())
    for (auto& f : s->layer()->fields()) names.push_back(f.name);
  else
    names = s->own_field_names();
  m_table->setRowCount(static_cast<int>(names.size()));
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    m_table->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(names[i])));
    m_table->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(kit::to_text(s->get_field(names[i])))));
  }
}

}  // namespace kit::gis
