// The document frame and the features: header, the choice and order of the objects of a base,
// the marking of changed objects with the objects they refer to, one feature member per object.

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fstream>
#include <set>
#include <system_error>

#include "gml/gml_zapis_pisarz.h"
#include "kit/db/array_codec.h"
#include "kit/utf8.h"
#include "model/znaczniki.h"

namespace dira::gml_zapis {

namespace {

constexpr const char* k_pola = "id,typ,attr,links,gml_id,x,y,angle";

std::string teraz_iso() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

std::vector<double> tablica(const kit::db::record& r, std::string_view kolumna) {
  const auto* b = std::get_if<kit::blob>(&r[kolumna]);
  if (!b) return {};
  auto v = kit::db::decode_doubles(*b);
  return v ? std::move(*v) : std::vector<double>{};
}

std::string tekst(const kit::db::record& r, std::string_view kolumna) { return kit::to_text(r[kolumna]); }

bool alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

/// The form of the schemas' lokalnyId: 8-4-4-4-12 letters or digits.
bool identyfikator_lokalny(std::string_view s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool kreska = i == 8 || i == 13 || i == 18 || i == 23;
    if (kreska ? s[i] != '-' : !alnum(s[i])) return false;
  }
  return true;
}

/// The form of przestrzenNazw: "PL.", 1-6 letters, ".", 1-6 digits, ".", 1-8 letters or digits.
bool przestrzen_nazw(std::string_view s) {
  if (!s.starts_with("PL.")) return false;
  s.remove_prefix(3);
  auto czlon = [&](int maks, auto dobry) {
    size_t n = 0;
    while (n < s.size() && dobry(s[n])) ++n;
    if (n < 1 || n > static_cast<size_t>(maks)) return false;
    s.remove_prefix(n);
    return true;
  };
  auto litera = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto cyfra = [](char c) { return c >= '0' && c <= '9'; };
  if (!czlon(6, litera) || !s.starts_with('.')) return false;
  s.remove_prefix(1);
  if (!czlon(6, cyfra) || !s.starts_with('.')) return false;
  s.remove_prefix(1);
  return czlon(8, alnum) && s.empty();
}

}  // namespace

// A stored identifier that is no XML name (a digit first, a blank) is made one, so that the
// document stays well-formed for every reader.
std::string nazwa_xml(std::string id) {
  for (char& c : id) {
    const auto u = static_cast<unsigned char>(c);
    const bool dobry = u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-' || c == '.';
    if (!dobry) c = '_';
  }
  if (id.empty() || (id[0] >= '0' && id[0] <= '9') || id[0] == '-' || id[0] == '.') id.insert(0, "_");
  return id;
}


pisarz::pisarz(kit::db::store& db, const schemat_zapisu& schemat, const opcje_zapisu_gml& o,
               const zdarzenia_zapisu_gml& z, konwersja_2015* konwersja)
    : m_db(db), m_schemat(schemat), m_o(o), m_z(z), m_konwersja(konwersja) {
  auto& c = m_db.db();
  m_wersja_obj = c.prepare("select jsonget(Attr,'wersjaId') from Obj where GML_Id=? limit 1");
  // A target kept only as an archived version: its newest copy.
  m_wersja_arch = c.prepare("select jsonget(Attr,'wersjaId') from ArchObj where GML_Id=? order by ID desc limit 1");
  m_etykiety = c.prepare("select ID, Align, Angle, Etykieta, X, Y from Obj where Typ='Etykieta' and Ref=? order by ID");
  m_odnosnik = c.prepare("select X, Y from Obj where Typ='Odnosnik' and Tag=? order by ID limit 1");
}

void pisarz::linia(std::string_view tekst) {
  m_bufor.append(tekst);
  m_bufor.push_back('\n');
}

void pisarz::wyslij() {
  if (m_out) m_out->raw(m_bufor);
  m_bufor.clear();
}

void pisarz::problem(powod_pominiecia p, std::string_view element, std::string_view wartosc) {
  if (!m_problem) m_problem = uwaga_zapisu_gml{m_ob.typ, m_ob.gml_id, std::string(element), std::string(wartosc), p, true};
}

void pisarz::uwaga_wartosci(std::string_view element, std::string_view wartosc) {
  m_uwagi_obiektu.push_back(
      {m_ob.typ, m_ob.gml_id, std::string(element), std::string(wartosc), powod_pominiecia::zla_wartosc, false});
}

