// Vector files through OGR: reading into a vector_layer in memory and writing one out.

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>

#include <gdal_priv.h>
#include <ogr_featurestyle.h>
#include <ogrsf_frmts.h>

#include "kit/gis/gdal_glue.h"
#include "kit/gis/sources.h"
#include "kit/io/codepage.h"
#include "kit/utf8.h"

namespace kit::gis {

using detail::gdal_quiet;
using detail::qs;
using detail::shapes_of;
using detail::field_type_of;
using detail::value_of;

// ---------------------------------------------------------------- reading (shared with the WFS reader)

namespace detail {

namespace {
// Carries vector data between files and a vector_layer through OGR. On the way in, open_layer
// chooses a reader by extension; read_vector turns geometries into shapes with shapes_of and
// attributes into values with value_of, or for DXF with dxf_values_of, which reads the style
// string. On the way out, save_layer rebuilds geometries with geometry_of, writes the dataset into
// a private folder beside the target, and moves the files into place only once the dataset is
// closed. Dates in both directions are days counted from 30 December 1899, so the two day-zero
// constants must stay equal.
const QDate k_day_zero(1899, 12, 30);
}  // namespace

// A real column is a decimal number only if both width and precision are declared: 12 wide with 3
// decimals gives number, an undeclared 0 and 0 gives floating. Types not listed, such as lists or
// binary data, become text.
field_type field_type_of(const OGRFieldDefn& f) {
  switch (f.GetType()) {
    case OFTInteger:
      return f.GetSubType() == OFSTBoolean ? field_type::boolean : field_type::number;
    case OFTInteger64: return field_type::number;
    case OFTReal: return f.GetPrecision() > 0 && f.GetWidth() > 0 ? field_type::number : field_type::floating;
    case OFTDate:
    case OFTDateTime: return field_type::date;
    default: return field_type::text;
  }
}

// An unset or null field gives the empty value. The type t matters only for 32-bit integers, where
// it tells a boolean from a number, so pass what field_type_of returned for the same field.
value value_of(OGRFeature& f, int i, field_type t) {
  if (!f.IsFieldSetAndNotNull(i)) return {};
  switch (f.GetFieldDefnRef(i)->GetType()) {
    case OFTInteger:
      if (t == field_type::boolean) return f.GetFieldAsInteger(i) != 0;
      return static_cast<int64_t>(f.GetFieldAsInteger(i));
    case OFTInteger64: return static_cast<int64_t>(f.GetFieldAsInteger64(i));
    case OFTReal: return f.GetFieldAsDouble(i);
    case OFTDate:
    case OFTDateTime: {
      int y, m, d, h, mi, tz;
      float s;
      if (!f.GetFieldAsDateTime(i, &y, &m, &d, &h, &mi, &s, &tz)) return {};
      QDate day(y, m, d);
      if (!day.isValid()) return {};
      // Whole days plus the time as a fraction of 86400 seconds: 1 January 1900 at 12:00 is 2 +
      // 43200/86400 = 2.5.
      return date_time{static_cast<double>(k_day_zero.daysTo(day)) + (h * 3600 + mi * 60 + s) / 86400.0};
    }
    default: return std::string(f.GetFieldAsString(i));
  }
}

// Each call opens a new part, so calling it repeatedly on one shape builds a multi-part line or a
// polygon with several rings. The fourth coordinate is not read from OGR and is set to 0.
static void add_ring(shape& s, const OGRLineString& ring, bool z) {
  s.add_part();
  for (int i = 0; i < ring.getNumPoints(); ++i) {
    if (z)
      s.add_point4({ring.getX(i), ring.getY(i), ring.getZ(i), 0});
    else
      s.add_point({ring.getX(i), ring.getY(i)});
  }
}

// GDAL reads a point with a NaN coordinate as an empty point that keeps its coordinates: such a
// point is damaged, not missing, and goes on to be refused with its coordinates. Only where an
// empty point is written as two NaN (WKB: GeoPackage) do those two mean "no point".
static bool damaged_point(const OGRGeometry& g, bool nan_pair_empty) {
  // Only single points are judged; other geometry types give false. With nan_pair_empty the pair
  // (NaN, NaN) is an empty point, while (NaN, 5) is still damaged; without it both are damaged.
  if (wkbFlatten(g.getGeometryType()) != wkbPoint) return false;
  const auto* p = g.toPoint();
  const double x = p->getX(), y = p->getY();
  if (nan_pair_empty && std::isnan(x) && std::isnan(y)) return false;
  return !std::isfinite(x) || !std::isfinite(y);
}

// Appends the shapes of a geometry; collections give one shape per member type run.
void shapes_of(const OGRGeometry* g, std::vector<std::unique_ptr<shape>>& out, bool nan_pair_empty) {
  // A null or empty geometry appends nothing, and read_vector then skips the feature. A damaged
  // point must get past this test, or bad_vertex would not see its coordinates.
  if (!g || (g->IsEmpty() && !damaged_point(*g, nan_pair_empty))) return;
  bool z = g->Is3D();
  auto flat = wkbFlatten(g->getGeometryType());
  // Curves have type codes that the switch below does not handle, so they are turned into straight
  // segments first and passed through again. getLinearGeometry returns a new object, which lin
  // owns until the recursive call is done.
  if (g->hasCurveGeometry()) {
    std::unique_ptr<OGRGeometry> lin(g->getLinearGeometry());
    shapes_of(lin.get(), out, nan_pair_empty);
    return;
  }
  switch (flat) {
    case wkbPoint: {
      auto* p = g->toPoint();
      auto s = std::make_unique<shape>(shape_type::point);
      if (z) s->add_point4({p->getX(), p->getY(), p->getZ(), 0});
      else s->add_point({p->getX(), p->getY()});
      out.push_back(std::move(s));
      return;
    }
    case wkbMultiPoint: {
      auto s = std::make_unique<shape>(shape_type::multipoint);
      for (auto* p : *g->toMultiPoint()) {
        if (p->IsEmpty() && !damaged_point(*p, nan_pair_empty)) continue;
        // Each point gets a part of its own; geometry_of walks parts and then points, so it reads
        // this layout back.
        s->add_part();
        if (z) s->add_point4({p->getX(), p->getY(), p->getZ(), 0});
        else s->add_point({p->getX(), p->getY()});
      }
      out.push_back(std::move(s));
      return;
    }
    case wkbLineString: {
      auto s = std::make_unique<shape>(shape_type::line);
      add_ring(*s, *g->toLineString(), z);
      out.push_back(std::move(s));
      return;
    }
    case wkbMultiLineString: {
      auto s = std::make_unique<shape>(shape_type::line);
      for (auto* l : *g->toMultiLineString()) add_ring(*s, *l, z);
      out.push_back(std::move(s));
      return;
    }
    case wkbPolygon: {
      auto s = std::make_unique<shape>(shape_type::polygon);
      for (auto* r : *g->toPolygon()) add_ring(*s, *r, z);
      out.push_back(std::move(s));
      return;
    }
    case wkbMultiPolygon: {
      // Outer rings and holes of the member polygons go into one shape as plain parts. On saving,
      // split_parts sorts them into polygons again.
      auto s = std::make_unique<shape>(shape_type::polygon);
      for (auto* poly : *g->toMultiPolygon())
        for (auto* r : *poly) add_ring(*s, *r, z);
      out.push_back(std::move(s));
      return;
    }
    case wkbGeometryCollection:
      // Each member appends its own shapes: a collection of one point and two lines gives three,
      // and read_vector writes the feature's attributes to each.
      for (auto* m : *g->toGeometryCollection()) shapes_of(m, out, nan_pair_empty);
      return;
    default: return;
  }
}

}  // namespace detail


namespace {

// The extension without its dot and in lower case: "MAP.SHP" gives "shp", a name without an
// extension gives an empty string.
std::string lower_ext(const fs::path& p) {
  std::string e = p.extension().string();
  if (!e.empty() && e.front() == '.') e.erase(0, 1);
  return ascii_lower(std::move(e));
}

const QDate k_day_zero(1899, 12, 30);

// ---------------------------------------------------------------- ACI palette

std::array<QRgb, 256> make_aci() {
  std::array<QRgb, 256> t{};
  const QRgb first[10] = {0xFF000000, 0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF,
                          0xFF0000FF, 0xFFFF00FF, 0xFFFFFFFF, 0xFF808080, 0xFFC0C0C0};
  for (int i = 0; i < 10; ++i) t[i] = first[i];
  const int values[5] = {255, 204, 153, 127, 76};
  // Entries 10 to 249 are computed: the tens choose the hue in steps of 15 degrees, the last digit
  // chooses brightness by pairs, and odd digits halve the saturation. For 35 the hue is (3 - 1) *
  // 15 = 30, the brightness values[2] = 153 and the saturation 0.5.
  for (int i = 10; i < 250; ++i) {
    double hue = (i / 10 - 1) * 15.0;
    int row = i % 10;
    double v = values[row / 2] / 255.0, s = row % 2 ? 0.5 : 1.0;
    QColor c = QColor::fromHsvF(hue / 360.0, s, v);
    t[i] = c.rgb();
  }
  const int greys[6] = {51, 80, 105, 130, 190, 255};
  for (int i = 0; i < 6; ++i) t[250 + i] = qRgb(greys[i], greys[i], greys[i]);
  return t;
}

// DXF entities: layer, colour, line weight and text from OGR's feature style.
struct dxf_values {
  // An empty string or an unset optional means the feature did not give the property; read_vector
  // then leaves the column unset, except for the layer name, which it always writes.
  std::string layer, label, linetype, pattern;
  std::optional<int> color, weight, anchor;
  std::optional<double> height, angle;
};

// A pen pattern ("1g 0.5g", any units) as plain lengths separated by blanks.
std::string pattern_lengths(const char* p) {
  // strtod stops at the unit, so "1g 0.5g" becomes "1 0.5". Items that do not start with a number
  // are skipped, signs are dropped, and a null pattern gives an empty string.
  std::string out;
  std::istringstream in(p ? p : "");
  std::string item;
  while (in >> item) {
    char* end = nullptr;
    const double d = std::strtod(item.c_str(), &end);
    if (end == item.c_str()) continue;
    std::ostringstream n;
    n << std::abs(d);
    out += (out.empty() ? "" : " ") + n.str();
  }
  return out;
}

// Layer and line type come from attributes, the rest from the style string, whose parts are read
// in order. A later pen or label replaces the colour of an earlier part. Without a style string
// only the two attributes are filled.
dxf_values dxf_values_of(OGRFeature& f) {
  dxf_values v;
  int li = f.GetFieldIndex("Layer");
  if (li >= 0 && f.IsFieldSetAndNotNull(li)) v.layer = f.GetFieldAsString(li);
  int lt = f.GetFieldIndex("Linetype");
  if (lt >= 0 && f.IsFieldSetAndNotNull(lt)) v.linetype = f.GetFieldAsString(lt);
  const char* style = f.GetStyleString();
  if (!style) return v;
  OGRStyleMgr mgr;
  mgr.InitStyleString(style);
  for (int i = 0; i < mgr.GetPartCount(); ++i) {
    std::unique_ptr<OGRStyleTool> tool(mgr.GetPart(i));
    if (!tool) continue;
    // Each getter below overwrites this flag, so it has to be tested right after the call it
    // belongs to.
    GBool absent = TRUE;
    auto color_of = [&](const char* hex) -> std::optional<int> {
      if (!hex) return std::nullopt;
      int r, g, b, a;
      // A colour that cannot be parsed gives no value; transparency is read but not kept, since
      // the palette index has no place for it.
      if (!tool->GetRGBFromString(hex, r, g, b, a)) return std::nullopt;
      return aci_from_rgb(qRgb(r, g, b));
    };
    if (tool->GetType() == OGRSTCPen) {
      auto* pen = static_cast<OGRStylePen*>(tool.get());
      pen->SetUnit(OGRSTUGround, 1);  // OGR's DXF reader gives the weight in millimetres as "g"
      const char* c = pen->Color(absent);
      if (!absent) v.color = color_of(c);
      double w = pen->Width(absent);
      // Millimetres become hundredths: 0.25 gives 25. Rounding matters, because 0.29 * 100 is
      // slightly under 29 in binary and a plain cast would give 28.
      if (!absent) v.weight = static_cast<int>(std::lround(w * 100));
      const char* pat = pen->Pattern(absent);
      if (!absent) v.pattern = pattern_lengths(pat);
    } else if (tool->GetType() == OGRSTCLabel) {
      auto* lab = static_cast<OGRStyleLabel*>(tool.get());
      lab->SetUnit(OGRSTUGround, 1);
      const char* t = lab->TextString(absent);
      if (!absent && t) v.label = t;
      double s = lab->Size(absent);
      if (!absent) v.height = s;
      double a = lab->Angle(absent);
      if (!absent) v.angle = a;
      const int anchor = lab->Anchor(absent);
      if (!absent) v.anchor = anchor;
      const char* c = lab->ForeColor(absent);
      if (!absent) v.color = color_of(c);
    } else if (tool->GetType() == OGRSTCBrush) {
      auto* br = static_cast<OGRStyleBrush*>(tool.get());
      const char* c = br->ForeColor(absent);
      // A fill colour counts only if no earlier part has set one, so an outline drawn before the
      // fill keeps its colour.
      if (!absent && !v.color) v.color = color_of(c);
    }
  }
  return v;
}

// Joins the OGR layers of the file into one vector_layer. Returns null, with the reason in error
// if given, when the file cannot be opened or holds a bad coordinate.
std::unique_ptr<vector_layer> read_vector(const fs::path& file, bool dxf, QString* error) {
  gdal_quiet quiet;
  // GML is read without leaving a .gfs file beside the user's file.
  const char* gml_options[] = {"WRITE_GFS=NO", nullptr};
  const bool gml = lower_ext(file) == "gml";
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(file.string().c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                                    nullptr, gml ? gml_options : nullptr, nullptr));
  if (!ds) {
    if (error) *error = qs(gdal_quiet::last().empty() ? "cannot open " + file.string() : gdal_quiet::last());
    return nullptr;
  }
  auto out = std::make_unique<vector_layer>();
  // From here on each way out must call unlock, as the refusal of a bad coordinate does.
  out->lock();
  // DXF gets a fixed set of columns instead of OGR's own; the entries of index then stay at -1.
  if (dxf) {
    out->add_field("DXF_LAYER", field_type::text, 64);
    out->add_field("DXF_COLOR", field_type::number, 4);
    out->add_field("DXF_WEIGHT", field_type::number, 4);
    out->add_field("DXF_LABEL", field_type::text, 254);
    out->add_field("DXF_LABEL_HEIGHT", field_type::floating, 12, 3);
    out->add_field("DXF_LABEL_ANGLE", field_type::floating, 12, 3);
    out->add_field("DXF_LABEL_ANCHOR", field_type::number, 2);
    out->add_field("DXF_LINETYPE", field_type::text, 64);
    out->add_field("DXF_PATTERN", field_type::text, 64);
  }
  // The first layer with a known code decides the coordinate system for the whole result. For the
  // code page, one layer that reports 1250 is enough.
  int epsg = 0;
  bool cp1250 = false;
  const bool nan_pair_empty = ds->GetDriver() && std::string_view(ds->GetDriver()->GetDescription()) == "GPKG";
  for (auto* ol : ds->GetLayers()) {
    if (!epsg) epsg = detail::epsg_of(ol->GetSpatialRef());
    if (const char* enc = ol->GetMetadataItem("SOURCE_ENCODING", "SHAPEFILE"))
      cp1250 = cp1250 || std::string_view(enc).find("1250") != std::string_view::npos;
    auto* defn = ol->GetLayerDefn();
    // Maps the field number in this OGR layer to the column in the result. It is built anew for
    // each layer because each one appends its own columns behind those already there.
    std::vector<int> index(defn->GetFieldCount(), -1);
    std::vector<field_type> types(defn->GetFieldCount());
    if (!dxf) {
      for (int i = 0; i < defn->GetFieldCount(); ++i) {
        auto* fd = defn->GetFieldDefn(i);
        types[i] = field_type_of(*fd);
        int width = fd->GetWidth();
        // A text field without a declared width gets 254 characters.
        if (types[i] == field_type::text && width <= 0) width = 254;
        index[i] = out->add_field(fd->GetNameRef(), types[i], width, fd->GetPrecision());
      }
    }
    ol->ResetReading();
    std::vector<std::unique_ptr<shape>> shapes;
    int64_t nr = 0;
    for (auto& f : *ol) {
      // Counts from 1 and includes features without geometry, so the number in the error message
      // matches the feature's position in its layer.
      ++nr;
      shapes.clear();
      shapes_of(f->GetGeometryRef(), shapes, nan_pair_empty);
      // A feature without a usable geometry is dropped together with its attributes.
      if (shapes.empty()) continue;
      // A coordinate that is no place (NaN, an infinity, 1e400 read as one) would be stored
      // and drawn as it is: the file is refused, naming the feature.
      for (const auto& s : shapes) {
        if (const auto q = bad_vertex(*s)) {
          if (error)
            *error = QString("Niepoprawna współrzędna (%1 %2) w obiekcie nr %3 warstwy %4 pliku %5.")
                         .arg(q->x, 0, 'f', 2)
                         .arg(q->y, 0, 'f', 2)
                         .arg(nr)
                         .arg(QString::fromUtf8(ol->GetName()))
                         .arg(QString::fromStdString(file.filename().string()));
          out->unlock();
          return nullptr;
        }
      }
      std::optional<dxf_values> dv;
      if (dxf) dv = dxf_values_of(*f);
      for (auto& s : shapes) {
        // Attributes go to the shape that add_shape returns, the one in the layer, and not to the
        // temporary s.
        shape* added = out->add_shape(*s, false);
        if (dv) {
          added->set_field("DXF_LAYER", dv->layer);
          if (dv->color) added->set_field("DXF_COLOR", static_cast<int64_t>(*dv->color));
          if (dv->weight) added->set_field("DXF_WEIGHT", static_cast<int64_t>(*dv->weight));
          if (!dv->label.empty()) added->set_field("DXF_LABEL", dv->label);
          if (dv->height) added->set_field("DXF_LABEL_HEIGHT", *dv->height);
          if (dv->angle) added->set_field("DXF_LABEL_ANGLE", *dv->angle);
          if (dv->anchor) added->set_field("DXF_LABEL_ANCHOR", static_cast<int64_t>(*dv->anchor));
          if (!dv->linetype.empty()) added->set_field("DXF_LINETYPE", dv->linetype);
          if (!dv->pattern.empty()) added->set_field("DXF_PATTERN", dv->pattern);
          // DXF shapes have their columns by now and the general copying below does not concern
          // them.
          continue;
        }
        for (size_t i = 0; i < index.size(); ++i)
          if (index[i] >= 0) added->set_field(index[i], value_of(*f, static_cast<int>(i), types[i]));
      }
    }
  }
  // driver_for reads this again on saving, so a layer read from a CP1250 shapefile is written back
  // in CP1250.
  out->code_page = cp1250 ? "CP1250" : "UTF-8";
  // Without a known code the layer keeps its default system; open_layer may still replace it with
  // the caller's.
  if (epsg)
    if (auto cs = coord_system::by_epsg(epsg)) out->cs = *cs;
  out->commit();
  out->recalc_extent();
  out->unlock();
  return out;
}

// ---------------------------------------------------------------- writing

// OGRLinearRing is an OGRLineString, so one loop fills both.
template <class Line = OGRLineString>
Line line_of(const shape& s, int part) {
  // A height is passed only when the shape has one, because adding a point with three coordinates
  // makes the whole OGR line three-dimensional.
  Line l;
  const point4* p = s.part_data(part);
  for (int i = 0; i < s.part_size(part); ++i)
    if (s.has_z()) l.addPoint(p[i].x, p[i].y, p[i].z);
    else l.addPoint(p[i].x, p[i].y);
  return l;
}

OGRLinearRing ring_of(const shape& s, int part) {
  auto r = line_of<OGRLinearRing>(s, part);
  // OGC rings must end where they start. An open ring (0 0), (1 0), (1 1) gets (0 0) added at the
  // end; a closed one stays as it is.
  r.closeRings();
  return r;
}

// A shape without points gives null and save_layer skips it. A line with one part and a polygon
// with one outer ring come out as simple types, others as multi types, so one layer can produce
// both; save_layer evens this out for shapefiles.
std::unique_ptr<OGRGeometry> geometry_of(const shape& s) {
  if (s.point_count() == 0) return nullptr;
  switch (s.type()) {
    case shape_type::point: {
      auto p = s.get_point4(0, 0);
      return s.has_z() ? std::make_unique<OGRPoint>(p.x, p.y, p.z) : std::make_unique<OGRPoint>(p.x, p.y);
    }
    case shape_type::multipoint: {
      auto mp = std::make_unique<OGRMultiPoint>();
      for (int k = 0; k < s.part_count(); ++k)
        for (int i = 0; i < s.part_size(k); ++i) {
          auto p = s.get_point4(k, i);
          // addGeometryDirectly takes over the object, hence the plain new without a delete. The
          // same holds for the lines, rings and polygons below.
          if (s.has_z()) mp->addGeometryDirectly(new OGRPoint(p.x, p.y, p.z));
          else mp->addGeometryDirectly(new OGRPoint(p.x, p.y));
        }
      return mp;
    }
    case shape_type::line: {
      if (s.part_count() == 1) return std::make_unique<OGRLineString>(line_of(s, 0));
      auto ml = std::make_unique<OGRMultiLineString>();
      for (int k = 0; k < s.part_count(); ++k) ml->addGeometryDirectly(new OGRLineString(line_of(s, k)));
      return ml;
    }
    case shape_type::polygon: {
      // One polygon per outer ring with its holes.
      auto parts = s.split_parts();
      auto mp = std::make_unique<OGRMultiPolygon>();
      for (auto& one : parts) {
        auto* poly = new OGRPolygon();
        for (int k = 0; k < one->part_count(); ++k) poly->addRingDirectly(new OGRLinearRing(ring_of(*one, k)));
        mp->addGeometryDirectly(poly);
      }
      // mp still owns its member and destroys it on return, so a copy is handed out.
      if (mp->getNumGeometries() == 1) return std::unique_ptr<OGRGeometry>(mp->getGeometryRef(0)->clone());
      return mp;
    }
  }
  return nullptr;
}

// The multi flag matters only for lines and polygons; the two point types are fixed.
OGRwkbGeometryType ogr_type_of(shape_type t, bool multi) {
  switch (t) {
    case shape_type::point: return wkbPoint;
    case shape_type::multipoint: return wkbMultiPoint;
    case shape_type::line: return multi ? wkbMultiLineString : wkbLineString;
    case shape_type::polygon: return multi ? wkbMultiPolygon : wkbPolygon;
  }
  return wkbUnknown;
}

struct driver_choice {
  const char* driver;
  // save_layer passes GDAL pointers into these strings, so the choice has to outlive the calls
  // that use them.
  std::vector<std::string> dataset_options, layer_options;
};

// Gives nothing for an extension that cannot be written; dxf, tab and gpkg can be opened but not
// saved. For shp the encoding must stay the first layer option, because save_layer looks at
// front().
std::optional<driver_choice> driver_for(const std::string& ext, const vector_layer& l) {
  if (ext == "shp") {
    std::string enc = l.code_page.compare(QLatin1String("CP1250"), Qt::CaseInsensitive) == 0 ? "CP1250" : "UTF-8";
    return driver_choice{"ESRI Shapefile", {}, {"ENCODING=" + enc}};
  }
  if (ext == "mif") return driver_choice{"MapInfo File", {"FORMAT=MIF"}, {}};
  if (ext == "kml") return driver_choice{"KML", {}, {}};
  if (ext == "gml") return driver_choice{"GML", {"FORMAT=GML3"}, {}};
  if (ext == "geojson" || ext == "json") return driver_choice{"GeoJSON", {}, {"RFC7946=NO"}};
  return std::nullopt;
}

// A private folder beside the target, removed with whatever it holds.
struct private_folder {
  // Stays empty if no folder could be made; the destructor then removes nothing.
  fs::path path;
  explicit private_folder(const fs::path& near) {
    std::random_device rd;
    // Up to 20 random names are tried. create_directory returns false for a folder that already
    // exists, so only a folder made here is taken and later deleted.
    for (int i = 0; i < 20 && path.empty(); ++i) {
      fs::path p = near / (".dira-save-" + std::to_string(rd()));
      std::error_code ec;
      if (fs::create_directory(p, ec)) path = p;
    }
  }
  ~private_folder() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

}  // namespace

// Finds the nearest palette entry by squared RGB distance, starting at 1 because entry 0 is left
// out. On a tie the lower index stays: pure red equals entries 1 and 10 and gives 1.
int aci_from_rgb(QRgb c) {
  static const auto table = make_aci();
  int best = 1;
  long best_d = -1;
  for (int i = 1; i < 256; ++i) {
    if (i == 7) continue;  // white/black: only for an exact match below
    long dr = qRed(c) - qRed(table[i]), dg = qGreen(c) - qGreen(table[i]), db = qBlue(c) - qBlue(table[i]);
    long d = dr * dr + dg * dg + db * db;
    if (best_d < 0 || d < best_d) best_d = d, best = i;
  }
  // Index 7 stands for both pure white and pure black, whatever the alpha. Near white such as 254,
  // 254, 254 does not get it and falls to entry 255 at distance 3.
  if ((c & 0xFFFFFF) == 0xFFFFFF || (c & 0xFFFFFF) == 0) return 7;
  return best;
}

// Returns null on failure with the reason in error, if given. The extension alone decides between
// the vector and raster readers; the content is not examined first.
std::unique_ptr<layer> open_layer(const fs::path& file, const coord_system* cs, QString* error) {
  detail::gdal_init();
  static const std::set<std::string> vectors{"shp", "dxf", "geojson", "json", "mif", "tab", "kml", "gml", "gpkg"};
  static const std::set<std::string> rasters{"tif", "tiff", "jpg", "jpeg", "png", "asc", "ecw", "mbtiles", "jp2"};
  std::string ext = lower_ext(file);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    if (error) *error = QString("Nie ma pliku %1").arg(QString::fromStdString(file.string()));
    return nullptr;
  }
  std::unique_ptr<layer> out;
  if (vectors.count(ext)) {
    out = read_vector(file, ext == "dxf", error);
  } else if (rasters.count(ext)) {
    auto r = raster_layer::open(file.string(), cs);
    if (!r->valid()) {
      if (error) *error = r->last_error();
      return nullptr;
    }
    out = std::move(r);
  } else {
    if (error) *error = QString("Nieobsługiwany rodzaj pliku: %1").arg(QString::fromStdString(ext));
    return nullptr;
  }
  // Only read_vector can leave out empty here, and it has already set the error.
  if (!out) return nullptr;
  out->name = QString::fromStdString(file.filename().string());
  out->caption = out->name;
  out->path = QString::fromStdString(fs::absolute(file, ec).string());
  // A system given by the caller wins over the one found in the file; coordinates are not
  // converted.
  if (cs) out->cs = *cs;
  return out;
}

