#pragma once
// The extracts of many parcels one after another: each gathered, prepared and handed on before
// the next is gathered, so that a run over a county holds one extract at a time; into one PDF
// written page by page as the extracts come.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "kit/report/engine.h"
#include "kit/report/export.h"
#include "registers/wypis_dane.h"

namespace kit::gis {
class map;
}

namespace dira {

/// What the extracts of the parcels are made of.
struct zadanie_wypisow {
  std::vector<int64_t> ids;  ///< the parcels' row ids, in the order of their extracts
  const kit::report::report_template* szablon = nullptr;
  opcje_wypisu opcje;
  const kit::gis::map* mapa = nullptr;  ///< the map pictures' map (nullptr: none)
  /// The run only reads: each parcel's shares, leases and buildings come from one pass over
  /// their links; false: a query per parcel, the slow way to the same extracts.
  bool indeks_linkow = true;
};

/// przerwany: the progress said stop; blad_wypisu: an extract could not be prepared;
/// blad_zapisu: the file could not be written, or no extract had a page.
enum class wynik_wypisow { zapisany, przerwany, blad_wypisu, blad_zapisu };

/// Asked before each parcel with (parcels done, parcels in all); false stops the run.
using postep_wypisow = std::function<bool(int, int)>;
/// Takes one parcel's extract; false (it could not be kept) ends the run as blad_zapisu.
using odbior_wypisu = std::function<bool(const kit::report::prepared_document&)>;

/// The extracts of the parcels of `z` from the project of `k`, of the kind its template's
/// description tells, each handed to `odbior` as soon as it is prepared; an object that is no
/// parcel is passed over. Returns zapisany when every extract was handed on.
wynik_wypisow przygotuj_wypisy(const kontekst& k, const zadanie_wypisow& z, const postep_wypisow& postep,
                               const odbior_wypisu& odbior);

/// The extracts into one PDF, written page by page to `plik`: the file is in place only when
/// the run ends well; a stopped or failed run leaves what `plik` held before.
wynik_wypisow eksportuj_wypisy_pdf(const kontekst& k, const zadanie_wypisow& z, const std::filesystem::path& plik,
                                   const kit::report::pdf_options& pdf, const postep_wypisow& postep = {});

}  // namespace dira
