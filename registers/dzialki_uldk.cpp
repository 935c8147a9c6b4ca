/*
 * Fetches parcel shapes one input line at a time and stores them in a second, separate phase. The
 * request loop only gathers shapes in memory and lists the lines that failed with a reason, so no
 * operation is opened here while a request is waiting. One operation then writes the gathered
 * shapes, all or none. A point line is parsed and converted before it is sent, while an identifier
 * goes out as typed.
 */
#include "registers/dzialki_uldk.h"

#include <cerrno>
#include <cstdlib>

#include "kit/gis/shape.h"
#include "map_service/geoportal.h"
#include "map_service/sekcje.h"
#include "model/cofnij_wiersze.h"

namespace dira {

namespace {

std::string_view przytnij(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The whole trimmed text must be a number: "12.5" is taken, while "12.5m" gives nothing instead of
// 12.5.
std::optional<double> liczba(std::string_view s) {
  const std::string t(przytnij(s));
  if (t.empty()) return std::nullopt;
  char* koniec = nullptr;
  // strtod sets errno on a range error but never clears it, so an older error would otherwise
  // reject a good number.
  errno = 0;
  const double v = std::strtod(t.c_str(), &koniec);
  if (errno != 0 || koniec != t.c_str() + t.size()) return std::nullopt;
  return v;
}

struct znaleziona {
  std::unique_ptr<kit::gis::shape> ksztalt;
  std::string teryt;
};

}  // namespace

bool adres_uldk_dozwolony(std::string_view adres) {
  if (adres.starts_with("https://")) return true;
  // Each prefix includes the ':' or '/' after the host, so a longer host name that merely begins
  // with "localhost" does not match.
  for (const std::string_view lokalny : {"http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:", "http://localhost/"})
    if (adres.starts_with(lokalny)) return true;
  return false;
}

std::optional<std::pair<double, double>> punkt_linii(std::string_view linia) {
  linia = przytnij(linia);
  const auto p = linia.find(',');
  if (p == std::string_view::npos) return std::nullopt;
  std::string_view reszta = linia.substr(p + 1);
  // Text after a second comma is ignored: "5500000.5, 6500000.25, 101" gives 5500000.5 and
  // 6500000.25.
  if (const auto q = reszta.find(','); q != std::string_view::npos) reszta = reszta.substr(0, q);
  const auto x = liczba(linia.substr(0, p)), y = liczba(reszta);
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

wynik_uldk pobierz_dzialki_uldk(const kontekst& k, const zlecenie_uldk& z, const std::function<bool(int, int)>& postep) {
  wynik_uldk w;
  if (!adres_uldk_dozwolony(z.adres)) {
    w.blad = "Adres usługi ULDK musi zaczynać się od https://";
    return w;
  }
  std::vector<std::string> linie;
  for (const auto& l : z.linie)
    if (!przytnij(l).empty()) linie.emplace_back(przytnij(l));
  // atoi gives 0 for an empty text, which the conversion below replaces with 2180.
  const int kod = std::atoi(z.epsg.c_str());
  std::vector<znaleziona> dzialki;
  for (size_t i = 0; i < linie.size(); ++i) {
    // Three lines report (0,3), (1,3) and (2,3); no call follows the last request.
    if (postep && !postep(static_cast<int>(i), static_cast<int>(linie.size()))) {
      w.przerwano = true;
      break;
    }
    const auto& l = linie[i];
    dzialka_uldk d;
    if (z.punkty) {
      const auto p = punkt_linii(l);
      if (!p) {
        w.bez_dzialki.push_back({l, "to nie są współrzędne X,Y"});
        continue;
      }
      // The service is asked in PL-1992: a point of another system is converted first.
      const auto q = do_2180(kod > 0 ? kod : 2180, {p->second, p->first});
      if (!q) {
        w.bez_dzialki.push_back({l, "nie można przeliczyć punktu do układu 1992"});
        continue;
      }
      // The axis order flips twice: the line has northing first, the point given to do_2180 has
      // easting first, and this call takes y before x again.
      d = pobierz_dzialke(z.adres, "", q->y, q->x, z.czas);
    } else {
      d = pobierz_dzialke(z.adres, l, 0, 0, z.czas);
    }
    if (!d.ksztalt) {
      w.bez_dzialki.push_back({l, d.blad.empty() ? std::string("nie znaleziono działki") : d.blad});
      continue;
    }
    // For a point the identifier is known only from the answer; otherwise the line itself is kept
    // as the identifier.
    dzialki.push_back({std::move(d.ksztalt), z.punkty ? d.teryt : l});
  }
  if (dzialki.empty()) return w;
  const int64_t pierwsza = jako_operacja(k, "Działki z usługi ULDK", [&]() -> int64_t {
    std::vector<int64_t> ids;
    for (const auto& d : dzialki) {
      const int64_t id = zapisz_dzialke(k, *d.ksztalt, d.teryt, z.epsg);
      // One row that cannot be stored ends the whole operation with 0, which is read below as not
      // stored.
      if (id <= 0) return 0;
      ids.push_back(id);
    }
    w.dodane = std::move(ids);
    return w.dodane.front();
  });
  w.zapisano = pierwsza > 0;
  // The ids were filled in before the outcome of the operation was known, so they are dropped when
  // it did not succeed.
  if (!w.zapisano) w.dodane.clear();
  return w;
}

std::string opis_bez_dzialki(const wynik_uldk& w) {
  if (!w.blad.empty()) return w.blad;
  std::string s;
  for (const auto& b : w.bez_dzialki) s += (s.empty() ? "" : "\n") + b.linia + " - " + b.powod;
  if (s.empty()) return s;
  return "Nie pobrano działek dla wierszy:\n" + s;
}

}  // namespace dira
