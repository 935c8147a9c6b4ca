#include "map_service/geoportal.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/gis/topology.h"
#include "kit/json/doc.h"
#include "kit/net/http.h"
#include "model/geometria_obj.h"
#include "model/rekordy.h"

namespace dira {

namespace gis = kit::gis;

namespace {

std::string_view przytnij(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

std::string dwa_miejsca(double v) {
  if (v > 1e19) return {};
  char b[64];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

std::string z_ukosnikiem(std::string_view adres) {
  std::string a(adres);
  if (a.empty() || a.back() != '/') a += '/';
  return a;
}

/// A whole text read as a decimal number with "." (no more, no less).
std::optional<double> liczba(std::string_view s) {
  s = przytnij(s);
  if (s.empty()) return std::nullopt;
  if (s.front() == '+') s.remove_prefix(1);
  double v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  if (ec != std::errc{} || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// PL-1992 covers Poland with eastings and northings well within these bounds.
constexpr double pl1992_min = 50'000, pl1992_max = 950'000;

}  // namespace

std::string zapytanie_wysokosci(std::string_view adres, double polnoc, double wschod) {
  std::string a(adres);
  while (!a.empty() && a.back() == '/') a.pop_back();
  return a + "/nmt/?request=GetHbyXY&x=" + dwa_miejsca(polnoc) + "&y=" + dwa_miejsca(wschod);
}

wysokosc_terenu czytaj_wysokosc(std::string_view body) {
  const auto v = liczba(body);
  if (!v) return {std::nullopt, "Serwis wysokości nie podał wysokości dla tego punktu."};
  if (*v < -100 || *v > 3000)
    return {std::nullopt, "Serwis wysokości podał wysokość spoza zakresu możliwych wysokości terenu."};
  return {*v, {}};
}

wysokosc_terenu pobierz_wysokosc(std::string_view adres, std::string_view epsg, double wschod, double polnoc,
                                 std::chrono::milliseconds czas) {
  const auto kod = liczba(epsg);
  const auto cs = kod && *kod == std::floor(*kod) ? gis::coord_system::by_epsg(static_cast<int>(*kod)) : std::nullopt;
  if (!cs) return {std::nullopt, "Projekt nie ma układu współrzędnych - nie można pobrać wysokości."};
  gis::point p{wschod, polnoc};
  if (cs->epsg() != 2180) {
    const auto pl = gis::coord_system::by_epsg(2180);
    if (!pl) return {std::nullopt, "Nie można przeliczyć punktu do układu 1992."};
    gis::transformer t(*cs, *pl);
    const auto q = t.valid() ? t.forward(p) : std::nullopt;
    if (!q) return {std::nullopt, "Nie można przeliczyć punktu do układu 1992."};
    p = *q;
  }
  kit::net::request r;
  r.url = zapytanie_wysokosci(adres, p.y, p.x);
  r.timeout = czas;
  r.max_body = kit::net::k_max_krotka;  // one number
  const auto odp = kit::net::send(r);
  if (!odp.ok()) return {std::nullopt, "Serwis wysokości nie odpowiada: " + odp.error};
  return czytaj_wysokosc(odp.body);
}

std::string zapytanie_uldk(std::string_view adres, std::string_view identyfikator, double x, double y) {
  if (x > 1.0)
    return z_ukosnikiem(adres) + "?request=GetParcelByXY&xy=" + dwa_miejsca(y) + "," + dwa_miejsca(x) +
           "&result=teryt,geom_wkt";
  return z_ukosnikiem(adres) + "?request=GetParcelById&id=" + kit::net::url_encode(identyfikator) +
         "&result=geom_wkt";
}

dzialka_uldk czytaj_uldk(std::string_view body) {
  dzialka_uldk d;
  const auto nl = body.find('\n');
  const std::string_view status = przytnij(body.substr(0, nl));
  if (status != "0" || nl == std::string_view::npos) {
    d.blad = status.starts_with("-1") ? "Usługa ULDK nie znalazła działki." : "Usługa ULDK zwróciła błędną odpowiedź.";
    return d;
  }
  std::string_view reszta = przytnij(body.substr(nl + 1));
  if (const auto k = reszta.find('|'); k != std::string_view::npos) {
    for (char c : reszta.substr(0, k))
      if (c != ' ') d.teryt += c;
    reszta = przytnij(reszta.substr(k + 1));
  }
  if (reszta.find("SRID") != std::string_view::npos)
    if (const auto k = reszta.find(';'); k != std::string_view::npos) reszta = przytnij(reszta.substr(k + 1));
  auto s = gis::shape::from_wkt(reszta);
  const auto odmowa = [&] {
    d.teryt.clear();
    d.blad = "Usługa ULDK zwróciła niepoprawną geometrię działki - działka nie została zapisana.";
    return std::move(d);
  };
  if (!s || s->type() != gis::shape_type::polygon || s->part_count() == 0) return odmowa();
  for (int c = 0; c < s->part_count(); ++c) {
    if (s->part_size(c) < 4) return odmowa();
    for (int i = 0; i < s->part_size(c); ++i) {
      const auto q = s->get_point(c, i);
      if (!std::isfinite(q.x) || !std::isfinite(q.y) || q.x < pl1992_min || q.x > pl1992_max || q.y < pl1992_min ||
          q.y > pl1992_max)
        return odmowa();
    }
  }
  if (gis::topology{}.check(*s) != gis::check_result::ok || !(s->area() > 0)) return odmowa();
  d.ksztalt = std::move(s);
  return d;
}

dzialka_uldk pobierz_dzialke(std::string_view adres, std::string_view identyfikator, double x, double y,
                             std::chrono::milliseconds czas) {
  kit::net::request r;
  r.url = zapytanie_uldk(adres, identyfikator, x, y);
  r.timeout = czas;
  r.max_body = kit::net::k_max_dokument;  // one parcel's outline
  const auto odp = kit::net::send(r);
  if (!odp.ok()) {
    dzialka_uldk d;
    // The surveyor is told in Polish; a server that answered with an error keeps its status.
    if (odp.unreachable)
      d.blad = "Usługa ULDK nie odpowiada - brak połączenia z serwerem lub upłynął czas oczekiwania.";
    else if (odp.status != 0)
      d.blad = "Usługa ULDK nie odpowiada poprawnie - błąd HTTP " + std::to_string(odp.status) + ".";
    else
      d.blad = "Usługa ULDK nie odpowiada - nie udało się nawiązać bezpiecznego połączenia (" + odp.error + ").";
    return d;
  }
  return czytaj_uldk(odp.body);
}

int64_t zapisz_dzialke(const kontekst& k, const gis::shape& ksztalt_2180, const std::string& teryt,
                       const std::string& epsg) {
  auto* db = k.Database;
  if (!db) return 0;
  auto s = ksztalt_2180.copy(false);
  const int kod = txt_int(epsg);
  if (kod > 0 && kod != 2180) {
    const auto z = gis::coord_system::by_epsg(2180), do_ = gis::coord_system::by_epsg(kod);
    if (!z || !do_) return 0;
    gis::transformer t(*z, *do_);
    if (!t.valid() || !t.forward(*s)) return 0;
  }
  auto r = db->new_record("Obj");
  r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
  r["Visible"] = true;
  auto a = kit::json::doc::object();
  json_ustaw(kodek_obj::wspolna(czlon_rej::id_dzialki), &a, teryt);
  r["Attr"] = a.write();
  if (!shp_to_obj(*s, r)) return 0;
  const int64_t id = db->add("Obj", r);
  return id > 0 ? id : 0;
}

}  // namespace dira
