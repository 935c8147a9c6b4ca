// The properties of a feature in schema order: simple elements from Attr (with their XML
// attributes and values put into the form their schema type asks for), empty mandatory
// elements, the flattened land-use classes, slope tops and direction lines, the geometry hook
// and the references from Links.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

#include "common/konwersje.h"
#include "gml/gml_zapis_pisarz.h"
#include "kit/utf8.h"
#include "model/klasouzytki.h"
#include "model/rekordy.h"

namespace dira::gml_zapis {

namespace {

/// Elements written empty when they have no value, whatever their multiplicity.
constexpr std::string_view k_obowiazkowe =
    "tytul,opisDokumentu,nazwaTworcyDokumentu,sygnaturaDokumentu,oznKancelaryjneDokumentu,pesel,kraj,miejscowosc,"
    "numerPorzadkowy,";

bool obowiazkowy(std::string_view nazwa) {
  return k_obowiazkowe.find(std::string(nazwa) + ",") != std::string_view::npos;
}

std::string_view bez_prefiksu(std::string_view typ) {
  const auto p = typ.find(':');
  return p == std::string_view::npos ? typ : typ.substr(p + 1);
}

/// GML measures: a number with a unit of measure.
bool miara(std::string_view typ) {
  return typ == "gml:AreaType" || typ == "gml:LengthType" || typ == "gml:MeasureType" || typ == "gml:AngleType" ||
         typ == "gml:VolumeType" || typ == "gml:SpeedType";
}

std::string jednostka_domyslna(const element_schematu& e) {
  if (e.nazwa == kodek_obj::schemat_2021().nazwa(czlon_rej::pole_ewidencyjne)) return "ha";  // the register's unit of parcel areas
  if (e.typ == "gml:AreaType") return "m2";
  if (e.typ == "gml:VolumeType") return "m3";
  if (e.typ == "gml:AngleType") return "deg";
  return "m";
}

std::string obetnij(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1));
}

bool calkowita(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

bool liczba(std::string_view s) {
  if (s.empty()) return false;
  if (s == "INF" || s == "-INF" || s == "NaN") return true;
  double v = 0;
  if (s[0] == '+') s.remove_prefix(1);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}

bool data_iso(std::string_view s) {
  return s.size() == 10 && s[4] == '-' && s[7] == '-' && calkowita(s.substr(0, 4)) && calkowita(s.substr(5, 2)) &&
         calkowita(s.substr(8, 2));
}

}  // namespace

namespace {

/// The value in the lexical form of its schema type; nullopt when it has none (the element is
/// then left out, or written empty when the schema or the list of mandatory elements asks).
/// A valid value is never changed, so what was read comes back as it was.
std::optional<std::string> wartosc_typu(const schemat_zapisu& s, const element_schematu& e, std::string v) {
  const std::string_view t = bez_prefiksu(e.typ);
  if (t.empty() || t == "string" || t == "anyURI") return v;
  v = obetnij(v);
  if (v.empty()) return std::nullopt;
  if (const auto* kody = s.lista_kodow(e.typ)) {
    for (const auto& k : *kody)
      if (k.wartosc == v) return v;
    // A value given by its description (as older files and conversions write it) becomes its code.
    for (const auto& k : *kody)
      if (!k.opis.empty() && kit::same_name(k.opis, v)) return k.wartosc;
    return std::nullopt;
  }
  if (t == "integer" || t == "int" || t == "long" || t == "nonNegativeInteger" || t == "positiveInteger") {
    if (calkowita(v)) return v;
    std::replace(v.begin(), v.end(), ',', '.');
    double d = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
    if (ec == std::errc() && p == v.data() + v.size() && std::floor(d) == d && std::abs(d) < 1e15)
      return std::to_string(static_cast<long long>(d));
    return std::nullopt;
  }
  if (t == "double" || t == "decimal" || t == "float" || miara(e.typ)) {
    if (liczba(v)) return v;
    std::replace(v.begin(), v.end(), ',', '.');
    return liczba(v) ? std::optional<std::string>(v) : std::nullopt;
  }
  if (t == "boolean") {
    const std::string l = kit::ascii_lower(v);
    if (l == "true" || l == "false" || l == "1" || l == "0") return v;
    if (l == "t" || l == "tak") return "true";
    if (l == "n" || l == "nie") return "false";
    return std::nullopt;
  }
  if (t == "dateTime") {
    if (data_iso(v)) return v + "T00:00:00";
    if (v.size() > 10 && data_iso(v.substr(0, 10)) && v[10] == 'T') return v;
    return std::nullopt;
  }
  if (t == "date") {
    if (v.size() >= 10 && data_iso(v.substr(0, 10))) return v.substr(0, 10);
    return std::nullopt;
  }
  return v;
}

}  // namespace

