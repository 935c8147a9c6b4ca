#pragma once
// The sheets' PDFs: each sheet's template filled for that sheet - its pictures named after the
// sheet's frames get those frames' maps (drawn in a map scene of the run's own, never the tab's
// map), the pictures of its list of changes, extract and sketch their stored documents, its
// variables the sheet's parcel, corners and the project's settings - stored as the sheet's PDF
// document. And the stored PDFs taken out: one sheet's to a file, the ticked sheets' merged or
// as files named after their parcels. The run may go on a worker with its own connection.

#include <QString>
#include <QStringView>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "kit/gis/map.h"
#include "kit/report/template.h"
#include "kit/value.h"
#include "map/szkice_atlasu.h"

namespace dira {

class mapa_projektu;

/// The resolution of a frame map of w × h mm: aiming at 10^8 pixels, within 200 and 500 dpi.
int dpi_mapy_arkusza(double szer_mm, double wys_mm);
/// The view that draws a turned frame's map upright on its picture of `wpx` × `hpx` pixels at
/// `dpi`, `szer_mm` wide on paper: turned back by `obrot` degrees (counter-clockwise, as the map's
/// rotate tool turns frames and counts "__obrot") about the centre of the frame's box `ramka`,
/// at the frame's scale 1:`skala`.
kit::gis::view_transform widok_obroconej_ramki(const kit::gis::extent& ramka, double obrot, double skala,
                                               double szer_mm, int wpx, int hpx, int dpi);
/// "uklad" of the project's EPSG code: "2000 strefa 5" … "strefa 8"; "" for any other.
QString nazwa_ukladu(std::string_view epsg);

/// A variable of a sheet's template; "" for a name it does not know. `dzis` prints as "data".
QString zmienna_arkusza(const kontekst& k, const wiersz_arkusza& w, QStringView nazwa, kit::date_time dzis);

/// Where a run stands (the dialog's label and progress bar).
enum class etap_pdf { start, mapa, eksport };

struct zlecenie_pdfow {
  std::string atlas;
  std::vector<wiersz_arkusza> arkusze;
  /// The sheets' templates fetched before the run (id → template; nothing: it could not be read).
  std::map<int64_t, std::optional<kit::report::report_template>> szablony;
  bool serwer = false;
  kit::date_time dzis;
  /// Gives a loaded frame map its look (the style set and the sheet's own drawings); may be unset.
  std::function<void(mapa_projektu&, double skala)> wyglad;
  /// Progress: (k of n, the sheet's number label, stage).
  std::function<void(int k, int n, const std::string& nr, etap_pdf e)> postep;
};

struct wynik_pdfow {
  int zapisane = 0;
  int bledy_zapisu = 0;  ///< PDFs the project refused (the sheet keeps its previous one)
  std::vector<std::string> bez_szablonu;  ///< sheets left without a PDF: no template to print with
  bool przerwano = false;
};

/// The run over the sheets; `stop` is read before each sheet. The context's connection is the
/// run's own (a worker opens one), its options a copy.
wynik_pdfow generuj_pdfy(const kontekst& k, const zlecenie_pdfow& z, const std::atomic<bool>& stop);

// --- taking the stored PDFs out ---

/// One sheet's PDF into the file (created or replaced); false when the sheet has none or the file
/// cannot be written.
bool zapisz_pdf_arkusza(kit::db::store& db, int64_t id_mapy, const std::filesystem::path& plik);
/// The sheets' PDFs merged in the order given into the file; the parts go through `robocze`.
/// The number of PDFs merged; 0 (nothing written) when no sheet has one; -1 when the merge failed.
int polacz_pdf_arkuszy(kit::db::store& db, const std::vector<int64_t>& id_mapy, const std::filesystem::path& plik,
                       const std::filesystem::path& robocze);

/// A ticked sheet for the separate files.
struct arkusz_pliku {
  int64_t id_mapy = 0;
  std::string idd, nr;
};
/// The file names of the separate files: the parcel id cleaned (strict) + ".pdf"; a sheet without
/// a parcel takes its number label (or "mapa_" and its id); a second sheet of one name gets "_2",
/// a third "_3" … so that no sheet's file replaces another's.
std::vector<std::string> nazwy_plikow_arkuszy(const std::vector<arkusz_pliku>& a);
/// The ticked sheets' PDFs as separate files in the folder; the files written (sheets without a
/// PDF write none).
std::vector<std::filesystem::path> zapisz_pdf_oddzielnie(kit::db::store& db, const std::vector<arkusz_pliku>& a,
                                                         const std::filesystem::path& folder);

inline constexpr const char* msg_brak_pdf_arkusza =
    "Ta ramka nie ma jeszcze zapisanego PDF-u - utwórz go poleceniem \"Generuj PDF-y\".";
inline constexpr const char* msg_brak_pdf_zaznaczonych =
    "Żadna z zaznaczonych ramek nie ma zapisanego PDF-u - utwórz je poleceniem \"Generuj PDF-y\".";

}  // namespace dira
