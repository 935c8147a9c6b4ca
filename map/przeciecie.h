#pragma once
// Selection by intersection and the buffer zone: the objects of chosen layers that share a point
// with the cutting objects (or that miss every one of them) selected on the map, and a buffer of
// the selected object stored as a new object of a chosen layer.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/kontekst.h"
#include "kit/gis/map.h"
#include "kit/gis/shape.h"

namespace dira {

/// The text of the target-layer list when nothing is ticked: every listed layer.
inline const QString wszystkie_warstwy = QStringLiteral("- wszystkie - ");

/// The target layers: the names of `tekst` (separated by ";"), or with no name (or "- wszystkie
/// - ") every listed layer but `tnaca` (the cutting layer; empty when the cutters are the
/// selected objects, whose own layers are then searched too).
std::vector<QString> warstwy_docelowe(const QString& tekst, const std::vector<QString>& listowane,
                                      const QString& tnaca);

/// Adds to the map's selection the shapes of the target layers (missing layers skipped) that
/// share at least one point with some cutter (przecinajace), or that share none with any of
/// them (!przecinajace). The number of shapes selected.
int zaznacz_przecieciem(kit::gis::map& m, const std::vector<const kit::gis::shape*>& tnace,
                        const std::vector<QString>& cele, bool przecinajace);

/// The buffer of a shape at distance d (metres) with `punkty_luku` points on each quarter of a
/// circle (1..32), repaired; nothing for a shape without geometry or a distance of 0.
std::unique_ptr<kit::gis::shape> bufor(const kit::gis::shape& s, double d, int punkty_luku);

/// Stores the buffer as a new object of the class `warstwa` (visible, no attributes but a new
/// identity for a register class). The new row's id; 0 when nothing was stored.
int64_t zapisz_bufor(const kontekst& k, const kit::gis::shape& buf, const QString& warstwa);

}  // namespace dira
