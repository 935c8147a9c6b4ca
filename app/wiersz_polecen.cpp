/*
 * Turns the program's arguments into one text, reads the switches out of it and decides what the
 * start-up opens. The quotes that zbuduj_parametry puts around names are what later lets
 * wolny_argument keep a name with blanks whole. plan_z_wiersza only asks the file system what
 * exists and returns its choice; it opens nothing itself.
 */
#include "app/wiersz_polecen.h"

#include <algorithm>

#include "common/konwersje.h"
#include "kit/utf8.h"

namespace dira {
namespace {

std::string wielkie_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool istnieje_plik(const std::filesystem::path& p) {
  // With the error code an unreadable path counts as no file instead of throwing; a folder is no
  // file either.
  std::error_code ec;
  return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

/// The first argument of the text that is neither a switch nor the value after one, unquoted.
std::string wolny_argument(std::string_view parametry) {
  // Set by a switch, cleared by the value after it: in "-rcn 1 a.gml" the 1 is skipped and a.gml
  // returned. Every switch is taken to have a value, so "-rcn a.gml" yields nothing.
  bool wartosc = false;
  size_t i = 0;
  while (i < parametry.size()) {
    if (parametry[i] == ' ') {
      ++i;
      continue;
    }
    std::string arg;
    if (parametry[i] == '"') {
      const size_t koniec = parametry.find('"', i + 1);
      // Without a closing quote the rest of the text is the argument.
      arg = std::string(parametry.substr(i + 1, koniec == std::string_view::npos ? std::string_view::npos : koniec - i - 1));
      i = koniec == std::string_view::npos ? parametry.size() : koniec + 1;
      if (!wartosc) return arg;
      wartosc = false;
      continue;
    }
    const size_t koniec = std::min(parametry.find(' ', i), parametry.size());
    arg = std::string(parametry.substr(i, koniec - i));
    i = koniec;
    if (arg.front() == '-') wartosc = true;
    else if (wartosc) wartosc = false;
    else return arg;
  }
  return {};
}

}  // namespace

std::string zbuduj_parametry(const std::vector<std::string>& argumenty) {
  std::string out;
  for (const auto& a : argumenty) {
    out += ' ';
    out += !a.empty() && a.front() == '-' ? a : "\"" + a + "\"";
  }
  return out;
}

przelaczniki czytaj_przelaczniki(std::string_view parametry) {
  auto w = [&](std::string_view key) { return param_wartosc(key, parametry); };
  przelaczniki p;
  p.o = w("-o ");
  p.s = w("-s ");
  p.d = w("-d ");
  p.f = w("-f ");
  p.exp = w("-exp ");
  p.t = w("-t ");
  p.p = w("-p ");
  p.rcn = w("-rcn ");
  p.grupyrej = w("-grupyrej ");
  p.war = w("-war ");
  p.rudivi = w("-rudivi ");
  p.xy = w("-xy ");
  p.rozliczklu = w("-rozliczklu ");
  p.impmpzp = w("-impmpzp ");
  return p;
}

std::string przelaczniki::batch_exp(bool wersja_mini) const { return wersja_mini ? std::string() : wielkie_ascii(exp); }

bool przelaczniki::ukryte_okno(bool wersja_mini) const {
  // Goes through batch_exp, so in the reduced configuration -exp alone does not hide the window.
  return !batch_exp(wersja_mini).empty() || rozliczklu == "1" || impmpzp == "1";
}

plan_otwarcia plan_z_wiersza(std::string_view parametry) {
  using rodzaj = plan_otwarcia::rodzaj;
  const auto p = czytaj_przelaczniki(parametry);
  if (istnieje_plik(p.o)) return {rodzaj::projekt_o, p.o, {}};

  const std::string przyciete = obetnij_spacje(parametry);
  std::string calosc(przyciete);
  // For "a.gml" -rcn 1 this leaves a.gml" -rcn, which names no file, so wolny_argument picks the
  // name.
  if (calosc.size() >= 2 && calosc.front() == '"') calosc = calosc.substr(1, calosc.size() - 2);
  // A name with blanks given unquoted is the whole text; else the file beside the switches.
  const std::string nazwa = istnieje_plik(calosc) ? calosc : wolny_argument(przyciete);
  const std::filesystem::path plik{nazwa};
  const auto kropka = nazwa.rfind('.');
  const std::string_view rozszerzenie =
      kropka == std::string::npos ? std::string_view() : std::string_view(nazwa).substr(kropka);
  // A .kk5 or .gml name settles the outcome: when its file is missing the plan is empty and the -s
  // import is not tried.
  if (kit::same_name(rozszerzenie, ".kk5"))
    return istnieje_plik(plik) ? plan_otwarcia{rodzaj::projekt_kk5, plik, {}} : plan_otwarcia{};
  if (kit::same_name(rozszerzenie, ".gml")) {
    if (!istnieje_plik(plik)) return {};
    return {p.rcn == "1" ? rodzaj::rejestr_cen : rodzaj::gml_bez_projektu, plik, {}};
  }

  std::error_code ec;
  const std::filesystem::path folder(p.d);
  const std::filesystem::path zrodlo(p.s.substr(0, p.s.find('|')));
  if (p.d.empty() || !std::filesystem::is_directory(folder, ec) || !istnieje_plik(zrodlo) || p.f.empty()) return {};
  // The project need not exist yet. An absolute -f replaces the -d folder, as path's operator/
  // does.
  return {rodzaj::import_gml, folder / p.f, zrodlo};
}

}  // namespace dira
