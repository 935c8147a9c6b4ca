/*
 * Tests the form of an e-mail address without contacting anything: poprawny_email splits it at the
 * first "@", checks lengths and dots, then runs both parts through the character list, which also
 * refuses a second "@".
 */
#include "app/adres_email.h"

namespace dira {
namespace {

bool dozwolony_znak(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.' || c == '_';
}

bool same_dozwolone(std::string_view s) {
  for (char c : s)
    if (!dozwolony_znak(c)) return false;
  return true;
}

}  // namespace

bool poprawny_email(std::string_view adres) {
  const size_t malpa = adres.find('@');
  if (malpa == std::string_view::npos) return false;
  for (std::string_view zle : {"..", "@@", ".@"})
    if (adres.find(zle) != std::string_view::npos) return false;
  if (adres.front() == '.' || adres.front() == '@') return false;

  const std::string_view lokalna = adres.substr(0, malpa);
  const std::string_view domena = adres.substr(malpa + 1);
  // The length test comes first so that size() - 2 below cannot wrap around. "b.pl" passes (1 + 1
  // <= 2), "bc.p" does not (2 + 1 > 2).
  if (lokalna.empty() || domena.size() < 4) return false;
  const size_t kropka = domena.find('.');
  // Positions count from 1: the first dot at most at length - 2, i.e. two characters after it.
  if (kropka == std::string_view::npos || kropka + 1 > domena.size() - 2) return false;
  return same_dozwolone(lokalna) && same_dozwolone(domena);
}

}  // namespace dira
