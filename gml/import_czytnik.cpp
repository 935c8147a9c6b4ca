#include "gml/import_czytnik.h"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <thread>
#include <utility>

#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "gml/przestrzenie_nazw.h"
#include "kit/json/doc.h"
#include "kit/json/iso8601.h"
#include "kit/utf8.h"
#include "model/import_zapis.h"
#include "model/kody_sieci.h"
#include "model/obj_geometry.h"
#include "model/rekordy.h"
#include "model/slowniki.h"

namespace dira {

namespace {

using kit::io::local_name;

bool czlon_wspolnoty(std::string_view q) {
  return kit::json::same_name(q, "gml:featureMember") || kit::json::same_name(q, "wfs:member");
}
bool wlasciwosc_geometrii(std::string_view l) {
  return l == "geometria" || l == "geometriaKarto" || l == "zasiegPrzestrzenny" || l == "georeferencja";
}
constexpr int k_indeks_daty(std::string_view l) {
  return l == "startObiekt" ? 0 : l == "koniecObiekt" ? 1 : l == "startWersjaObiekt" ? 2 : l == "koniecWersjaObiekt" ? 3 : -1;
}

// A label or leader line of the current presentation, kept until the presentation ends so
// that a re-import can leave the project's own labels alone.
struct element_prezentacji {
  wiersz_obj w;
  bool etykieta = false;
  int etykieta_odnosnika = -1;  ///< index of the label a 2021 leader line belongs to
};

// A finished piece of the file, handed by the reading thread to the thread that writes: a
// feature, a presentation with its labels and leader lines, or the file's coordinate system.
struct rekord {
  enum class rodzaj : uint8_t { obiekt, prezentacja, uklad } r = rodzaj::obiekt;
  int ile = 0;       ///< features met when it was finished
  wiersz_obj o;      ///< obiekt
  std::string tekst; ///< obiekt: its "wersjaId" (of a feature with a GML id); uklad: the EPSG code
  wiersz_karto obk;  ///< prezentacja
  std::vector<element_prezentacji> elementy;
};

// What the reading finished in a few blocks of the file, and where it then stood.
struct partia {
  std::vector<rekord> rekordy;
  int ile = 0;
  int64_t pozycja = 0, rozmiar = 0;
  bool koniec = false;  ///< the reading's last: it ended (or failed) with it
  bool ok = false;      ///< koniec: the file was read whole
  std::string blad;     ///< koniec: why not
  bool mpzp = false, byl_link_urn = false;
  std::string epsg;
};

// The batches between the two threads. Bounded, so that a reading far ahead of the writes
// holds only a few batches' rows; closed by the writer when it stops, which stops the reading.
// The written rows come back to the reading thread to be freed there: memory freed on another
// thread than it came from goes back through the allocator's locks instead of its thread cache.
class kolejka_partii {
 public:
  static constexpr size_t k_max = 4;
  /// false: the writer stopped.
  bool wloz(partia&& p) {
    std::unique_lock l(m_m);
    m_miejsce.wait(l, [&] { return m_zamknieta || m_q.size() < k_max; });
    if (m_zamknieta) return false;
    m_q.push_back(std::move(p));
    if (m_czeka) m_dane.notify_one();
    return true;
  }
  partia wez() {
    std::unique_lock l(m_m);
    m_czeka = true;
    m_dane.wait(l, [&] { return !m_q.empty(); });
    m_czeka = false;
    partia p = std::move(m_q.front());
    m_q.pop_front();
    m_miejsce.notify_one();
    return p;
  }
  /// Rows written, handed back.
  void oddaj(std::vector<rekord>&& r) {
    std::lock_guard l(m_m);
    if (!m_zamknieta) m_zwrot.push_back(std::move(r));
  }
  /// The rows handed back since the last call (the reading thread frees them).
  std::vector<std::vector<rekord>> zwrot() {
    std::lock_guard l(m_m);
    return std::exchange(m_zwrot, {});
  }
  void zamknij() {
    std::lock_guard l(m_m);
    m_zamknieta = true;
    m_q.clear();
    m_zwrot.clear();
    m_miejsce.notify_all();
  }

 private:
  std::mutex m_m;
  std::condition_variable m_dane, m_miejsce;
  std::deque<partia> m_q;
  std::vector<std::vector<rekord>> m_zwrot;
  bool m_zamknieta = false;
  bool m_czeka = false;  ///< the writer waits for a batch
};

// The reading: a SAX handler that builds the rows of the file's features and presentations and
// hands them on as records; it never touches the project.
class czytnik : public kit::io::sax_handler {
 public:
  czytnik(const ustawienia_czytnika& u, wynik_czytnika& w) : m_u(u), m_w(w) { set_canonical_prefixes(przedrostki_gml()); }

