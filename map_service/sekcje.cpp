/*
 * Turns a map point into downloadable sheets. A caller converts the point with do_2180, sends the
 * request that adres_skorowidza builds, hands the answer to czytaj_skorowidz and passes a chosen
 * sheet to pobierz_sekcje, which names the file through nazwa_pliku_sekcji. Points and bounds stay
 * in EPSG:2180 with x as easting; only the request and urn-style answers put northing first. The
 * index request itself is not sent here.
 */
#include "map_service/sekcje.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

#include "kit/gis/topology.h"
#include "kit/net/http.h"

namespace dira {

std::string geoportal_adres = "https://mapy.geoportal.gov.pl";

namespace {

std::string wielkie(std::string s) {
  // The lambda takes unsigned char because toupper is undefined for negative values, which UTF-8
  // bytes become where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

/// Characters a file name may not hold become "_".
std::string czysta_nazwa(std::string s) {
  // The cast in the control-character test keeps UTF-8 bytes above 127, negative where char is
  // signed, from counting as below 32 and turning into "_".
  for (char& c : s)
    if (std::string_view("\\/:*?\"<>|\t\r\n ").find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 32)
      c = '_';
  return s;
}

}  // namespace

// Asks for one feature type per year in a single request: 37 for the orthophoto (7 listed years
// and 1995-2024), 7 for the terrain model (2018-2024). A new year of sheets shows up only once the
// loop's upper bound is raised.
std::string adres_skorowidza(rodzaj_sekcji r, const std::string& host, double x2180, double y2180) {
  std::string typy;
  const auto dodaj = [&](const std::string& t) {
    if (!typy.empty()) typy += ',';
    typy += t;
  };
  std::string sciezka;
  if (r == rodzaj_sekcji::ortofoto) {
    sciezka = "/wss/service/PZGIK/ORTO/WFS/Skorowidze";
    for (int rok : {1957, 1961, 1965, 1967, 1969, 1973, 1992}) dodaj("gugik:SkorowidzOrtofomapy" + std::to_string(rok));
    for (int rok = 1995; rok <= 2024; ++rok) dodaj("gugik:SkorowidzOrtofomapy" + std::to_string(rok));
  } else {
    sciezka = "/wss/service/PZGIK/NumerycznyModelTerenuEVRF2007/WFS/Skorowidze";
    for (int rok = 2018; rok <= 2024; ++rok) dodaj("gugik:SkorowidzNMT" + std::to_string(rok));
  }
  // Rounds to whole metres: x 500000.4 and y 600000.6 give the box 600001,500000,600001,500000.
  const auto cale = [](double v) { return std::to_string(std::llround(v)); };
  // The box has no size: the index gives the sheets that hold the point (northing first in the
  // urn form of the system).
  return host + sciezka + "?SERVICE=WFS&VERSION=1.1.0&REQUEST=GetFeature&TYPENAME=" + typy + "&BBOX=" + cale(y2180) +
         "," + cale(x2180) + "," + cale(y2180) + "," + cale(x2180) +
         ",urn:ogc:def:crs:EPSG::2180&SRSNAME=urn:ogc:def:crs:EPSG::2180";
}

// Reads the answer in one pass. A member's start resets the collected numbers and fields, its
// inner elements fill them, and its end builds the sheet or drops it. Names are compared without
// their namespace prefix, so gml:featureMember matches too.
std::optional<std::vector<sekcja>> czytaj_skorowidz(const std::string& xml, rodzaj_sekcji r,
                                                    std::optional<kit::gis::point> punkt2180) {
  QXmlStreamReader x(QByteArray::fromStdString(xml));
  std::vector<sekcja> out;
  bool w_obiekcie = false;
  bool urn = false;  // the coordinates of the feature come northing first
  std::vector<double> liczby;
  std::vector<std::pair<std::string, std::string>> pola;
  bool korzen = false;
  // The text of the innermost open element, and whether it had children.
  QString tekst;
  bool dzieci = false;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement()) {
      korzen = true;
      const QString n = x.name().toString();
      tekst.clear();
      dzieci = false;
      if (n == "featureMember" || n == "member") {
        w_obiekcie = true;
        urn = false;
        liczby.clear();
        pola.clear();
        continue;
      }
      if (!w_obiekcie) continue;
      const QString srs = x.attributes().value("srsName").toString();
      // An element without srsName keeps the axis order set before it. The flag is applied to all
      // numbers at the member's end, so the last setting within a member decides.
      if (!srs.isEmpty()) urn = srs.startsWith("urn:") || srs.contains("opengis.net/def/crs");
    } else if (x.isCharacters()) {
      // Appended, not assigned, since the reader may deliver one element's text in several pieces.
      tekst += x.text();
    } else if (x.isEndElement() && w_obiekcie && x.name() != QLatin1String("featureMember") &&
               x.name() != QLatin1String("member")) {
      const QString n = x.name().toString();
      if (n == "posList" || n == "pos" || n == "lowerCorner" || n == "upperCorner" || n == "coordinates") {
        QString t = tekst;
        if (n == "coordinates") {
          // This older form writes "x,y" pairs, read here as easting first whatever srsName said.
          t.replace(',', ' ');
          urn = false;
        }
        for (const QString& v : t.split(' ', Qt::SkipEmptyParts)) liczby.push_back(v.toDouble());
      } else if (!dzieci) {
        pola.emplace_back(n.toStdString(), tekst.trimmed().toStdString());
      }
      tekst.clear();
      dzieci = true;  // the parent being closed next had this child
    } else if (x.isEndElement() && (x.name() == QLatin1String("featureMember") || x.name() == QLatin1String("member"))) {
      w_obiekcie = false;
      const auto pole = [&](const char* n) {
        // The first field of that name wins; an absent one gives "", so the description keeps its
        // labels with gaps.
        for (const auto& [k, v] : pola)
          if (k == n) return v;
        return std::string();
      };
      sekcja s;
      s.rok = pole("akt_rok");
      s.adres = pole("url_do_pobrania");
      s.format = pole("format");
      if (r == rodzaj_sekcji::ortofoto) {
        s.opis = s.rok + " (" + pole("akt_data") + "); kolor: " + pole("kolor") + "; piksel: " + pole("piksel") +
                 "; rozmiar [MB]: " + pole("wlk_pliku_MB");
      } else {
        const std::string f = wielkie(s.format);
        // "XYZ" counts anywhere but "ASCII" only at the start, in either letter case: "ascii grid"
        // is dropped, "Grid ASCII" stays. The continue moves on to the next XML token.
        if (f.find("XYZ") != std::string::npos || f.rfind("ASCII", 0) == 0) continue;
        s.opis = s.rok + " (" + pole("akt_data") + "); siatka: " + pole("char_przestrz") + "; błąd śr.Z: " +
                 pole("blad_sr_wys") + "; błąd śr.XY: " + pole("blad_sr_syt") + "; format: " + s.format;
      }
      // Takes the numbers in pairs and ignores an odd last one. With urn set, "600000 500000
      // 601000 502000" gives x 500000-502000 and y 600000-601000.
      for (size_t i = 0; i + 1 < liczby.size(); i += 2) {
        const double e = urn ? liczby[i + 1] : liczby[i], nn = urn ? liczby[i] : liczby[i + 1];
        if (!s.ma_zasieg) {
          s.xmin = s.xmax = e;
          s.ymin = s.ymax = nn;
          s.ma_zasieg = true;
        }
        s.xmin = std::min(s.xmin, e);
        s.xmax = std::max(s.xmax, e);
        s.ymin = std::min(s.ymin, nn);
        s.ymax = std::max(s.ymax, nn);
      }
      // ma_zasieg is tested first because zawiera() is false without bounds, which would drop
      // sheets that merely lack them. A point on the edge counts as inside.
      if (punkt2180 && s.ma_zasieg && !s.zawiera(punkt2180->x, punkt2180->y)) continue;
      if (s.adres.empty()) continue;
      // Past 99 sheets the reading still goes on, so an XML error further down is noticed.
      if (out.size() < 99) out.push_back(std::move(s));
    }
  }
  // A truncated answer discards the sheets already read. Well-formed XML without members, such as
  // a service's error report, gives an empty list instead.
  if (x.hasError() || !korzen) return std::nullopt;
  return out;
}

