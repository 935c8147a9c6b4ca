#include "common/urzadzenia_pnar.h"

#include <algorithm>
#include <cctype>

namespace dira {

namespace {

std::string_view przytnij(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace

lista_urzadzen czytaj_urzadzenia(const magazyn_opcji& m, const wpis_opcji<std::string_view>& wpis) {
  lista_urzadzen l;
  l.wybrana = m.czytaj(wpis);
  for (int i = 1; i <= max_urzadzen; ++i) {
    auto p = m.czytaj(wpis, std::to_string(i));
    if (p.empty()) break;
    l.pozycje.push_back(std::move(p));
  }
  return l;
}

wynik_opcji zapisz_urzadzenia(magazyn_opcji& m, const wpis_opcji<std::string_view>& wpis, const lista_urzadzen& l) {
  const size_t n = std::min(l.pozycje.size(), static_cast<size_t>(max_urzadzen));
  return m.razem(wpis.miejsce, [&] {
    m.ustaw(wpis, l.wybrana);
    for (size_t i = 0; i < n; ++i) m.ustaw(wpis, l.pozycje[i], std::to_string(i + 1));
    // The empty key ends the list, so that a shorter list does not bring back old items.
    m.ustaw(wpis, "", std::to_string(n + 1));
  });
}

std::string pozycja_urzadzenia(std::string_view opis, std::string_view id) {
  const std::string p = std::string(opis) + " [" + std::string(id) + "]";
  return std::string(przytnij(p));
}

std::string id_urzadzenia(std::string_view pozycja) {
  const auto a = pozycja.find('[');
  if (a == std::string_view::npos) return std::string(przytnij(pozycja));
  const auto b = pozycja.find(']', a + 1);
  return std::string(pozycja.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1));
}

std::string id_urzadzenia_wysylki(std::string_view pozycja) {
  std::string id;
  if (const auto a = pozycja.find('['); a != std::string_view::npos) {
    const auto reszta = przytnij(pozycja.substr(a + 1));
    id = std::string(reszta.substr(0, reszta.empty() ? 0 : reszta.size() - 1));
  } else {
    id = std::string(przytnij(pozycja));
  }
  if (id.find('@') == std::string::npos)
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return id;
}

}  // namespace dira
