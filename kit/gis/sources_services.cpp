// The layers of WMS and WMTS services as GDAL's drivers list them.
#include <QUrl>
#include <QUrlQuery>
#include <QXmlStreamReader>
#include <chrono>
#include <gdal_priv.h>

#include "kit/gis/gdal_glue.h"
#include "kit/gis/sources.h"
#include "kit/net/http.h"

namespace kit::gis {

namespace {

// Lists the layers that a WMS or WMTS service offers. service_layers builds the capabilities
// address and downloads the document itself first, so that HTTP failures and the service's own
// error reports reach the caller as readable text. It then opens the same address through GDAL
// with the kind as prefix and turns the numbered subdatasets into entries. For WMTS the downloaded
// body is used once more: wmts_contents reads layer names and matrix sets from it, and they
// complete the entries made from GDAL's names.
QString qs(const std::string& s) { return QString::fromStdString(s); }

/// The capabilities address: GetCapabilities of the kind unless the address names a request.
QUrl capabilities_address(const QString& kind, const QString& url) {
  // Keys are compared without regard to case, so "service=WMS" gains only REQUEST=GetCapabilities.
  // An address that already has a request comes back as given, even when it has no SERVICE.
  QUrl u(url);
  QUrlQuery q(u);
  bool has_request = false, has_service = false;
  for (const auto& [k, v] : q.queryItems()) {
    has_request = has_request || k.compare("REQUEST", Qt::CaseInsensitive) == 0;
    has_service = has_service || k.compare("SERVICE", Qt::CaseInsensitive) == 0;
  }
  if (!has_request) {
    if (!has_service) q.addQueryItem("SERVICE", kind);
    q.addQueryItem("REQUEST", "GetCapabilities");
    u.setQuery(q);
  }
  return u;
}

QString query_value(const QString& url, const char* key) {
  const QUrlQuery q(QUrl(url).query());
  for (const auto& [k, v] : q.queryItems(QUrl::FullyDecoded))
    if (k.compare(QLatin1String(key), Qt::CaseInsensitive) == 0) return v;
  return {};
}

/// "layer=…" and "tilematrixset=…" of a WMTS subdataset name.
QString option_of(const QString& dataset, const char* key) {
  // A key counts only at the start of a comma-separated part: in "WMTS:…,layer=roads" the part
  // "layer=roads" gives "roads" for "layer". The result is empty when no part fits.
  const QString k = QLatin1String(key) + '=';
  for (const QString& part : dataset.split(','))
    if (part.startsWith(k, Qt::CaseInsensitive)) return part.mid(k.size());
  return {};
}

/// Layer identifier → its tile matrix sets, from WMTS capabilities (for what GDAL's names leave
/// out: the layer of a one-layer service and the set of a layer that has one).
std::vector<std::pair<QString, QStringList>> wmts_contents(const std::string& xml) {
  std::vector<std::pair<QString, QStringList>> out;
  QXmlStreamReader x(QByteArray::fromStdString(xml));
  // Layer sets the depth to 1 and its direct children stand at 2. Identifier is taken only at 2,
  // so the Identifier of a Style (depth 3) does not replace the layer's name. TileMatrixSet is
  // taken at any depth inside the layer, since it sits within a link element; definitions outside
  // a Layer meet depth 0 and are passed over.
  int w_warstwie = 0;  // depth inside a Contents/Layer
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement()) {
      if (x.name() == QLatin1String("Layer")) {
        w_warstwie = 1;
        out.emplace_back();
      } else if (w_warstwie > 0) {
        ++w_warstwie;
        // readElementText also consumes the closing tag, so the end-element branch will not see it
        // and the depth has to be lowered here.
        if (w_warstwie == 2 && x.name() == QLatin1String("Identifier")) out.back().first = x.readElementText().trimmed(), --w_warstwie;
        else if (x.name() == QLatin1String("TileMatrixSet")) out.back().second << x.readElementText().trimmed(), --w_warstwie;
      }
    } else if (x.isEndElement() && w_warstwie > 0) {
      --w_warstwie;
    }
  }
  return out;
}

}  // namespace

