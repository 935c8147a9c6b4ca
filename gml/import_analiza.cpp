#include "gml/import_analiza.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <istream>
#include <vector>

#include "common/konwersje.h"
#include "gml/przestrzenie_nazw.h"
#include "kit/io/sax.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"

namespace dira {

namespace {

bool zawiera(std::string_view t, std::string_view p) { return t.find(p) != std::string_view::npos; }

// A decimal number, or nothing when the part holds anything else.
std::optional<int> liczba(std::string_view s) {
  std::string t = obetnij_spacje(s);
  if (!txt_jest_int(t)) return std::nullopt;
  return txt_int(t);
}

// Everything after the first ':' of the text.
std::string po_dwukropku(std::string_view s) {
  auto p = s.find(':');
  return p == std::string_view::npos ? std::string() : std::string(s.substr(p + 1));
}

/// The lines of a file in pieces of at most `kawalek` bytes, so that a file written on one
/// line is not read whole into memory. A piece after a cut begins with the last bytes of the
/// one before, so that no word of the head is lost at the cut.
class linie_w_kawalkach {
 public:
  linie_w_kawalkach(std::istream& in, size_t kawalek) : m_in(in), m_bufor(kawalek + 1) {}

  /// The next piece; poczatek: it begins a line. False at the end of the file.
  bool nastepny(std::string& out, bool& poczatek) {
    constexpr size_t zakladka = 64;  // longer than any word the head is searched for
    std::string ogon;
    if (m_w_linii) ogon = out.size() > zakladka ? out.substr(out.size() - zakladka) : out;
    poczatek = !m_w_linii;
    m_in.getline(m_bufor.data(), static_cast<std::streamsize>(m_bufor.size()));
    const auto n = static_cast<size_t>(m_in.gcount());
    size_t zapisane = n;
    if (m_in.bad()) return false;
    if (m_in.fail() && !m_in.eof()) {  // the piece was full before the line ended
      m_in.clear();
      m_w_linii = true;
    } else if (m_in.eof()) {  // the last line, without a line break
      if (n == 0) return false;
      m_w_linii = false;
    } else {  // the line break was read, not stored
      zapisane = n - 1;
      m_w_linii = false;
    }
    out = ogon + std::string(m_bufor.data(), zapisane);
    return true;
  }

