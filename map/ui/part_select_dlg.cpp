/*
 * Lets the user pick one part of a shape from a list while a small map shows that part in red over
 * the whole shape in grey. The constructor fills the list and sets up two layers, "o" with a copy
 * of the shape and "zaz" for the highlight; a change of row stores the part number and has the
 * highlight drawn anew. The shape is held by reference, so it must outlive the dialog.
 */
#include "map/ui/part_select_dlg.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "kit/gis/layer.h"
#include "kit/gis/ui/viewer.h"
#include "map/czesci_ksztaltu.h"

namespace dira {

namespace gis = kit::gis;

Tpart_select_dlg::Tpart_select_dlg(QWidget* parent, const gis::shape& s) : QDialog(parent), shp(s) {
  setWindowTitle(QString::fromUtf8("Edycja obiektu"));
  resize(640, 420);
  auto* l = new QVBoxLayout(this);
  auto* podzial = new QSplitter(this);
  view_el = new QListWidget(podzial);
  view_el->setToolTip(QString::fromUtf8("Element obiektu"));
  for (const auto& c : czesci_ksztaltu(shp)) {
    auto* it = new QListWidgetItem(QString::fromStdString(c.nazwa), view_el);
    // The part number travels with the row, so the choice does not depend on the row's position.
    it->setData(Qt::UserRole, c.part);
  }
  gis1 = new gis::viewer(podzial);
  podzial->setStretchFactor(1, 1);
  l->addWidget(podzial, 1);

  auto o = std::make_unique<gis::vector_layer>();
  o->name = QStringLiteral("o");
  o->z_order = 10;
  o->params().current().marker.color.set_text("ARGB:FF808080");
  // The copy drops the map's selection: drawn selected it would hide the highlighted part.
  if (auto* kopia = o->add_shape(shp, false)) kopia->set_selected(false);
  gis1->scene().add(std::move(o));
  auto zaz = std::make_unique<gis::vector_layer>();
  zaz->name = QStringLiteral("zaz");
  auto& p = zaz->params().current();
  p.line.color.set_text("ARGB:FFFF0000");
  p.line.width.set_text("SIZE:70 twips");
  p.area.pattern.set_text("STOCK:CLEAR");
  p.area.outline_color.set_text("ARGB:FFFF0000");
  p.area.outline_width.set_text("SIZE:70 twips");
  p.marker.color.set_text("ARGB:FFFF0000");
  zaz->opacity = 50;
  gis1->scene().add(std::move(zaz));

  auto* przyciski = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  przyciski->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  przyciski->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
  connect(przyciski, &QDialogButtonBox::accepted, this, [this] {
    ok = true;
    accept();
  });
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  l->addWidget(przyciski);
  connect(view_el, &QListWidget::currentRowChanged, this, [this](int row) {
    // Without a current row the signal carries -1; the part chosen last then stays.
    if (row < 0) return;
    part = view_el->item(row)->data(Qt::UserRole).toInt();
    zaz_part(part);
  });
  gis1->set_visible_extent(shp.bounds());
  // Comes last, when the layers and the connection exist, so that the first part is stored and
  // highlighted at once.
  view_el->setCurrentRow(0);
}

void Tpart_select_dlg::zaz_part(int n) {
  auto* l = gis1->scene().get(u"zaz");
  if (!l || !l->is_vector()) return;
  gis1->stop_render();
  auto* z = static_cast<gis::vector_layer*>(l);
  z->clear_shapes();
  // A number for which czesc() gives nothing leaves the layer empty, so no earlier part stays
  // highlighted.
  if (const auto c = czesc(shp, n))
    if (auto* p = z->add_shape(*c, false)) p->set_selected(false);
  gis1->invalidate_whole_map();
}

}  // namespace dira