void pisarz::wyniki(wynik_zapisu_gml& w) const {
  w.obiekty = m_obiekty;
  w.pominiete_obiekty = m_pominiete_obiekty;
  w.pominiete_wartosci = m_pominiete_wartosci;
  w.pominiete_odniesienia = m_pominiete_odniesienia;
  w.odniesienia_bez_celu = m_odniesienia_bez_celu;
  w.uwagi = m_uwagi;
}

bool pisarz::otworz(const std::filesystem::path& plik) {
  m_out = std::make_unique<kit::io::xml_writer>(plik, m_o.bom, "\n");
  if (!m_out->ok()) {
    errno = m_out->error_code();
    m_out.reset();
    return false;
  }
  naglowek();
  wyslij();
  return m_out->ok();
}

bool pisarz::zamknij() {
  if (!m_out) return false;
  m_out->raw("</gml:FeatureCollection>");
  const bool ok = m_out->close();
  if (!ok) m_szczegoly = std::error_code(m_out->error_code(), std::generic_category()).message();
  m_out.reset();
  return ok;
}

void pisarz::porzuc() {
  m_bufor.clear();
  if (m_out) m_out->close();
  m_out.reset();
}

void pisarz::naglowek() {
  linia(R"(<?xml version="1.0" encoding="UTF-8"?>)");
  linia("<!--Eksporter: DIRA.k5 v" + std::to_string(m_o.wersja_programu) + " Czas eksportu: " + teraz_iso() +
        " wersja EGiB: " + m_o.wersja_egib + "-->");
  // gml:id is required of every GML object, the collection included.
  linia(
      "<gml:FeatureCollection"
      R"( xmlns:gml="http://www.opengis.net/gml/3.2")"
      R"( xmlns:gco="http://www.isotc211.org/2005/gco")"
      R"( xmlns:gmd="http://www.isotc211.org/2005/gmd")"
      R"( xmlns:gsr="http://www.isotc211.org/2005/gsr")"
      R"( xmlns:gss="http://www.isotc211.org/2005/gss")"
      R"( xmlns:gts="http://www.isotc211.org/2005/gts")"
      R"( xmlns:xlink="http://www.w3.org/1999/xlink")"
      R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")"
      R"( xmlns:egb="ewidencjaGruntowIBudynkow:1.0")"
      R"( xmlns:ot="bazaDanychObiektowTopograficznych500:1.0")"
      R"( xmlns:ges="geodezyjnaEwidencjaSieciUzbrojeniaTerenu:1.0")"
      R"( xsi:schemaLocation="http://www.opengis.net/gml/3.2 http://schemas.opengis.net/gml/3.2.1/gml.xsd)"
      R"( ewidencjaGruntowIBudynkow:1.0 EGIB.XSD  bazaDanychObiektowTopograficznych500:1.0 BDOT500.XSD)"
      R"(  geodezyjnaEwidencjaSieciUzbrojeniaTerenu:1.0 GESUT.XSD ")"
      R"( gml:id="featureCollection">)");
}

bool pisarz::sprawdz_stan() {
  if (m_out && !m_out->ok()) {
    m_blad = blad_zapisu_gml::zapis;
    m_szczegoly = std::error_code(m_out->error_code(), std::generic_category()).message();
    return false;
  }
  if (m_z.przerwij && m_z.przerwij()) {
    m_blad = blad_zapisu_gml::przerwano;
    return false;
  }
  return true;
}

