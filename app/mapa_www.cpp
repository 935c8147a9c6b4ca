#include "app/mapa_www.h"

#include "common/konwersje.h"
#include "kit/gis/shape.h"
#include "kit/json/doc.h"

namespace dira {

namespace {

std::string liczba(double v) { return liczba_txt(v, 8); }

/// A part's vertices as [[lat, lon], ...] (a vertex's y is its latitude).
std::string wspolrzedne(const kit::gis::shape& s, int czesc) {
  std::string w = "[";
  for (int i = 0; i < s.part_size(czesc); ++i) {
    const auto p = s.get_point(czesc, i);
    if (i) w += ',';
    w += "[" + liczba(p.y) + "," + liczba(p.x) + "]";
  }
  return w + "]";
}

}  // namespace

std::string klucz_mapy_www(const wynik_serwera<rekord_dane>& rekord) {
  if (!rekord || rekord->id() <= 0) return {};
  const auto opc = rekord->opc();
  return opc ? kit::json::text_of(opc->find("klucz")) : std::string{};
}

std::vector<usluga_mapy_www> uslugi_mapy_www(std::string_view klucz) {
  if (klucz.empty()) return {usluga_mapy_www::osm};
  return {usluga_mapy_www::osm, usluga_mapy_www::google};
}

std::string skrypt_uslugi(usluga_mapy_www u, std::string_view klucz) {
  if (u == usluga_mapy_www::osm) return "dira.usluga('osm')";
  std::string w = "dira.usluga('google',";
  kit::json::append_quoted(w, klucz);
  return w + ")";
}

std::vector<std::string> skrypty_ksztaltu(const kit::gis::shape& s, bool z_zoomem) {
  std::vector<std::string> w{"dira.wyczysc()"};
  if (s.part_count() > 0 && s.part_size(0) > mapa_www_max_wierzcholkow) return w;
  const bool linia = s.type() == kit::gis::shape_type::line;
  if (!linia && s.type() != kit::gis::shape_type::polygon) return w;
  for (int c = 0; c < s.part_count(); ++c) {
    const std::string wsp = wspolrzedne(s, c);
    if (linia)
      w.push_back("dira.linia(" + wsp + ",{color:'#ff0000',weight:3})");
    else
      w.push_back("dira.wielokat(" + wsp + ",{color:'#ff0000',weight:2,fillColor:'" +
                  (c == 0 ? "#ff0000" : "#ffffff") + "',fillOpacity:0.1})");
  }
  if (z_zoomem && s.part_count() > 0) w.push_back("dira.zoom(" + wspolrzedne(s, 0) + ")");
  return w;
}

std::string skrypt_znacznika(double lat, double lon) {
  return "dira.znacznik(" + liczba(lat) + "," + liczba(lon) + ")";
}

void mapa_www::dokument_gotowy() {
  const auto w = m_p.uruchom_js("(typeof dira==='object')?1:0");
  if (w && *w == "1" && m_stan == stan_mapy_www::niegotowa) m_stan = stan_mapy_www::gotowa;
  // A page loaded (again) starts on OpenStreetMap: it gets the service chosen before.
  if (m_stan != stan_mapy_www::niegotowa && m_usluga != usluga_mapy_www::osm)
    m_p.uruchom_js(skrypt_uslugi(m_usluga, m_klucz));
}

void mapa_www::ustaw_klucz(std::string klucz) {
  m_klucz = std::move(klucz);
  m_usluga = usluga_mapy_www::osm;
  if (m_stan != stan_mapy_www::niegotowa) m_p.uruchom_js(skrypt_uslugi(m_usluga, m_klucz));
}

bool mapa_www::wybierz(usluga_mapy_www u) {
  if (u == usluga_mapy_www::google && m_klucz.empty()) return false;
  m_usluga = u;
  if (m_stan != stan_mapy_www::niegotowa) m_p.uruchom_js(skrypt_uslugi(m_usluga, m_klucz));
  return true;
}

void mapa_www::ustaw_google(const kit::gis::shape* s, std::optional<std::pair<double, double>> punkt, bool widoczny) {
  if (m_stan == stan_mapy_www::niegotowa || !widoczny) return;
  if (s) {
    // Only the first shape drawn after the map became ready is zoomed to.
    for (const auto& skrypt : skrypty_ksztaltu(*s, m_stan == stan_mapy_www::gotowa)) m_p.uruchom_js(skrypt);
    m_stan = stan_mapy_www::narysowana;
  }
  if (punkt) m_p.uruchom_js(skrypt_znacznika(punkt->first, punkt->second));
}

}  // namespace dira
