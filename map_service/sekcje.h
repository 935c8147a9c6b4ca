#pragma once
// Sheets of the national orthophoto map and terrain model: the sheet index (the index service's
// GetFeature answer for the centre of the view, read as XML), the local file name of a sheet and
// its download (the HTTP status checked, the file written whole or not at all).

#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/gis/shape.h"

namespace dira {

enum class rodzaj_sekcji { ortofoto, nmt };

/// Scheme and host of the national geoportal's map services; the shell may change it.
extern std::string geoportal_adres;

/// One sheet of the index.
struct sekcja {
  std::string opis;   ///< the text the list shows
  std::string rok;    ///< "akt_rok"
  std::string adres;  ///< "url_do_pobrania"
  std::string format; ///< terrain model: "format"
  /// The sheet's bounds in EPSG:2180 (x easting, y northing); empty when the answer gave none.
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  bool ma_zasieg = false;
  bool zawiera(double x, double y) const { return ma_zasieg && x >= xmin && x <= xmax && y >= ymin && y <= ymax; }
};

/// The index request of the kind for a point in EPSG:2180 (x easting, y northing) on `host`
/// ("https://mapy.geoportal.gov.pl").
std::string adres_skorowidza(rodzaj_sekcji r, const std::string& host, double x2180, double y2180);

/// The sheets of a GetFeature answer, in its order (at most 99): terrain-model sheets in XYZ or
/// ASCII formats are left out; with a point, a sheet whose bounds the answer gives and that does
/// not hold the point is left out too. Nothing when the text is no XML.
std::optional<std::vector<sekcja>> czytaj_skorowidz(const std::string& xml, rodzaj_sekcji r,
                                                    std::optional<kit::gis::point> punkt2180 = {});

/// A point of the project's system `epsg` in EPSG:2180; nothing when PROJ cannot convert it.
std::optional<kit::gis::point> do_2180(int epsg, kit::gis::point p);

/// The local file name of a sheet: the name the server gives (Content-Disposition) or else the
/// last segment of the address's path, made a plain file name; an orthophoto sheet's name starts
/// with its year and "_". "" when no usable name is left.
std::string nazwa_pliku_sekcji(const sekcja& s, rodzaj_sekcji r, const std::string& nazwa_serwera = {});

struct wynik_pobrania {
  bool ok = false;
  std::filesystem::path plik;  ///< the sheet's file in the folder
  std::string blad;            ///< why not (English or the server's text, for the message)
};
/// Downloads the sheet into `folder` under its file name (an existing file is used as it is);
/// `postep` gets (received, total or -1) and stops the download by returning false. A status
/// outside 200-299 or a broken transfer leaves no file.
wynik_pobrania pobierz_sekcje(const sekcja& s, rodzaj_sekcji r, const std::filesystem::path& folder,
                              const std::function<bool(int64_t, int64_t)>& postep,
                              std::chrono::milliseconds limit = std::chrono::minutes(30));

}  // namespace dira