bool pisarz::oznacz_zmienione(const std::string& klasy, const kit::db::params& wzorce, const std::string& d1) {
  if (!wyczysc_znaczniki(m_db)) return false;
  // The changed objects are collected first and marked afterwards, so no row changes under
  // the reading cursor.
  std::vector<int64_t> zmienione;
  {
    auto c = m_db.fill_prepare("Obj", klasy + " order by typ", wzorce, "id,attr");
    if (!c.valid()) return false;
    kit::db::record r;
    while (c.fill_one(r)) {
      auto attr = kit::json::doc::parse(tekst(r, "attr"));
      const std::string wersja = attr ? kit::json::text_of(attr->root().find("wersjaId")) : std::string();
      if (wersja > d1) zmienione.push_back(r.id);
    }
  }
  auto po_gml_id = m_db.db().prepare("select ID, " + sql_znacznik(m_db) + ", Links from Obj where GML_Id=? limit 1");
  auto linki = m_db.db().prepare("select Links from Obj where ID=?");
  if (!po_gml_id.valid() || !linki.valid()) return false;
  auto ustaw_tag = [&](int64_t id) { return ustaw_znacznik(m_db, id, 1); };
  // The objects whose references are still to be followed; a cycle ends at a marked object.
  std::vector<std::string> do_odwiedzenia;
  auto odloz_linki = [&](const std::string& links) {
    auto l = kit::json::doc::parse(links);
    if (!l) return;
    auto root = l->root();
    for (size_t i = 0; i < root.size(); ++i) {
      auto cele = root.value(i);
      for (size_t k = 0; k < cele.size(); ++k)
        if (auto s = cele.at(k).str()) do_odwiedzenia.push_back(*s);
    }
  };
  {
    auto tx = m_db.db().begin(kit::db::tx_kind::immediate);
    for (int64_t id : zmienione) {
      if (!ustaw_tag(id)) return false;
      linki.reset();
      linki.bind(1, id);
      if (linki.step() == kit::db::step_result::row) odloz_linki(kit::to_text(linki.column(0)));
    }
    while (!do_odwiedzenia.empty()) {
      const std::string cel = std::move(do_odwiedzenia.back());
      do_odwiedzenia.pop_back();
      po_gml_id.reset();
      po_gml_id.bind(1, cel);
      if (po_gml_id.step() != kit::db::step_result::row) continue;
      const int64_t id = std::get<int64_t>(po_gml_id.column(0));
      const bool byl = kit::to_text(po_gml_id.column(1)) == "1";
      const std::string links = kit::to_text(po_gml_id.column(2));
      if (!ustaw_tag(id)) return false;
      if (!byl) odloz_linki(links);
    }
    if (!tx.commit()) return false;
  }
  return true;
}

bool pisarz::baza(std::string_view prefiks) {
  // The classes of the base; with 2015 data also the 2015 classes the tables take into it.
  std::string klasy = "(typ like ?";
  kit::db::params wzorce{std::string(prefiks) + "%"};
  if (m_konwersja)
    for (auto& w : wzorce_klas_2015(prefiks)) {
      klasy += " or typ like ?";
      wzorce.emplace_back(std::move(w));
    }
  klasy += ")";
  auto z_wzorcami = [&](kit::db::params p) {
    p.insert(p.begin(), wzorce.begin(), wzorce.end());
    return p;
  };
  const std::string d1 = m_o.data_zmian;
  auto blad_bazy = [&] {
    if (m_blad == blad_zapisu_gml::brak) {
      m_blad = blad_zapisu_gml::baza;
      m_szczegoly = m_db.db().last_error();
    }
    return false;
  };

  // Live objects.
  {
    const bool oznaczone = m_o.tylko_zmienione && m_o.powiazane;
    if (oznaczone && !oznacz_zmienione(klasy, z_wzorcami({}), d1)) return blad_bazy();
    auto c = oznaczone ? m_db.fill_prepare("Obj", klasy + " and " + sql_oznaczone(m_db) + " order by typ", z_wzorcami({}), k_pola)
                       : m_db.fill_prepare("Obj", klasy + " order by typ", z_wzorcami({}), k_pola);
    if (!c.valid()) return blad_bazy();
    if (!zapisz_z_kursora(c, {.po_dacie = m_o.tylko_zmienione && !oznaczone, .od_wersji = d1, .prezentacja = true,
                              .licz = true}))
      return false;
  }
  // Deleted objects: archived versions that carry an end of life.
  if (m_o.usuniete) {
    auto c = m_db.fill_prepare("ArchObj", klasy + " and (ifnull(jsonget(attr,'koniecObiekt'),'')<>?) order by typ",
                               z_wzorcami({std::string()}), k_pola);
    if (!c.valid()) return blad_bazy();
    if (!zapisz_z_kursora(c, {.po_dacie = true, .od_wersji = m_o.data_usuniecia, .usuniety = true})) return false;
  }
  // Archived versions (those of the deleted objects are written above).
  if (m_o.archiwalne) {
    auto c = m_o.usuniete
                 ? m_db.fill_prepare("ArchObj",
                                     klasy + " and (zgml=?) and (ifnull(jsonget(attr,'koniecObiekt'),'')=?) order by typ",
                                     z_wzorcami({int64_t{0}, std::string()}), k_pola)
                 : m_db.fill_prepare("ArchObj", klasy + " and (zgml=?) order by typ", z_wzorcami({int64_t{0}}), k_pola);
    if (!c.valid()) return blad_bazy();
    if (!zapisz_z_kursora(c, {})) return false;
  }
  return true;
}

