#include "common/mapa_uslugi.h"

namespace dira {
namespace {
mapa_uslugi*& zarejestrowana() {
  static mapa_uslugi* m = nullptr;
  return m;
}
}  // namespace

mapa_uslugi* mapa() { return zarejestrowana(); }
void ustaw_mapa(mapa_uslugi* map) { zarejestrowana() = map; }

}  // namespace dira
