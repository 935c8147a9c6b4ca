#pragma once
// SVG marker symbols. "SYMBOL:LIBSVG:<group>:<name>" names the file <symbols folder>/<group>/<name>.svg,
// drawn through QtSvg as the marker: its larger side is the marker size, turned by the marker
// rotation. Parts painted in "currentColor" take the marker's colour; other colours stay as drawn.
// Pictures are kept per symbol, colour and size. Safe to use from the render thread.

#include <QPointF>
#include <QRgb>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace kit::gis {

/// The folder holding the symbol groups (the program passes <its data folder>/symbols). Clears the cache.
void set_symbols_folder(const std::filesystem::path& folder);
std::filesystem::path symbols_folder();

/// The file of a symbol text ("LIBSVG:<group>:<name>", with or without the "SYMBOL:" prefix);
/// nullopt for another library, or a group or name that is not a plain name (folders, "..").
std::optional<std::filesystem::path> symbol_file(std::string_view symbol);

/// Draws the symbol centred at `centre`, its larger side `size` device pixels, turned by `angle`
/// (radians, counter-clockwise on the device). False, drawing nothing, when the symbol cannot be
/// read; each such symbol is noted once (missing_symbols() and the log).
bool paint_symbol(QPainter& p, std::string_view symbol, QPointF centre, double size, double angle, QRgb color);

/// The symbols that could not be drawn, each once, in the order met.
std::vector<std::string> missing_symbols();

/// Forgets the pictures and the notes (after the files changed on disk).
void clear_symbol_cache();

}  // namespace kit::gis
