#pragma once
// "WYKAZ ZMIAN WSPÓŁRZĘDNYCH": the effects of the boundary-point analysis (`tz`,
// points/punkty_analiza.h) grouped by point, for the report of the update window. The points
// come in the order each first occurs, each with its effects in the order of `tz`.

#include <filesystem>

#include "kit/memtable/table.h"

namespace kit::report {
class report_template;
class prepared_document;
}  // namespace kit::report

namespace dira {

/// The program's template of the report (datasets "pkt_auto1" and "pkt_auto").
std::filesystem::path szablon_wykazu_zmian();

/// Fills the points (id, idpunktu) and the changes (id, id1, opis, x, y, xdot, ydot, dl), both
/// made anew; the coordinates as texts with two decimals after a point, a coordinate of 0 or a
/// missing one empty, `dl` (to centimetres) only when both positions are there. False when `tz` is closed or empty (the tables are then empty).
bool tabele_wykazu_zmian(kit::mem::table& tz, kit::mem::table& punkty, kit::mem::table& zmiany);

/// Filters `zmiany` to the changes of the current row of `punkty` (the detail of the master).
void filtruj_zmiany(const kit::mem::table& punkty, kit::mem::table& zmiany);

/// The report of `tz` with the template: false when `tz` holds nothing or the run stopped.
bool przygotuj_wykaz_zmian(kit::mem::table& tz, const kit::report::report_template& szablon,
                           kit::report::prepared_document& dok);

}  // namespace dira