void pisarz::zapisz_atrybuty() {
  if (!m_ob.attr) return;
  // The XML attributes of elements, stored as "element#attribute" members.
  m_atrybuty.clear();
  auto root = m_ob.attr->root();
  for (size_t i = 0; i < root.size() && m_atrybuty.size() < 99; ++i) {
    const std::string_view n = root.name(i);
    const auto hash = n.find('#');
    if (hash == std::string_view::npos) continue;
    m_atrybuty.push_back({std::string(n.substr(0, hash)), std::string(n.substr(hash + 1)), kit::json::text_of(root.value(i))});
  }

  int skarpa = 0;
  for (const auto& e : m_elementy) {
    const std::string& E = e.nazwa;
    if (E == "lokalnyId" || E == "przestrzenNazw" || E == "wersjaId" || E == "idIIP") continue;
    m_zla_wartosc.reset();
    int n = 0;
    const bool specjalny =
        E == "poczatekGorySkarpy" || E == "koniecGorySkarpy" || E == "poliliniaKierunkowa" || E == "geometria";
    if (!specjalny && !e.referencja() && (tekst_attr(E) || tekst_attr(E + "_1"))) n = zapisz_element(e);
    if (n == 0) {
      if (E == "geometria") {
        if (m_ob.X.size() >= 3 && zapisz_geometrie(e)) n = 1;
      } else if (E == "klasouzytek") {
        n = klasouzytki();
      } else if (E == "poczatekGorySkarpy") {
        n = skarpa = punkty_skarpy();
      } else if (E == "koniecGorySkarpy") {
        n = skarpa;
      } else if (E == "poliliniaKierunkowa") {
        n = polilinia_kierunkowa();
      } else if (e.typ == "gmd:CI_OnlineResource_Type") {
        n = zasob_sieciowy(e);
      } else if (e.referencja()) {
        n = zapisz_linki(e);
        // A required reference the source gave as nil with its reason: the schema's
        // associations take the reason in place of the target.
        if (n < e.min)
          if (const auto powod = tekst_attr(E + "#nilReason"); powod && !powod->empty())
            for (; n < e.min; ++n)
              linia("<" + m_prefiks + E + " nilReason=\"" + koduj_atrybut(*powod) + "\"/>");
      } else if (!m_zla_wartosc && (obowiazkowy(E) || (e.min > 0 && bez_prefiksu(e.typ) == "string"))) {
        // A mandatory text without a value is written empty, as the schema wants it there.
        element_pusty(E);
        n = 1;
      }
    }
    if (n < e.min) {
      if (m_zla_wartosc) problem(powod_pominiecia::zla_wartosc, E, *m_zla_wartosc);
      else if (E == "geometria") problem(powod_pominiecia::brak_geometrii, E);
      else problem(powod_pominiecia::brak_elementu, E);
    } else if (m_zla_wartosc) {
      uwaga_wartosci(E, *m_zla_wartosc);
    }
  }
}

int pisarz::zapisz_element(const element_schematu& e) {
  const std::string& E = e.nazwa;
  // Repeated values are kept as E_1, E_2, ... (the import may add their joined text under E):
  // each is written as its own element.
  if (e.max != 1 && tekst_attr(E + "_1")) {
    int n = 0;
    for (int k = 1;; ++k) {
      const std::string c = E + "_" + std::to_string(k);
      auto v = tekst_attr(c);
      if (!v) break;
      n += zapisz_prosty(e, c, *v);
    }
    return n;
  }
  if (auto v = tekst_attr(E)) return zapisz_prosty(e, E, *v);
  if (auto v = tekst_attr(E + "_1")) return zapisz_prosty(e, E + "_1", *v);
  return 0;
}

