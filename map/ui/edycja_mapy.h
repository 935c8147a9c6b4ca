#pragma once
// The editing tools of the map frame: the vertex edit of the selected object with its editing
// bar (save, cancel, editor steps, snap modes, snap layers, the length readout) and the choice
// of the neighbouring layers a shared vertex moves in; deleting the selected objects (the bar's
// "Usuń" and the Delete key) and the layer chosen in the legend; selection by intersection and
// the buffer of the selected object. The vertex edit is the controller of its tool; the frame
// keeps it in the registry of its tools and hands it Esc and Enter first. UI thread.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "map/ui/narzedzie_mapy.h"
#include "map/wierzcholki.h"

class QAction;
class QActionGroup;
class QLabel;
class QToolBar;

namespace dira {

class Tgis_frame;

class edycja_mapy : public QObject, public narzedzie_mapy {
  Q_OBJECT
 public:
  explicit edycja_mapy(Tgis_frame& f);

  bool obsluguje(Tgis_tool t) const override { return t == Tgis_tool::gtObjEditCorners; }
  /// Esc cancels and Enter saves a running vertex edit.
  bool klawisz(QKeyEvent* e) override;

  // --- vertex editing ---
  void btn_edit_cornersClick();
  void btn_edt_saveClick();
  void btn_edt_cancelClick();
  void btn_edt_undoClick();
  void btn_edt_redoClick();
  void btn_edt_snap_layersClick();
  /// Ends a running vertex edit from another tool: with changes asks whether to save them.
  void end_edit_obj();
  bool edycja_wierzcholkow() const { return m_edit.has_value(); }
  /// The editing bar: shown while an edit or a drawing runs.
  QToolBar* bar_edt = nullptr;
  QLabel* cx_pom = nullptr;
  QAction* btn_edit_corners = nullptr;
  QAction* btn_delete = nullptr;
  /// The changes of the running vertex edit.
  zmiany_punktow pkt_do_przes;
  /// Chooses the layers a shared vertex moves in (unset: the dialog).
  wybor_warstw_fn wybor_warstw;
  /// A question answered yes (unset: the frame's, else a question box).
  std::function<bool(const QString&)> pytanie;

  // --- readouts ---
  /// The cursor moved: the coordinates, the length while a line or polygon is drawn, the snap
  /// marker's colour by what it snaps to.
  void ruch(QPointF ekran);

  // --- deleting ---
  void btn_deleteClick();
  void btn_leg_delClick();
  /// Zooms to the layer selected in the legend; without one, the no-layer answer.
  void btn_layer_zoomClick();
  /// The menu of the layer chosen in the legend: zoom to it, delete it (or its group).
  QAction* btn_warstwa = nullptr;

  // --- selection by intersection, buffer ---
  void mnu_select_warClick();
  void mnu_add_buforClick();

 private:
  bool zapytaj(const QString& q);
  void informacja(const QString& q);
  void pokaz_pasek(bool on);
  struct edycja {
    QString warstwa;
    int64_t uid = 0;
  };
  std::optional<edycja> m_edit;
  QActionGroup* m_snap = nullptr;
  QAction* m_przeciecia = nullptr;
};

}  // namespace dira
