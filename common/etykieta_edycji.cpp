#include "common/etykieta_edycji.h"

#include <cmath>
#include <cstdlib>

#include "common/konwersje.h"

namespace dira {

int wysokosc_etykiety(std::string_view tekst) {
  // A Polish decimal comma is a decimal point like any other.
  std::string t;
  bool kropka = false;
  for (size_t i = 0; i < tekst.size(); ++i) {
    const char c = tekst[i];
    if (c >= '0' && c <= '9') {
      t += c;
    } else if ((c == '.' || c == ',') && !kropka) {
      t += '.';
      kropka = true;
    } else if (!(i == 0 && (c == '-' || c == '+'))) {
      break;
    } else {
      t += c;
    }
  }
  const double v = t.empty() ? 0 : std::strtod(t.c_str(), nullptr);
  const double mm = v == 0 || !std::isfinite(v) ? 1.8 : v;
  return static_cast<int>(std::nearbyint(mm * 10));
}

std::string wysokosc_txt(int size) { return liczba_txt(size / 10.0, 1); }

}  // namespace dira