int pisarz::zapisz_prosty(const element_schematu& e, std::string_view nazwa_czlonu, const std::string& wartosc) {
  const auto v = wartosc_typu(m_schemat, e, wartosc);
  if (!v || v->empty()) {
    if (!v && !obetnij(wartosc).empty()) {
      m_zla_wartosc = wartosc;
      return 0;
    }
    if (obowiazkowy(e.nazwa) || (e.min > 0 && bez_prefiksu(e.typ) == "string")) {
      element_pusty(e.nazwa);
      return 1;
    }
    return 0;
  }
  const std::string znacznik = m_prefiks + e.nazwa;
  linia("<" + znacznik + atrybuty_elementu(e, nazwa_czlonu) + ">" + koduj_xml(*v) + "</" + znacznik + ">");
  return 1;
}

void pisarz::element_pusty(std::string_view nazwa) { linia("<" + m_prefiks + std::string(nazwa) + "/>"); }

std::string pisarz::atrybuty_elementu(const element_schematu& e, std::string_view nazwa_czlonu) const {
  // Only measures carry an attribute (their unit): an attribute the schema does not allow
  // (xsi:nil beside a value, a stray gml:id) would make the document invalid.
  if (!miara(e.typ)) return {};
  // "E#uom" belongs to E; "E#uom_2" to the repeated value E_2.
  const std::string_view numer =
      nazwa_czlonu.size() > e.nazwa.size() ? nazwa_czlonu.substr(e.nazwa.size()) : std::string_view();
  std::string uom;
  for (const auto& a : m_atrybuty)
    if (a.element == e.nazwa && a.nazwa == "uom" + std::string(numer)) uom = a.wartosc;
  if (uom.empty()) uom = jednostka_domyslna(e);
  return " uom=\"" + koduj_atrybut(uom) + "\"";
}

int pisarz::klasouzytki() {
  int d = 1;
  for (;; ++d) {
    auto pow = tekst_attr(nazwa_klasy(czesc_klasy::pole, d));
    if (!pow) break;
    linia("<egb:klasouzytek>");
    linia("<egb:EGB_Klasouzytek>");
    for (const auto& [c, n] : {std::pair{czesc_klasy::ofu, czlon_rej::ofu}, {czesc_klasy::ozu, czlon_rej::ozu},
                               {czesc_klasy::ozk, czlon_rej::ozk}})
      // An empty code (land not classified) is no value of the code list: the element goes.
      if (auto v = tekst_attr(nazwa_klasy(c, d)); v && !v->empty()) {
        const std::string& e = kodek_obj::schemat_2021().nazwa(n);
        linia("<egb:" + e + ">" + koduj_xml(*v) + "</egb:" + e + ">");
      }
    const std::string uom = tekst_attr(nazwa_klasy(czesc_klasy::jednostka, d)).value_or("ha");
    linia("<egb:powierzchnia uom=\"" + koduj_atrybut(uom) + "\">" + koduj_xml(*pow) + "</egb:powierzchnia>");
    linia("</egb:EGB_Klasouzytek>");
    linia("</egb:klasouzytek>");
  }
  return d - 1;
}

int pisarz::punkty_skarpy() {
  auto p1 = tekst_attr("pos_1"), p2 = tekst_attr("pos_2");
  if (!p1 || !p2) return 0;
  int k = 0;
  for (const auto& [element, pos] : {std::pair{"poczatekGorySkarpy", *p1}, std::pair{"koniecGorySkarpy", *p2}}) {
    ++k;
    // The point keeps the identifier it was read with, so that a re-import finds the same attributes.
    std::string id = tekst_attr("Point#gml:id_" + std::to_string(k)).value_or("");
    if (id.empty()) id = nowy_id();
    linia(std::string("<ot:") + element + ">");
    linia("<gml:Point gml:id=\"" + koduj_atrybut(id) + "\" srsName=\"" + srs() + "\">");
    linia("<gml:pos>" + koduj_xml(pos) + "</gml:pos>");
    linia("</gml:Point>");
    linia(std::string("</ot:") + element + ">");
  }
  return 1;
}

