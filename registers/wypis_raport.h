#pragma once
// The register extract as a report: a template run over the gathered data (its datasets, its
// variables, the parcel pictures "pic1", "dodi" and "pic2"), into a prepared document to which
// further extracts may be appended.

#include <filesystem>
#include <memory>

#include "kit/gis/shape.h"
#include "kit/report/engine.h"
#include "registers/wypis_dane.h"

namespace dira {

class usluga_mapy;

/// The default extract templates shipped in the data folder: the form of the 2021 regulation,
/// and the 2015 variant for projects of the 2015 schemas.
std::filesystem::path szablon_domyslny(const std::filesystem::path& dir_dane, const kodek_obj& schemat);
/// The graphic extract shipped in the data folder (described "GR"): any object's parts and
/// vertices with their boundary points.
std::filesystem::path szablon_graficzny(const std::filesystem::path& dir_dane);
/// The registration-unit extract shipped in the data folder (described "JR"): the unit's owners
/// and holders, its parcels with their land uses, its land-use totals and its buildings.
std::filesystem::path szablon_jednostki(const std::filesystem::path& dir_dane);

/// Runs the template over `d` (its values read from the project of `k`). The map (may be nullptr) gives the map pictures; the outline
/// sketch needs none. With append the pages go after those already in `doc`.
bool przygotuj_wypis(const kontekst& k, dane_wypisu& d, const opcje_wypisu& o,
                     const kit::report::report_template& t, usluga_mapy* mapa, kit::report::prepared_document& doc, bool append);

/// The parcel's shape, from its row.
std::unique_ptr<kit::gis::shape> ksztalt_dzialki(const dane_wypisu& d);

}  // namespace dira
