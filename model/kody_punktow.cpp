/*
 * Reads the codes of a point and chooses its sign code from them. The pkt_ functions look first at
 * the linked survey point and then at the point's own attributes; their _wl variants read the own
 * attributes only. The kod_znaku functions work on codes alone and keep separate rules for the
 * 2021 schema and for the other one.
 */
#include "model/kody_punktow.h"
#include "model/nazwy_gml2021.h"
#include "model/rekordy.h"

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "model/slowniki.h"
#include "kit/db/store.h"
#include "model/wiersze_redakcji.h"

namespace dira {
namespace {

/// The member of the survey point whose "Numer" is the point's idPunktu; "" without one.
std::string z_punktu_pomiarowego(const kontekst& k, const kit::json::doc* attr, std::string_view member) {
  // No number, no database, no matching row and unparsable attributes all end in "", which makes
  // kod() turn to the point's own attributes.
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
  // The older name counts only when the 2021 member is empty and the project is not 2021. An empty
  // nazwa_2015 means there is no older counterpart; a null mapa passes the older text on
  // unchanged.
  std::string kod = json_txt(nazwa_2021, attr);
  if (kod.empty() && !kodek(k).gml2021() && !nazwa_2015.empty()) {
    kod = json_txt(nazwa_2015, attr);
    if (mapa) kod = mapa(kod);
  }
  return kod;
}

std::string kod(const kontekst& k, const kit::json::doc* attr, std::string_view member, std::string_view nazwa_2021,
                std::string_view nazwa_2015, std::string (*mapa)(std::string_view)) {
  if (!attr) return {};
  // The choice is made per member: a survey point that lacks one code still supplies the others,
  // so the codes of one point can come from both sources.
  std::string wynik = z_punktu_pomiarowego(k, attr, member);
  if (wynik.empty()) wynik = wlasny(k, attr, nazwa_2021, nazwa_2015, mapa);
  return wynik;
}

bool jeden_z(std::string_view v, std::initializer_list<std::string_view> l) {
  for (const auto x : l)
    if (v == x) return true;
  return false;
}

}  // namespace

std::string kod_znaku_punktu(const kodek_obj& schemat, const kit::json::doc* a) {
  const std::string s = schemat.txt(a, czlon_rej::stabilizacja);
  // In 2021 the stabilisation alone decides, and an empty or unlisted value gives EGPGN.
  if (schemat.gml2021()) return jeden_z(s, {"3", "4", "5", "6"}) ? "EGPGS" : "EGPGN";
  const std::string z = schemat.txt(a, czlon_rej::zrodlo_danych), b = schemat.txt(a, czlon_rej::blad_polozenia);
  const bool z1 = jeden_z(z, {"1", "3", "5", "6"}), z2 = jeden_z(z, {"2", "4", "7", "8", "9"});
  // A missing error code counts as not b12. So source "2", no error code and stabilisation "1"
  // give EGBP04_3a, while source "1" with error "3" fits no rule and gives "".
  const bool b12 = jeden_z(b, {"1", "2"});
  const bool s34 = jeden_z(s, {"3", "4"}), s12 = jeden_z(s, {"1", "2"});
  if (z1 && b12 && s34) return "EGBP04_02";
  if (z2 && !b12 && s34) return "EGBP04_2a";
  if (z1 && b12 && s12) return "EGBP04_03";
  if (z2 && !b12 && s12) return "EGBP04_3a";
  return {};
}

std::string kod_znaku_z_kodow(const kodek_obj& schemat, std::string_view spd, std::string_view isd,
                              std::string_view stb) {
  if (stb.empty()) return {};
  if (schemat.gml2021()) return pkt_gr_znak(stb);
  const bool s34 = stb == "3" || stb == "4", s12 = stb == "1" || stb == "2";
  // Both codes must agree: "1" with "2" gives no sign, and neither does stabilisation "5" in this
  // branch.
  if (spd == "1" && isd == "1") return s34 ? "EGBP04_02" : s12 ? "EGBP04_03" : "";
  if (spd == "2" && isd == "2") return s34 ? "EGBP04_2a" : s12 ? "EGBP04_3a" : "";
  return {};
}

// Always yields a sign. Outside 2021 a stabilisation of "5" gets EGBP04_02 here, though
// kod_znaku_punktu gives it none.
std::string kod_znaku_ze_stabilizacji(const kodek_obj& schemat, std::string_view stb) {
  const bool stabilizowany = jeden_z(stb, {"3", "4", "5", "6"});
  if (schemat.gml2021()) return stabilizowany ? "EGPGS" : "EGPGN";
  return stabilizowany ? "EGBP04_02" : "EGBP04_03";
}

std::string warstwa_znakow_stabilizowanych(const kodek_obj& schemat) {
  // "3" counts as stabilised in both schemas, so the layer is that of EGPGS or EGBP04_02.
  return klasa_redakcji(kod_znaku_ze_stabilizacji(schemat, "3"));
}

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
  // kod() checks for null attributes before calling wlasny(), which has no check of its own, so
  // the direct callers make it here.
  return attr ? wlasny(k, attr, "sposobPozyskania", "zrodloDanychZRD", zrd_na_spd) : std::string();
}
std::string pkt_isd_wl(const kontekst& k, const kit::json::doc* attr) {
  return attr ? wlasny(k, attr, "spelnienieWarunkowDokl", "bladPolozeniaWzgledemOsnowy", bpo_na_isd) : std::string();
}
std::string pkt_stb_wl(const kontekst& k, const kit::json::doc* attr) {
  // Reads the single name the schema gives, without the second attempt under another name that
  // pkt_stb makes.
  return attr ? json_txt(kodek(k).nazwa(czlon_rej::stabilizacja), attr) : std::string();
}
std::string pkt_ozr_wl(const kontekst&, const kit::json::doc* attr) {
  return attr ? json_txt("oznWMaterialeZrodlowym", attr) : std::string();
}

}  // namespace dira
