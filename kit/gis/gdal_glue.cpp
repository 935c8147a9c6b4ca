#include "kit/gis/gdal_glue.h"

#include <QStandardPaths>
#include <filesystem>
#include <mutex>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>

#include "kit/net/http.h"

namespace kit::gis::detail {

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
