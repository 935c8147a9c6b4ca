#include "model/kody_punktow.h"
#include "model/nazwy_gml2021.h"
#include "model/rekordy.h"

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/db/store.h"

namespace dira {
namespace {

/// The member of the survey point whose "Numer" is the point's idPunktu; "" without one.
std::string z_punktu_pomiarowego(const kontekst& k, const kit::json::doc* attr, std::string_view member) {
  const std::string numer = json_txt("idPunktu", attr);
  auto* db = k.Database;
  if (numer.empty() || !db) return {};
  const auto row = db->retrieve("Obj", "(typ=?) and (jsonget(attr,\"Numer\")=?)", {std::string("Punkty"), numer},
                                "id,Attr");
  if (!row) return {};
  const auto punkt = kit::json::doc::parse(var_txt((*row)["Attr"]));
  return punkt ? json_txt(member, &*punkt) : std::string();
}

/// The 2021 attribute, else in a 2015 project the 2015 attribute through its mapping.
std::string wlasny(const kontekst& k, const kit::json::doc* attr, std::string_view nazwa_2021,
                   std::string_view nazwa_2015, std::string (*mapa)(std::string_view)) {
  std::string kod = json_txt(nazwa_2021, attr);
  if (kod.empty() && !k.gml2021 && !nazwa_2015.empty()) {
    kod = json_txt(nazwa_2015, attr);
    if (mapa) kod = mapa(kod);
  }
  return kod;
}

std::string kod(const kontekst& k, const kit::json::doc* attr, std::string_view member, std::string_view nazwa_2021,
                std::string_view nazwa_2015, std::string (*mapa)(std::string_view)) {
  if (!attr) return {};
  std::string wynik = z_punktu_pomiarowego(k, attr, member);
  if (wynik.empty()) wynik = wlasny(k, attr, nazwa_2021, nazwa_2015, mapa);
  return wynik;
}

}  // namespace

std::string pkt_spd(const kontekst& k, const kit::json::doc* attr) {
  return kod(k, attr, "SPD", "sposobPozyskania", "zrodloDanychZRD", zrd_na_spd);
}
std::string pkt_isd(const kontekst& k, const kit::json::doc* attr) {
  return kod(k, attr, "ISD", "spelnienieWarunkowDokl", "bladPolozeniaWzgledemOsnowy", bpo_na_isd);
}
std::string pkt_stb(const kontekst& k, const kit::json::doc* attr) {
  return kod(k, attr, "STB", "rodzajStabilizacji", "kodStabilizacji", nullptr);
}
std::string pkt_ozr(const kontekst& k, const kit::json::doc* attr) {
  return kod(k, attr, "OZR", "oznWMaterialeZrodlowym", {}, nullptr);
}

std::string pkt_spd_wl(const kontekst& k, const kit::json::doc* attr) {
  return attr ? wlasny(k, attr, "sposobPozyskania", "zrodloDanychZRD", zrd_na_spd) : std::string();
}
std::string pkt_isd_wl(const kontekst& k, const kit::json::doc* attr) {
  return attr ? wlasny(k, attr, "spelnienieWarunkowDokl", "bladPolozeniaWzgledemOsnowy", bpo_na_isd) : std::string();
}
std::string pkt_stb_wl(const kontekst& k, const kit::json::doc* attr) {
  return attr ? json_txt(nazwa_rej(czlon_rej::stabilizacja, k.gml2021), attr) : std::string();
}
std::string pkt_ozr_wl(const kontekst&, const kit::json::doc* attr) {
  return attr ? json_txt("oznWMaterialeZrodlowym", attr) : std::string();
}

}  // namespace dira
