/*
 * Builds the lists of layer names for the dialogs, the second made from the first by adding two
 * fixed entries.
 */
#include "reports/warstwy_wzde.h"

#include <algorithm>

#include "kit/utf8.h"
#include "map_service/warstwy_pomoc.h"
#include "model/wiersze_redakcji.h"

namespace dira {

std::vector<std::string> warstwy_budynkow(usluga_mapy& m) {
  std::vector<std::string> out;
  for (const auto& nazwa : m.nazwy_warstw({.wektorowe = true})) {
    const std::string n = nazwa.toStdString();
    if (war_systemowa(n) || wiersz_redakcji(n)) continue;
    out.push_back(n);
  }
  // std::unique drops only equal neighbours, so the sort must come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<std::string> warstwy_nowych_dzialek(usluga_mapy& m) {
  auto w = warstwy_budynkow(m);
  w.push_back("Moje notatki");
  std::sort(w.begin(), w.end());
  // Inserted after the sort, which keeps it at index 0 whatever the layers are called.
  w.insert(w.begin(), brak_warstwy);
  return w;
}

}  // namespace dira
