#pragma once
// The look of single objects on the style bar: what the bar shows for the object last clicked
// (its own look, or its layer's), which of its editors may be used, and the writing of one
// presentation attribute into every object selected on the map, shape and row alike.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "common/kontekst.h"
#include "kit/gis/map.h"
#include "kit/gis/shape.h"

namespace dira {

/// Line widths (mm) and text heights (mm) the bar offers.
QStringList grubosci_linii();
QStringList wysokosci_tekstu();
/// The line style numbers 1-9 and their names ("ciągła" ...).
QStringList style_linii();

/// What the bar shows for one object; an editor left empty is not set.
struct pasek_stylu {
  bool domyslne = true;  ///< follows its layer's style ("Domyślne:")
  QString grubosc;       ///< line width in mm, two decimals
  QString wys_tekstu;    ///< label text height in mm, two decimals
  std::optional<int> styl_linii;
  std::optional<int> kolor;  ///< Windows colour value
  QString warstwa;           ///< the object's class
  bool etykieta = false;     ///< the clicked shape lies on the layer "Etykieta"
};

/// The bar for the object `id` of the project, clicked as shape `s` (its layer gives the look
/// of an object that follows the layer, at the scale `skala`); nothing when the row is gone.
std::optional<pasek_stylu> odczytaj_styl(kit::db::store& db, int64_t id, const kit::gis::shape& s, double skala);

/// Which editors may be used: all off while the object follows its layer; the text height only
/// for labels, the width and line style only for other objects (both when no shape was clicked).
struct edytory_stylu {
  bool styl_linii = false, kolor = false, grubosc = false, wys_tekstu = false;
};
edytory_stylu ustaw_atr_enabled(bool domyslne, std::optional<bool> etykieta);

enum class atrybut_stylu { style, rozmiar, linestyle, kolor };
/// The editors' values as the bar holds them.
struct wartosci_stylu {
  bool domyslne = true;
  QString grubosc, wys_tekstu;  ///< "," or "." decimals; empty or 0: 0.18 mm and 1.8 mm
  int styl_linii = 1;
  int kolor = 0;
};
/// Writes the attribute into every selected shape of the active vector layers listed in the
/// legend and into its object row (one transaction): "style" 0 or 1 (with 1 also the width,
/// line style and colour), the size of a label as its text height × 10, of another object as
/// its width in twips. The shapes lose their own drawing parameters so they are painted from
/// their fields. The number of objects written; nullopt when a write failed (nothing written).
std::optional<int> zapisz_atrybuty(const kontekst& k, kit::gis::map& m, atrybut_stylu a, const wartosci_stylu& w);

}  // namespace dira
