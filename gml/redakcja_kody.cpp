// Symbol codes derived from the GML attributes of objects that arrive without one; the drawing
// stages select by code.

#include <functional>
#include <initializer_list>

#include "common/json_attr.h"
#include "gml/redakcja_wspolne.h"
#include "model/rekordy.h"

namespace dira::red {

namespace {

bool jeden_z(const std::string& v, std::initializer_list<std::string_view> lista) {
  for (auto s : lista)
    if (v == s) return true;
  return false;
}

/// Every object of the class without a code (visible or not, redacted or not) gets the code the
/// rule gives from its attributes; an empty answer leaves it alone.
void koduj(kontekst& k, std::string_view klasa,
           const std::function<std::string(const kit::json::doc*)>& regula) {
  for (const auto& z : k.czytaj("(typ=?) and ((kod=?) or (kod is null))", {std::string(klasa), std::string()},
                                "id,attr,kod")) {
    const auto attr = kit::json::doc::parse(tekst(z, "Attr"));
    const std::string kod = regula(attr ? &*attr : nullptr);
    if (!kod.empty()) k.zapisz_kod(z.id, kod);
  }
}

}  // namespace

void kody_punktow_granicznych(kontekst& k) {
  if (k.u.gml2021) {
    koduj(k, "EGB_PunktGraniczny", [](const kit::json::doc* a) -> std::string {
      return jeden_z(json_txt(nazwa_rej(czlon_rej::stabilizacja, true), a), {"3", "4", "5", "6"}) ? "EGPGS" : "EGPGN";
    });
    return;
  }
  koduj(k, "EGB_PunktGraniczny", [](const kit::json::doc* a) -> std::string {
    const std::string z = json_txt("zrodloDanychZRD", a), b = json_txt("bladPolozeniaWzgledemOsnowy", a),
                      s = json_txt(nazwa_rej(czlon_rej::stabilizacja, false), a);
    const bool z1 = jeden_z(z, {"1", "3", "5", "6"}), z2 = jeden_z(z, {"2", "4", "7", "8", "9"});
    const bool b12 = jeden_z(b, {"1", "2"});
    const bool s34 = jeden_z(s, {"3", "4"}), s12 = jeden_z(s, {"1", "2"});
    if (z1 && b12 && s34) return "EGBP04_02";
    if (z2 && !b12 && s34) return "EGBP04_2a";
    if (z1 && b12 && s12) return "EGBP04_03";
    if (z2 && !b12 && s12) return "EGBP04_3a";
    return {};
  });
}

void kody_budynkow(kontekst& k) {
  koduj(k, "EGB_Budynek", [](const kit::json::doc* a) -> std::string {
    std::string kod = "EGBB01";
    if (json_txt("liczbaKondygnacjiNadziemnych", a) == "0" && json_txt("liczbaKondygnacjiPodziemnych", a) > "0")
      kod = "EGBB01_01";
    const std::string status = json_txt("statusBudynku", a);
    if (status == "4") kod = "EGBB02";
    if (status == "2") kod = "EGBB03";
    return kod;
  });
}

void kody_obiektow_zwiazanych(kontekst& k) {
  koduj(k, "EGB_ObiektTrwaleZwiazanyZBudynkiem", [](const kit::json::doc* a) -> std::string {
    static const char* const kody[] = {"EGBT07", "EGBG08", "EGBW09", "EGBS10",
                                       "EGBP12_01", "EGBR13", "EGBW14", "EGBP15"};
    const std::string v = json_txt("rodzajObiektuZwiazanegoZBudynkiem", a);
    if (v.size() == 1 && v[0] >= '1' && v[0] <= '8') return kody[v[0] - '1'];
    return {};
  });
}

void kody_blokow(kontekst& k) {
  koduj(k, "EGB_BlokBudynku", [](const kit::json::doc* a) -> std::string {
    static const char* const kody[] = {"EGBC03", "EGBC04", "EGBL05", "EGBN11", "EGBP16"};
    const std::string v = json_txt("rodzajBloku", a);
    if (v.size() == 1 && v[0] >= '1' && v[0] <= '5') return kody[v[0] - '1'];
    return {};
  });
}

}  // namespace dira::red
