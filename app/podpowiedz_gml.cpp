#include "app/podpowiedz_gml.h"

#include "app/import_gml.h"
#include "app/opcje_wpisy.h"
#include "common/session.h"
#include "model/opcje.h"

namespace dira {

std::string pierwsza_nazwa_pliku(std::string_view pole) {
  const auto a = pole.find('"');
  if (a == std::string_view::npos) return std::string(pole);
  const auto b = pole.find('"', a + 1);
  return std::string(pole.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1));
}

std::optional<podpowiedz_gml> podpowiedz_wersji_gml(const std::filesystem::path& folder, std::string_view pole) {
  if (!opcje_sesji().czytaj(opc::hint_wer_gml, std::to_string(session().akt_user_id))) return std::nullopt;
  const std::filesystem::path nazwa = pierwsza_nazwa_pliku(pole);
  if (nazwa.empty()) return std::nullopt;
  const auto plik = nazwa.is_absolute() ? nazwa : folder / nazwa;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(plik, ec)) return std::nullopt;
  // wersja_gml_pliku answers 0 for a name that is not ".gml" (any case) or cannot be read.
  const int wersja = wersja_gml_pliku(plik);
  if (wersja == 0) return std::nullopt;
  return podpowiedz_gml{"Wersja GML: " + std::to_string(wersja), plik.filename().string()};
}

}  // namespace dira
