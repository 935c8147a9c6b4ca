#include "gml/konwerter_zapis.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "common/konwersje.h"
#include "gml/konwerter_odczyt.h"
#include "kit/io/xml_writer.h"
#include "model/nazwy_gml2021.h"

namespace dira {

namespace {

constexpr std::string_view k_naglowek_kolekcji =
    "gml:id=\"ID-1\" xmlns:gml=\"http://www.opengis.net/gml/3.2\" "
    "xmlns:gco=\"http://www.isotc211.org/2005/gco\" xmlns:gmd=\"http://www.isotc211.org/2005/gmd\" "
    "xmlns:gsr=\"http://www.isotc211.org/2005/gsr\" xmlns:gss=\"http://www.isotc211.org/2005/gss\" "
    "xmlns:gts=\"http://www.isotc211.org/2005/gts\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:egb=\"ewidencjaGruntowIBudynkow:1.0\" "
    "xmlns:ot=\"bazaDanychObiektowTopograficznych500:1.0\" xmlns:ges=\"geodezyjnaEwidencjaSieciUzbrojeniaTerenu:1.0\" "
    "xsi:schemaLocation=\"http://www.opengis.net/gml/3.2 http://schemas.opengis.net/gml/3.2.1/gml.xsd "
    "ewidencjaGruntowIBudynkow:1.0 EGIB.XSD bazaDanychObiektowTopograficznych500:1.0 BDOT500.XSD "
    "geodezyjnaEwidencjaSieciUzbrojeniaTerenu:1.0 GESUT.XSD "
    "obiektyInstrukcjiK1:1.0 http://localhost/gml/v1/K1.xsd\"";

constexpr std::string_view k_zadeklarowane[] = {"gml", "gco", "gmd", "gsr", "gss", "gts", "xlink", "xsi", "egb", "ot", "ges"};

constexpr std::string_view k_pomijane[] = {
    "OS_PunktOsnowyGrawimetrycznej", "OS_PunktOsnowyMagnetycznej", "OS_PunktOsnowyWysokosciowej",
    "OS_PunktOsnowyPoziomej",        "OS_PunktKierunkowy",         "AD_Ulica",
    "AD_PunktAdresowy",              "AD_JednostkaAdministracyjna", "AD_Miejscowosc",
    "AD_Adres",                      "AD_JednostkaPomocnicza"};

std::string po(std::string_view s, char c) {
  const auto p = s.find(c);
  return p == std::string_view::npos ? std::string() : std::string(s.substr(p + 1));
}

std::string male(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string duze(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string tekst_v(std::string_view v) {
  std::string out = kit::io::xml_escape(v, kit::io::escape_set::amp_lt_gt_quot_apos);
  std::erase(out, '\x1f');
  return out;
}

std::string poczatek(std::string_view ns, std::string_view e) { return "<" + std::string(ns) + ":" + std::string(e) + ">"; }
std::string koniec(std::string_view ns, std::string_view e) { return "</" + std::string(ns) + ":" + std::string(e) + ">"; }

// Angles are stored in degrees from the north and written in radians; a marker value gives "".
std::string kat(std::string_view stopnie, bool etykieta) {
  double x = 0;
  const auto [p, ec] = std::from_chars(stopnie.data(), stopnie.data() + stopnie.size(), x);
  if (ec != std::errc() || x > 1e19) return {};
  const double r = (etykieta ? 90.0 - x : x - 90.0) * std::numbers::pi / 180.0;
  char buf[64];
  const auto [e, ec2] = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 6);
  return ec2 == std::errc() ? std::string(buf, e) : std::string();
}

// Namespace of the element whose local name is n: its first prefix member, 2021 marks cut off,
// anything foreign taken into the feature's namespace.
std::string ns_elementu(const lista_czlonow& attr, std::string_view n, std::string_view f0, std::string_view war) {
  std::string ns = przed_znakiem(attr.wartosc("p_" + std::string(n)), '2');
  if (ns != f0 && ns != "gml") ns = f0;
  if (ns.empty()) ns = war;
  return ns;
}

struct flagi {
  bool cykl = false, material = false, skarpa = false, brak_kata = false;
  std::string atrybuty_punktu;
  std::string czlony[4];
  std::string numery;
};

// Prefixes a block uses in its element and attribute names. Text that merely looks like a
// qualified name can only add a declaration of the input that is not needed.
void prefiksy_bloku(const std::string& blok, std::set<std::string>& uzyte) {
  static const std::regex nazwa(R"re((?:<|</|\s)([A-Za-z_][-.\w]*):[A-Za-z_])re");
  for (std::sregex_iterator it(blok.begin(), blok.end(), nazwa), koniec; it != koniec; ++it) uzyte.insert((*it)[1]);
}

// Features left in a 2015 namespace (a class without a code in the tables) keep its prefix; the
// input's declaration of such a prefix is carried over, so that the file stays
// namespace-well-formed. Only the prefixes the output uses are carried: a declaration of a
// 2015 schema the copy does not use (say the 2015 price register) would make the copy's head
// announce a 2015 file.
std::string naglowek_kolekcji(kit::db::store& db, const std::set<std::string>& uzyte) {
  std::string out = "<gml:FeatureCollection \n" + std::string(k_naglowek_kolekcji);
  const auto kolekcja = db.one_field_value(k_tabela_1521, "Attr", "typ='FeatureCollection' order by id", {});
  const auto attr = kolekcja ? lista_czlonow::z_json(kit::to_text(*kolekcja)) : std::nullopt;
  if (attr) {
    static const std::regex xmlns(R"re(xmlns:([A-Za-z_][-.\w]*)="([^"]*)")re");
    const std::string tekst = attr->wartosc("s_FeatureCollection");
    for (std::sregex_iterator it(tekst.begin(), tekst.end(), xmlns), koniec; it != koniec; ++it) {
      const std::string prefiks = (*it)[1];
      if (std::find(std::begin(k_zadeklarowane), std::end(k_zadeklarowane), prefiks) != std::end(k_zadeklarowane)) continue;
      if (!uzyte.contains(prefiks)) continue;
      out += " xmlns:" + prefiks + "=\"" + std::string((*it)[2]) + "\"";
    }
  }
  return out + ">\n";
}

// 2015 element names that the 2021 schemas renamed. A class name changes only within its own
// register, so that its namespace stays the one declared.
std::string nazwa_2021(const std::string& n, bool klasa) {
  std::string nowa = nazwa_gml2021(n, true);
  if (klasa && przed_znakiem(nowa, '_') != przed_znakiem(n, '_')) return n;
  return nowa;
}

}  // namespace

bool usun_klasy_pomijane(kit::db::store& db) {
  std::string sql = "delete from obj1521 where (typ like 'K1\\_%' escape '\\') or typ in (";
  kit::db::params p;
  for (const auto k : k_pomijane) {
    sql += p.empty() ? "?" : ",?";
    p.emplace_back(std::string(k));
  }
  return db.execute(sql + ")", p);
}

std::string blok_obiektu(std::string_view typ, std::string_view war, const lista_czlonow& attr,
                         const opcje_zapisu_konwertera& opcje, stan_zapisu& stan) {
  std::string b = "<gml:featureMember>\n";
  const std::string f0 = typ.find('_') == std::string_view::npos ? przed_znakiem(war, '2') : male(przed_znakiem(typ, '_'));
  std::string f, nazwa_obiektu, ns;
  flagi fl;
  const bool prezentacja = typ == "PrezentacjaGraficzna";
  const auto& cz = attr.czlony();
  for (size_t i = 0; i < cz.size(); ++i) {
    const std::string& m0 = cz[i].nazwa;
    if (m0 == "s_cyklZyciaObiektu") fl.cykl = true;
    if (m0 == "s_idMaterialu") {
      fl.material = true;
      for (auto& c : fl.czlony) c.clear();
    }
    if (war != "ot2021" && (m0 == "s_poczatekGorySkarpy" || m0 == "s_koniecGorySkarpy")) {
      fl.skarpa = true;
      fl.atrybuty_punktu = cz[i].wartosc;
    }
    const std::string m = i == 0 ? "s_" + std::string(typ) : m0;
    const std::string k = przed_znakiem(m, '_');
    std::string n = po(m, '_');
    if (i == 0) {
      ns = przed_znakiem(war, '2');
      if (ns != f0 && ns != "bt" && ns != "gml") ns = f0;
      n = nazwa_2021(n, true);
      f = ns;
      nazwa_obiektu = n;
    } else {
      ns = ns_elementu(attr, n, f0, war);
      if (ns != "gml") n = nazwa_2021(n, false);
    }
    if (fl.skarpa) {
      if (m == "v_poczatekGorySkarpy" || m == "v_koniecGorySkarpy") {
        b += poczatek(ns, n) + "\n<gml:Point gml:id=\"Skarpa" + std::to_string(++stan.skarpa) + "\" " +
             fl.atrybuty_punktu + " srsDimension=\"2\">\n<gml:pos>" + tekst_v(cz[i].wartosc) + "</gml:pos>\n</gml:Point>\n" +
             koniec(ns, n) + "\n";
      }
    } else if (fl.material) {
      static constexpr std::string_view nazwy[] = {"v_pierwszyCzlon", "v_drugiCzlon", "v_trzeciCzlon", "v_czwartyCzlon"};
      for (size_t j = 0; j < 4; ++j) {
        if (m == nazwy[j]) fl.czlony[j] = cz[i].wartosc;
      }
      if (m == "e_BT_IdMaterialu") {
        fl.numery += fl.czlony[0] + "." + fl.czlony[1] + "." + fl.czlony[2] + "." + fl.czlony[3] + ", ";
      }
    } else if (fl.cykl) {
      if (m == "v_poczatekWersjiObiektu") {
        b += poczatek(ns, "startWersjaObiekt") + tekst_v(cz[i].wartosc) + koniec(ns, "startWersjaObiekt") + "\n";
      }
    } else {
      std::string v = cz[i].wartosc;
      if (m == "v_startObiekt" && v.size() < 12) v += "T00:00:00";
      if (i > 0) {
        const auto p = n.find("BT_Identyfikator");
        if (p != std::string::npos) n.replace(p, std::string_view("BT_Identyfikator").size(), duze(ns) + "_IdentyfikatorIIP");
      }
      if (k == "s") {
        if (prezentacja && n == "obiektPrzedstawiany" && v.starts_with("xlink:href=\"#") && !opcje.reczny) std::erase(v, '#');
        if (prezentacja && n == "Etykieta") fl.brak_kata = true;
        b += "<" + ns + ":" + (v.empty() ? n : n + " " + v) + ">";
      } else if (k == "v") {
        b += tekst_v(v);
      } else if (k == "e") {
        if (prezentacja && n == "katObrotu") fl.brak_kata = false;
        if (prezentacja && n == "Etykieta") {
          if (fl.brak_kata) b += poczatek(ns, "katObrotu") + "0" + koniec(ns, "katObrotu") + "\n";
          fl.brak_kata = true;
        }
        b += koniec(ns, n) + "\n";
      }
    }
    if (m0 == "e_poczatekGorySkarpy" || m0 == "e_koniecGorySkarpy") fl.skarpa = false;
    if (m0 == "e_cyklZyciaObiektu") fl.cykl = false;
    if (m0 == "e_idMaterialu") fl.material = false;
  }
  if (!fl.numery.empty()) {
    fl.numery.resize(fl.numery.size() - 2);
    b += poczatek(ns, "numerOperatu") + tekst_v(fl.numery) + koniec(ns, "numerOperatu") + "\n";
  }
  b += koniec(f, nazwa_obiektu) + "\n</gml:featureMember>\n";
  stan.ns_poprzedni = f;
  return b;
}

namespace {

// One label block of a cartographic object, from "s_etykieta" to its "e_etykieta".
struct etykieta_karto {
  std::optional<std::string> punkt, pos, justyfikacja, kat;
  std::string odnosnik_atr, odnosnik_pos;
  bool odnosnik = false;
};

void odnosnik_etykiety(etykieta_karto& e, std::string_view atr, std::string_view pos_list) {
  if (e.odnosnik) return;
  e.odnosnik = true;
  e.odnosnik_atr = atr;
  std::istringstream in{std::string(pos_list)};
  std::string x, y;
  if (in >> x >> y) e.odnosnik_pos = x + " " + y;
}

}  // namespace

std::string blok_prezentacji(const lista_czlonow& attr, const opcje_zapisu_konwertera& opcje, const stan_zapisu& stan) {
  const std::string ns = stan.ns_poprzedni.empty() ? std::string("ot") : stan.ns_poprzedni;
  std::string b = "<gml:featureMember>\n<" + ns + ":PrezentacjaGraficzna " + attr.wartosc("s_KR_ObiektKarto") + ">\n";
  // Every label keeps its own place, justification, angle and leader: a line labelled at
  // several places along its run keeps all of them. The object's own angle is the first one
  // outside every label block; a leader outside the blocks belongs to the first label.
  std::optional<std::string> kat_obiektu;
  std::vector<etykieta_karto> etykiety;
  etykieta_karto* e = nullptr;
  std::optional<std::string> odnosnik_atr, odnosnik_pos, odnosnik_poza_atr, odnosnik_poza_pos;
  for (const auto& c : attr.czlony()) {
    const std::string& n = c.nazwa;
    if (n == "s_etykieta") {
      e = &etykiety.emplace_back();
      continue;
    }
    if (n == "e_etykieta") {
      e = nullptr;
      continue;
    }
    if (n == "s_odnosnik") {
      odnosnik_atr = c.wartosc;
      odnosnik_pos.reset();
    } else if (n == "v_posList" && odnosnik_atr && !odnosnik_pos) {
      odnosnik_pos = c.wartosc;
    } else if (n == "e_odnosnik" && odnosnik_atr) {
      if (e) odnosnik_etykiety(*e, *odnosnik_atr, odnosnik_pos.value_or(""));
      else if (!odnosnik_poza_atr) {
        odnosnik_poza_atr = odnosnik_atr;
        odnosnik_poza_pos = odnosnik_pos.value_or("");
      }
      odnosnik_atr.reset();
    }
    if (!e) {
      if (n == "v_katObrotu" && !kat_obiektu && !odnosnik_atr) kat_obiektu = c.wartosc;
      continue;
    }
    if (odnosnik_atr) continue;
    if (n == "s_Point" && !e->punkt) e->punkt = c.wartosc;
    if (n == "v_pos" && !e->pos) e->pos = c.wartosc;
    if (n == "v_justyfikacja" && !e->justyfikacja) e->justyfikacja = c.wartosc;
    if (n == "v_katObrotu" && !e->kat) e->kat = c.wartosc;
  }
  if (!etykiety.empty() && odnosnik_poza_atr) odnosnik_etykiety(etykiety.front(), *odnosnik_poza_atr, *odnosnik_poza_pos);
  if (kat_obiektu) b += poczatek(ns, "katObrotu") + kat(*kat_obiektu, false) + koniec(ns, "katObrotu") + "\n";
  for (const auto& et : etykiety) {
    b += poczatek(ns, "etykieta") + "\n" + poczatek(ns, "Etykieta") + "\n" + poczatek(ns, "geometria") + "\n";
    b += "<gml:Point " + et.punkt.value_or("") + ">\n<gml:pos>" + tekst_v(et.pos.value_or("")) + "</gml:pos>\n</gml:Point>\n";
    b += koniec(ns, "geometria") + "\n";
    b += poczatek(ns, "justyfikacja") + tekst_v(et.justyfikacja.value_or("")) + koniec(ns, "justyfikacja") + "\n";
    b += poczatek(ns, "katObrotu") + (et.kat ? kat(*et.kat, true) : std::string("0")) + koniec(ns, "katObrotu") + "\n";
    if (et.odnosnik_pos.size() > 5) {
      b += poczatek(ns, "odnosnik") + "\n<gml:Point " + et.odnosnik_atr + " srsDimension=\"2\">\n<gml:pos>" +
           tekst_v(et.odnosnik_pos) + "</gml:pos>\n</gml:Point>\n" + koniec(ns, "odnosnik") + "\n";
    }
    b += koniec(ns, "Etykieta") + "\n" + koniec(ns, "etykieta") + "\n";
  }
  std::string ref;
  const std::string przestrzen = attr.wartosc("v_przestrzenNazw");
  const std::string lokalny = attr.wartosc("v_lokalnyId");
  if (opcje.reczny || opcje.link_urn == 1) {
    ref = "urn:pzgik:id:" + przestrzen + ":" + lokalny;
  } else {
    ref = przestrzen + "_" + lokalny + "_" + attr.wartosc("v_wersjaId");
    std::replace(ref.begin(), ref.end(), ':', '-');
  }
  b += "<" + ns + ":obiektPrzedstawiany xlink:href=\"" + kit::io::xml_escape(ref, kit::io::escape_set::attribute) + "\"/>\n";
  b += koniec(ns, "PrezentacjaGraficzna") + "\n</gml:featureMember>\n";
  return b;
}

namespace {

// Every block of the rows chosen by where, in order, handed to out; false from out stops.
kit::result<void> bloki(kit::db::store& db, std::string_view where, const opcje_zapisu_konwertera& opcje,
                        const std::function<bool(const std::string&)>& out) {
  auto c = db.fill_prepare(k_tabela_1521, where, {}, "id,Typ,War,Attr");
  if (!c.valid()) return std::unexpected(kit::error{db.db().last_error()});
  stan_zapisu stan;
  for (kit::db::record r; c.fill_one(r);) {
    const std::string typ = kit::to_text(r["Typ"]);
    // The collection row stands for the fixed start tag.
    if (typ == "FeatureCollection") continue;
    const auto attr = lista_czlonow::z_json(kit::to_text(r["Attr"])).value_or(lista_czlonow{});
    if (!out(typ == "KR_ObiektKarto" ? blok_prezentacji(attr, opcje, stan)
                                     : blok_obiektu(typ, kit::to_text(r["War"]), attr, opcje, stan)))
      return std::unexpected(kit::error{"cancelled"});
  }
  return {};
}

}  // namespace

kit::result<void> zapisz_gml2021(kit::db::store& db, const std::filesystem::path& plik, std::string_view where,
                                 const opcje_zapisu_konwertera& opcje, const kit::progress& postep) {
  const auto ile = db.one_field_value(k_tabela_1521, "count(*)", "", {});
  const int64_t razem = ile && std::holds_alternative<int64_t>(*ile) ? std::get<int64_t>(*ile) : 0;
  // The collection's declarations come first but depend on what the blocks use: the blocks are
  // built once to learn their prefixes, then again to be written, so the file is streamed.
  std::set<std::string> uzyte;
  int64_t n = 0;
  auto dalej = [&](int64_t pozycja) { return !(postep && n++ % 256 == 0 && !postep(pozycja, razem)); };
  auto r = bloki(db, where, opcje, [&](const std::string& b) {
    if (!dalej(n / 2)) return false;
    prefiksy_bloku(b, uzyte);
    return true;
  });
  if (!r) return r;
  kit::io::xml_writer w(plik, true, "\n");
  if (!w.ok()) return std::unexpected(kit::error{"Nie można utworzyć pliku " + plik.string()});
  w.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  w.raw(naglowek_kolekcji(db, uzyte));
  n = 0;
  r = bloki(db, where, opcje, [&](const std::string& b) {
    if (!dalej((razem + n) / 2)) return false;
    w.raw(b);
    return true;
  });
  if (!r) return r;
  w.raw("</gml:FeatureCollection>");
  if (!w.close()) return std::unexpected(kit::error{"Błąd zapisu pliku " + plik.string()});
  if (postep) postep(razem, razem);
  return {};
}

}  // namespace dira
