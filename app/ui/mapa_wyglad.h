#pragma once
// What the main window reads and sets of the map frame's look (legend panel, font, viewer)
// without the map kit's headers.

#include <optional>

class QWidget;

namespace dira {

/// Sets the frame up as the main map without a project (its settings of opcje.ini).
void inicjuj_mape(QWidget* fgis);

struct legenda_mapy {
  bool widoczna = false;
  int szerokosc = 0;         ///< the legend panel's width
  int szerokosc_ramki = 0;   ///< the map frame's width
  int rozmiar_czcionki = 8;  ///< points
};
/// Nothing when fgis is not a map frame.
std::optional<legenda_mapy> legenda(QWidget* fgis);
/// Gives the legend panel this width, the map the rest.
void ustaw_szerokosc_legendy(QWidget* fgis, int szerokosc);
/// The map viewer of the frame; nullptr when fgis is not a map frame.
QWidget* przegladarka(QWidget* fgis);

}  // namespace dira
