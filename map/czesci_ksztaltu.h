#pragma once
// The parts of a shape as the part chooser "Edycja obiektu" lists them before its vertices are
// edited: the whole shape first, named by its kind, then each further part, an inner ring of a
// polygon as an enclave.

#include <string>
#include <vector>

#include "kit/gis/shape.h"

namespace dira {

struct czesc_ksztaltu {
  std::string nazwa;
  int part = 0;
  friend bool operator==(const czesc_ksztaltu&, const czesc_ksztaltu&) = default;
};

/// Part 0 "Obiekt otwarty (polilinia)", "Obiekt zamknięty (poligon)" or "Punkt", then
/// "Część n" for each further part n, "Enklawa n" for a polygon's inner ring.
std::vector<czesc_ksztaltu> czesci_ksztaltu(const kit::gis::shape& s);

/// A shape of the same kind holding only part n of `s` (nothing for a part it has not).
std::unique_ptr<kit::gis::shape> czesc(const kit::gis::shape& s, int n);

}  // namespace dira
