/*
 * Splits delimited lists and whole texts into parts, and reads a text file into lines after
 * turning its bytes into UTF-8. The file reader picks the encoding from the first bytes and passes
 * the decoded text to the same line splitter that callers can use directly.
 */
#include "correspondence/teksty.h"

#include <QString>

#include "common/konwersje.h"
#include "kit/io/codepage.h"
#include "kit/io/files.h"

namespace dira {

std::vector<std::string> elementy_listy(std::string_view lista, char sep) {
  std::vector<std::string> r;
  size_t p = 0;
  // With "a, ,b" p goes 0, 2, 4: "a" is kept, the blank item is dropped and "b" is cut at the end
  // of the text. An empty list takes one round and gives nothing.
  while (p <= lista.size()) {
    const size_t k = std::min(lista.find(sep, p), lista.size());
    if (auto e = obetnij_spacje(lista.substr(p, k - p)); !e.empty()) r.push_back(std::move(e));
    p = k + 1;
  }
  return r;
}

bool jest_elementem(std::string_view lista, std::string_view element, char sep) {
  const std::string e = obetnij_spacje(element);
  for (const auto& x : elementy_listy(lista, sep))
    if (x == e) return true;
  return false;
}

std::vector<std::string> linie_tekstu(std::string_view tekst) {
  std::vector<std::string> r;
  size_t p = 0;
  while (p < tekst.size()) {
    size_t k = tekst.find_first_of("\r\n", p);
    if (k == std::string_view::npos) {
      r.emplace_back(tekst.substr(p));
      break;
    }
    r.emplace_back(tekst.substr(p, k - p));
    p = k + 1;
    // Skips the LF of a CR LF pair, which would otherwise add an empty line. Blank lines inside
    // the text are kept; a break at the very end adds none.
    if (tekst[k] == '\r' && p < tekst.size() && tekst[p] == '\n') ++p;
  }
  return r;
}

std::optional<std::vector<std::string>> linie_pliku_ansi(const std::filesystem::path& plik) {
  const auto b = kit::io::read_file_bytes(plik);
  if (!b) return std::nullopt;
  std::string txt;
  if (b->starts_with("\xEF\xBB\xBF")) {
    txt = b->substr(3);
  } else if (b->size() >= 2 && ((*b)[0] == '\xFF' && (*b)[1] == '\xFE')) {
    txt = QString::fromUtf16(reinterpret_cast<const char16_t*>(b->data() + 2), static_cast<qsizetype>((b->size() - 2) / 2))
              .toStdString();
  } else if (b->size() >= 2 && ((*b)[0] == '\xFE' && (*b)[1] == '\xFF')) {
    std::u16string u;
    for (size_t i = 2; i + 1 < b->size(); i += 2)
      u.push_back(static_cast<char16_t>((static_cast<unsigned char>((*b)[i]) << 8) | static_cast<unsigned char>((*b)[i + 1])));
    txt = QString::fromStdU16String(u).toStdString();
  } else {
    txt = kit::io::to_utf8(*b, kit::io::codepage::cp1250);
  }
  return linie_tekstu(txt);
}

}  // namespace dira
