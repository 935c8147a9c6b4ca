#pragma once
// Small services around the layers of a map: the working layers, line styles by number,
// atlas sheets and their scale. Label justifications are in model/geometria_obj.h.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/store.h"
#include "kit/gis/map.h"
#include "kit/gis/shape.h"

namespace dira {

class usluga_mapy;

/// The layer holding the print frames of templates.
inline const QString warstwa_ramek = QStringLiteral("Ramka szablonu druku");

/// The map's own working layers ("select_b", "draw", "Moje notatki" ...), letters A-Z compared
/// in lower case.
bool war_systemowa(std::string_view nazwa);
/// The line definition of a stored line-style number (2 to 9 patterns, else a solid line).
std::string linia_styl_kod(int nr);

/// Atlas names: vector layers listed in the legend whose name starts with "ATLAS_", without it.
std::vector<QString> atlasy_lista(usluga_mapy& m);
/// The entries a user may pick as a layer: vector layers listed in the legend, a layer with
/// sub-layers as "layer|sub" per sub-layer.
std::vector<QString> warstwy_do_wyboru(usluga_mapy& m);
/// The scale denominator of an atlas sheet object of project `db` (its attribute "Skala"); 500
/// when absent or without a project.
double skala_obj(kit::db::store* db, int64_t id);

/// The layer name without its atlas suffix: cut at "_Z_ATLAS", then at "_ATLAS".
QString nazwa_zredukowana(const QString& nazwa);

}  // namespace dira