 private:
  std::istream& m_in;
  std::vector<char> m_bufor;
  bool m_w_linii = false;  // the last piece was cut inside its line
};

kit::date_time czas_modyfikacji(const std::filesystem::path& file) {
  std::error_code ec;
  auto ft = std::filesystem::last_write_time(file, ec);
  if (ec) return {};
  auto sys = std::chrono::file_clock::to_sys(ft);
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(sys));
  std::tm lt{};
  localtime_r(&t, &lt);
  auto d = data_z_czesci(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
  if (!d) return {};
  return {*d + (lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec) / 86400.0};
}

}  // namespace

kit::date_time data_z_naglowka(std::string_view text) {
  const auto p = text.find('-');
  if (p == std::string_view::npos) return {};
  const std::string rok = std::string(text.substr(p >= 4 ? p - 4 : 0, p >= 4 ? 4 : p));
  std::string reszta = obetnij_spacje(text.substr(p + 1));
  const auto p2 = reszta.find('-');
  const std::string miesiac = reszta.substr(0, p2);
  reszta = p2 == std::string::npos ? std::string() : obetnij_spacje(reszta.substr(p2 + 1));
  const std::string dzien = reszta.substr(0, 2);

  double dni = 0;
  auto r = liczba(rok), m = liczba(miesiac), d = liczba(dzien);
  if (r && m && d)
    if (auto v = data_z_czesci(*r, *m, *d)) dni = *v;

  if (auto g = reszta.find("godz:"); g != std::string::npos) reszta = reszta.substr(g + 5);
  if (auto c = reszta.find(':'); c != std::string::npos) {
    const std::string godz = reszta.substr(c >= 2 ? c - 2 : 0, c >= 2 ? 2 : c);
    std::string po = obetnij_spacje(reszta.substr(c + 1));
    const auto c2 = po.find(':');
    const std::string min = po.substr(0, c2);
    const std::string sek = c2 == std::string::npos ? std::string() : obetnij_spacje(po.substr(c2 + 1)).substr(0, 2);
    auto h = liczba(godz), mi = liczba(min), s = liczba(sek);
    if (h && mi && s && *h >= 0 && *h < 24 && *mi >= 0 && *mi < 60 && *s >= 0 && *s < 60)
      dni += (*h * 3600 + *mi * 60 + *s) / 86400.0;
  }
  return {dni};
}

naglowek_gml skanuj_naglowek(const std::filesystem::path& file, size_t kawalek) {
  naglowek_gml n;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    n.blad = "Nie można otworzyć pliku: " + file.string();
    return n;
  }
  bool k1 = false, rcn2021 = false, data_znaleziona = false;
  std::string linia;
  bool poczatek = true;
  linie_w_kawalkach linie(in, kawalek);
  while (linie.nastepny(linia, poczatek)) {
    const std::string l = kit::ascii_lower(linia);
    if (zawiera(l, "czas eksportu:") || zawiera(l, "data:") || zawiera(l, "wydania:") || zawiera(l, "na dzie")) {
      n.data_utworzenia = data_z_naglowka(po_dwukropku(l));
      data_znaleziona = true;
    }
    if (zawiera(l, "obiektyinstrukcjik1")) k1 = true;
    if (zawiera(l, "egb_ogolnyobiekt") || zawiera(l, "rejestrceniwartoscinieruchomosci")) n.schemat = &kodek_obj::schemat_2015();
    if (zawiera(l, "rejestrcennieruchomosci")) rcn2021 = true;
    if (zawiera(l, "ges2021") || zawiera(l, "ot2021")) n.geomatyka = true;
    // The first feature (whatever prefix the file gives GML) ends the head.
    if (zawiera(l, "featuremember") || zawiera(l, ":member")) break;
  }
  if (in.bad()) {
    n.blad = "Błąd odczytu pliku: " + file.string();
    return n;
  }
  if (rcn2021) n.schemat = &kodek_obj::schemat_2021();
  if (n.schemat->cechy().gml_data_w_komentarzu && !data_znaleziona && k1 && !rcn2021) {
    std::ifstream again(file, std::ios::binary);
    linie_w_kawalkach od_nowa(again, kawalek);
    while (od_nowa.nastepny(linia, poczatek)) {
      if (poczatek && linia.starts_with("<!-- Data w")) {
        n.data_utworzenia = data_z_naglowka(kit::ascii_lower(std::string(po_dwukropku(linia))));
        break;
      }
    }
  }
  if (n.data_utworzenia.days == 0) n.data_utworzenia = czas_modyfikacji(file);
  n.ok = true;
  return n;
}

namespace {

class analiza_handler : public kit::io::sax_handler {
 public:
  analiza_handler(analiza_gml& w, bool geomatyka, const std::function<bool(int)>& postep, bool do_konca)
      : m_w(w), m_geomatyka(geomatyka), m_postep(postep), m_do_konca(do_konca) {
    set_canonical_prefixes(przedrostki_gml());
  }
  bool przerwano = false;
  /// Everything the analysis tells is settled; the rest of the file is not needed.
  bool ustalone = false;

