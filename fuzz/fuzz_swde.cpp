// The SWDE reader: any bytes are refused with a message or read into records, and every record
// converted into objects of the EGiB model as the import converts them (points, land-use
// classes, parcels, the other kinds), never crashing; a coordinate that is no number stops the
// conversion and never reaches an object.
#include <cmath>
#include <cstdlib>

#include "exchange/swde_obiekty.h"
#include "exchange/swde_plik.h"
#include "fuzz/wejscie.h"

namespace {

namespace swde = dira::swde;

void sprawdz(const swde::obiekt& o, const swde::tozsamosc& t) {
  for (const auto& czesc : o.geo.czesci)
    for (const auto& p : czesc)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
  (void)o.wiersz(t);
}

}  // namespace

int main() {
  auto p = swde::plik::odczytaj(dira::fuzz::wejscie());
  if (!p) return 0;
  swde::konwersja k(*p);
  const auto t = swde::tozsamosc_pliku(*p, kit::date_time{45000});
  const auto dalej = [&](const swde::rekord* r) {
    if (k.zla_linia.empty()) return true;
    if (r->numer_linii(k.zla_linia) == 0) std::abort();  // the line is always one of the record's
    return false;
  };
  for (const auto* r : p->rodzaju("RP")) {
    const auto o = swde::punkt_graniczny(k, *r);
    if (!dalej(r)) return 0;
    if (o) sprawdz(*o, t);
  }
  for (const auto* r : p->rodzaju("KLU")) swde::klasouzytek_rekordu(k, *r);
  for (const auto* r : p->rodzaju("DZE")) {
    const auto o = swde::dzialka(k, *r);
    if (!dalej(r)) return 0;
    sprawdz(o, t);
  }
  for (const auto& rr : swde::k_rodzaje)
    for (const auto* r : p->rodzaju(rr.typ)) {
      const auto o = swde::obiekt_rejestru(k, *r, rr.klasa, rr.dopisek);
      if (!dalej(r)) return 0;
      if (std::string_view(rr.typ) == "JDR") k.klasy_jednostek.ustaw(o.klucz, o.typ);
      sprawdz(o, t);
    }
  return 0;
}
