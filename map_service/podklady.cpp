/*
 * Keeps the project's list of network map services as JSON and builds background layers from it,
 * from the orthophoto service, from OpenStreetMap tiles or from a local raster file. A
 * usluga_sieciowa read by czytaj_uslugi becomes a layer in warstwa_uslugi, which reports no
 * failure itself; blad_warstwy asks the finished layer for one. The orthophoto, OpenStreetMap and
 * offline builders do test their layer first and return null with a Polish message when it cannot
 * be used.
 */
#include "map_service/podklady.h"

#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

#include "kit/gis/sources.h"
#include "kit/json/doc.h"

namespace dira {

namespace {

// A missing field and a value that is not text both give "".
std::string tekst(const kit::json::node& o, std::string_view n) {
  const auto v = o.find(n);
  return v ? v->str().value_or("") : std::string();
}
int64_t liczba(const kit::json::node& o, std::string_view n, int64_t def) {
  const auto v = o.find(n);
  return v ? v->as_int().value_or(def) : def;
}

/// The WMS address with the chosen layers: LAYERS replaced, the rest as typed; a GetCapabilities
/// request of the address dropped.
QString adres_wms(const usluga_sieciowa& u) {
  // Parameter names are compared in upper case because WMS ignores their case. For example
  // "service=WMS&layers=a&styles=x" with the chosen layers b and c keeps styles=x and gets LAYERS
  // with b,c. With no layer chosen the result has no LAYERS at all.
  QUrl url(QString::fromStdString(u.adres));
  QUrlQuery q(url);
  QUrlQuery nowe;
  for (const auto& [k, v] : q.queryItems(QUrl::FullyDecoded)) {
    const QString key = k.toUpper();
    if (key == "LAYERS" || key == "REQUEST" || key == "SERVICE") continue;
    nowe.addQueryItem(k, v);
  }
  QStringList w;
  for (const auto& n : u.warstwy) w << QString::fromStdString(n);
  if (!w.isEmpty()) nowe.addQueryItem("LAYERS", w.join(','));
  url.setQuery(nowe);
  return url.toString(QUrl::FullyEncoded);
}

}  // namespace

// Reads leniently: text that does not parse or is not an array gives an empty list, an element
// that is not an object is skipped, and absent fields take defaults (kind WMS, epsg 0, switched
// on).
std::vector<usluga_sieciowa> czytaj_uslugi(const std::string& json) {
  std::vector<usluga_sieciowa> out;
  auto d = kit::json::doc::parse(json);
  if (!d || d->root().type() != kit::json::kind::array) return out;
  auto r = d->root();
  for (size_t i = 0; i < r.size(); ++i) {
    const auto o = r.at(i);
    if (o.type() != kit::json::kind::object) continue;
    usluga_sieciowa u;
    u.id = liczba(o, "id", 0);
    u.nazwa = tekst(o, "nazwa");
    u.rodzaj = tekst(o, "rodzaj");
    if (u.rodzaj.empty()) u.rodzaj = "WMS";
    u.adres = tekst(o, "adres");
    u.epsg = static_cast<int>(liczba(o, "epsg", 0));
    u.wlaczona = liczba(o, "wlaczona", 1) != 0;
    u.zestaw_macierzy = tekst(o, "zestaw_macierzy");
    if (const auto w = o.find("warstwy"); w && w->type() == kit::json::kind::array)
      for (size_t j = 0; j < w->size(); ++j)
        if (auto s = w->at(j).str()) u.warstwy.push_back(*s);
    out.push_back(std::move(u));
  }
  return out;
}

// Writes the same field names that czytaj_uslugi reads, so the two must change together. An empty
// kind is written as "WMS", the default the reader would give it anyway.
std::string zapisz_uslugi(const std::vector<usluga_sieciowa>& uslugi) {
  auto d = kit::json::doc::array();
  auto r = d.root();
  for (const auto& u : uslugi) {
    auto o = kit::json::doc::object();
    auto n = o.root();
    n.set_int("id", u.id);
    n.set_text("nazwa", u.nazwa);
    n.set_text("rodzaj", u.rodzaj.empty() ? "WMS" : u.rodzaj);
    n.set_text("adres", u.adres);
    n.set_int("epsg", u.epsg);
    n.set_int("wlaczona", u.wlaczona ? 1 : 0);
    auto w = kit::json::doc::array();
    for (const auto& s : u.warstwy) w.root().push_back_text(s);
    n.set("warstwy", w.root());
    n.set_text("zestaw_macierzy", u.zestaw_macierzy);
    r.push_back(n);
  }
  return d.write();
}

// One above the highest id in the list, and 1 for an empty list: ids 3 and 7 give 8. Once 7 is
// removed the next id is 4, so an id can come back after its service is deleted.
int64_t nowe_id_uslugi(const std::vector<usluga_sieciowa>& uslugi) {
  int64_t m = 0;
  for (const auto& u : uslugi) m = std::max(m, u.id);
  return m + 1;
}

// The id keeps services with equal names apart: "Orto" with id 4 becomes "Orto_4".
QString nazwa_warstwy_uslugi(const usluga_sieciowa& u) {
  return QString::fromStdString(u.nazwa) + '_' + QString::number(u.id);
}

// The kind is compared exactly, and one that is not WCS, WFS or WMTS is treated as WMS. The layer
// is returned even if the service did not answer, so the caller has to check it with blad_warstwy.
std::unique_ptr<kit::gis::layer> warstwa_uslugi(const usluga_sieciowa& u) {
  std::unique_ptr<kit::gis::layer> l;
  if (u.rodzaj == "WCS") {
    l = kit::gis::wcs_layer(QString::fromStdString(u.adres));
  } else if (u.rodzaj == "WFS") {
    QStringList typy;
    for (const auto& w : u.warstwy) typy << QString::fromStdString(w);
    l = kit::gis::wfs_layer(QString::fromStdString(u.adres), typy.join(','));
  } else if (u.rodzaj == "WMTS") {
    QString ds = QString::fromStdString(u.adres);
    // GDAL's WMTS driver takes the layer and its matrix set after the address.
    if (!u.warstwy.empty()) {
      // Only the first chosen layer is used here, unlike WFS and WMS, which take the whole list.
      // Layer "A" with matrix set "B" gives "A,tilematrixset=B"; without a set the layer's name
      // stands alone.
      l = kit::gis::wmts_layer(ds, QString::fromStdString(u.warstwy.front()) +
                                       (u.zestaw_macierzy.empty()
                                            ? QString()
                                            : ",tilematrixset=" + QString::fromStdString(u.zestaw_macierzy)));
    } else {
      l = kit::gis::wmts_layer(ds);
    }
  } else {
    // An epsg of 0 or less means none was chosen, so no system is passed on.
    l = kit::gis::wms_layer(adres_wms(u), true, u.epsg > 0 ? std::optional<int>(u.epsg) : std::nullopt);
  }
  l->name = nazwa_warstwy_uslugi(u);
  l->caption = QString::fromStdString(u.nazwa);
  l->basemap = true;
  return l;
}

// An empty result means no error, so an invalid raster layer without a message of its own yields
// "?" to stay recognisable as failed.
QString blad_warstwy(kit::gis::layer& l) {
  if (auto* r = dynamic_cast<kit::gis::raster_layer*>(&l); r && !r->valid())
    return r->last_error().isEmpty() ? QStringLiteral("?") : r->last_error();
  if (auto* w = dynamic_cast<kit::gis::wfs_service_layer*>(&l)) return w->last_error();
  return {};
}

std::string adres_ortofotomapy(const std::string& host, bool hires) {
  return host + (hires ? "/wss/service/PZGIK/ORTO/WMTS/HighResolution" : "/wss/service/PZGIK/ORTO/WMTS/StandardResolution") +
         "?request=GetCapabilities&service=wmts";
}

std::string adres_wcs_nmt(const std::string& host) {
  return host + "/wss/service/PZGIK/NMT/GRID1/WCS/DigitalTerrainModelFormatTIFF";
}

// When the connection is missing the message names the background and leaves powod out; otherwise
// powod follows the general text on a new line.
QString komunikat_podkladu(const QString& nazwa, const QString& powod, bool brak_polaczenia) {
  if (brak_polaczenia)
    return QStringLiteral("Brak połączenia z internetem - nie można pobrać podkładu \"%1\". Sprawdź połączenie "
                          "sieciowe i spróbuj ponownie.")
        .arg(nazwa);
  return QString::fromUtf8(msg_usluga_nie_dziala) + "\n" + powod;
}

std::unique_ptr<kit::gis::layer> warstwa_ortofotomapy(const std::string& adres, const QString& nazwa, QString* blad) {
  const QString url = QString::fromStdString(adres);
  const auto w = kit::gis::service_layers("WMTS", url);
  if (!w || w->empty()) {
    if (blad)
      *blad = w ? komunikat_podkladu(nazwa, QStringLiteral("Usługa nie podała żadnej warstwy."), false)
                : komunikat_podkladu(nazwa, QString::fromStdString(w.error().text),
                                     w.error().code == kit::gis::service_unreachable);
    return nullptr;
  }
  // The surveyor's map is in a Polish system: the set of EPSG:2180 spares a reprojection.
  auto wybrana = std::find_if(w->begin(), w->end(), [](const kit::gis::service_layer_info& i) {
    return i.matrix_set.contains("2180");
  });
  // The list is known not to be empty, so its first entry can stand in when no matrix set mentions
  // 2180.
  if (wybrana == w->end()) wybrana = w->begin();
  auto l = kit::gis::wmts_layer(url, wybrana->name + ",tilematrixset=" + wybrana->matrix_set);
  // A service that lists its layers may still fail to open one, so the layer is tested before it
  // is handed out.
  if (const QString b = blad_warstwy(*l); !b.isEmpty()) {
    auto* r = dynamic_cast<kit::gis::image_layer*>(l.get());
    if (blad) *blad = komunikat_podkladu(nazwa, b, r && r->last_unreachable());
    return nullptr;
  }
  l->name = nazwa;
  l->caption = nazwa;
  return l;
}

std::vector<std::string> osm_adresy = {"https://tile.openstreetmap.org/"};

std::unique_ptr<kit::gis::layer> warstwa_osm(const std::vector<std::string>& adresy, const std::filesystem::path& cache,
                                             QString* blad) {
  kit::gis::tiles_definition d;
  d.name = nazwa_osm_web;
  d.caption = nazwa_osm_web;
  for (const auto& a : adresy) d.urls << QString::fromStdString(a);
  d.format = "png";
  d.scheme = "tms";
  d.cache_folder = cache;
  d.file_cache = true;
  d.no_expiration = false;
  d.attribution = "(c)OpenStreetMap contributors, CC-BY-SA.";
  std::error_code ec;
  // The error code overload does not throw, so a cache folder that cannot be created does not end
  // the call here.
  std::filesystem::create_directories(cache, ec);
  auto l = kit::gis::tiles_layer(d);
  // Offline the layer would only be blank: the first tile tells whether there is anything.
  if (auto* w = dynamic_cast<kit::gis::web_tiles_layer*>(l.get()); w && w->tile(0, 0, 0).isNull()) {
    if (blad) *blad = komunikat_podkladu(QStringLiteral("OpenStreetMap"), w->last_error(), w->last_unreachable());
    return nullptr;
  }
  l->basemap = true;
  l->opacity = 70;
  return l;
}

std::unique_ptr<kit::gis::layer> warstwa_offline(const std::filesystem::path& plik, QString* blad) {
  std::error_code ec;
  // With the error code a path that cannot be examined counts as missing instead of throwing; a
  // folder is refused too.
  if (!std::filesystem::is_regular_file(plik, ec)) {
    if (blad) *blad = "Brak pliku " + QString::fromStdString(plik.string());
    return nullptr;
  }
  auto l = kit::gis::raster_layer::open(plik.string());
  // The file exists but may not be a readable raster; the layer's own error is then the reason
  // given.
  if (!l->valid()) {
    if (blad) *blad = l->last_error();
    return nullptr;
  }
  l->name = nazwa_mapy_offline;
  l->caption = nazwa_mapy_offline;
  l->path = QString::fromStdString(plik.string());
  l->basemap = true;
  return l;
}

}  // namespace dira
