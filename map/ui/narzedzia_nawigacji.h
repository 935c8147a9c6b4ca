#pragma once
// Navigation on the map frame: "Przesuwanie" (pan) and "Obszar" (zoom to a box), which the
// viewer does itself in their modes, the zoom steps "+" and "−" (also the keys and the wheel),
// "Całość" and the scale box.

#include "map/ui/narzedzie_mapy.h"

class QWheelEvent;

namespace dira {

class narzedzia_nawigacji final : public narzedzie_mapy {
 public:
  explicit narzedzia_nawigacji(Tgis_frame& f);

  bool obsluguje(Tgis_tool t) const override { return t == Tgis_tool::gtMove || t == Tgis_tool::gtZoom; }

  void powieksz();
  void pomniejsz();
  /// A turn of the wheel: a zoom step for each notch, fractions adding up.
  void kolko(QWheelEvent* e);
  /// Shows the viewer's scale in the scale box.
  void pokaz_skale();

 private:
  int m_kolko = 0;  ///< wheel turn not yet made into zoom steps
};

}  // namespace dira
