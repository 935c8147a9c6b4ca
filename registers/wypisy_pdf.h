#pragma once
// The extracts of many parcels or registration units one after another: each gathered, prepared
// and handed on before the next is gathered, so that a run over a county holds one extract at a
// time; into one PDF written page by page as the extracts come, or a PDF file each.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/report/engine.h"
#include "kit/report/export.h"
#include "registers/wypis_dane.h"

namespace dira {

class usluga_mapy;

/// What the extracts of the parcels are made of.
struct zadanie_wypisow {
  std::vector<int64_t> ids;  ///< the parcels' row ids, in the order of their extracts
  /// The unit kind: the registration unit (GML_Id) of each extract, beside its parcel in `ids`,
  /// so that a parcel of two units gives each its own extract. Empty: the first unit its link
  /// names.
  std::vector<std::string> jednostki;
  const kit::report::report_template* szablon = nullptr;
  opcje_wypisu opcje;
  opcje_graficzne graficzne;  ///< the graphic kind's settings
  usluga_mapy* mapa = nullptr;  ///< the map pictures' map (nullptr: none)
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

/// Takes one extract with the data it was made of (its object names its file).
using odbior_wypisu_z_danymi = std::function<bool(const kit::report::prepared_document&, const dane_wypisu&)>;

/// The extracts of the parcels of `z` from the project of `k`, of the kind its template's
/// description tells, each handed to `odbior` as soon as it is prepared; an object that is no
/// parcel is passed over, but for the graphic kind, which takes any object. Returns zapisany when every extract was handed on.
wynik_wypisow przygotuj_wypisy(const kontekst& k, const zadanie_wypisow& z, const postep_wypisow& postep,
                               const odbior_wypisu& odbior);
wynik_wypisow przygotuj_wypisy_z_danymi(const kontekst& k, const zadanie_wypisow& z, const postep_wypisow& postep,
                                        const odbior_wypisu_z_danymi& odbior);

/// The extracts into one PDF, written page by page to `plik`: the file is in place only when
/// the run ends well; a stopped or failed run leaves what `plik` held before.
wynik_wypisow eksportuj_wypisy_pdf(const kontekst& k, const zadanie_wypisow& z, const std::filesystem::path& plik,
                                   const kit::report::pdf_options& pdf, const postep_wypisow& postep = {});

/// The extracts into one workbook (no page break between them) written page by page, holding
/// one extract: the sheet's columns are those of every extract's pages, so the extracts are
/// made twice, first for their columns only; `postep` counts both walks as one (half the
/// parcels at the end of the first). Stopped or failed, `plik` keeps what it held.
wynik_wypisow eksportuj_wypisy_xlsx(const kontekst& k, const zadanie_wypisow& z, const std::filesystem::path& plik,
                                    const postep_wypisow& postep = {});

/// What a run of a file per extract wrote.
struct pliki_wypisow {
  wynik_wypisow wynik = wynik_wypisow::zapisany;
  std::vector<std::filesystem::path> zapisane;  ///< the files written, in the order of the run
  std::filesystem::path niezapisany;            ///< blad_zapisu: the file that could not be written
  int wszystkie = 0;                            ///< the objects of the run
};

/// The name of an extract's file, without its extension: the unit kind's idJednostkiRejestrowej,
/// else the parcel's idDzialki (the GML_Id of another object), each "/" and every character a
/// file name may not hold as "_"; "wypis" for an object without identifier.
std::string nazwa_pliku_wypisu(const kontekst& k, const dane_wypisu& d, rodzaj_wypisu rodzaj);

/// The extracts of `z`, each into a PDF of its own in `katalog` named by nazwa_pliku_wypisu;
/// a second object of one name gets " (2)" after it, a third " (3)", so that no extract of the
/// run covers another (a file of the folder from before is replaced). Stopped or failed, the
/// files written before stay and are told in `zapisane`.
pliki_wypisow eksportuj_wypisy_pliki(const kontekst& k, const zadanie_wypisow& z, const std::filesystem::path& katalog,
                                     const kit::report::pdf_options& pdf, const postep_wypisow& postep = {});

}  // namespace dira
