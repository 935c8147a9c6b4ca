#pragma once
// What the main window keeps of the main map's look across runs (the legend's width at 96 dpi,
// its font, the painting mode, the label tool's layers, the last project in opcje.ini), and the
// wheel turned over any of the window's widgets while the map has the focus.

#include <filesystem>

#include "app/zamkniecie.h"

class QEvent;
class QObject;
class QWidget;

namespace dira {

/// The map frame set up without a project; the legend's width of opcje.ini is kept at 96 dpi
/// and scaled back on another monitor.
void przywroc_szerokosc_legendy(const QWidget& okno, QWidget* fgis, const std::filesystem::path& dir_user);
/// A legend wider than two thirds of the map is narrowed to them.
void zwez_legende(QWidget* fgis);
/// The legend of `fgis` joins `w` (device pixels against the monitor's own pixels per inch),
/// which goes into opcje.ini.
void zapisz_wyglad_mapy(const QWidget& okno, QWidget* fgis, const std::filesystem::path& dir_user, wyglad_zamkniecia w);
/// A wheel event of a widget of `okno` (its floating panels included) while the map's viewer
/// has the focus is sent to the viewer instead, unless the widget scrolls by the wheel itself
/// (in a list or scroll area, a slider, a spin or combo box); true when it was.
bool przekaz_kolko_mapie(const QWidget& okno, QWidget* fgis, QObject* watched, QEvent* event);
/// A dialog about to be shown narrower than its title bar needs (the title with the program's
/// name after it, the icon and the buttons) is widened to it, up to its screen's width: a small
/// dialog's title was cut by the window manager ("Wniosek o ...", "Wprow...RA.k5"). Never
/// takes the event.
void poszerz_do_tytulu(QObject* watched, QEvent* event);
/// A "." or "," typed into a number box whose locale writes the other one is taken as its
/// decimal point: under the Polish locale a typed "0.08" was read as 8 (the box drops what its
/// validator refuses) and a division by area asked for 800 ha. True when the key was replaced.
bool kropka_dziesietna(QObject* watched, QEvent* event);
/// The width `okno`'s title bar needs for its whole title.
int szerokosc_tytulu(const QWidget& okno);

}  // namespace dira