bool pisarz::zapisz_z_kursora(kit::db::cursor& c, const przebieg_wierszy& p) {
  kit::db::record r;
  while (true) {
    if (!sprawdz_stan()) return false;
    if (!c.fill_one(r)) break;
    m_ob = obiekt{};
    m_ob.id = r.id;
    m_ob.typ = tekst(r, "typ");
    m_ob.gml_id = tekst(r, "gml_id");
    if (!kit::is_null(r["attr"])) {
      m_ob.attr = kit::json::doc::parse(tekst(r, "attr"));
      // A null Attr writes nothing inside the feature; so does one that is no object.
      if (m_ob.attr && m_ob.attr->root().type() != kit::json::kind::object) m_ob.attr.reset();
    }
    if (!kit::is_null(r["links"])) m_ob.links = kit::json::doc::parse(tekst(r, "links"));
    m_ob.X = tablica(r, "x");
    m_ob.Y = tablica(r, "y");
    if (const auto* a = std::get_if<double>(&r["angle"])) m_ob.angle = *a;
    // An object taken into another one (a land-use class inside its parcel) is written there.
    if (!m_konwersja || m_konwersja->przenies(m_ob)) zapisz_obiekt(p);
    if (p.licz && ++m_l_ob % 100 == 0 && m_z.postep) m_z.postep(m_l_ob, m_ile_ob);
  }
  return sprawdz_stan();
}

std::optional<std::string> pisarz::tekst_attr(std::string_view nazwa) const {
  if (!m_ob.attr) return std::nullopt;
  auto n = const_cast<kit::json::doc&>(*m_ob.attr).root().find(nazwa);
  if (!n) return std::nullopt;
  return kit::json::text_of(*n);
}

// A lokalnyId with something pasted into it, while the object's full identifier
// ("urn:pzgik:id:" namespace ":" lokalnyId ":" version) still holds the identity: the object is
// written under that identity (as the references to it name it), the damaged value noted.
void pisarz::napraw_identyfikator() {
  const auto lid = tekst_attr("lokalnyId"), id = tekst_attr("identifier"), ns = tekst_attr("przestrzenNazw");
  if (!lid || identyfikator_lokalny(*lid) || !id || !ns) return;
  constexpr std::string_view urn = "urn:pzgik:id:";
  if (!id->starts_with(urn) || id->compare(urn.size(), ns->size(), *ns) != 0) return;
  const std::string_view reszta = std::string_view(*id).substr(urn.size() + ns->size());
  if (!reszta.starts_with(':')) return;
  const std::string_view l = reszta.substr(1, reszta.find(':', 1) == std::string_view::npos ? std::string_view::npos
                                                                                             : reszta.find(':', 1) - 1);
  if (!identyfikator_lokalny(l)) return;
  uwaga_wartosci("lokalnyId", *lid);
  m_ob.attr->root().set_text("lokalnyId", l);
  m_id_bazowy = *ns + "_" + std::string(l);
}

