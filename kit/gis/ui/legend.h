#pragma once
// The legend of a viewer's layers, in groups, with check boxes that switch layers on and off;
// and a read-only list of a shape's fields.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "kit/gis/ui/viewer.h"

class QTreeWidget;
class QTreeWidgetItem;
class QTableWidget;

namespace kit::gis {

class legend_group {
 public:
  QString caption;
  std::vector<layer*> layers;  // listed in the map's drawing order, whatever the order here
};

class legend : public QWidget {
  Q_OBJECT

 public:
  explicit legend(QWidget* parent = nullptr);
  ~legend() override;

  /// Shows the viewer's layers; detach() empties the legend (a map load runs without it).
  /// From the first attach on, a layer the viewer's map frees leaves the groups and the list
  /// at once, attached or not: the legend never holds a freed layer.
  void attach(viewer* v);
  void detach();
  viewer* attached() const { return m_viewer.data(); }

  legend_group* create_group(QString caption);
  void add_to_group(legend_group* g, layer* l);
  /// Layers of no group are listed after the groups.
  void add_other_layers();
  void clear_groups();
  const std::vector<std::unique_ptr<legend_group>>& groups() const { return m_groups; }

  layer* selected_layer() const;
  void set_selected_layer(layer* l);
  legend_group* selected_group() const;

  /// 8..20 points.
  void set_font_size(int pt);
  int font_size() const { return m_font_pt; }
  /// Rebuilds the list from the map (after layers were added, removed or moved).
  void refresh();
  /// The width the legend needs to show every listed name whole (check boxes and indentation
  /// included). Each item's tooltip holds its full name as well.
  int names_width() const;

  QTreeWidget* tree() const { return m_tree; }

 Q_SIGNALS:
  void group_active_changed(kit::gis::legend_group* g);
  void layer_active_changed(kit::gis::layer* l);
  void layer_selected(kit::gis::layer* l);
  void key_up(QKeyEvent* e);
  void mouse_up(QMouseEvent* e);
  void context_menu(QPoint pos);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void item_changed(QTreeWidgetItem* item);
  void add_layer_item(QTreeWidgetItem* parent, layer* l);
  void update_group_check(QTreeWidgetItem* group_item);
  void watch(viewer* v);
  void forget(layer* l);

  QPointer<viewer> m_viewer;
  QPointer<viewer> m_watched;  // whose map tells of the layers it frees
  int m_watch_id = 0;
  QTreeWidget* m_tree;
  std::vector<std::unique_ptr<legend_group>> m_groups;
  bool m_others = false;
  bool m_building = false;
  int m_font_pt = 9;
};

/// A shape's fields and values, read-only.
class attribute_panel : public QWidget {
  Q_OBJECT

 public:
  explicit attribute_panel(QWidget* parent = nullptr);
  /// nullptr empties the list.
  void show_shape(const shape* s);
  QTableWidget* table() const { return m_table; }

 private:
  QTableWidget* m_table;
};

}  // namespace kit::gis
