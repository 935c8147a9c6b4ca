// WFS: capabilities and GetFeature over kit::net, the GML answers read through OGR's GML driver.

#include <QUrlQuery>
#include <QXmlStreamReader>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "kit/gis/gdal_glue.h"
#include "kit/gis/sources.h"
#include "kit/net/http.h"

namespace kit::gis {

using detail::qs;

namespace {

// Loads vector features from a WFS into one sub-layer per feature type and lists the types a
// service offers. prepare_view() decides whether a view needs a request; load() then runs
// load_type() for each type, which pages through GetFeature answers, opens them from memory with
// GDAL and adds the features not seen before. The lists m_types, m_subs and m_ids run in parallel,
// one index per type. m_load_mutex serialises loading, while the error text has a mutex of its
// own. wfs_feature_types() stands apart and needs just an address.
constexpr auto k_timeout = std::chrono::seconds(60);
/// One page of features in GML: a county's parcels of a page of the service.
constexpr int64_t k_max_strona = int64_t{256} << 20;
// A server that ignores STARTINDEX would hand out its first page for ever.
constexpr int k_max_pages = 2000;

bool same_key(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
bool yes(const QString& v) { return same_key(v, "true") || v == "1" || same_key(v, "yes"); }

// The text of an OWS exception answer ("" when the body is no exception report).
QString exception_text(const std::string& body) {
  // A plain text search spares large feature answers a second XML parse. Since the word could also
  // occur in feature data, the parser below still has to find an element of that name.
  if (body.find("ExceptionReport") == std::string::npos) return {};
  QXmlStreamReader x(QByteArray::fromStdString(body));
  QStringList texts;
  bool report = false;
  while (!x.atEnd()) {
    x.readNext();
    if (!x.isStartElement()) continue;
    // Matching the end of the name accepts both ExceptionReport and ServiceExceptionReport, the
    // roots used by different versions of the protocol.
    if (x.name().endsWith(QLatin1String("ExceptionReport"))) report = true;
    else if (report && (x.name() == QLatin1String("ExceptionText") || x.name() == QLatin1String("ServiceException")))
      texts << x.readElementText().trimmed();
  }
  if (!report) return {};
  return "Usługa WFS zgłosiła błąd: " + (texts.isEmpty() ? QString("(bez opisu)") : texts.join("; "));
}

// What went wrong with an answer: transport, an exception report, an HTTP status; "" when it is usable.
QString failure_of(const kit::net::response& r) {
  // The exception report is looked at first because it says more than a status code: an HTTP 400
  // with a report inside yields the service's own words.
  if (QString why = exception_text(r.body); !why.isEmpty()) return why;
  if (!r.ok()) return qs(r.error);
  if (r.status < 200 || r.status > 299)
    return QString("Usługa WFS odpowiedziała błędem HTTP %1 %2").arg(r.status).arg(qs(r.status_text)).trimmed();
  return {};
}

// Tells whether the EPSG definition puts latitude or northing first. An unknown code gives false,
// so the box is then written in x/y order.
bool northing_first(int epsg) {
  auto srs = detail::srs_of(epsg);
  if (!srs) return false;
  srs->SetAxisMappingStrategy(OAMS_AUTHORITY_COMPLIANT);
  return srs->EPSGTreatsAsLatLong() || srs->EPSGTreatsAsNorthingEasting();
}

// GDAL's in-memory files share one namespace per process, so each answer needs its own name. The
// counter is atomic because layers with separate load mutexes may open answers at the same time.
std::atomic<int> g_answer_no{0};

// A GML answer opened from memory; the buffer and any side file go with it.
class gml_answer {
 public:
  // The file is a view of the body, not a copy: the FALSE argument leaves ownership with the
  // caller, so the string must outlive this object. In load_type() the response is declared before
  // the answer and is therefore destroyed after it.
  gml_answer(const std::string& body, bool text_fields) {
    if (text_fields) {
      // The reader guesses a field's type from its values: "0201011" would become 201011.
      const char* was = CPLGetThreadLocalConfigOption("GML_FIELDTYPES", nullptr);
      m_was = was ? std::optional<std::string>(was) : std::nullopt;
      m_texts = true;
      CPLSetThreadLocalConfigOption("GML_FIELDTYPES", "ALWAYS_STRING");
    }
    m_name = "/vsimem/dira_wfs_" + std::to_string(++g_answer_no) + ".gml";
    VSILFILE* f = VSIFileFromMemBuffer(m_name.c_str(), reinterpret_cast<GByte*>(const_cast<char*>(body.data())),
                                       static_cast<vsi_l_offset>(body.size()), FALSE);
    if (f) VSIFCloseL(f);
    const char* drivers[] = {"GML", nullptr};
    // no schema fetched from the address the answer names, no .gfs written
    const char* options[] = {"DOWNLOAD_SCHEMA=NO", "WRITE_GFS=NO", "EXPOSE_GML_ID=YES", "FORCE_SRS_DETECTION=YES",
                             nullptr};
    // Allowing the GML driver alone means an HTML page or other text does not open as a dataset,
    // leaving ds() null. The exposed gml_id field is what feature_key() looks for.
    m_ds.reset(GDALDataset::Open(m_name.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, options, nullptr));
  }
  // The dataset goes first because it still reads from the memory file. The side file has the same
  // name with the last four characters, ".gml", replaced by ".gfs".
  ~gml_answer() {
    m_ds.reset();
    VSIUnlink(m_name.c_str());
    VSIUnlink((m_name.substr(0, m_name.size() - 4) + ".gfs").c_str());
    if (m_texts) CPLSetThreadLocalConfigOption("GML_FIELDTYPES", m_was ? m_was->c_str() : nullptr);
  }
  // Two copies would both remove the same memory file and restore the same option.
  gml_answer(const gml_answer&) = delete;
  gml_answer& operator=(const gml_answer&) = delete;
  GDALDataset* ds() const { return m_ds.get(); }

 private:
  std::string m_name;
  std::unique_ptr<GDALDataset> m_ds;
  bool m_texts = false;
  std::optional<std::string> m_was;
};

// What identifies a feature across loads: its gml:id, else its geometry.
std::string feature_key(OGRFeature& f, const shape& s) {
  int i = f.GetFieldIndex("gml_id");
  if (i >= 0 && f.IsFieldSetAndNotNull(i)) return std::string("id:") + f.GetFieldAsString(i);
  return "wkt:" + s.to_wkt();
}

}  // namespace

// ---------------------------------------------------------------- layer

wfs_service_layer::wfs_service_layer(QString service_url, QStringList type_names, wfs_options options)
    : m_options(options) {
  path = service_url;
  QUrl u(service_url);
  QUrlQuery q(u);
  // The address can switch paging and BBoxIgnored on but not off, and a page size that is not a
  // positive number is ignored. Parameters that request_url() writes itself are dropped; the rest
  // are repeated in each request through m_extra.
  for (auto& [k, v] : q.queryItems(QUrl::FullyDecoded)) {
    if (same_key(k, "TYPENAME") || same_key(k, "TYPENAMES"))
      type_names << v.split(',', Qt::SkipEmptyParts);
    else if (same_key(k, "VERSION"))
      m_version = v;
    else if (same_key(k, "PagingEnabled"))
      m_options.paging = m_options.paging || yes(v);
    else if (same_key(k, "PageSize"))
      m_options.page_size = v.toInt() > 0 ? v.toInt() : m_options.page_size;
    else if (same_key(k, "BBoxIgnored"))
      m_options.bbox_ignored = m_options.bbox_ignored || yes(v);
    else if (!same_key(k, "SERVICE") && !same_key(k, "REQUEST") && !same_key(k, "BBOX") && !same_key(k, "SRSNAME") &&
             !same_key(k, "STARTINDEX") && !same_key(k, "COUNT") && !same_key(k, "MAXFEATURES"))
      m_extra.emplace_back(k, v);
  }
  if (m_options.page_size <= 0) m_options.page_size = 500;
  u.setQuery(QString());
  m_base = u.toString();
  // Types from the argument come before those from the address, and repeats are dropped. The three
  // lists grow together here, so the same index reaches a type's name, sub-layer and known keys.
  for (QString t : type_names) {
    t = t.trimmed();
    if (t.isEmpty() || m_types.contains(t)) continue;
    m_types << t;
    auto sub = std::make_unique<vector_layer>();
    sub->name = sub->caption = t;
    sub->set_parent(this);
    m_subs.push_back(std::move(sub));
    m_ids.emplace_back();
  }
  name = caption = m_types.join(',');
  // The layer is still constructed after these errors; load() repeats the checks and returns false
  // without a request.
  if (!u.isValid() || (u.scheme() != "http" && u.scheme() != "https"))
    set_error("Niepoprawny adres usługi: " + service_url);
  else if (m_types.isEmpty())
    set_error("Nie podano typu obiektów usługi WFS");
}

wfs_service_layer::~wfs_service_layer() = default;

std::vector<layer*> wfs_service_layer::sub_layers() {
  std::vector<layer*> out;
  // The target system is handed down at this point, so a change on the parent reaches the
  // sub-layers when they are next asked for.
  for (auto& s : m_subs) {
    s->set_target_cs(target_cs());
    out.push_back(s.get());
  }
  return out;
}

extent wfs_service_layer::bounds() {
  extent e;
  for (auto& s : m_subs) e = e.united(s->bounds());
  return e;
}

void wfs_service_layer::recalc_extent() {
  for (auto& s : m_subs) s->recalc_extent();
  m_extent = bounds();
}

QString wfs_service_layer::last_error() const {
  // A separate mutex lets the error be read while load() holds m_load_mutex through its long
  // requests, and lets load() itself set the error without locking the same mutex twice.
  std::lock_guard g(m_error_mutex);
  return m_error;
}

void wfs_service_layer::set_error(QString text) {
  std::lock_guard g(m_error_mutex);
  m_error = std::move(text);
}

// The box has to be in the system cs already; nothing is transformed here. A null or empty box
// leaves BBOX out, which asks for features from everywhere.
QString wfs_service_layer::request_url(const QString& type_name, const extent* box,
                                       const std::optional<coord_system>& cs, int start_index) const {
  QUrl u(m_base);
  QUrlQuery q;
  for (auto& [k, v] : m_extra) q.addQueryItem(k, v);
  // Version 2.x renamed parameters: 2.0.0 sends TYPENAMES and COUNT, 1.1.0 sends TYPENAME and
  // MAXFEATURES.
  bool v2 = m_version.startsWith(QLatin1String("2."));
  bool v100 = m_version == QLatin1String("1.0.0");
  q.addQueryItem("SERVICE", "WFS");
  q.addQueryItem("VERSION", m_version);
  q.addQueryItem("REQUEST", "GetFeature");
  q.addQueryItem(v2 ? "TYPENAMES" : "TYPENAME", type_name);
  QString srs;
  bool swap = false;
  if (cs && cs->epsg() > 0) {
    // 1.0.0 names systems as EPSG:n in x/y order; later versions by URN in the system's own axis order
    srs = v100 ? QString("EPSG:%1").arg(cs->epsg()) : QString("urn:ogc:def:crs:EPSG::%1").arg(cs->epsg());
    swap = !v100 && northing_first(cs->epsg());
    q.addQueryItem("SRSNAME", srs);
  }
  if (box && !box->empty()) {
    auto n = [](double v) { return QString::number(v, 'f', 8); };
    // Longitudes 14 to 24 and latitudes 49 to 55 in EPSG:4326 go out as 49,14,55,24 in version
    // 2.0.0 and as 14,49,24,55 in 1.0.0. The system name follows as a fifth member, so the server
    // need not assume one.
    QStringList b = swap ? QStringList{n(box->ymin), n(box->xmin), n(box->ymax), n(box->xmax)}
                         : QStringList{n(box->xmin), n(box->ymin), n(box->xmax), n(box->ymax)};
    if (!srs.isEmpty()) b << srs;
    q.addQueryItem("BBOX", b.join(','));
  }
  if (m_options.paging) {
    q.addQueryItem("STARTINDEX", QString::number(start_index));
    q.addQueryItem(v2 ? "COUNT" : "MAXFEATURES", QString::number(m_options.page_size));
  }
  u.setQuery(q);
  return u.toString(QUrl::FullyEncoded);
}

// With BBoxIgnored the service is asked once for everything. Otherwise a view inside one box
// already tried in the same system needs no request; several boxes that cover it jointly do not
// count. A new request is widened by half the longer side, 500 units for a view of 1000 by 600.
void wfs_service_layer::prepare_view(const extent& box, const std::optional<coord_system>& map_cs) {
  if (m_options.bbox_ignored) {
    if (!m_all_tried) load(box, map_cs);
    return;
  }
  int code = map_cs ? map_cs->epsg() : 0;
  for (auto& [c, e] : m_tried)
    if (c == code && e.xmin <= box.xmin && e.ymin <= box.ymin && e.xmax >= box.xmax && e.ymax >= box.ymax) return;
  // A margin around the view: the strips and tiles of one picture, and short pans, need no request of
  // their own.
  load(box.grown(std::max(box.width(), box.height()) / 2), map_cs);
}

bool wfs_service_layer::load(const extent& box, const std::optional<coord_system>& box_cs) {
  std::lock_guard g(m_load_mutex);
  detail::gdal_init();
  QUrl u(m_base);
  if (!u.isValid() || (u.scheme() != "http" && u.scheme() != "https") || m_types.isEmpty()) return false;
  // Attempts are recorded before the requests, so failed ones count too: redrawing the same view
  // does not ask a failing service again and again. A direct call to load() does try again.
  m_all_tried = m_all_tried || m_options.bbox_ignored;
  if (!m_options.bbox_ignored) m_tried.emplace_back(box_cs ? box_cs->epsg() : 0, box);
  bool ok = true;
  // load_type() stands on the left of the && so that it runs for each type even after one has
  // failed. The error is cleared only when all of them succeeded.
  for (size_t i = 0; i < m_subs.size(); ++i) ok = load_type(i, m_options.bbox_ignored ? nullptr : &box, box_cs) && ok;
  if (ok) set_error({});
  if (!m_subs.empty() && m_subs.front()->cs.epsg() != 0) cs = m_subs.front()->cs;
  m_extent = bounds();
  return ok;
}

bool wfs_service_layer::load_type(size_t i, const extent* box, const std::optional<coord_system>& want) {
  vector_layer& sub = *m_subs[i];
  auto& ids = m_ids[i];
  detail::gdal_quiet quiet;
  std::unique_ptr<transformer> to_layer;
  // No system has the code -1, so the first layer read sets up the transformer; after that it is
  // rebuilt just when the source system changes.
  int to_layer_from = -1;
  // At the fallback size of 500 features the page limit allows 1000000 features per type. A
  // failure on a later page returns false, but the pages taken before it stay in the sub-layer.
  for (int page = 0, start = 0; page < k_max_pages; ++page) {
    auto r = kit::net::get(request_url(m_types[static_cast<qsizetype>(i)], box, want, start).toStdString(), k_timeout,
                           k_max_strona);
    if (QString why = failure_of(r); !why.isEmpty()) {
      set_error(why);
      return false;
    }
    // The last GDAL message may stem from an earlier page, so the one present before this answer
    // is kept and compared once the page has been read.
    const std::string error_before = detail::gdal_quiet::last();
    gml_answer answer(r.body, m_options.text_fields);
    if (!answer.ds()) {
      set_error("Usługa WFS nie zwróciła obiektów GML: " + qs(r.body.substr(0, 300)));
      return false;
    }
    // These count different things: got is the number of features the server sent, known ones and
    // those without geometry included, while added is the number of new shapes. Paging has to
    // follow got, because the server counts features.
    int got = 0, added = 0;
    std::vector<std::unique_ptr<shape>> shapes;
    // A page is taken whole or not at all: an answer cut short is read by the driver up to
    // the break, and its first features are no page of the service.
    struct feature_read {
      std::unique_ptr<shape> s;
      std::vector<std::pair<int, value>> fields;
    };
    std::vector<feature_read> page_shapes;
    // Keys of this page wait here until it is accepted. Put into ids at once, they would make
    // features of a discarded page look loaded, and a later load would skip them.
    std::unordered_set<std::string> page_keys;
    for (auto* ol : answer.ds()->GetLayers()) {
      int from = detail::epsg_of(ol->GetSpatialRef());
      // An answer that names no system is taken to be in the one that was asked for.
      if (from == 0 && want) from = want->epsg();
      // the first features fix the sub-layer's system: the one asked for, else the answer's
      if (sub.cs.epsg() == 0 && sub.count() == 0)
        if (auto c = coord_system::by_epsg(want ? want->epsg() : from)) sub.cs = *c;
      if (from != to_layer_from) {
        to_layer.reset();
        to_layer_from = from;
        if (from != 0 && sub.cs.epsg() != 0 && from != sub.cs.epsg())
          if (auto c = coord_system::by_epsg(from)) to_layer = std::make_unique<transformer>(*c, sub.cs);
      }
      auto* defn = ol->GetLayerDefn();
      // Maps the answer's field positions to those of the sub-layer, since the two need not have
      // the same order.
      std::vector<int> index(defn->GetFieldCount(), -1);
      std::vector<field_type> types(defn->GetFieldCount());
      for (int k = 0; k < defn->GetFieldCount(); ++k) {
        auto* fd = defn->GetFieldDefn(k);
        types[k] = detail::field_type_of(*fd);
        int width = fd->GetWidth();
        if (types[k] == field_type::text && width <= 0) width = 254;
        index[k] = sub.add_field(fd->GetNameRef(), types[k], width, fd->GetPrecision());
      }
      ol->ResetReading();
      for (auto& f : *ol) {
        ++got;
        shapes.clear();
        detail::shapes_of(f->GetGeometryRef(), shapes);
        if (shapes.empty()) continue;
        // The key is built before the shapes are transformed and moved out below, so a geometry
        // key uses the coordinates as the service sent them.
        const std::string key = feature_key(*f, *shapes.front());
        if (ids.count(key) || !page_keys.insert(key).second) continue;
        // A feature may yield several shapes; each becomes its own shape with a copy of the
        // feature's fields, all under one key.
        for (auto& s : shapes) {
          if (bad_vertex(*s)) continue;  // a coordinate that is no place is never drawn
          // A shape that cannot be brought into the sub-layer's system is left out, as its raw
          // coordinates would land in the wrong place.
          if (to_layer && (!to_layer->valid() || !to_layer->forward(*s))) continue;
          feature_read fr{std::move(s), {}};
          for (size_t k = 0; k < index.size(); ++k)
            if (index[k] >= 0) fr.fields.emplace_back(index[k], detail::value_of(*f, static_cast<int>(k), types[k]));
          page_shapes.push_back(std::move(fr));
          ++added;
        }
      }
    }
    if (const std::string e = detail::gdal_quiet::last(); e != error_before && !e.empty()) {
      set_error("Usługa WFS zwróciła uszkodzoną odpowiedź: " + qs(e));
      return false;
    }
    // From here on the page is accepted: keys and shapes enter the layer together, after the last
    // check that could reject them.
    ids.insert(page_keys.begin(), page_keys.end());
    for (auto& fr : page_shapes) {
      shape* a = sub.add_shape(*fr.s, false);
      for (auto& [k, v] : fr.fields) a->set_field(k, v);
    }
    // the last page is a short one; a page of nothing new means the server does not page
    if (!m_options.paging || got < m_options.page_size || added == 0) break;
    // The next page starts after what really came. With pages of 500, 500 and 120 features the
    // starts are 0, 500 and 1000, and the third page ends the loop because it is short.
    start += got;
  }
  sub.recalc_extent();
  return true;
}

std::unique_ptr<wfs_service_layer> wfs_layer(QString service_url, QString type_name, wfs_options options) {
  return std::make_unique<wfs_service_layer>(std::move(service_url), type_name.split(',', Qt::SkipEmptyParts),
                                             options);
}

// ---------------------------------------------------------------- capabilities

result<std::vector<QString>> wfs_feature_types(QString capabilities_url) {
  QUrl u(capabilities_url);
  if (!u.isValid() || (u.scheme() != "http" && u.scheme() != "https"))
    return std::unexpected(error{("Niepoprawny adres usługi: " + capabilities_url).toStdString()});
  QUrlQuery q(u);
  bool has_request = false;
  for (auto& [k, v] : q.queryItems()) has_request = has_request || same_key(k, "REQUEST");
  // An address that already carries a REQUEST is sent with its query unchanged, so a complete
  // GetCapabilities link works as well as a bare service address.
  if (!has_request) {
    q.addQueryItem("SERVICE", "WFS");
    q.addQueryItem("REQUEST", "GetCapabilities");
    u.setQuery(q);
  }
  auto r = kit::net::get(u.toString(QUrl::FullyEncoded).toStdString(), k_timeout, kit::net::k_max_dokument);
  if (QString why = failure_of(r); !why.isEmpty()) return std::unexpected(error{why.toStdString()});
  QXmlStreamReader x(QByteArray::fromStdString(r.body));
  std::vector<QString> names;
  // depth_in_type is 0 outside a FeatureType, 1 directly inside it and higher within its children.
  // A Name counts at 1 only: a Keywords child raises the depth to 2, so a Name inside it is passed
  // over. readElementText() consumes the closing tag too, so the depth stays right after a Name.
  int in_list = 0, depth_in_type = 0;
  bool capabilities = false;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement()) {
      if (x.name().endsWith(QLatin1String("Capabilities"))) capabilities = true;
      if (x.name() == QLatin1String("FeatureTypeList")) ++in_list;
      else if (in_list && x.name() == QLatin1String("FeatureType")) depth_in_type = 1;
      else if (depth_in_type == 1 && x.name() == QLatin1String("Name")) names.push_back(x.readElementText().trimmed());
      else if (depth_in_type > 0) ++depth_in_type;
    } else if (x.isEndElement()) {
      if (x.name() == QLatin1String("FeatureTypeList")) --in_list;
      else if (x.name() == QLatin1String("FeatureType")) depth_in_type = 0;
      else if (depth_in_type > 1) --depth_in_type;
    }
  }
  // Well-formed XML of another kind, such as a web page, is refused because no element name ends
  // in Capabilities. A real description without types is no error and gives an empty list.
  if (x.hasError() || !capabilities)
    return std::unexpected(error{"Usługa WFS nie podała opisu usługi (GetCapabilities)"});
  return names;
}

}  // namespace kit::gis
