#pragma once
// The printed list of a comparison of two projects: a title with both projects' names, the
// captions of the columns and one row per difference (its key, its class and its
// description, each cell as tall as the row's tallest), on A4.

#include <string>
#include <vector>

#include "exchange/porownanie_projektow.h"
#include "kit/report/engine.h"

namespace dira {

/// The report's design: one A4 page with margins of 10 mm left, 7 mm right, 5 mm top and bottom.
kit::report::report_template szablon_porownania();

/// The report of the rows in the given order (those the window's list shows), baza1 and
/// baza2 the projects' names.
kit::report::prepared_document raport_porownania(const std::vector<const roznica_obiektu*>& wiersze,
                                                 const std::string& baza1, const std::string& baza2);

}  // namespace dira
