#include "common/pliki_zaznaczen.h"

#include <set>

#include "kit/io/codepage.h"
#include "kit/io/files.h"
#include "kit/io/text.h"
#include "kit/utf8.h"

namespace dira {

namespace {

namespace fs = std::filesystem;

std::string obciete(std::string_view s) { return std::string(kit::trim(s)); }

}  // namespace

std::string tekst_zaz(const std::vector<std::string>& identyfikatory) {
  std::string tekst;
  for (const auto& i : identyfikatory) tekst += i + "\r\n";
  const auto cp = kit::io::unencodable(tekst, kit::io::codepage::cp1250).empty() ? kit::io::codepage::cp1250
                                                                                  : kit::io::codepage::utf8_bom;
  const auto bajty = kit::io::from_utf8(tekst, cp);
  return {reinterpret_cast<const char*>(bajty.data()), bajty.size()};
}

bool zapisz_zaz(const fs::path& plik, const std::vector<std::string>& identyfikatory) {
  return kit::io::write_file_atomic(plik, tekst_zaz(identyfikatory));
}

std::vector<std::string> linie_zaz(std::string_view tekst) {
  const std::string utf8 = kit::io::to_utf8(tekst, kit::io::codepage::detect);
  std::vector<std::string> out;
  for (auto l : kit::io::split_lines(utf8)) out.emplace_back(l);
  return out;
}

std::optional<std::vector<std::string>> czytaj_zaz(const fs::path& plik) {
  const auto bajty = kit::io::read_file_bytes(plik);
  if (!bajty) return std::nullopt;
  return linie_zaz(*bajty);
}

dopasowanie_zaz dopasuj_zaz(const std::vector<std::string>& linie, const std::vector<wiersz_listy>& wiersze) {
  dopasowanie_zaz d;
  std::set<std::string> szukane;
  for (const auto& l : linie)
    if (auto t = obciete(l); !t.empty()) szukane.insert(std::move(t));
  std::set<std::string> znalezione;
  for (const auto& w : wiersze) {
    auto t = obciete(w.idd);
    if (!szukane.contains(t)) continue;
    d.do_zaznaczenia.push_back(w.id);
    znalezione.insert(std::move(t));
  }
  std::set<std::string> zgloszone;
  for (const auto& l : linie) {
    auto t = obciete(l);
    if (!t.empty() && !znalezione.contains(t) && zgloszone.insert(t).second) d.brakujace.push_back(std::move(t));
  }
  return d;
}

}  // namespace dira
