#pragma once
// The preview map of the topology windows: a white view that pans by dragging, zooms by the wheel
// about the cursor and takes the focus under the mouse (so the wheel reaches it), with the
// "Powiększ"/"Pomniejsz" buttons above it where a window has them. Main thread.

class QPushButton;
class QVBoxLayout;
class QWidget;

namespace kit::gis {
class viewer;
}  // namespace kit::gis

namespace dira {

/// The view ("gis1"), at least `bok` pixels square.
kit::gis::viewer* nowa_mapa_podgladu(QWidget* parent, int bok = 360);

struct mapa_z_powiekszeniem {
  kit::gis::viewer* mapa = nullptr;
  QPushButton* zoomin = nullptr;   ///< "btn_zoomin": twice as close
  QPushButton* zoomout = nullptr;  ///< "btn_zoomout": twice as far
};

/// The view and its row of the two buttons, the row then the view into `gdzie`; the buttons do
/// nothing while the view is empty.
mapa_z_powiekszeniem nowa_mapa_z_powiekszeniem(QWidget* parent, QVBoxLayout& gdzie, int bok);

}  // namespace dira
