#pragma once
// The selection, the default tool of the map frame: "Wybieranie" with its menu (a click, a
// rectangle or a circle, each with the move of a picked label), the click that picks the shape
// under it in the click order and sends it along the click road, the rubber band of the
// rectangle and the circle, and the double click that edits a label (narzedzia_klik) or opens
// the object editor.
// Every other tool leaves to it what it does not take.

#include <QPoint>
#include <QPointF>
#include <cstdint>
#include <optional>

#include "map/ui/narzedzie_mapy.h"

class QAction;
class QMenu;

namespace dira {

class narzedzia_wyboru final : public narzedzie_mapy {
 public:
  explicit narzedzia_wyboru(Tgis_frame& f);

  bool obsluguje(Tgis_tool t) const override;
  bool nacisniecie(QMouseEvent* e) override;
  bool ruch(QMouseEvent* e) override;
  bool zwolnienie(QMouseEvent* e) override;
  bool dwuklik(QMouseEvent* e) override;

  /// A click at a screen point (Ctrl adds to the selection): the shapes under it in their order,
  /// the selection they make and the click road of the chosen one. Returns the chosen shape's
  /// object id (0 for a shape without one); nothing when the click chose none.
  std::optional<int64_t> wybierz_w_punkcie(QPointF ekran, bool ctrl = false);
  /// The object to edit under a point of the viewer: the first object in the click's order that
  /// is no label, leader line or redaction drawing; 0 when none.
  int64_t obiekt_pod(QPointF ekran);

 private:
  QPoint m_od, m_do;  ///< the band's corners (or the circle's centre and a point of it)
  int m_promien = 0;
};

}  // namespace dira
