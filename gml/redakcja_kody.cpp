// Symbol codes derived from the GML attributes of objects that arrive without one; the drawing
// stages select by code.

#include <functional>

#include "gml/redakcja_wspolne.h"
#include "model/kody_punktow.h"
#include "model/rekordy.h"

namespace dira::red {

namespace {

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
  const kodek_obj& schemat = *k.u.schemat;
  koduj(k, "EGB_PunktGraniczny", [&](const kit::json::doc* a) { return kod_znaku_punktu(schemat, a); });
}

void kody_budynkow(kontekst& k) {
  const kodek_obj& s = *k.u.schemat;
  koduj(k, "EGB_Budynek", [&](const kit::json::doc* a) -> std::string {
    std::string kod = "EGBB01";
    if (s.txt(a, czlon_rej::kondygnacje_nadziemne) == "0" && s.txt(a, czlon_rej::kondygnacje_podziemne) > "0")
      kod = "EGBB01_01";
    const std::string status = s.txt(a, czlon_rej::status_budynku);
    if (status == "4") kod = "EGBB02";
    if (status == "2") kod = "EGBB03";
    return kod;
  });
}

void kody_obiektow_zwiazanych(kontekst& k) {
  const kodek_obj& s = *k.u.schemat;
  koduj(k, "EGB_ObiektTrwaleZwiazanyZBudynkiem", [&](const kit::json::doc* a) -> std::string {
    static const char* const kody[] = {"EGBT07", "EGBG08", "EGBW09", "EGBS10",
                                       "EGBP12_01", "EGBR13", "EGBW14", "EGBP15"};
    const std::string v = s.txt(a, czlon_rej::rodzaj_obiektu_zw);
    if (v.size() == 1 && v[0] >= '1' && v[0] <= '8') return kody[v[0] - '1'];
    return {};
  });
}

void kody_blokow(kontekst& k) {
  const kodek_obj& s = *k.u.schemat;
  koduj(k, "EGB_BlokBudynku", [&](const kit::json::doc* a) -> std::string {
    static const char* const kody[] = {"EGBC03", "EGBC04", "EGBL05", "EGBN11", "EGBP16"};
    const std::string v = s.txt(a, czlon_rej::rodzaj_bloku);
    if (v.size() == 1 && v[0] >= '1' && v[0] <= '5') return kody[v[0] - '1'];
    return {};
  });
}

}  // namespace dira::red