int pisarz::polilinia_kierunkowa() {
  auto pos = tekst_attr("posList");
  if (!pos) return 0;
  const std::string w = kit::ascii_lower(m_ob.typ.substr(0, m_ob.typ.find('_')));
  linia("<" + w + ":poliliniaKierunkowa>");
  linia("<gml:Curve gml:id=\"" + nowy_id() + "\" srsName=\"" + srs() + "\">");
  linia("<gml:segments>");
  linia("<gml:LineStringSegment>");
  linia("<gml:posList>" + koduj_xml(*pos) + "</gml:posList>");
  linia("</gml:LineStringSegment>");
  linia("</gml:segments>");
  linia("</gml:Curve>");
  linia("</" + w + ":poliliniaKierunkowa>");
  return 1;
}

int pisarz::zasob_sieciowy(const element_schematu& e) {
  // The import keeps only the address (gmd:URL) of an online resource.
  auto jeden = [&](const std::string& url) {
    linia("<" + m_prefiks + e.nazwa + ">");
    linia("<gmd:linkage>");
    linia("<gmd:URL>" + koduj_xml(url) + "</gmd:URL>");
    linia("</gmd:linkage>");
    linia("</" + m_prefiks + e.nazwa + ">");
  };
  int n = 0;
  if (tekst_attr("URL_1")) {
    for (int k = 1;; ++k) {
      auto v = tekst_attr("URL_" + std::to_string(k));
      if (!v) break;
      jeden(*v);
      ++n;
    }
  } else if (auto v = tekst_attr("URL")) {
    jeden(*v);
    ++n;
  }
  return n;
}

std::optional<std::string> pisarz::wersja_celu(const std::string& gml_id) {
  // A target is named by several objects (a unit by its parcels and shares, a subject by its
  // shares): the answers are kept, up to a bound that holds the memory whatever the project's size.
  if (const auto it = m_wersje_celow.find(gml_id); it != m_wersje_celow.end()) return it->second;
  if (m_wersje_celow.size() >= k_wersje_celow) m_wersje_celow.clear();
  auto v = wersja_celu_z_projektu(gml_id);
  m_wersje_celow.emplace(gml_id, v);
  return v;
}

std::optional<std::string> pisarz::wersja_celu_z_projektu(const std::string& gml_id) {
  auto myslniki = [](std::string v) {
    for (char& c : v)
      if (c == ':') c = '-';
    return v;
  };
  for (auto* s : {&m_wersja_obj, &m_wersja_arch}) {
    if (!s->valid()) continue;
    s->reset();
    s->bind(1, gml_id);
    if (s->step() == kit::db::step_result::row) return myslniki(kit::to_text(s->column(0)));
  }
  // A target stored under a damaged lokalnyId is found by the identity of its identifier.
  if (!m_wersje_po_identyfikatorze) {
    auto& m = m_wersje_po_identyfikatorze.emplace();
    const auto r = m_db.execute_list(
        "select jsonget(Attr,'przestrzenNazw'), jsonget(Attr,'identifier'), jsonget(Attr,'wersjaId') from Obj "
        "where length(ifnull(jsonget(Attr,'lokalnyId'),''))<>36 and jsonget(Attr,'identifier') like 'urn:pzgik:id:%'");
    if (r)
      for (const auto& w : r->rows) {
        const std::string ns = kit::to_text(w[0]), id = kit::to_text(w[1]);
        const std::string przedrostek = "urn:pzgik:id:" + ns + ":";
        if (ns.empty() || !id.starts_with(przedrostek)) continue;
        const std::string reszta = id.substr(przedrostek.size());
        m.emplace(ns + "_" + reszta.substr(0, reszta.find(':')), myslniki(kit::to_text(w[2])));
      }
  }
  if (const auto it = m_wersje_po_identyfikatorze->find(gml_id); it != m_wersje_po_identyfikatorze->end())
    return it->second;
  return std::nullopt;
}

int pisarz::linia_referencji(std::string_view nazwa, const std::string& cel) {
  const auto v = wersja_celu(cel);
  if (!v) return 0;
  // Named as the target's own gml:id names it.
  const std::string id = nazwa_xml(cel + "_" + *v);
  linia("<" + m_prefiks + std::string(nazwa) + " xlink:type=\"simple\" xlink:href=\"" + koduj_atrybut(id) + "\"/>");
  m_cele_obiektu.push_back(skrot_id(id));
  return 1;
}