  bool zatrzymany() const { return !m_blad.empty(); }
  const std::string& blad() const { return m_blad; }
  /// The records finished since the last call.
  std::vector<rekord> wez_gotowe() { return std::exchange(m_gotowe, {}); }

  void start(std::string_view q, std::span<const kit::io::xml_attr> attrs) override;
  void text(std::string_view t) override;
  void end(std::string_view q) override;
  // Every child of one gml:featureMembers is a feature, read as if it stood in its own member.
  void start_elementu(std::string_view q, std::span<const kit::io::xml_attr> attrs);
  void koniec_elementu(std::string_view q);
  int m_glebokosc = 0;
  int m_czlony = -1;  ///< depth of the open gml:featureMembers
  void text_too_long(int64_t wiersz, size_t max_tekst) override { zatrzymaj(msg_za_dlugi_tekst(wiersz, max_tekst)); }

 private:
  // --- features ---
  void nowy_obiekt();
  void koniec_obiektu();
  rekord& gotowy(rekord::rodzaj r) {
    rekord& k = m_gotowe.emplace_back();
    k.r = r;
    k.ile = m_w.ile;
    return k;
  }
  void atrybuty_elementu(std::string_view lokalna, std::span<const kit::io::xml_attr> attrs);
  void wartosc(std::string_view lokalna, std::string_view tekst);
  std::string etykieta_klasy(std::string_view klasa) const;
  void zatrzymaj(std::string b) {
    if (m_blad.empty()) m_blad = std::move(b);
  }
  /// Stops the reading at a token that is no coordinate (nothing when there is none).
  void sprawdz_wspolrzedne(const std::optional<std::string>& zly) {
    if (zly) zatrzymaj(msg_zla_wspolrzedna(*zly, m_id_elementu, line()));
  }
  /// A pos holds one position, a posList whole positions, of m_wymiar numbers each: with a
  /// number left out every later vertex would shift by one axis, so the reading stops.
  bool liczba_pasuje(std::string_view text, bool jedna_pozycja) {
    const size_t n = liczba_tokenow(text);
    const auto w = static_cast<size_t>(m_wymiar);
    if (jedna_pozycja ? n == w : n % w == 0) return true;
    zatrzymaj(msg_zla_liczba_wspolrzednych(n, m_wymiar, m_id_elementu, line()));
    return false;
  }
  /// srsDimension of an element in a geometry holds for what it contains.
  void wymiar_z_atrybutow(std::span<const kit::io::xml_attr> attrs) {
    for (const auto& a : attrs) {
      if (a.qname != "srsDimension") continue;
      if (a.value == "2" || a.value == "3") m_wymiar = a.value[0] - '0';
      else zatrzymaj(msg_zly_wymiar(a.value, m_id_elementu, line()));
    }
  }
  int m_wymiar = 2;
  void dopasuj_id_rcw();

  // --- presentations ---
  bool prezentacja_czytana() const {
    return m_ob_karto && (m_u.schemat->cechy().gml_kazda_skala || m_skala == m_u.min_ob_kart_skala_str);
  }
  void start_prezentacji(std::string_view lokalna);
  void start_etykiety(std::string_view lokalna);
  void start_odnosnika();
  void tekst_prezentacji(std::string_view cut, std::string_view uncut);
  void koniec_etykiety();
  void koniec_odnosnika();
  void koniec_prezentacji();
  std::vector<double> pozycja(std::string_view text);

  const ustawienia_czytnika& m_u;
  wynik_czytnika& m_w;  ///< what the reading itself learns: features met, the system, plan, URN links
  std::string m_blad;
  std::vector<rekord> m_gotowe;

  // the feature
  std::unique_ptr<wiersz_obj> m_o;
  atrybuty_obiektu m_attr;
  geometria_obiektu m_geo;
  std::string m_typ, m_sax_el_name;
  std::string m_id_elementu;  ///< gml:id of the feature, for messages
  std::string m_cel, m_nazwa;  ///< a link's target and an attribute's member name, storage reused
  bool m_pierwszy_element = false;
  bool m_start_grafika = false;
  bool m_geo_z_georeferencji = false;  ///< what the geometry holds came from "georeferencja" alone
  std::optional<std::string> m_idmaterialu;