std::optional<kit::gis::point> do_2180(int epsg, kit::gis::point p) {
  if (epsg == 2180) return p;
  const auto z = kit::gis::coord_system::by_epsg(epsg);
  const auto na = kit::gis::coord_system::by_epsg(2180);
  if (!z || !na) return std::nullopt;
  kit::gis::transformer t(*z, *na);
  if (!t.valid()) return std::nullopt;
  return t.forward(p);
}

std::string nazwa_pliku_sekcji(const sekcja& s, rodzaj_sekcji r, const std::string& nazwa_serwera) {
  std::string n;
  // A server's name wins over the address. Otherwise QUrl::path() leaves out the query, so
  // "/a/b.tif?v=1" yields "b.tif", and an orthophoto of "2023 r." becomes "2023_b.tif".
  if (!nazwa_serwera.empty()) n = kit::net::safe_file_name(nazwa_serwera, "");
  if (n.empty()) {
    const QString sciezka = QUrl(QString::fromStdString(s.adres)).path();
    n = kit::net::safe_file_name(sciezka.section('/', -1).toStdString(), "");
  }
  if (n.empty()) return {};
  n = czysta_nazwa(n);
  if (r == rodzaj_sekcji::ortofoto) {
    const std::string rok = czysta_nazwa(s.rok.substr(0, s.rok.find(' ')));
    if (!rok.empty()) n = rok + "_" + n;
  }
  return n;
}

wynik_pobrania pobierz_sekcje(const sekcja& s, rodzaj_sekcji r, const std::filesystem::path& folder,
                              const std::function<bool(int64_t, int64_t)>& postep, std::chrono::milliseconds limit) {
  wynik_pobrania w;
  // Named without the server's suggestion, since the name must be known before any request for the
  // check of an existing file below.
  std::string nazwa = nazwa_pliku_sekcji(s, r);
  if (nazwa.empty()) {
    w.blad = "no file name in the address";
    return w;
  }
  w.plik = folder / nazwa;
  std::error_code ec;
  if (std::filesystem::is_regular_file(w.plik, ec)) {
    w.ok = true;
    return w;
  }
  std::filesystem::create_directories(folder, ec);
  kit::net::request q;
  q.url = s.adres;
  q.timeout = limit;
  q.save_to = w.plik;
  q.save_only_2xx = true;
  // The int64_t matters: 2 << 30 is 2147483648, one more than a 32-bit int holds.
  q.max_body = int64_t{2} << 30;  // a sheet of orthophoto or elevation model: hundreds of megabytes
  if (postep) q.on_progress = postep;
  const auto odp = kit::net::send(q);
  if (!odp.ok()) {
    w.blad = odp.error;
    // A leftover part would pass the existence check above and be taken for the finished sheet on
    // the next call.
    std::filesystem::remove(w.plik, ec);
    return w;
  }
  w.ok = std::filesystem::is_regular_file(w.plik, ec);
  if (!w.ok) w.blad = "no file";
  return w;
}

}  // namespace dira
