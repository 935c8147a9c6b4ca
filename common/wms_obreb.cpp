#include "common/wms_obreb.h"

#include <chrono>

#include "common/konwersje.h"
#include "kit/net/http.h"

namespace dira {

std::string wms_kieg_adres = "https://integracja.gugik.gov.pl";

std::string adres_wms_obrebu(double e, double n) {
  return wms_kieg_adres +
         "/cgi-bin/KrajowaIntegracjaEwidencjiGruntow/wss/service/pub/guest/G2_GO_WMS/MapServer/WMSServer"
         "?VERSION=1.1.1&SERVICE=WMS&REQUEST=GetFeatureInfo&LAYERS=Dzialki&SRS=EPSG:2180&BBOX=" +
         liczba_txt(e, 3) + "," + liczba_txt(n, 3) + "," + liczba_txt(e + 0.001, 3) + "," + liczba_txt(n + 0.001, 3) +
         "&WIDTH=2&HEIGHT=2&TRANSPARENT=TRUE&INFO_FORMAT=text/xml&styles=&query_layers=Dzialki&X=1&Y=1";
}

std::string tekst_po_znaczniku(std::string_view marker, std::string_view text) {
  const auto pos = marker.empty() ? std::string_view::npos : text.find(marker);
  if (pos == std::string_view::npos) return {};
  std::string rest(text.substr(pos + 1));
  wytnij_token(rest, '>');
  // Answers put the value on its own line: blanks and line breaks after ">" are no part of it.
  rest.erase(0, rest.find_first_not_of(" \t\r\n"));
  return wytnij_token(rest, '<');
}

std::string obreb_z_odpowiedzi(std::string_view answer) {
  const std::string id = tekst_po_znaczniku("Identyfikator działki", answer);
  // 13 characters of a national parcel identifier are its precinct: "141201_1.0001".
  return id.substr(0, 13);
}

std::string obreb_z_wms(double e, double n) {
  // The status is not examined: an error page simply names no parcel.
  const auto res = kit::net::get(adres_wms_obrebu(e, n), std::chrono::milliseconds(10'000), kit::net::k_max_krotka);
  return res.ok() ? obreb_z_odpowiedzi(res.body) : std::string();
}

}  // namespace dira