void pisarz::grupa_odniesien(uint64_t wlasciciel, std::string_view element, int min, size_t od, bool w_opakowaniu) {
  if (od == m_cele_obiektu.size()) return;
  const auto nazwa = m_nazwy_elementow.emplace(element).first;
  m_grupy_obiektu.push_back({.wlasciciel = wlasciciel,
                             .id_wiersza = m_ob.id,
                             .element = *nazwa,
                             .min = min,
                             .ile = static_cast<int>(m_cele_obiektu.size() - od),
                             .w_opakowaniu = w_opakowaniu,
                             .od = od,
                             .do_ = m_cele_obiektu.size()});
}

int pisarz::zapisz_linki(const element_schematu& e) {
  if (!m_ob.links) return 0;
  int n = 0;
  const size_t od = m_cele_obiektu.size();
  bool w_opakowaniu = false;
  struct grupa_na_koniec {
    pisarz& p;
    const element_schematu& e;
    size_t od;
    const bool& w_opakowaniu;
    ~grupa_na_koniec() {
      p.grupa_odniesien(skrot_id(nazwa_xml(p.m_id_bazowy + "_" + p.m_wersja)), e.nazwa, e.min, od, w_opakowaniu);
    }
  } na_koniec{*this, e, od, w_opakowaniu};
  auto root = m_ob.links->root();
  const std::string& E = e.nazwa;
  auto cele = [&](size_t i, const std::function<void(const std::string&)>& f) {
    auto a = root.value(i);
    for (size_t k = 0; k < a.size(); ++k)
      if (auto s = a.at(k).str()) f(*s);
  };
  const bool podmiot = E == "podmiotUdzialuWlasnosci" || E == "podmiotUdzialuWeWladaniu";
  const bool przedmiot = E == "przedmiotUdzialuWlasnosci" || E == "przedmiotUdzialuWladania";
  if (!podmiot && !przedmiot) {
    for (size_t i = 0; i < root.size(); ++i)
      if (root.name(i) == E) cele(i, [&](const std::string& t) { n += linia_referencji(E, t); });
    return n;
  }
  // Shares name their subject or registration unit either directly (E itself, the 2021
  // schemas) or by its kind inside a wrapper (osobaFizyczna ..., JRG ...). The wrapper is
  // written only where the schema has it as a class of its own; elsewhere the kind becomes
  // a direct reference.
  const char* klasa = podmiot ? "EGB_Podmiot" : "EGB_JednostkaRejestrowa";
  const bool opakowanie = m_schemat.ma_klase(klasa);
  const std::vector<std::string_view> rodzaje =
      podmiot ? std::vector<std::string_view>{kodek_obj::schemat_2021().nazwa(czlon_rej::osoba_udzialu),
                                              kodek_obj::schemat_2021().nazwa(czlon_rej::malzenstwo_udzialu),
                                              kodek_obj::schemat_2021().nazwa(czlon_rej::grupa_udzialu),
                                              kodek_obj::schemat_2021().nazwa(czlon_rej::instytucja_udzialu), "wspolnotaGruntowa"}
              : std::vector<std::string_view>{"JRG", "JRB", "JRL"};
  for (size_t i = 0; i < root.size(); ++i) {
    const std::string_view nazwa = root.name(i);
    if (nazwa == E) {
      cele(i, [&](const std::string& t) { n += linia_referencji(E, t); });
      continue;
    }
    if (std::find(rodzaje.begin(), rodzaje.end(), nazwa) == rodzaje.end()) continue;
    cele(i, [&](const std::string& t) {
      if (!opakowanie) {
        n += linia_referencji(E, t);
        return;
      }
      w_opakowaniu = true;
      linia("<egb:" + E + ">");
      linia("<egb:" + std::string(klasa) + " gml:id=\"ID_" + std::to_string(++m_licznik) + "\">");
      linia_referencji(nazwa, t);
      linia("</egb:" + std::string(klasa) + ">");
      linia("</egb:" + E + ">");
      ++n;
    });
  }
  return n;
}

}  // namespace dira::gml_zapis
