#include "kit/gis/gdal_glue.h"

#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <cpl_conv.h>
#include <cpl_http.h>
#include <cpl_string.h>
#include <cpl_error.h>
#include <gdal.h>

#include "kit/net/http.h"
#include "kit/utf8.h"

namespace kit::gis::detail {

namespace {

/// What one answer to GDAL's drivers may hold (a tile, a coverage window, a capabilities
/// document), after any decoding.
constexpr int64_t k_max_gdal_body = int64_t{32} << 20;

char* kopia(std::string_view s) {
  auto* p = static_cast<char*>(CPLMalloc(s.size() + 1));
  std::memcpy(p, s.data(), s.size());
  p[s.size()] = '\0';
  return p;
}

// GDAL's HTTP requests go through kit::net: our proxy, verification and redirect policy, and
// a limit on the answer (GDAL's own client holds any answer whole, and unpacks gzip on the
// way). Options it cannot carry out leave the request to GDAL.
CPLHTTPResult* przez_kit(const char* url, CSLConstList options, GDALProgressFunc, void*, CPLHTTPFetchWriteFunc write,
                         void* write_arg, void*) {
  kit::net::request r;
  r.url = url ? url : "";
  r.max_body = k_max_gdal_body;
  r.timeout = std::chrono::seconds(20);
  for (CSLConstList o = options; o && *o; ++o) {
    const std::string_view opcja = *o;
    const auto eq = opcja.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string nazwa(opcja.substr(0, eq));
    const std::string_view v = opcja.substr(eq + 1);
    if (EQUAL(nazwa.c_str(), "TIMEOUT")) {
      if (const double t = CPLAtof(std::string(v).c_str()); t > 0) r.timeout = std::chrono::milliseconds(static_cast<int64_t>(t * 1000));
    } else if (EQUAL(nazwa.c_str(), "HEADERS")) {
      std::string_view reszta = v;
      while (!reszta.empty()) {
        const auto k = reszta.find_first_of("\r\n");
        const std::string_view l = reszta.substr(0, k);
        reszta = k == std::string_view::npos ? std::string_view() : reszta.substr(k + 1);
        if (const auto c = l.find(':'); c != std::string_view::npos)
          r.headers.emplace_back(std::string(l.substr(0, c)), std::string(kit::trim(l.substr(c + 1), " ")));
      }
    } else if (EQUAL(nazwa.c_str(), "MAX_FILE_SIZE")) {
      if (const auto m = CPLAtoGIntBig(std::string(v).c_str()); m > 0) r.max_body = std::min<int64_t>(m, r.max_body);
    } else if (EQUAL(nazwa.c_str(), "POSTFIELDS") || EQUAL(nazwa.c_str(), "CUSTOMREQUEST") ||
               EQUAL(nazwa.c_str(), "USERPWD") || EQUAL(nazwa.c_str(), "HTTPAUTH") ||
               EQUAL(nazwa.c_str(), "FORM_FILE_PATH") || EQUAL(nazwa.c_str(), "PERSISTENT") ||
               EQUAL(nazwa.c_str(), "CLOSE_PERSISTENT")) {
      return nullptr;
    }
  }
  const auto odp = kit::net::send(r);
  auto* w = static_cast<CPLHTTPResult*>(CPLCalloc(1, sizeof(CPLHTTPResult)));
  for (const auto& [n, v] : odp.headers) w->papszHeaders = CSLSetNameValue(w->papszHeaders, n.c_str(), v.c_str());
  if (const auto typ = odp.header("Content-Type")) w->pszContentType = kopia(*typ);
  if (!odp.ok()) {
    w->nStatus = 1;
    w->pszErrBuf = kopia(odp.error);
    CPLError(CE_Failure, CPLE_AppDefined, "%s", odp.error.c_str());
    return w;
  }
  if (odp.status >= 400) {
    w->pszErrBuf = kopia("HTTP error code : " + std::to_string(odp.status));
    CPLError(CE_Failure, CPLE_AppDefined, "%s", w->pszErrBuf);
  }
  if (write) {
    write(const_cast<char*>(odp.body.data()), 1, odp.body.size(), write_arg);
    return w;
  }
  w->pabyData = reinterpret_cast<GByte*>(kopia(odp.body));
  w->nDataLen = static_cast<int>(odp.body.size());
  w->nDataAlloc = w->nDataLen + 1;
  return w;
}

}  // namespace

void gdal_init() {
  static std::once_flag once;
  std::call_once(once, [] {
    GDALAllRegister();
    // Our own copy of the settings: GDAL's HTTP (WMTS, WCS) follows the program's proxy and
    // always verifies the server's certificate.
    auto net = kit::net::defaults();
    if (!net.proxy.empty()) CPLSetConfigOption("GDAL_HTTP_PROXY", net.proxy.c_str());
    if (!net.user_agent.empty()) CPLSetConfigOption("GDAL_HTTP_USERAGENT", net.user_agent.c_str());
    CPLSetConfigOption("GDAL_HTTP_TIMEOUT", "20");
    CPLSetConfigOption("GDAL_HTTP_UNSAFESSL", "NO");
    CPLSetConfigOption("SHAPE_RESTORE_SHX", "YES");
    // The tiles of the WMS and WMTS drivers do not pass the callback: they are not unpacked,
    // so that a small packed answer cannot grow into gigabytes (a tile is a picture, already
    // packed).
    CPLHTTPSetFetchCallback(przez_kit, nullptr);
    CPLSetConfigOption("CPL_CURL_GZIP", "NO");
    // The tiles GDAL's WMS and WMTS drivers keep go to the user's cache folder, never into
    // whatever folder the program was started from (GDAL's default is ./gdalwmscache).
    if (!CPLGetConfigOption("GDAL_DEFAULT_WMS_CACHE_PATH", nullptr)) {
      std::filesystem::path cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString();
      if (cache.empty()) cache = std::filesystem::temp_directory_path();
      CPLSetConfigOption("GDAL_DEFAULT_WMS_CACHE_PATH", (cache / "gdalwmscache").string().c_str());
    }
  });
}

namespace {
thread_local std::string t_last;
void CPL_STDCALL collect(CPLErr kind, CPLErrorNum, const char* msg) {
  if (kind >= CE_Failure && msg) t_last = msg;
}
}  // namespace

gdal_quiet::gdal_quiet() {
  t_last.clear();
  CPLPushErrorHandler(collect);
}
gdal_quiet::~gdal_quiet() { CPLPopErrorHandler(); }
std::string gdal_quiet::last() { return t_last; }

int epsg_of(const OGRSpatialReference* srs) {
  if (!srs) return 0;
  OGRSpatialReference copy(*srs);
  const char* code = copy.GetAuthorityCode(nullptr);
  if (!code && copy.AutoIdentifyEPSG() == OGRERR_NONE) code = copy.GetAuthorityCode(nullptr);
  if (!code) {
    // Compare with the EPSG database (ESRI .prj texts carry no codes).
    int n = 0;
    int* confidence = nullptr;
    OGRSpatialReferenceH* found = copy.FindMatches(nullptr, &n, &confidence);
    int result = 0;
    if (n > 0 && confidence[0] >= 90) {
      auto* best = OGRSpatialReference::FromHandle(found[0]);
      if (const char* c = best->GetAuthorityCode(nullptr)) result = std::atoi(c);
    }
    OSRFreeSRSArray(found);
    CPLFree(confidence);
    return result;
  }
  return std::atoi(code);
}

std::unique_ptr<OGRSpatialReference> srs_of(int epsg) {
  if (epsg <= 0) return nullptr;
  auto srs = std::make_unique<OGRSpatialReference>();
  if (srs->importFromEPSG(epsg) != OGRERR_NONE) return nullptr;
  srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

}  // namespace kit::gis::detail
