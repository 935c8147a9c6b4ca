#include "app/ostatnie_pliki.h"

#include <array>

#include "kit/io/ini.h"

namespace dira {
namespace {

std::array<std::string, ile_ostatnich> wszystkie(const kit::io::ini_file& ini) {
  std::array<std::string, ile_ostatnich> out;
  for (int i = 0; i < ile_ostatnich; ++i) out[static_cast<size_t>(i)] = ini.read("Files", std::to_string(i + 1));
  return out;
}

}  // namespace

std::vector<std::string> czytaj_last(const std::filesystem::path& dir_user) {
  std::vector<std::string> out;
  for (auto& p : wszystkie(kit::io::ini_file::load(dir_user / "last.ini"))) {
    if (p.empty()) break;
    out.push_back(std::move(p));
  }
  return out;
}

bool zapisz_last(const std::filesystem::path& dir_user, const std::string& plik) {
  auto ini = kit::io::ini_file::load(dir_user / "last.ini");
  auto lista = wszystkie(ini);
  int gdzie = ile_ostatnich;  // not listed: everything moves down, entry 16 dropped
  for (int i = 0; i < ile_ostatnich; ++i)
    if (lista[static_cast<size_t>(i)] == plik) gdzie = i + 1;
  for (int i = std::min(gdzie, ile_ostatnich) - 1; i > 0; --i)
    lista[static_cast<size_t>(i)] = lista[static_cast<size_t>(i - 1)];
  lista[0] = plik;
  for (int i = 0; i < ile_ostatnich; ++i) ini.write("Files", std::to_string(i + 1), lista[static_cast<size_t>(i)]);
  return ini.save(dir_user / "last.ini");
}

}  // namespace dira