  // the presentation
  bool m_ob_karto = false, m_ob_etyk = false, m_ob_od = false;
  std::string m_skala;
  std::optional<wiersz_karto> m_obk;
  wiersz_obj m_etyk, m_od;
  std::vector<element_prezentacji> m_elementy;
  int m_odnosnik_etykiety = -1;  ///< index in m_elementy of the leader of the current label
  int m_ile_kolor = 0;
  int m_kolor[3]{};
};

void czytnik::start(std::string_view q, std::span<const kit::io::xml_attr> attrs) {
  ++m_glebokosc;
  if (zatrzymany()) return;
  if (q == "gml:featureMembers") {
    m_czlony = m_glebokosc;
    return;
  }
  if (m_czlony >= 0 && m_glebokosc == m_czlony + 1) start_elementu("gml:featureMember", {});
  start_elementu(q, attrs);
}

void czytnik::end(std::string_view q) {
  const int glebokosc = m_glebokosc--;
  if (zatrzymany()) return;
  if (glebokosc == m_czlony) {
    m_czlony = -1;
    return;
  }
  koniec_elementu(q);
  if (m_czlony >= 0 && glebokosc == m_czlony + 1) koniec_elementu("gml:featureMember");
}

void czytnik::start_elementu(std::string_view q, std::span<const kit::io::xml_attr> attrs) {
  if (zatrzymany()) return;
  const std::string_view lokalna = local_name(q);
  m_sax_el_name.assign(lokalna);
  if (m_pierwszy_element) {
    // The feature itself (or its presentation): its gml:id names it in messages.
    m_pierwszy_element = false;
    for (const auto& a : attrs)
      if (a.qname == "gml:id") m_id_elementu = a.value;
  }
  if (lokalna == "AktPlanowaniaPrzestrzennego") m_w.mpzp = true;

  if (lokalna == "KR_ObiektKarto" || lokalna == "PrezentacjaGraficzna" || lokalna == "KR_Etykieta" ||
      lokalna == "Etykieta" || lokalna == "odnosnik")
    m_wymiar = 2;
  if (m_o) wymiar_z_atrybutow(attrs);
  if (lokalna == "KR_ObiektKarto" || lokalna == "PrezentacjaGraficzna") return start_prezentacji(lokalna);
  if (lokalna == "KR_Etykieta" || lokalna == "Etykieta") return start_etykiety(lokalna);
  if (lokalna == "odnosnik") return start_odnosnika();

  if (m_o && m_u.schemat->cechy().gml_znaczniki_grup &&
      (lokalna == "EGB_Klasouzytek" || lokalna == "poczatekGorySkarpy" || lokalna == "koniecGorySkarpy"))
    m_attr.dodaj(lokalna, {});
  if (lokalna == "idMaterialu") m_idmaterialu = std::string();

  if (czlon_wspolnoty(q)) {
    nowy_obiekt();
  } else {
    if (m_typ.empty()) m_typ.assign(lokalna);
    if (!m_start_grafika && (lokalna == "zasiegPrzestrzenny" || lokalna == "georeferencja" ||
                             ((lokalna == "geometria" || lokalna == "geometriaKarto") && !m_ob_etyk && !m_ob_od))) {
      m_start_grafika = true;
      // A 2015 parcel or building may give its reference point before its outline: the
      // outline is the object's geometry (kept with the point, the parcel read as a point).
      if (m_geo_z_georeferencji && lokalna == "geometria") m_geo.wyczysc();
      m_geo_z_georeferencji = lokalna == "georeferencja" && m_geo.X.empty();
      m_geo.nowa_wlasciwosc();
      m_wymiar = 2;
      wymiar_z_atrybutow(attrs);
    }
    if (m_start_grafika && m_o) m_geo.element(q);
  }

  if (!m_o) return;
  if (!m_start_grafika) {
    atrybuty_elementu(lokalna, attrs);
  } else if (m_w.epsg.empty()) {
    for (const auto& a : attrs)
      if (a.qname == "srsName") m_w.epsg = epsg_z_srs(a.value);
    if (!m_w.epsg.empty()) gotowy(rekord::rodzaj::uklad).tekst = m_w.epsg;
  }
}

void czytnik::nowy_obiekt() {
  ++m_w.ile;
  m_o = std::make_unique<wiersz_obj>();
  m_typ.clear();
  m_id_elementu.clear();
  m_pierwszy_element = true;
  m_wymiar = 2;
  m_attr.wyczysc();
  m_geo.wyczysc();
  m_geo_z_georeferencji = false;
}

void czytnik::atrybuty_elementu(std::string_view lokalna, std::span<const kit::io::xml_attr> attrs) {
  for (const auto& a : attrs) {
    if (a.qname == "xlink:href") {
      bool urn = false;
      if (m_u.rcw) m_cel = normalizuj_link_rcw(a.value, &urn);
      else normalizuj_link(a.value, m_cel, &urn);
      if (urn) {
        m_w.byl_link_urn = true;
        if (m_u.rcw) dopasuj_id_rcw();
      }
      if (m_u.schemat->cechy().gml_obiekt_przedstawiany && m_ob_karto && m_obk && lokalna == "obiektPrzedstawiany") m_obk->ref = m_cel;
      m_attr.dodaj_link(lokalna, m_cel);
      continue;
    }
    if (m_u.rcw && a.qname == "gml:id" && m_o->gml_id.empty()) {
      m_o->gml_id = a.value;
      if (m_w.byl_link_urn) dopasuj_id_rcw();
    }
    if (m_u.schemat->cechy().gml_bez_xlink_simple && a.value == "simple") continue;
    m_nazwa.assign(lokalna).append("#").append(a.qname);
    m_attr.dodaj(m_nazwa, a.value);
  }
}

// Price-register identities in URN form drop their version stamp and take ":" after the
// name space, as the register's own references are written.
void czytnik::dopasuj_id_rcw() {
  std::string& id = m_o->gml_id;
  if (id.find('T') != std::string::npos) id.resize(id.size() > 20 ? id.size() - 20 : 0);
  if (auto p = id.find('_'); p != std::string::npos) id[p] = ':';
}

void czytnik::text(std::string_view t) {
  if (zatrzymany() || !m_o) return;
  // Line breaks and tabs off both ends, then blanks (as obetnij_spacje(obetnij_crlf(t))),
  // without copying a coordinate list twice.
  std::string_view cut = t;
  const auto lamanie = [](char c) { return c == '\r' || c == '\n' || c == '\t'; };
  while (!cut.empty() && lamanie(cut.front())) cut.remove_prefix(1);
  while (!cut.empty() && lamanie(cut.back())) cut.remove_suffix(1);
  cut = kit::trim(cut, " ");
  if (cut.empty()) return;
  if (prezentacja_czytana()) return tekst_prezentacji(cut, t);
  if (!m_start_grafika) return wartosc(m_sax_el_name, cut);
  if ((m_sax_el_name == "posList" || m_sax_el_name == "pos") && liczba_pasuje(cut, m_sax_el_name == "pos"))
    sprawdz_wspolrzedne(m_geo.pozycje(cut, m_u.wsp, false, m_wymiar));
}

void czytnik::wartosc(std::string_view lokalna, std::string_view tekst) {
  if (int i = k_indeks_daty(lokalna); i >= 0) m_o->daty[i] = data_gml(tekst);
  if (m_u.imp_xml && lokalna == "opisDokumentu" && tekst.starts_with("<?xml")) tekst = {};
  if (m_idmaterialu) {
    if (!m_idmaterialu->empty()) *m_idmaterialu += '.';
    *m_idmaterialu += tekst;
    if (lokalna == "czwartyCzlon") m_attr.dodaj_do_tablicy("idMaterialu", *m_idmaterialu);
    return;
  }
  m_attr.dodaj(lokalna, tekst);
}

void czytnik::koniec_elementu(std::string_view q) {
  if (zatrzymany()) return;
  const std::string_view lokalna = local_name(q);
  if (lokalna == "KR_ObiektKarto" || lokalna == "PrezentacjaGraficzna") return koniec_prezentacji();
  if (lokalna == "KR_Etykieta" || lokalna == "Etykieta") return koniec_etykiety();
  if (lokalna == "odnosnik") return koniec_odnosnika();
  if (lokalna == "idMaterialu") m_idmaterialu.reset();
  if (czlon_wspolnoty(q)) {
    if (m_o) koniec_obiektu();
    m_o.reset();
  } else if (wlasciwosc_geometrii(lokalna)) {
    m_start_grafika = false;
  }
}

std::string czytnik::etykieta_klasy(std::string_view klasa) const {
  if (klasa == "EGB_DzialkaEwidencyjna")
    return id_dz_czesc(m_attr.txt(m_u.schemat->nazwa(czlon_rej::id_dzialki)), czesc_id::numer, m_u.ar_map);
  if (klasa == "EGB_KonturUzytkuGruntowego") return m_attr.txt(m_u.schemat->nazwa(czlon_rej::ofu));
  if (klasa == "EGB_KonturKlasyfikacyjny")
    return m_attr.txt(m_u.schemat->nazwa(czlon_rej::ozu)) + m_attr.txt(m_u.schemat->nazwa(czlon_rej::ozk));
  if (klasa == "EGB_Budynek")
    return bud_funkcja_litera(m_attr.txt(m_u.schemat->nazwa(czlon_rej::rodzaj_kst))) +
           m_attr.txt(m_u.schemat->nazwa(czlon_rej::kondygnacje_nadziemne));
  return {};
}

void czytnik::koniec_obiektu() {
  wiersz_obj& o = *m_o;
  if (o.typ == "obKarto") {
    if (m_geo.X.size() >= 4) {
      if (m_u.wczytuj_obiekty_karto != 1) return;
      const std::string klasa = klasa_z_kodu(o.kod);
      o.typ = klasa.empty() ? "obKarto" : klasa;
      m_geo.popraw_prezentacje(o.kod);
    }
  } else {
    o.typ = m_typ;
  }
  if (m_u.schemat->cechy().gml_numerowane) m_attr.numeruj_2021(o.typ);
  o.attr = m_attr.attr_json();
  o.links = m_attr.links_json();
  if (!m_u.rcw) {
    const czlon_attr* ns = m_attr.znajdz("przestrzenNazw");
    const czlon_attr* lid = m_attr.znajdz("lokalnyId");
    const czlon_attr* identyfikator = ns ? m_attr.znajdz("identifier") : nullptr;
    const std::string t_ns = ns ? atrybuty_obiektu::tekst(*ns) : std::string();
    const std::string t_lid = lid && ns ? atrybuty_obiektu::tekst(*lid) : std::string();
    if (ns && lid) o.gml_id = t_ns + "_" + t_lid;
    // References name an object as its full identifier does ("urn:pzgik:id:" namespace ":"
    // local id ":" version): when a damaged lokalnyId disagrees with it, the identifier's
    // identity is the object's, so that what names it finds it.
    if (identyfikator) {
      const std::string id = atrybuty_obiektu::tekst(*identyfikator);
      const std::string przed = "urn:pzgik:id:" + t_ns + ":";
      if (id.starts_with(przed)) {
        const std::string lid_id = id.substr(przed.size(), id.find(':', przed.size()) - przed.size());
        if (!lid_id.empty() && lid_id != t_lid) o.gml_id = t_ns + "_" + lid_id;
      }
    }
  }
  const bool byla_grafika = m_geo.X.size() >= 3;
  o.visible = byla_grafika;
  if (byla_grafika) o.etykieta = etykieta_klasy(o.typ);
  if (m_u.schemat->cechy().gml_prezentacja_bez_klasy && o.typ == "obKarto") return;
  if (byla_grafika && std::lround(m_geo.X[1]) == 1 && o.typ != "OT_Skarpa") m_geo.orientuj_pierwszy_pierscien();
  o.X = std::move(m_geo.X);
  o.Y = std::move(m_geo.Y);
  rekord& k = gotowy(rekord::rodzaj::obiekt);
  if (!o.gml_id.empty()) k.tekst = m_attr.txt("wersjaId");
  k.o = std::move(o);
}

// --- presentations ---

void czytnik::start_prezentacji(std::string_view lokalna) {
  m_skala = m_u.min_ob_kart_skala_str;
  m_ob_karto = true;
  m_elementy.clear();
  m_obk = wiersz_karto{};
  if (m_o) {
    m_o->typ = "obKarto";
    m_o->gmlver = lokalna == "PrezentacjaGraficzna" ? 1 : 0;
  }
}

void czytnik::start_etykiety(std::string_view lokalna) {
  m_ob_etyk = true;
  m_etyk = wiersz_obj{};
  m_etyk.typ = "Etykieta";
  m_etyk.size = 18;
  m_etyk.visible = true;
  m_etyk.gmlver = lokalna == "Etykieta" ? 1 : 0;
  m_odnosnik_etykiety = -1;
  m_ile_kolor = 0;
}

void czytnik::start_odnosnika() {
  m_ob_od = true;
  m_od = wiersz_obj{};
  m_od.typ = "Odnosnik";
  m_od.visible = true;
  m_odnosnik_etykiety = -1;
}

std::vector<double> czytnik::pozycja(std::string_view text) {
  double a = 0, b = 0;
  std::string_view zly;
  if (!liczba_pasuje(text, true)) return {a, b};
  if (nastepna_liczba(text, a, &zly) == liczba::zla || nastepna_liczba(text, b, &zly) == liczba::zla)
    sprawdz_wspolrzedne(std::string(zly));
  if (m_u.wsp.zamien) std::swap(a, b);
  return {a, b};
}

void czytnik::tekst_prezentacji(std::string_view cut, std::string_view uncut) {
  const std::string& el = m_sax_el_name;
  const bool bezposrednio = m_u.schemat->cechy().gml_kat_wprost && m_o && m_o->gmlver == 1;
  if (el == "mianownikSkali") {
    m_skala = cut;
  } else if (el == "katObrotu") {
    if (m_ob_etyk) m_etyk.angle = kat_prezentacji(cut, true, bezposrednio);
    else if (m_obk) m_obk->angle = kat_prezentacji(cut, false, bezposrednio);
  } else if (el == "kodKarto" || el == "kodObiektu") {
    if (m_obk) m_obk->kod = uncut;
    m_o->kod = uncut;
  } else if (el == "justyfikacja" && m_ob_etyk) {
    m_etyk.align = txt_int(cut);
  } else if (el == "wysCzcionki" && m_ob_etyk) {
    m_etyk.size = rozmiar_etykiety(txt_int(cut));
  } else if (el == "tekst" && m_ob_etyk) {
    m_etyk.etykieta = cut;
  } else if (el == "kolor") {
    m_kolor[m_ile_kolor++] = txt_int(uncut) & 0xFF;
    if (m_ile_kolor == 3) {
      if (m_obk && m_obk->kolor == 0) m_obk->kolor = m_kolor[0] + m_kolor[1] * 256 + m_kolor[2] * 65536;
      if (m_ob_etyk && m_obk) m_etyk.kolor = m_obk->kolor;
      m_ile_kolor = 0;
    }
  } else if (el == "pos" && m_ob_od) {
    auto p = pozycja(cut);
    m_od.X.insert(m_od.X.end(), {geom_marker, 0, p[0]});
    m_od.Y.insert(m_od.Y.end(), {geom_marker, 0, p[1]});
  } else if (el == "pos" && m_ob_etyk) {
    auto p = pozycja(cut);
    m_etyk.X.insert(m_etyk.X.end(), {geom_marker, 0, p[0]});
    m_etyk.Y.insert(m_etyk.Y.end(), {geom_marker, 0, p[1]});
  } else if (el == "posList" && m_ob_od) {
    m_od.X.insert(m_od.X.end(), {geom_marker, 2});
    m_od.Y.insert(m_od.Y.end(), {geom_marker, 2});
    geometria_obiektu g;
    if (liczba_pasuje(cut, false)) sprawdz_wspolrzedne(g.pozycje(cut, {false, m_u.wsp.zamien}, false, m_wymiar));
    m_od.X.insert(m_od.X.end(), g.X.begin(), g.X.end());
    m_od.Y.insert(m_od.Y.end(), g.Y.begin(), g.Y.end());
  } else if (el == "posList" && !m_ob_etyk) {
    if (liczba_pasuje(cut, false)) sprawdz_wspolrzedne(m_geo.pozycje(cut, m_u.wsp, true, m_wymiar));
  } else if (el == "pos" && !m_ob_etyk) {
    if (liczba_pasuje(cut, true)) sprawdz_wspolrzedne(m_geo.pozycje(cut, m_u.wsp, false, m_wymiar));
  } else if (el == "lokalnyId" && m_obk) {
    m_obk->ref = m_obk->ref.empty() ? std::string(uncut) : m_obk->ref + "_" + std::string(uncut);
  } else if (el == "przestrzenNazw" && m_obk) {
    m_obk->ref = m_obk->ref.empty() ? std::string(uncut) : std::string(uncut) + "_" + m_obk->ref;
  } else if (el == "name" && m_u.wczytuj_obiekty_karto == 1) {
    m_attr.dodaj("name", cut);
  }
}

void czytnik::koniec_odnosnika() {
  m_ob_od = false;
  if (m_obk) m_od.kolor = m_obk->kolor;
  if (!m_u.schemat->cechy().gml_odnosniki_etykiet) {
    m_elementy.push_back({std::move(m_od), false, -1});
  } else if (m_od.X.size() >= 2) {
    m_odnosnik_etykiety = static_cast<int>(m_elementy.size());
    m_elementy.push_back({std::move(m_od), false, -1});
  }
  m_od = wiersz_obj{};
}

void czytnik::koniec_etykiety() {
  m_ob_etyk = false;
  if (prezentacja_czytana()) {
    const std::string kod = m_obk ? m_obk->kod : std::string();
    if (m_u.wczytuj_obiekty_karto == 1) {
      if (kod.starts_with("SU") && kod.size() > 2) {
        const char c = kit::ascii_lower(kod[2]);
        m_etyk.kolor = kolor_sieci(std::string_view(&c, 1));
      }
      if (!m_etyk.etykieta.empty()) {
        m_attr.dodaj("tekst", m_etyk.etykieta);
      } else {
        for (char ch : m_attr.txt("name"))
          m_etyk.etykieta += ch == '|' ? std::string_view("\r\n") : std::string_view(&ch, 1);
      }
      if (kod == "EGDE") m_attr.dodaj(m_u.schemat->nazwa(czlon_rej::id_dzialki), m_etyk.etykieta);
    }
    const int indeks = static_cast<int>(m_elementy.size());
    m_elementy.push_back({std::move(m_etyk), true, -1});
    if (m_u.schemat->cechy().gml_odnosniki_etykiet && m_odnosnik_etykiety >= 0) m_elementy[m_odnosnik_etykiety].etykieta_odnosnika = indeks;
  }
  m_etyk = wiersz_obj{};
}

void czytnik::koniec_prezentacji() {
  m_ob_karto = false;
  if (!m_obk) return;
  rekord& k = gotowy(rekord::rodzaj::prezentacja);
  k.obk = std::move(*m_obk);
  k.elementy = std::move(m_elementy);
  m_obk.reset();
  m_elementy.clear();
}

// The writes: the records in file order, on the caller's thread and connection.
class zapis_rekordow {
 public:
  zapis_rekordow(odbiorca_importu& cel, const ustawienia_czytnika& u, wynik_czytnika& w) : m_zapis(cel), m_u(u), m_w(w) {}

