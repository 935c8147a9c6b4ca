#include "app/pisownia.h"

#include <algorithm>

#include "kit/io/ini.h"
#include "kit/utf8.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

bool na_liscie(const std::vector<std::string>& lista, std::string_view rdzen) {
  return std::ranges::any_of(lista, [&](const std::string& s) { return kit::same_name(s, rdzen); });
}

std::vector<std::string> rozdziel_liste(std::string_view tekst) {
  std::vector<std::string> out;
  while (!tekst.empty()) {
    const size_t koniec = std::min(tekst.find_first_of(";,"), tekst.size());
    const std::string_view pozycja = kit::trim(tekst.substr(0, koniec));
    if (!pozycja.empty()) out.emplace_back(pozycja);
    tekst.remove_prefix(std::min(koniec + 1, tekst.size()));
  }
  return out;
}

bool pl_w_folderze(const fs::path& dir_docs) {
  return std::ranges::any_of(kit::text::dictionaries_in(dir_docs),
                             [](const kit::text::dictionary_files& f) { return kit::same_name(f.stem(), slownik_systemowy); });
}

}  // namespace

ustawienia_pisowni czytaj_ustawienia_pisowni(const fs::path& dir_docs) {
  const auto ini = kit::io::ini_file::load(dir_docs / plik_ustawien_pisowni);
  ustawienia_pisowni u;
  u.wlaczona = ini.read_bool("Pisownia", "wlaczona", true);
  u.pomijane = rozdziel_liste(ini.read("Pisownia", "pomin"));
  return u;
}

kit::text::spell_checker& pisownia() {
  static kit::text::spell_checker checker;
  return checker;
}

wynik_pisowni ustaw_pisownie(const fs::path& dir_docs, const fs::path& dir_user) {
  const auto foldery = kit::text::system_dictionary_dirs();
  return ustaw_pisownie(pisownia(), dir_docs, dir_user, foldery);
}

wynik_pisowni ustaw_pisownie(kit::text::spell_checker& checker, const fs::path& dir_docs, const fs::path& dir_user,
                             std::span<const fs::path> foldery_systemowe) {
  const ustawienia_pisowni u = czytaj_ustawienia_pisowni(dir_docs);
  wynik_pisowni w;
  checker.clear();

  if (!na_liscie(u.pomijane, slownik_systemowy) && !pl_w_folderze(dir_docs)) {
    if (auto pliki = kit::text::find_dictionary(slownik_systemowy, foldery_systemowe)) {
      if (auto r = checker.add_dictionary(*pliki))
        w.slowniki.push_back(pliki->stem());
      else
        w.bledy.push_back(r.error());
    }
  }
  auto folder = checker.add_folder(dir_docs, u.pomijane);
  w.slowniki.insert(w.slowniki.end(), folder.loaded.begin(), folder.loaded.end());
  w.bledy.insert(w.bledy.end(), folder.failed.begin(), folder.failed.end());

  if (auto r = checker.open_user_dictionary(dir_user / plik_slownika_uzytkownika); !r) w.bledy.push_back(r.error());
  checker.set_enabled(u.wlaczona);
  w.wlaczona = u.wlaczona;
  return w;
}

}  // namespace dira
