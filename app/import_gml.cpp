#include "app/import_gml.h"

#include <fstream>
#include <regex>

#include "app/projekt.h"
#include "common/katalogi.h"
#include "common/opcje.h"
#include "kit/io/files.h"

namespace dira {
namespace {

importer_gml& importer() {
  static importer_gml i;
  return i;
}

std::string male_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool na_liscie(const std::string& lista, const std::string& nazwa) {
  size_t start = 0;
  while (start <= lista.size()) {
    const size_t sep = lista.find(';', start);
    if (lista.substr(start, sep == std::string::npos ? std::string::npos : sep - start) == nazwa) return true;
    if (sep == std::string::npos) break;
    start = sep + 1;
  }
  return false;
}

}  // namespace

void ustaw_importer_gml(importer_gml i) { importer() = std::move(i); }
bool jest_importer_gml() { return static_cast<bool>(importer()); }

std::string pytanie_duplikat(const std::string& nazwa) {
  return "Plik o nazwie \"" + nazwa + "\" jest już na liście wczytanych plików. Czy chcesz kontynuować import?";
}

bool wczytaj_gml(projekt& p, zadanie_importu zadanie, const interfejs_importu& ui) {
  if (!p.otwarty()) return false;
  const std::string nazwa = zadanie.plik.filename().string();
  if (na_liscie(opc_get_str(opc_projekt, "plik_gml", ""), nazwa) && !(ui.potwierdz && ui.potwierdz(pytanie_duplikat(nazwa))))
    return false;
  if (!importer()) return false;
  const auto wynik = importer()(*p.Database(), zadanie);
  opc_wczytaj(opc_projekt);
  if (!wynik.ok) return false;
  opc_set_bool(opc_projekt, "RCW", zadanie.rcw);
  if (ui.po_imporcie) ui.po_imporcie();
  return true;
}

bool wczytaj_gml_bezposrednio(projekt& p, const std::filesystem::path& dir_user, zadanie_importu zadanie,
                              const interfejs_importu& ui) {
  if (!plik_dostepny(zadanie.plik, true)) return false;
  static const std::regex tymczasowy(R"(beznazwy\d+\.kk5)");
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir_user, ec)) {
    const auto n = e.path().filename().string();
    if (!std::regex_match(n, tymczasowy) || kit::io::file_in_use(e.path())) continue;
    if (p.otwarty() && p.plik() == e.path()) p.new_ui();
    std::filesystem::remove(e.path(), ec);
  }
  for (int n = 1; n < 10000; ++n) {
    const auto plik = dir_user / ("beznazwy" + std::to_string(n) + ".kk5");
    if (std::filesystem::exists(plik, ec) && kit::io::file_in_use(plik)) continue;
    if (p.db_open(plik) != wynik_otwarcia::otwarty) continue;
    return wczytaj_gml(p, std::move(zadanie), ui);
  }
  return false;
}

int wersja_gml_pliku(const std::filesystem::path& plik) {
  if (male_ascii(plik.extension().string()) != ".gml") return 0;
  std::ifstream in(plik);
  if (!in) return 0;
  bool stary = false, rcn2021 = false;
  std::string linia;
  while (std::getline(in, linia)) {
    linia = male_ascii(std::move(linia));
    if (linia.find("egb_ogolnyobiekt") != std::string::npos ||
        linia.find("rejestrceniwartoscinieruchomosci") != std::string::npos)
      stary = true;
    if (linia.find("rejestrcennieruchomosci") != std::string::npos) rcn2021 = true;
    if (linia.find("gml:featuremember") != std::string::npos) break;
  }
  return rcn2021 || !stary ? 2021 : 2015;
}

}  // namespace dira
