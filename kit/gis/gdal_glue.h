#pragma once
// GDAL set-up shared by the source and export files: drivers registered once, errors kept quiet
// and collected, spatial references by EPSG code.

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include <ogr_spatialref.h>

#include "kit/gis/layer.h"

class OGRGeometry;
class OGRFeature;
class OGRFieldDefn;

namespace kit::gis::detail {

/// Registers the drivers (once) and hands GDAL the network settings of kit::net.
void gdal_init();

/// GDAL's messages are kept from stderr while it lives; the last one is in last().
class gdal_quiet {
 public:
  gdal_quiet();
  ~gdal_quiet();
  gdal_quiet(const gdal_quiet&) = delete;
  gdal_quiet& operator=(const gdal_quiet&) = delete;
  static std::string last();
};

/// EPSG code of a spatial reference (0 when unknown).
int epsg_of(const OGRSpatialReference* srs);
/// A traditional-GIS-order (x = east/lon) spatial reference; nullptr when the code is unknown.
std::unique_ptr<OGRSpatialReference> srs_of(int epsg);

/// Shapes of an OGR geometry (curves linearised; a collection gives one shape per member). A
/// point GDAL read as empty for its NaN coordinate gives a shape with it (bad_vertex finds it),
/// unless nan_pair_empty and both are NaN (the empty point of WKB).
void shapes_of(const OGRGeometry* g, std::vector<std::unique_ptr<shape>>& out, bool nan_pair_empty = false);
/// Our field type for an OGR field, and a feature's value in it (NULL when unset).
field_type field_type_of(const OGRFieldDefn& f);
value value_of(OGRFeature& f, int i, field_type t);

inline QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace kit::gis::detail