// Works in a fixed order: choose the driver, write into the private folder, close the dataset,
// then move the files. A failure before the moves leaves an existing target as it was.
bool save_layer(const vector_layer& l, const fs::path& file, const save_options& options, QString* error) {
  detail::gdal_init();
  auto fail = [&](std::string text) {
    if (error) *error = qs(text);
    return false;
  };
  std::string ext = lower_ext(file);
  auto choice = driver_for(ext, l);
  if (!choice) return fail("unsupported layer file type: " + ext);
  auto* driver = GetGDALDriverManager()->GetDriverByName(choice->driver);
  if (!driver) return fail(std::string("no OGR driver ") + choice->driver);

  fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  // Lies beside the target so that the final rename stays within one file system. Its destructor
  // clears the leftovers on each return below.
  private_folder tmp(folder);
  if (tmp.path.empty()) return fail("cannot write into " + folder.string());
  std::string stem = file.stem().string();
  fs::path inner = tmp.path / file.filename();

  gdal_quiet quiet;
  {
    std::vector<const char*> dopts;
    for (auto& o : choice->dataset_options) dopts.push_back(o.c_str());
    // GDAL option lists end with a null pointer; without it the driver would read past the array.
    dopts.push_back(nullptr);
    std::unique_ptr<GDALDataset> ds(
        driver->Create(inner.string().c_str(), 0, 0, 0, GDT_Unknown, const_cast<char**>(dopts.data())));
    if (!ds) return fail("cannot create " + file.string() + ": " + gdal_quiet::last());

    bool shp = ext == "shp";
    // GDAL recodes a Windows code page through a converter opened for every string it writes
    // (most of a large layer's time): the texts and names are encoded here instead, as GDAL's
    // recoding encodes them (what the page lacks left out), and GDAL writes them as they are.
    const bool cp1250 = shp && choice->layer_options.front() == "ENCODING=CP1250";
    const auto as_written = [cp1250](const std::string& t) {
      if (!cp1250) return t;
      const auto b = io::from_utf8(t, io::codepage::cp1250, true);
      return std::string(reinterpret_cast<const char*>(b.data()), b.size());
    };
    // First pass over the shapes: the type of the first one becomes the type of a shapefile, which
    // holds only one, and multi is set if a shape of that type has several parts. An empty layer
    // uses options.empty_type.
    std::optional<shape_type> only;
    bool multi = false;
    l.for_each([&](const shape& s) {
      if (!only) only = s.type();
      if (s.type() == *only && s.part_count() > 1) multi = true;
    });
    if (!only) only = options.empty_type;
    OGRwkbGeometryType gtype = only ? ogr_type_of(*only, multi || !shp) : wkbUnknown;
    // Other formats may mix geometry types, so their layer is left without a fixed one.
    if (!shp) gtype = wkbUnknown;
    // Only labels the output with a coordinate system; the coordinates are written unchanged.
    int epsg = options.cs ? options.cs->epsg() : l.cs.epsg();
    auto srs = detail::srs_of(epsg);
    std::vector<const char*> lopts;
    // The texts are already encoded by as_written. With the page named here GDAL would recode them
    // a second time, so the option is passed without a value.
    for (auto& o : choice->layer_options) lopts.push_back(cp1250 && o.starts_with("ENCODING=") ? "ENCODING=" : o.c_str());
    lopts.push_back(nullptr);
    std::string lname = options.layer_name.isEmpty() ? stem : options.layer_name.toStdString();
    OGRLayer* ol = ds->CreateLayer(lname.c_str(), srs.get(), gtype, const_cast<char**>(lopts.data()));
    if (!ol) return fail("cannot create the layer: " + gdal_quiet::last());

    std::vector<int> out_index;
    for (auto& f : l.fields()) {
      OGRFieldType t = OFTString;
      OGRFieldSubType st = OFSTNone;
      switch (f.type) {
        case field_type::text: t = OFTString; break;
        // Nine digits reach at most 999999999, which fits 32 bits; ten could pass 2147483647, so
        // wider columns and those without a width use 64 bits.
        case field_type::number: t = f.decimals > 0 ? OFTReal : f.width > 0 && f.width <= 9 ? OFTInteger : OFTInteger64; break;
        case field_type::floating: t = OFTReal; break;
        case field_type::boolean: t = OFTInteger, st = OFSTBoolean; break;
        case field_type::date: t = OFTDate; break;
      }
      OGRFieldDefn fd(as_written(f.name).c_str(), t);
      fd.SetSubType(st);
      // DBF character columns hold at most 254 characters; the cap applies to other formats too.
      if (f.width > 0) fd.SetWidth(std::min(f.width, 254));
      if (f.decimals > 0) fd.SetPrecision(f.decimals);
      if (ol->CreateField(&fd) != OGRERR_NONE) {
        // Formats without 64-bit integers (MIF) take them as decimals.
        if (t != OFTInteger64) return fail("cannot create the field " + f.name);
        fd.SetType(OFTReal);
        if (ol->CreateField(&fd) != OGRERR_NONE) return fail("cannot create the field " + f.name);
      }
      // Taken from the layer after the field is made, so the mapping stays right even if the layer
      // started with fields of its own.
      out_index.push_back(ol->GetLayerDefn()->GetFieldCount() - 1);
    }

    bool ok = true;
    l.for_each([&](const shape& s) {
      // A return here only ends the call for one shape, so after a failed write the remaining
      // shapes pass through without effect. In a shapefile, shapes of a type other than the first
      // are left out.
      if (!ok || (shp && only && s.type() != *only)) return;
      auto g = geometry_of(s);
      if (!g) return;
      if (shp) {
        // Single geometries are wrapped to match a layer declared as multi. release hands the old
        // object over, and forceToMulti… returns the one to keep.
        if (gtype == wkbMultiPolygon && g->getGeometryType() == wkbPolygon) g.reset(OGRGeometryFactory::forceToMultiPolygon(g.release()));
        if (gtype == wkbMultiLineString && g->getGeometryType() == wkbLineString) g.reset(OGRGeometryFactory::forceToMultiLineString(g.release()));
      }
      OGRFeature feat(ol->GetLayerDefn());
      // The feature takes over the geometry and frees it, so g must give it up with release.
      feat.SetGeometryDirectly(g.release());
      for (size_t i = 0; i < l.fields().size(); ++i) {
        value v = s.get_field(static_cast<int>(i));
        int k = out_index[i];
        // The value's own type selects the setter, not the column's. An empty value matches none
        // of them and is written as null.
        if (auto* p = std::get_if<int64_t>(&v)) feat.SetField(k, static_cast<GIntBig>(*p));
        else if (auto* d = std::get_if<double>(&v)) feat.SetField(k, *d);
        else if (auto* b = std::get_if<bool>(&v)) feat.SetField(k, *b ? 1 : 0);
        else if (auto* t = std::get_if<std::string>(&v)) feat.SetField(k, cp1250 ? as_written(*t).c_str() : t->c_str());
        else if (auto* dt = std::get_if<date_time>(&v)) {
          // Day 100 is 9 April 1900; a smaller value leaves the field unset.
          if (dt->days >= 100) {
            // The column holds a date only, so the time is cut off: 45000.75 becomes day 45000, 15
            // March 2023.
            QDate day = k_day_zero.addDays(static_cast<qint64>(std::floor(dt->days)));
            feat.SetField(k, day.year(), day.month(), day.day());
          }
        } else feat.SetFieldNull(k);
      }
      if (ol->CreateFeature(&feat) != OGRERR_NONE) ok = false;
    });
    if (!ok) return fail("cannot write a shape: " + gdal_quiet::last());
    // The dataset closes at the end of this block, which completes the files. The moves below
    // depend on that, so they must stay outside the block.
    ds->FlushCache();
  }

  std::error_code ec;
  // The layer was created without a named encoding, so the page is stated here, under the same
  // stem as the other files.
  if (ext == "shp" && choice->layer_options.front() == "ENCODING=CP1250") {
    // The code page file names the Windows code page by its number.
    std::FILE* f = std::fopen((tmp.path / (stem + ".cpg")).string().c_str(), "wb");
    if (!f) return fail("cannot write the code page file");
    std::fputs("1250", f);
    std::fclose(f);
  }
  // Move every file made into place.
  std::vector<fs::path> made;
  // The names are gathered before anything moves, since renaming would change the folder while it
  // is being walked. Files from subfolders land directly in the target folder.
  for (auto& e : fs::recursive_directory_iterator(tmp.path, ec))
    if (e.is_regular_file()) made.push_back(e.path());
  if (made.empty()) return fail("nothing written");
  for (auto& p : made) {
    fs::path target = folder / p.filename();
    // The old file goes first so that the new one can take its name. The result of remove is not
    // tested: rename sets ec anew, and a target that is still in the way shows up there.
    fs::remove(target, ec);
    fs::rename(p, target, ec);
    if (ec) return fail("cannot move " + p.filename().string() + " into place: " + ec.message());
  }
  return true;
}

}  // namespace kit::gis