result<std::vector<service_layer_info>> service_layers(QString kind, QString capabilities_url) {
  kind = kind.toUpper();
  if (kind != "WMS" && kind != "WMTS") return std::unexpected(error{"Nieobsługiwany rodzaj usługi: " + kind.toStdString()});
  QUrl u(capabilities_url);
  if (!u.isValid() || (u.scheme() != "http" && u.scheme() != "https"))
    return std::unexpected(error{("Niepoprawny adres usługi: " + capabilities_url).toStdString()});
  const QString address = capabilities_address(kind, capabilities_url).toString(QUrl::FullyEncoded);
  auto r = kit::net::get(address.toStdString(), std::chrono::seconds(30), kit::net::k_max_dokument);
  // ok() speaks only of the transfer; a completed answer outside 200–299 is a failure too. Only
  // r.unreachable gives the code service_unreachable, other failures carry 0.
  if (!r.ok() || r.status < 200 || r.status > 299) {
    QString why = r.ok() ? QString("HTTP %1 %2").arg(r.status).arg(qs(r.status_text)).trimmed() : qs(r.error);
    return std::unexpected(error{why.toStdString(), r.unreachable ? service_unreachable : 0});
  }
  // Services may send an error report with status 200, so the body is searched as well. At most
  // its first 300 bytes go into the message.
  if (r.body.find("ServiceException") != std::string::npos || r.body.find("ExceptionReport") != std::string::npos)
    return std::unexpected(error{"Usługa odpowiedziała raportem błędu: " + r.body.substr(0, 300)});

  detail::gdal_init();
  // Clears any older error, so that the message read after a failed Open belongs to this call.
  CPLErrorReset();
  const std::string ds = (kind + ':').toStdString() + address.toStdString();
  GDALDatasetUniquePtr d(GDALDataset::Open(ds.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!d) {
    std::string why = CPLGetLastErrorMsg();
    return std::unexpected(error{why.empty() ? "GDAL nie odczytał opisu usługi" : why});
  }
  std::vector<service_layer_info> out;
  char** sub = d->GetMetadata("SUBDATASETS");
  // Subdatasets are numbered from 1 without gaps, so the first number without a name ends the
  // list.
  for (int i = 1;; ++i) {
    const char* n = CSLFetchNameValue(sub, ("SUBDATASET_" + std::to_string(i) + "_NAME").c_str());
    if (!n) break;
    const char* desc = CSLFetchNameValue(sub, ("SUBDATASET_" + std::to_string(i) + "_DESC").c_str());
    service_layer_info e;
    e.dataset = QString::fromUtf8(n);
    e.title = desc ? QString::fromUtf8(desc) : QString();
    if (kind == "WMTS") {
      e.name = option_of(e.dataset, "layer");
      e.matrix_set = option_of(e.dataset, "tilematrixset");
    } else {
      // Cuts the "WMS:" prefix so that the rest parses as the service's own address.
      e.name = query_value(e.dataset.mid(e.dataset.indexOf(':') + 1), "LAYERS");
    }
    out.push_back(std::move(e));
  }
  if (kind == "WMTS") {
    const auto contents = wmts_contents(r.body);
    // A service of one layer in one matrix set has no subdatasets: the dataset is that layer.
    if (out.empty() && !contents.empty()) {
      // The matrix set stays empty here; the loop below fills it if the layer has exactly one.
      service_layer_info e;
      e.dataset = QString::fromStdString(ds);
      e.name = contents.front().first;
      e.title = e.name;
      out.push_back(std::move(e));
    }
    // With two or more sets the choice is open, so matrix_set stays empty rather than taking the
    // first.
    for (auto& e : out)
      if (e.matrix_set.isEmpty())
        for (const auto& [id, sets] : contents)
          if (id == e.name && sets.size() == 1) e.matrix_set = sets.front();
  }
  return out;
}

}  // namespace kit::gis