// The references of deleted objects are written too (their targets are found among the archived
// versions): a schema requires most of them, and a document without them would be refused.
void pisarz::zapisz_obiekt(const przebieg_wierszy& p) {
  if (m_ob.typ != m_ostatnia_klasa) {
    m_elementy = m_schemat.elementy(m_ob.typ);
    m_ostatnia_klasa = m_ob.typ;
    m_klasa_obiektowa = std::any_of(m_elementy.begin(), m_elementy.end(),
                                    [](const element_schematu& e) { return e.nazwa == "idIIP"; });
  }
  if (m_schemat.pusty()) return;
  std::string wersja = tekst_attr(p.usuniety ? "koniecObiekt" : "wersjaId").value_or("");
  if (p.po_dacie && !(wersja > p.od_wersji)) return;
  for (char& ch : wersja)
    if (ch == ':') ch = '-';
  m_wersja = wersja;
  m_slowo_bazy = m_ob.typ.substr(0, m_ob.typ.find('_'));
  m_prefiks = kit::ascii_lower(m_slowo_bazy) + ":";
  m_bufor.clear();
  m_cele_obiektu.clear();
  m_grupy_obiektu.clear();
  m_problem.reset();
  m_uwagi_obiektu.clear();

  if (!m_klasa_obiektowa) problem(powod_pominiecia::klasa_spoza_schematu, {});
  m_id_bazowy = m_ob.gml_id;
  napraw_identyfikator();
  linia("<gml:featureMember>");
  linia("<" + m_prefiks + m_ob.typ + " gml:id=\"" + koduj_atrybut(nazwa_xml(m_id_bazowy + "_" + m_wersja)) + "\">");
  // The national identifier, when the object came with one; rebuilt from the identity so that
  // it names the version written.
  if (auto id = tekst_attr("identifier")) {
    const auto ns = tekst_attr("przestrzenNazw"), lid = tekst_attr("lokalnyId"), wid = tekst_attr("wersjaId");
    if (ns && lid && wid && !ns->empty() && !lid->empty()) *id = "urn:pzgik:id:" + *ns + ":" + *lid + ":" + *wid;
    const std::string cs = tekst_attr("identifier#codeSpace").value_or("http://iip.gov.pl");
    linia("<gml:identifier codeSpace=\"" + koduj_atrybut(cs) + "\">" + koduj_xml(*id) + "</gml:identifier>");
  }
  linia("<" + m_prefiks + "idIIP>");
  linia("<" + m_prefiks + m_slowo_bazy + "_IdentyfikatorIIP>");
  for (const char* n : {"lokalnyId", "przestrzenNazw", "wersjaId"}) {
    const std::string v = tekst_attr(n).value_or("");
    if (!v.empty()) linia("<" + m_prefiks + n + ">" + koduj_xml(v) + "</" + m_prefiks + n + ">");
  }
  const std::string lid = tekst_attr("lokalnyId").value_or(""), ns = tekst_attr("przestrzenNazw").value_or("");
  if (!identyfikator_lokalny(lid)) problem(powod_pominiecia::zly_identyfikator, "lokalnyId", lid);
  if (!przestrzen_nazw(ns)) problem(powod_pominiecia::zly_identyfikator, "przestrzenNazw", ns);
  linia("</" + m_prefiks + m_slowo_bazy + "_IdentyfikatorIIP>");
  linia("</" + m_prefiks + "idIIP>");
  zapisz_atrybuty();
  linia("</" + m_prefiks + m_ob.typ + ">");
  linia("</gml:featureMember>");
  if (p.prezentacja) prezentacja_graficzna();

  if (m_problem) {
    m_bufor.clear();
    m_cele_obiektu.clear();
    m_grupy_obiektu.clear();
    m_pominiete.insert(skrot_id(nazwa_xml(m_id_bazowy + "_" + m_wersja)));
    ++m_pominiete_obiekty;
    if (m_uwagi.size() < k_max_uwag) m_uwagi.push_back(std::move(*m_problem));
    return;
  }
  wyslij();
  // The references go with the object: their targets' fate is known once the run is over.
  const size_t baza = m_cele.size();
  m_cele.insert(m_cele.end(), m_cele_obiektu.begin(), m_cele_obiektu.end());
  for (auto g : m_grupy_obiektu) {
    g.od += baza;
    g.do_ += baza;
    m_grupy.push_back(g);
  }
  m_cele_obiektu.clear();
  m_grupy_obiektu.clear();
  ++m_obiekty;
  m_pominiete_wartosci += static_cast<int>(m_uwagi_obiektu.size());
  for (auto& u : m_uwagi_obiektu)
    if (m_uwagi.size() < k_max_uwag) m_uwagi.push_back(std::move(u));
}

namespace {

/// The value of an attribute ` name="..."` in a line; "" when it has none.
std::string_view atrybut_linii(std::string_view linia, std::string_view nazwa) {
  const std::string klucz = " " + std::string(nazwa) + "=\"";
  const size_t a = linia.find(klucz);
  if (a == std::string_view::npos) return {};
  const size_t b = linia.find('"', a + klucz.size());
  return b == std::string_view::npos ? std::string_view() : linia.substr(a + klucz.size(), b - a - klucz.size());
}

/// The element of a line "<prefix:name ...": its name without the prefix.
std::string_view element_linii(std::string_view linia) {
  const size_t dwukropek = linia.find(':'), koniec = linia.find_first_of(" >/");
  if (linia.empty() || linia[0] != '<' || dwukropek == std::string_view::npos || koniec <= dwukropek) return {};
  return linia.substr(dwukropek + 1, koniec - dwukropek - 1);
}

/// The text of the first element `nazwa` of a block ("<egb:wersjaId>...</...>").
std::string tekst_bloku(const std::vector<std::string>& blok, std::string_view nazwa) {
  for (const auto& l : blok)
    if (element_linii(l) == nazwa) {
      const size_t a = l.find('>'), b = l.find("</");
      if (a != std::string::npos && b != std::string::npos && b > a) return l.substr(a + 1, b - a - 1);
    }
  return {};
}

}  // namespace

