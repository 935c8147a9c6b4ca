#pragma once
// Moving, scaling and rotating the selected objects on the map frame ("Przesuń", "Skaluj",
// "Obróć"): a press on a selected shape starts the drag, the outline of the selected shapes
// follows it, and the release asks and changes every selected object in view as one undo group.
// A press off the selection is the selection's.

#include <QPoint>
#include <memory>
#include <optional>
#include <vector>

#include "kit/gis/shape.h"
#include "map/ui/narzedzie_mapy.h"

namespace dira {

class narzedzia_przeksztalcen final : public narzedzie_mapy {
 public:
  explicit narzedzia_przeksztalcen(Tgis_frame& f);

  bool obsluguje(Tgis_tool t) const override;
  bool nacisniecie(QMouseEvent* e) override;
  bool ruch(QMouseEvent* e) override;
  bool zwolnienie(QMouseEvent* e) override;
  /// Whether a drag is under way (its outline is the viewer's preview).
  bool przeciaga() const { return m_przeciaganie.has_value(); }

 private:
  void start(QPointF ekran);
  void przesun(QPointF ekran);
  void koniec(QPointF ekran);

  /// The drag under way: its start, the previous pixel and map point, the outline.
  struct przeciaganie {
    QPoint start;
    kit::gis::point prev_ptg;
    QPoint prev;
    std::vector<std::unique_ptr<kit::gis::shape>> kontur;
    bool etykieta = false;  // one label point: moved without a question
  };
  std::optional<przeciaganie> m_przeciaganie;
  kit::gis::point m_start;
  bool m_zmienia = false;  ///< the change of the objects is being written
};

}  // namespace dira
