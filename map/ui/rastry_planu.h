#pragma once
// Raster files of a spatial plan's drawings added to the main map under its other layers, in
// the legend's rasters, for the shell, which reaches the map frame only through its widget.

#include <QWidget>
#include <filesystem>
#include <vector>

namespace dira {

/// The files as raster layers of the map widget (a map frame; nothing for another widget),
/// stacked under the others; a file whose name is a layer of the map already, or that the map
/// cannot read, is left out without a word. The project option "rastry" lists every file added.
/// The count added.
int dodaj_rastry_planu(QWidget* mapa, const std::vector<std::filesystem::path>& pliki);

}  // namespace dira
