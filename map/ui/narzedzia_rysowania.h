#pragma once
// The drawing tools of the map frame: a line or polygon by clicks in the viewer's editor (Enter or
// a double click stores it, Esc drops it), a rectangle by two corners, a circle by its centre and
// a point of it, an arc by three points, and the rectangle a placed picture goes into; the
// drawing's row with the layer new drawings go to and the snapping range. A finished drawing is
// stored as a new object of the active layer (a register layer's through the object editor)
// and selected.

#include <QImage>
#include <QString>
#include <optional>
#include <vector>

#include "kit/gis/shape.h"
#include "map/rysowanie.h"
#include "map/ui/narzedzie_mapy.h"

namespace dira {

class narzedzia_rysowania final : public narzedzie_mapy {
 public:
  explicit narzedzia_rysowania(Tgis_frame& f);

  bool obsluguje(Tgis_tool t) const override;
  bool nacisniecie(QMouseEvent* e) override;
  bool ruch(QMouseEvent* e) override;
  bool zwolnienie(QMouseEvent* e) override;
  bool dwuklik(QMouseEvent* e) override;
  bool klawisz(QKeyEvent* e) override;
  void wybrane() override;
  void porzucone() override;

  /// Stores the finished drawing as a new object of the active layer and selects it.
  void zapisz();
  /// Drops the drawing under way.
  void porzuc();
  /// Refills the active-layer box with the layers shown in the legend.
  void warstwy_do_listy();

  /// The look of new drawings besides their layer (line style, width in mm, colour).
  styl_rysowania styl;
  /// The picture the rectangle of the picture tool places, and its file.
  QImage obraz;
  QString plik_obrazu;

 private:
  void pokaz();
  std::vector<QString> warstwy_snap() const;

  /// The points of a drawing of the rectangle, circle or arc tools; drawing while set.
  std::optional<std::vector<kit::gis::point>> m_punkty;
  kit::gis::point m_start, m_koniec;
};

}  // namespace dira
