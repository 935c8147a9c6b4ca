#include "app/import_plikow.h"

namespace dira {

std::string podsumowanie_importu(const std::vector<wynik_pliku_importu>& wyniki) {
  std::string t = "Import plików GML zakończony:\n";
  for (const auto& w : wyniki) {
    t += "\n" + w.plik.filename().string() + ": ";
    t += w.ok ? (w.tekst.empty() ? std::string("wczytano.") : w.tekst)
              : "nie wczytano" + (w.tekst.empty() ? std::string(".") : " - " + w.tekst);
  }
  return t;
}

int importuj_pliki(const std::vector<std::filesystem::path>& pliki, const kroki_importu_plikow& k) {
  int ile = 0;
  for (const auto& plik : pliki) {
    std::error_code ec;
    if (!std::filesystem::exists(plik, ec)) {
      if (k.toast) k.toast("BRAK pliku: " + plik.filename().string());
      continue;
    }
    if (k.dostepny && !k.dostepny(plik)) continue;
    k.importuj(plik);
    ++ile;
  }
  return ile;
}

}  // namespace dira