  void start(std::string_view q, std::span<const kit::io::xml_attr> attrs) override {
    if (ustalone) return;
    if (m_geomatyka && !m_w.konwersja_geomatyka && (q.starts_with("bdz:") || q.starts_with("ges:")))
      m_w.konwersja_geomatyka = true;
    if (m_w.link_urn == 0 && q.starts_with("egb:") && q != "egb:obiektPrzedstawiany") {
      for (const auto& a : attrs) {
        if (a.qname != "xlink:href") continue;
        if (a.value.starts_with("urn:")) m_w.link_urn = 1;
        else if (a.value.starts_with("PL.")) m_w.link_urn = 2;
      }
    }
    if (m_w.wczytuj_obiekty_karto == 1 && (zawiera(q, "EGB_") || zawiera(q, "OT_") || zawiera(q, "GES_")))
      m_w.wczytuj_obiekty_karto = 0;
    if (q == "bt:mianownikSkali") m_mianownik = true;
    ++m_glebokosc;
    if (q == "gml:featureMembers") m_czlony = m_glebokosc;
    // A feature member, or a child of the one gml:featureMembers that holds them all.
    if (kit::json::same_name(q, "gml:featureMember") || kit::json::same_name(q, "wfs:member") ||
        (m_czlony >= 0 && m_glebokosc == m_czlony + 1)) {
      ++m_w.ile_ob;
      if (m_w.ile_ob % 5000 == 0 && m_postep && !m_postep(m_w.ile_ob)) przerwano = true;
    }
    // Past the first register class nothing changes any more but the count and the scale; in
    // a file to be converted the converter also needs the reference form.
    if (!m_do_konca && m_w.wczytuj_obiekty_karto == 0 && (!m_w.konwersja_geomatyka || m_w.link_urn != 0))
      ustalone = true;
  }

  void text(std::string_view t) override {
    if (!m_mianownik || ustalone) return;
    m_mianownik = false;
    size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    long v = 0;
    bool cyfry = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9' && v < 100000000) {
      v = v * 10 + (t[i++] - '0');
      cyfry = true;
    }
    if (cyfry && v > 0 && v < m_w.min_ob_kart_skala) m_w.min_ob_kart_skala = static_cast<int>(v);
  }

  void end(std::string_view) override {
    if (m_glebokosc-- == m_czlony) m_czlony = -1;
  }

  void text_too_long(int64_t wiersz, size_t max_tekst) override { za_dlugi = msg_za_dlugi_tekst(wiersz, max_tekst); }
  std::string za_dlugi;

 private:
  analiza_gml& m_w;
  bool m_geomatyka;
  const std::function<bool(int)>& m_postep;
  bool m_do_konca;
  bool m_mianownik = false;
  int m_glebokosc = 0;
  int m_czlony = -1;  ///< depth of the open gml:featureMembers
};

}  // namespace

analiza_gml analizuj_gml(const std::filesystem::path& file, bool geomatyka, const std::function<bool(int)>& postep,
                         size_t max_tekst, zakres_analizy zakres) {
  analiza_gml w;
  analiza_handler h(w, geomatyka, postep, zakres == zakres_analizy::caly_plik);
  std::string blad;
  // The reading stops after the block in which the analysis got settled; what that block
  // holds further on (an XML error too) is the reading pass's to meet.
  const bool ok = kit::io::sax_parse(
      file, h, [&](int64_t, int64_t) { return !h.przerwano && !h.ustalone; }, &blad, {max_tekst});
  w.caly_plik = ok && !h.ustalone;
  w.ok = (ok || h.ustalone) && !h.przerwano;
  if (!w.ok) w.blad = h.przerwano ? "cancelled" : !h.za_dlugi.empty() ? h.za_dlugi : blad;
  return w;
}

std::string msg_za_dlugi_tekst(int64_t wiersz, size_t max_tekst) {
  return "Tekst elementu od wiersza " + std::to_string(wiersz) + " jest dłuższy niż " +
         std::to_string(max_tekst >> 20) + " MB (ustawienie max_tekst_mb w sekcji [Import] pliku dirak5.ini).";
}

int krok_postepu(int ile_ob) {
  const int k = static_cast<int>(std::nearbyint(ile_ob / 500.0));
  return k < 1 ? 1 : k;
}

}  // namespace dira