  /// false: a write failed (blad() says why).
  bool zapisz(rekord& k) {
    switch (k.r) {
      case rekord::rodzaj::obiekt:
        if (k.o.gml_id.empty()) dodaj(k.o);
        else zapisz_obiekt(k.o, k.tekst);
        break;
      case rekord::rodzaj::prezentacja: prezentacja(k); break;
      case rekord::rodzaj::uklad:
        if (!m_zapis.uklad(k.tekst)) zatrzymaj("Błąd zapisu układu współrzędnych: " + m_zapis.blad());
        break;
    }
    return m_blad.empty();
  }
  const std::string& blad() const { return m_blad; }

 private:
  void zatrzymaj(std::string b) {
    if (m_blad.empty()) m_blad = std::move(b);
  }
  int64_t dodaj(wiersz_obj& w);
  void zapisz_obiekt(wiersz_obj& o, const std::string& wersja);
  void prezentacja(rekord& k);

  odbiorca_importu& m_zapis;
  const ustawienia_czytnika& m_u;
  wynik_czytnika& m_w;  ///< the ids written and the differential log
  std::string m_blad;
  bool m_first_id = true;
};

int64_t zapis_rekordow::dodaj(wiersz_obj& w) {
  w.zgml = 0;
  const int64_t id = m_zapis.dodaj(w);
  if (id == 0) {
    zatrzymaj("Błąd zapisu obiektu " + w.gml_id + ": " + m_zapis.blad());
    return 0;
  }
  m_w.id_last = id;
  if (m_first_id) {
    m_w.id_first = id;
    m_first_id = false;
  }
  return id;
}

// Identity and versions: a feature the project already holds is applied only when it brings
// a newer version of an object nobody changed in the program.
void zapis_rekordow::zapisz_obiekt(wiersz_obj& o, const std::string& wersja) {
  if (!m_u.imp_gml_arch && !kit::json::no_date(o.daty[3])) {
    if (!m_zapis.archiwizuj(o)) return zatrzymaj("Błąd archiwum: " + m_zapis.blad());
    auto z = m_zapis.po_gml_id(o.gml_id);
    if (z && z->wersja == wersja && !m_zapis.usun(z->id)) zatrzymaj("Błąd usuwania: " + m_zapis.blad());
    return;
  }
  int status = -1;
  auto z = m_zapis.po_gml_id(o.gml_id);
  if (!z) {
    if (dodaj(o) == 0) return;
    status = status_importu::dodany;
  } else if (z->zgml != 0) {
    if (!wersja.empty() && m_zapis.jest_w_archiwum(o.gml_id, wersja)) {
      status = status_importu::edytowany_bez_konfliktu;
    } else {
      if (!m_zapis.archiwizuj(o))
        return zatrzymaj("Błąd archiwum: " + m_zapis.blad());
      status = status_importu::edytowany_konflikt;
    }
  } else if (wersja > z->wersja) {
    if (!m_zapis.archiwizuj_zapisany(z->id)) return zatrzymaj("Błąd archiwum: " + m_zapis.blad());
    o.redakcja = z->redakcja;  // its redaction objects move over below, so it needs no new ones
    const int64_t id = dodaj(o);
    if (id == 0) return;
    if (!m_zapis.przenies_powiazania(z->id, id) || !m_zapis.usun(z->id))
      return zatrzymaj("Błąd zapisu nowej wersji: " + m_zapis.blad());
    status = status_importu::nowa_wersja;
  } else {
    status = status_importu::nie_zmieniony;
  }
  if (m_u.roznicowy) m_w.troz.push_back({o.gml_id, o.typ, status});
}

void zapis_rekordow::prezentacja(rekord& k) {
  if (m_zapis.dodaj_karto(k.obk) == 0) return zatrzymaj("Błąd zapisu prezentacji: " + m_zapis.blad());
  const std::string& ref = k.obk.ref;
  // The object's labels from an earlier import stay as they are, with the user's edits.
  if (!ref.empty() && m_zapis.ma_etykiety(ref, m_u.id_max_obj)) return;
  std::vector<int64_t> ids(k.elementy.size(), 0);
  for (size_t i = 0; i < k.elementy.size(); ++i) {
    wiersz_obj& w = k.elementy[i].w;
    if (k.elementy[i].etykieta || !m_u.schemat->cechy().gml_odnosniki_etykiet) w.ref = ref;
    ids[i] = m_zapis.dodaj(w);
    if (ids[i] == 0) return zatrzymaj("Błąd zapisu etykiety: " + m_zapis.blad());
  }
  for (size_t i = 0; i < k.elementy.size(); ++i) {
    const int e = k.elementy[i].etykieta_odnosnika;
    if (e >= 0 && !m_zapis.ustaw_tag(ids[i], ids[static_cast<size_t>(e)]))
      return zatrzymaj("Błąd zapisu odnośnika: " + m_zapis.blad());
  }
}

// The reading of the whole file on its own thread, block by block into the queue; it ends with
// the block that says how the reading ended, unless the writer stopped first.
void czytaj_plik(const std::filesystem::path& file, const ustawienia_czytnika& u, kolejka_partii& q) {
  wynik_czytnika w;
  czytnik c(u, w);
  partia koniec;
  koniec.koniec = true;
  try {
    bool wstrzymany = false;  // the writer stopped: nothing more goes into the queue
    // A batch every few blocks: a hand-over per block wakes the writer thousands of times in a
    // large file. The file's last block goes at once (its progress is the end of the reading).
    constexpr int64_t k_bajty_partii = 512 * 1024;
    int64_t wyslano = 0;
    const auto po_bloku = [&](int64_t pozycja, int64_t rozmiar) {
      if (c.zatrzymany()) return false;
      if (pozycja - wyslano < k_bajty_partii && pozycja < rozmiar) return true;
      wyslano = pozycja;
      q.zwrot();  // freed here, on the thread that made them
      partia p;
      p.rekordy = c.wez_gotowe();
      p.ile = w.ile;
      p.pozycja = pozycja;
      p.rozmiar = rozmiar;
      if (!q.wloz(std::move(p))) wstrzymany = true;
      return !wstrzymany;
    };
    std::string blad;
    const bool ok = kit::io::sax_parse(file, c, po_bloku, &blad, {u.max_tekst});
    if (wstrzymany) return;
    koniec.ok = ok && !c.zatrzymany();
    if (!koniec.ok) koniec.blad = c.zatrzymany() ? c.blad() : blad;
  } catch (const std::exception& e) {
    koniec.ok = false;
    koniec.blad = e.what();
  }
  koniec.rekordy = c.wez_gotowe();
  koniec.ile = w.ile;
  koniec.mpzp = w.mpzp;
  koniec.epsg = w.epsg;
  koniec.byl_link_urn = w.byl_link_urn;
  q.wloz(std::move(koniec));
}

}  // namespace

kit::date_time data_gml(std::string_view text) {
  // The zone of a GML time ("Z", "+01:00") is dropped: the project keeps local wall time.
  if (auto t = text.find('T'); t != std::string_view::npos) {
    auto z = text.find_first_of("Z+", t);
    if (z == std::string_view::npos) z = text.find('-', t);
    if (z != std::string_view::npos) text = text.substr(0, z);
  }
  auto d = kit::json::parse_iso8601(text);
  return d ? *d : kit::date_time{};
}

double kat_prezentacji(std::string_view text, bool etykieta, bool bezposrednio) {
  const double v = txt_float(text);
  if (bezposrednio) return etykieta ? -v : v;
  return (v - 90) * std::numbers::pi / 180;
}

int rozmiar_etykiety(int n) {
  if (n == 0 || n == 4) return 15;
  if (n == 5) return 18;
  if (n == 7) return 25;
  return static_cast<int>(std::nearbyint(n * 3.6));
}

// The parsing and the writes overlap: the file is read on a thread of its own while this one
// writes what it finished. A failed write or a stop closes the queue, which ends the reading at
// its next block; the reading's own error comes with its last block, after every row before it.
wynik_czytnika czytaj_obiekty(const std::filesystem::path& file, odbiorca_importu& cel, const ustawienia_czytnika& u,
                              const postep_pliku_fn& postep_pliku) {
  wynik_czytnika w;
  zapis_rekordow zapis(cel, u, w);
  kolejka_partii q;
  std::jthread odczyt([&] { czytaj_plik(file, u, q); });
  // However this thread leaves (a throwing receiver too), the reading is stopped and joined.
  struct zatrzymanie {
    kolejka_partii& q;
    std::jthread& t;
    ~zatrzymanie() {
      q.zamknij();
      if (t.joinable()) t.join();
    }
  } zatrzymaj_odczyt{q, odczyt};
  for (;;) {
    partia p = q.wez();
    for (rekord& k : p.rekordy) {
      if (!zapis.zapisz(k)) {
        w.ile = k.ile;
        w.blad = zapis.blad();
        return w;
      }
    }
    if (!p.koniec) q.oddaj(std::move(p.rekordy));
    w.ile = p.ile;
    if (p.koniec) {
      w.ok = p.ok;
      w.blad = std::move(p.blad);
      w.mpzp = p.mpzp;
      w.epsg = std::move(p.epsg);
      w.byl_link_urn = p.byl_link_urn;
      return w;
    }
    if (postep_pliku && !postep_pliku(p.ile, p.pozycja, p.rozmiar)) {
      w.blad = "cancelled";
      return w;
    }
  }
}

wynik_czytnika czytaj_obiekty(const std::filesystem::path& file, kit::db::store& db, const ustawienia_czytnika& u,
                              const postep_pliku_fn& postep_pliku) {
  zapis_importu zapis(db, *u.schemat);
  auto w = czytaj_obiekty(file, zapis, u, postep_pliku);
  if (w.ok && !zapis.zapisz_oczekujace()) {
    w.ok = false;
    w.blad = "Błąd zapisu obiektu: " + zapis.blad();
  }
  return w;
}

}  // namespace dira
