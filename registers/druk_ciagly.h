#pragma once
// The continuous print: the marked parcels' extracts one after another in one run of a design
// whose master band walks the parcels (dataset "frx_db_zaz_dz", its column "id"), with no page
// forced between them; each parcel is gathered when its band comes to print, so the bands of
// its owners, holders, land uses, documents and buildings and the sketch "pic1" are its own.

#include <filesystem>

#include "kit/report/engine.h"
#include "registers/wypisy_pdf.h"

namespace dira {

/// The designs shipped in the data folder: with the documents of each parcel, or without.
std::filesystem::path szablon_ciagly(const std::filesystem::path& dir_dane, bool z_dokumentami);

/// The file kinds of a continuous print.
enum class format_ciagly { pdf, xlsx, docx, rtf };

/// The run of `z` (its parcels in their order, its design in z.szablon) into `doc`; an id that
/// names no parcel prints nothing. `postep` is asked after each parcel with (parcels done,
/// parcels in all); false stops the run (przerwany).
wynik_wypisow przygotuj_druk_ciagly(const kontekst& k, const zadanie_wypisow& z, kit::report::prepared_document& doc,
                                    const postep_wypisow& postep = {});

/// The run page by page: each page goes to `strona` when the next begins, and the run holds
/// one page and one parcel. The design prints the count of pages, so the parcels are laid out
/// first without their sketches (each page of that pass to `pomiar`, if given, then dropped)
/// and printed then: `postep` is asked after each parcel of each pass with (parcels, parcels in
/// all), the two passes counted as one (half the parcels at the end of the first). A sink's
/// false ends the run as blad_zapisu.
wynik_wypisow przygotuj_druk_ciagly_strony(const kontekst& k, const zadanie_wypisow& z,
                                           const kit::report::page_sink& strona, const postep_wypisow& postep = {},
                                           const kit::report::page_sink& pomiar = {});

/// The run into a file of that kind page by page (holding one page): a PDF, a workbook, or an
/// OpenDocument text LibreOffice converts into the DOCX or RTF; stopped or failed, the file keeps what it held (a DOCX or
/// RTF needs LibreOffice: without it blad_zapisu).
wynik_wypisow eksportuj_druk_ciagly(const kontekst& k, const zadanie_wypisow& z, const std::filesystem::path& plik,
                                    format_ciagly format, const postep_wypisow& postep = {});

}  // namespace dira