bool pisarz::domknij_odniesienia(const std::vector<std::filesystem::path>& pliki) {
  if (m_pominiete.empty()) return true;
  // The elements whose references to objects left out must stay: without them their object
  // would have fewer than the schema's minimum (or they sit in a wrapper of their own).
  const auto klucz = [](uint64_t wlasciciel, std::string_view element) {
    return wlasciciel * 31 + std::hash<std::string_view>{}(element);
  };
  std::unordered_set<uint64_t> zostaja;
  bool bez_celu = false;
  for (const auto& g : m_grupy) {
    int zlych = 0;
    for (size_t k = g.od; k < g.do_; ++k) zlych += m_pominiete.contains(m_cele[k]) ? 1 : 0;
    if (zlych == 0) continue;
    bez_celu = true;
    if (g.w_opakowaniu || g.ile - zlych < g.min) zostaja.insert(klucz(g.wlasciciel, g.element));
  }
  if (!bez_celu) return true;

  auto uwaga = [&](uwaga_zapisu_gml u) {
    if (m_uwagi.size() < k_max_uwag) m_uwagi.push_back(std::move(u));
  };
  auto blad_pliku = [&](const std::string& powod) {
    m_blad = blad_zapisu_gml::zapis;
    m_szczegoly = powod;
    return false;
  };
  for (const auto& plik : pliki) {
    std::filesystem::path nowy = plik;
    nowy += ".ref~";
    {
      std::ifstream we(plik, std::ios::binary);
      std::ofstream wy(nowy, std::ios::binary | std::ios::trunc);
      if (!we || !wy) return blad_pliku(std::error_code(errno, std::generic_category()).message());
      std::vector<std::string> blok;
      bool w_bloku = false;
      for (std::string l; std::getline(we, l);) {
        if (!w_bloku) {
          if (l == "<gml:featureMember>") {
            w_bloku = true;
            blok.assign(1, l);
          } else {
            wy << l << '\n';
          }
          continue;
        }
        blok.push_back(l);
        if (l != "</gml:featureMember>") continue;
        w_bloku = false;
        // The feature's own element is the block's second line.
        const std::string_view cecha = blok.size() > 1 ? std::string_view(blok[1]) : std::string_view();
        const std::string id(atrybut_linii(cecha, "gml:id"));
        const uint64_t wlasciciel = skrot_id(id);
        const std::string klasa(element_linii(cecha));
        std::string wersja = tekst_bloku(blok, "wersjaId");
        for (char& c : wersja)
          if (c == ':') c = '-';
        const std::string gml_id =
            !wersja.empty() && id.ends_with("_" + wersja) ? id.substr(0, id.size() - wersja.size() - 1) : id;
        for (size_t i = 0; i < blok.size(); ++i) {
          const std::string& b = blok[i];
          const auto cel = atrybut_linii(b, "xlink:href");
          if (cel.empty() || !m_pominiete.contains(skrot_id(cel))) {
            wy << b << '\n';
            continue;
          }
          const std::string element(element_linii(b));
          // A subject's or unit's kind inside a wrapper element stays with its wrapper.
          const auto nad = i > 0 ? element_linii(blok[i - 1]) : std::string_view();
          const bool w_opakowaniu = nad == "EGB_Podmiot" || nad == "EGB_JednostkaRejestrowa";
          if (w_opakowaniu || zostaja.contains(klucz(wlasciciel, element))) {
            ++m_odniesienia_bez_celu;
            uwaga({klasa, gml_id, element, std::string(cel), powod_pominiecia::odniesienie_do_pominietego, false, true});
            wy << b << '\n';
          } else {
            ++m_pominiete_odniesienia;
            uwaga({klasa, gml_id, element, std::string(cel), powod_pominiecia::odniesienie_do_pominietego, false});
          }
        }
      }
      // The collection's closing tag, which has no line break of its own, is no block.
      if (w_bloku)
        for (const auto& b : blok) wy << b << '\n';
      wy.flush();
      if (!wy) return blad_pliku(std::error_code(errno, std::generic_category()).message());
    }
    std::error_code ec;
    std::filesystem::rename(nowy, plik, ec);
    if (ec) {
      std::error_code e2;
      std::filesystem::remove(nowy, e2);
      return blad_pliku(ec.message());
    }
  }
  return true;
}

}  // namespace dira::gml_zapis
