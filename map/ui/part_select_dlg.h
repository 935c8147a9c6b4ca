#pragma once
// "Edycja obiektu": the part of a shape of several parts (a polygon with enclaves or rings, a
// line of several parts) whose vertices are edited, each part highlighted on a small map as
// it is chosen.

#include <QDialog>

#include "kit/gis/shape.h"

class QListWidget;

namespace kit::gis {
class viewer;
}

namespace dira {

class Tpart_select_dlg : public QDialog {
 public:
  Tpart_select_dlg(QWidget* parent, const kit::gis::shape& shp);

  /// Shows part n highlighted.
  void zaz_part(int n);

  const kit::gis::shape& shp;
  int part = 0;
  bool ok = false;
  QListWidget* view_el = nullptr;
  kit::gis::viewer* gis1 = nullptr;
};

}  // namespace dira
