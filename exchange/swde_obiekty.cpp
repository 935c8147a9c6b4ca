/*
 * Converts decoded SWDE records into objects of the 2021 schema, and each object into a row with
 * its attributes and links as JSON. The conversions share one konwersja, so their order matters:
 * boundary points fill the table that vertices refer to, land-use classes are gathered before the
 * parcels that take them in, and the classes of registration units must be known before a link to
 * a unit can get its name. Objects refer to each other by keys made of the record's kind and id,
 * such as "DZE12"; obiekt::wiersz() turns these into GML ids at the end, so a target need not be
 * converted yet.
 */
#include "exchange/swde_obiekty.h"

#include <array>

#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "kit/json/iso8601.h"
#include "model/nazwy_gml2021.h"
#include "model/obj_geometry.h"
#include "model/rekordy.h"

namespace dira::swde {

namespace {

// The namespace GUID of the local ids made for SWDE records.
constexpr std::string_view k_guid_swde = "ac7affd2-f7b1-4ba2-96c3-eee25782efaa";

// Codes written with Polish letters: the first of each given letter is read as its plain one.
std::string kod_bez_liter(std::string_view kod, bool tylko_l) {
  std::string k(kod);
  // "Ł" has to stay first: with tylko_l the loop ends after that entry.
  static constexpr std::array<std::pair<std::string_view, char>, 3> litery{{{"Ł", 'L'}, {"Ż", 'Z'}, {"Ą", 'A'}}};
  for (const auto& [litera, zamiana] : litery) {
    // The letter may take several bytes, so its whole length is replaced by the one plain
    // character. A second occurrence stays as it is.
    if (const auto p = k.find(litera); p != std::string::npos) k.replace(p, litera.size(), 1, zamiana);
    if (tylko_l) break;
  }
  return k;
}

// Square metres to hectares with four decimals: 12345 gives 1.2345.
std::string pole_ha(std::string_view wartosc) { return liczba_txt(liczba_wiodaca(wartosc) / 10000, 4); }

// An ownership document: a land-register number when its kind is 5, else the document's mark.
void dokument_wlasnosci(const konwersja& k, std::string_view idd, obiekt& o) {
  // A document the file does not hold adds no attribute.
  const auto r = k.p.po_idd(idd);
  if (!r) return;
  std::string kdk, syg;
  linie_rekordu linie(**r);
  for (std::string_view l; linie.nastepna(l);) {
    const auto f = podziel_linie(l);
    // The kind and the mark may come in either order, so the attribute's name is chosen after the
    // whole record is read.
    if (f.kod == "G5KDK") kdk = f.wartosc;
    if (f.kod == "G5SYG") syg = f.wartosc;
  }
  // atrybut() overwrites, so of several documents of the same sort on one object the last one
  // stays.
  o.atrybut(kdk == "5" ? kodek_obj::schemat_2021().nazwa(czlon_rej::numer_kw) : kodek_obj::schemat_2021().nazwa(czlon_rej::dokument_wlasnosci), syg);
}

// A relation to a registration unit: the link's name follows the unit's class and the
// object's own.
void jednostka_rejestrowa(konwersja& k, const linia& f, obiekt& o) {
  // Without a target key, or with a unit whose class is unknown, no link is made, because the
  // link's name depends on that class.
  const std::string cel = k.p.id_powiazania(f.rodzaj, "JDR", f.wartosc);
  if (cel.empty()) return;
  std::optional<std::string> klasa;
  // The classes met in this run come first; the project is asked for units the run has not
  // recorded.
  if (const auto z_pliku = k.klasy_jednostek.klasa(cel)) klasa = std::string(*z_pliku);
  else if (k.klasa_w_projekcie) klasa = k.klasa_w_projekcie(cel);
  if (!klasa) return;
  std::string nazwa;
  // The unit's class picks the name: "EGB_JednostkaRejestrowaBudynkow" contains "Budy" and gives
  // JRB, "EGB_JednostkaRejestrowaLokali" gives JRL, and the rest give JRG.
  if (f.kod == "G5RWLD" || o.typ.find("Udzial") != std::string::npos)
    nazwa = klasa->find("Budy") != std::string::npos ? "JRB" : klasa->find("Loka") != std::string::npos ? "JRL" : "JRG";
  // For buildings and premises the object's own class decides the name, whatever the class of the
  // unit; a share with this code keeps the name chosen above.
  if (f.kod == "G5RWLS") {
    if (o.typ.find("EGB_Bud") != std::string::npos) nazwa = kodek_obj::schemat_2021().nazwa(czlon_rej::jr_budynku);
    else if (o.typ.find("EGB_Lok") != std::string::npos) nazwa = kodek_obj::schemat_2021().nazwa(czlon_rej::jr_lokalu);
  }
  // A unit named by an object of no such class has no role to go under.
  if (!nazwa.empty()) o.link(nazwa, cel);
}

void podmiot(konwersja& k, const linia& f, obiekt& o) {
  static const std::array<std::pair<std::string_view, std::string_view>, 4> rodzaje{
      {{"OSF", kodek_obj::schemat_2021().nazwa(czlon_rej::osoba_udzialu)},
       {"MLZ", kodek_obj::schemat_2021().nazwa(czlon_rej::malzenstwo_udzialu)},
       {"INS", kodek_obj::schemat_2021().nazwa(czlon_rej::instytucja_udzialu)},
       {"OSZ", kodek_obj::schemat_2021().nazwa(czlon_rej::grupa_udzialu)}}};
  for (const auto& [typ, rola] : rodzaje) {
    // A "WL" relation does not tell the kind of its target, so it is tried as each of the four,
    // and link() drops the empty keys. Otherwise the third field names the kind: "G5OSF" with the
    // value 17 gives the key "OSF17".
    if (f.rodzaj == "WL") o.link(rola, k.p.id_powiazania(f.rodzaj, typ, f.wartosc));
    else if (f.trzecie == "G5" + std::string(typ)) o.link(rola, std::string(typ) + std::string(f.wartosc));
  }
}

// A single lookup, not a chain: with the table for G5RWD, "5" becomes "4" and is not then turned
// into "7". A code the table lacks passes through unchanged, while "6" is listed with an empty
// text and so becomes empty.
std::string przeklad(std::string_view v, std::initializer_list<std::pair<std::string_view, std::string_view>> t) {
  for (const auto& [z, na] : t)
    if (v == z) return std::string(na);
  return std::string(v);
}

// One line of a register record.
void mapuj_atrybut(konwersja& k, const linia& f, const std::string& kod, obiekt& o) {
  const std::string_view v = f.wartosc;
  // The object's class selects which of the two names is used; an empty name means that class
  // takes no such attribute, and objects of other classes ignore the line.
  const auto adres = [&](std::string_view zameldowania, std::string_view nieruchomosci) {
    if (o.typ == "EGB_AdresZameldowania" && !zameldowania.empty()) o.atrybut(zameldowania, v);
    if (o.typ == "EGB_AdresNieruchomosci" && !nieruchomosci.empty()) o.atrybut(nieruchomosci, v);
  };
  // Codes whose value is copied as it stands. The whole code must match, so "G5RWL" here does not
  // catch "G5RWLS" or "G5RWLD". This table is consulted first, so a code added to it would no
  // longer reach a branch below. It is built once and holds views, so the names they point at must
  // outlive it.
  static const std::unordered_map<std::string_view, std::string_view> proste{
      {"G5IDT", kodek_obj::schemat_2021().nazwa(czlon_rej::id_uzytku)}, {"G5IDK", kodek_obj::schemat_2021().nazwa(czlon_rej::id_konturu)},      {"G5OZU", "OZU"},
      {"G5OZK", "OZK"},          {"G5IJR", kodek_obj::schemat_2021().nazwa(czlon_rej::id_jednostki)}, {"G5RWL", "rodzajPrawa"},
      {"G5NZW", kodek_obj::schemat_2021().nazwa(czlon_rej::nazwisko_1)},
      {"G5PIM", kodek_obj::schemat_2021().nazwa(czlon_rej::pierwsze_imie)},
      {"G5DIM", kodek_obj::schemat_2021().nazwa(czlon_rej::drugie_imie)},
      {"G5OIM", kodek_obj::schemat_2021().nazwa(czlon_rej::imie_ojca)}, {"G5MIM", kodek_obj::schemat_2021().nazwa(czlon_rej::imie_matki)},      {"G5PLC", "plec"},
      {"G5PSL", "pesel"},        {"G5RGN", "regon"},          {"G5NPE", kodek_obj::schemat_2021().nazwa(czlon_rej::nazwa_pelna)},
      {"G5NSK", "nazwaSkrocona"}, {"G5NAZ", "nazwaWlasna"},   {"G5NRO", "idObrebu"},
      {"G5IDJ", "idJednostkiEwid"}, {"G5IDB", kodek_obj::schemat_2021().nazwa(czlon_rej::id_budynku)},
      {"G5LKP", kodek_obj::schemat_2021().nazwa(czlon_rej::kondygnacje_podziemne)},
      {"G5LKN", kodek_obj::schemat_2021().nazwa(czlon_rej::kondygnacje_nadziemne)}};
  if (const auto it = proste.find(kod); it != proste.end()) {
    o.atrybut(it->second, v);
  } else if (kod == "G5OFU") {
    o.atrybut("OFU", v);
    // The land-use code serves as the object's label on the map too.
    o.etykieta = v;
  } else if (kod == "G5PEW") {
    // The same code carries the built-up area of a building, kept in square metres with two
    // decimals, and for other objects the register area, converted to hectares.
    if (o.typ == "EGB_Budynek") {
      o.atrybut(kodek_obj::schemat_2021().nazwa(czlon_rej::pow_zabudowy), liczba_txt(liczba_wiodaca(v), 2));
      o.atrybut("powZabudowy#uom", "m2");
    } else {
      o.atrybut(kodek_obj::schemat_2021().nazwa(czlon_rej::pole_ewidencyjne), pole_ha(v));
      o.atrybut(kodek_obj::schemat_2021().nazwa(czlon_rej::pole_ewidencyjne_uom), "ha");
    }
  } else if (kod == "G5TJR") {
    // Replaces the class the object started with; a value other than 2 or 3 means a land unit.
    // Lines read after this one see the new class, and the import records it under the unit's key
    // for the links that follow.
    o.typ = v == "2" ? "EGB_JednostkaRejestrowaBudynkow"
            : v == "3" ? "EGB_JednostkaRejestrowaLokali"
                       : "EGB_JednostkaRejestrowaGruntow";
  } else if (kod == "G5UD") {
    // "1/2" gives numerator 1 and denominator 2. Without a slash the denominator is written empty,
    // and what follows a second slash is dropped: "1/2/3" also gives 1 and 2.
    std::string_view reszta = v;
    const auto p = reszta.find('/');
    o.atrybut(kodek_obj::schemat_2021().nazwa(czlon_rej::licznik_udzialu), reszta.substr(0, p));
    reszta = p == std::string_view::npos ? std::string_view() : reszta.substr(p + 1);
    o.atrybut(kodek_obj::schemat_2021().nazwa(czlon_rej::mianownik_udzialu), reszta.substr(0, reszta.find('/')));
  } else if (kod == "G5RWLS" || kod == "G5RWLD") {
    jednostka_rejestrowa(k, f, o);
  } else if (kod == "G5RPOD") {
    podmiot(k, f, o);
  } else if (kod == "G5RWD") {
    o.atrybut("rodzajWladania", przeklad(v, {{"3", "6"}, {"4", "7"}, {"5", "4"}, {"6", ""}, {"7", ""}}));
  } else if (kod == "G5RADR") {
    // Persons, institutions and groups link to the address under its plain key, a building to the
    // key with "n" added, the form a key takes when obiekt_rejestru() is given a dopisek. The test
    // for an empty key has to come before the suffix, since link() would take a lone "n" for a
    // real target.
    const std::string cel = k.p.id_powiazania(f.rodzaj, "ADR", v);
    if (o.typ == "EGB_OsobaFizyczna") o.link("adresOsobyFizycznej", cel);
    else if (o.typ == "EGB_Instytucja") o.link("adresInstytucji", cel);
    else if (o.typ == "EGB_PodmiotGrupowy") o.link("adresPodmiotuGrupowego", cel);
    else if (o.typ == "EGB_Budynek" && !cel.empty()) o.link(kodek_obj::schemat_2021().nazwa(czlon_rej::adres_budynku), cel + "n");
  } else if (kod == "G5RZONA") {
    o.link("osobaFizyczna2", k.p.id_powiazania(f.rodzaj, "OSF", v));
  } else if (kod == "G5RMAZ") {
    o.link("osobaFizyczna3", k.p.id_powiazania(f.rodzaj, "OSF", v));
  } else if (kod == "G5KRJ") {
    adres("kraj", {});
  } else if (kod == "G5MSC") {
    adres("miejscowosc", "nazwaMiejscowosci");
  } else if (kod == "G5ULC") {
    adres("ulica", "nazwaUlicy");
  } else if (kod == "G5KOD" || kod == "G5NRA" || kod == "G5NRL") {
    // These three have the same name in both address classes, so it is passed twice.
    const std::string_view n = kod == "G5KOD"   ? "kodPocztowy"
                               : kod == "G5NRA" ? std::string_view(kodek_obj::schemat_2021().nazwa(czlon_rej::numer_porzadkowy))
                                                : std::string_view(kodek_obj::schemat_2021().nazwa(czlon_rej::nr_lokalu));
    adres(n, n);
  } else if (kod == "G5FUZ") {
    o.atrybut(kodek_obj::schemat_2021().nazwa(czlon_rej::rodzaj_kst), przeklad(v, {{"1", "m"}, {"2", "p"}, {"3", "t"}, {"4", "h"}, {"5", "s"}, {"6", "b"},
                                          {"7", "z"}, {"8", "k"}, {"9", "g"}, {"10", "i"}}));
  } else if (kod == "G5RDZE") {
    // Several such lines on one building gather under the one role, as link() appends.
    o.link(kodek_obj::schemat_2021().nazwa(czlon_rej::dzialki_budynku), k.p.id_powiazania(f.rodzaj, "DZE", v));
  } else if (kod == "G5RPWL") {
    dokument_wlasnosci(k, v, o);
  }
}

void geometria_rekordu(konwersja& k, linie_rekordu& linie, obiekt& o) {
  // The first bad line is kept and later ones do not replace it. The import looks at it after each
  // record and stops there, naming the line.
  std::string_view zla;
  if (!wczytaj_geometrie(linie, k.tp, o.geo, k.pierwszy, &zla) && k.zla_linia.empty()) k.zla_linia = zla;
}

}  // namespace

// The texts of all classes lie end to end in one string, and each class keeps its offset and three
// lengths. The classes of a parcel form a chain through nastepna, which holds the next index plus
// one, so that 0 can mean the end. Offsets are 32-bit, which limits the total text to 4 GiB.
void klasouzytki_dzialek::dodaj(std::string_view dzialka, const klasa_uzytku& k) {
  const auto n = static_cast<uint32_t>(m_klasy.size());
  const auto dl = [](const std::string& t) { return static_cast<uint32_t>(t.size()); };
  // The offset is the size of m_tekst before the texts are appended, so this step must precede the
  // next.
  m_klasy.push_back({0, static_cast<uint32_t>(m_tekst.size()), dl(k.ofu), dl(k.ozu), dl(k.ozk), k.pole});
  // Codes "R", "R" and "IIIa" are stored as "RRIIIa" with the lengths 1, 1 and 4.
  m_tekst.append(k.ofu).append(k.ozu).append(k.ozk);
  const auto dz = static_cast<uint32_t>(m_ostatnia.size());
  // wstaw() gives back the number already held for a known parcel, so getting dz itself means the
  // parcel is new and needs its own chain.
  const uint32_t nr = m_dzialki.wstaw(dzialka, dz);
  if (nr == dz) {
    m_pierwsza.push_back(n);
    m_ostatnia.push_back(n);
  } else {
    // If classes 0 and 2 belong to one parcel, class 0 gets nastepna = 3 and the parcel's last
    // class becomes 2.
    m_klasy[m_ostatnia[nr]].nastepna = n + 1;
    m_ostatnia[nr] = n;
  }
}

// Gives copies in the order they were added, and an empty list for a parcel without classes.
std::vector<klasa_uzytku> klasouzytki_dzialek::dzialki(std::string_view dzialka) const {
  std::vector<klasa_uzytku> out;
  const uint32_t* nr = m_dzialki.znajdz(dzialka);
  if (!nr) return out;
  // n is an index plus one throughout: a chain of classes 0 and 2 runs through n = 1, then 3, then
  // 0, which ends it.
  for (uint32_t n = m_pierwsza[*nr] + 1; n != 0; n = m_klasy[n - 1].nastepna) {
    const klasa& c = m_klasy[n - 1];
    const std::string_view t = std::string_view(m_tekst).substr(c.od);
    klasa_uzytku k;
    k.ofu = t.substr(0, c.ofu);
    k.ozu = t.substr(c.ofu, c.ozu);
    k.ozk = t.substr(c.ofu + c.ozu, c.ozk);
    k.pole = c.pole;
    out.push_back(std::move(k));
  }
  return out;
}

void tabela_jednostek::ustaw(std::string_view jednostka, std::string_view klasa) {
  // Each distinct class name is stored once and units keep its index; the search is linear, which
  // suits a handful of classes.
  uint32_t i = 0;
  while (i < m_klasy.size() && m_klasy[i] != klasa) ++i;
  if (i == m_klasy.size()) m_klasy.emplace_back(klasa);
  m_jednostki.wstaw(jednostka, i) = i;  // the last class given wins
}

// The view points into m_klasy, so it must not be held across a call to ustaw(), which may add a
// class and move the strings.
std::optional<std::string_view> tabela_jednostek::klasa(std::string_view jednostka) const {
  const uint32_t* i = m_jednostki.znajdz(jednostka);
  if (!i) return std::nullopt;
  return std::string_view(m_klasy[*i]);
}

// The id follows from the namespace and the key alone, so importing the same record again finds
// the object already in the project. A change to the GUID, the namespace or the way keys are built
// would make the import add such objects a second time.
std::string tozsamosc::lokalny_id(std::string_view klucz) const {
  return kit::json::name_guid(k_guid_swde, przestrzen + "/" + std::string(klucz));
}

std::string tozsamosc::gml_id(std::string_view klucz) const {
  // An empty key gives an empty id rather than one that looks valid.
  return klucz.empty() ? std::string() : przestrzen + "_" + lokalny_id(klucz);
}

tozsamosc tozsamosc_pliku(const plik& p, kit::date_time wersja) {
  tozsamosc t;
  std::string powiat;
  // Takes the first four characters of the first value that starts with four digits, so
  // "146501_1.0001.12" gives "1465". Shorter values and those with other characters there are
  // passed over.
  const auto z_kodu = [&](std::string_view typ, std::string_view kod) {
    for (const rekord* r : p.rodzaju(typ)) {
      linie_rekordu linie(*r);
      for (std::string_view l; linie.nastepna(l);) {
        const auto f = podziel_linie(l);
        if (f.kod.find(kod) == std::string_view::npos || f.wartosc.size() < 4) continue;
        const auto cztery = f.wartosc.substr(0, 4);
        if (cztery.find_first_not_of("0123456789") == std::string_view::npos) {
          powiat = cztery;
          return;
        }
      }
    }
  };
  // Parcel numbers are asked first, the register units of the file next; with neither, the
  // namespace gets "0000".
  z_kodu("DZE", "IDD");
  if (powiat.empty()) z_kodu("JEW", "G5IDJ");
  t.przestrzen = "PL.PZGiK." + (powiat.empty() ? std::string("0000") : powiat) + ".EGiB";
  t.data = wersja;
  // The same moment as data, as ISO text, whose order is also the order in time; the import
  // compares it to tell a newer version from an old one.
  t.wersja = kit::json::format_iso8601(wersja, kit::json::iso_form::extended_seconds);
  return t;
}

void obiekt::atrybut(std::string_view nazwa, std::string_view wartosc) {
  for (auto& [n, v] : m_attr) {
    // A repeated name keeps its first place in the order and takes the new value.
    if (n == nazwa) {
      v = wartosc;
      return;
    }
  }
  m_attr.emplace_back(nazwa, wartosc);
}

// Gives an empty text both for a missing attribute and for one set to empty.
std::string obiekt::atrybut(std::string_view nazwa) const {
  for (const auto& [n, v] : m_attr)
    if (n == nazwa) return v;
  return {};
}

void obiekt::link(std::string_view nazwa, std::string_view klucz_celu) {
  // Callers rely on this: they pass the result of a failed lookup without testing it.
  if (klucz_celu.empty()) return;
  for (auto& [n, cele] : m_linki) {
    if (n == nazwa) {
      cele.emplace_back(klucz_celu);
      return;
    }
  }
  m_linki.push_back({std::string(nazwa), {std::string(klucz_celu)}});
}

wiersz_obj obiekt::wiersz(const tozsamosc& t) const {
  wiersz_obj w;
  w.typ = typ;
  w.gml_id = t.gml_id(klucz);
  w.kod = kod;
  w.etykieta = etykieta;
  std::string attr = "{";
  const auto czlon = [&attr](std::string_view n, std::string_view v) {
    // More than the opening brace means a member is already there and a comma is due.
    if (attr.size() > 1) attr += ',';
    kit::json::append_quoted(attr, n);
    attr += ':';
    kit::json::append_quoted(attr, v);
  };
  // These five are written directly, not through atrybut(), so an attribute of the same name in
  // m_attr would appear twice in the JSON.
  czlon("lokalnyId", t.lokalny_id(klucz));
  czlon("przestrzenNazw", t.przestrzen);
  czlon("wersjaId", t.wersja);
  czlon("startObiekt", t.wersja);
  czlon("startWersjaObiekt", t.wersja);
  for (const auto& [n, v] : m_attr) czlon(n, v);
  w.attr = attr + "}";
  // With no links the field stays as the row starts out, not an empty "{}".
  if (!m_linki.empty()) {
    std::string links = "{";
    for (const auto& [n, cele] : m_linki) {
      if (links.size() > 1) links += ',';
      kit::json::append_quoted(links, n);
      links += ":[";
      for (size_t i = 0; i < cele.size(); ++i) {
        if (i) links += ',';
        // The keys become GML ids here, by the same rule that gives the target its own id, so both
        // ends agree without a lookup.
        kit::json::append_quoted(links, t.gml_id(cele[i]));
      }
      links += ']';
    }
    w.links = links + "}";
  }
  w.daty[0] = t.data;  // startObiekt
  w.daty[2] = t.data;  // startWerObiekt
  // An object without geometry keeps its arrays empty, and visible is not set.
  if (!geo.czesci.empty()) {
    // The first ring clockwise, as GML imports store it.
    swde::na_tablice(geo, w.X, w.Y);
    orientuj_pierwszy_pierscien_obj(w.X, w.Y);
    w.visible = true;
  }
  return w;
}

std::optional<obiekt> punkt_graniczny(konwersja& k, const rekord& r) {
  double x = 0, y = 0;
  bool wspolrzedne = false;
  std::string idpkt, ozr, stb, zrd, bpp;
  linie_rekordu linie(r);
  for (std::string_view l; linie.nastepna(l);) {
    std::string_view reszta = l;
    const std::string_view rodzaj = wytnij_pole(reszta);
    const std::string kod = kod_bez_liter(wytnij_pole(reszta), false);
    if (rodzaj == "P") {
      const auto n = wspolrzedna(wytnij_pole(reszta));
      const auto e = wspolrzedna(wytnij_pole(reszta));
      // One unreadable coordinate drops the object, and the recorded line then stops the import.
      if (!n || !e) {
        if (k.zla_linia.empty()) k.zla_linia = l;
        return std::nullopt;
      }
      x = *n;
      y = *e;
      wspolrzedne = true;
      continue;
    }
    // The third field is skipped; the value starts after it.
    wytnij_pole(reszta);
    // The point's number is a single field, while the others take the rest of the line.
    if (kod == "G5NRP" || kod == "G5IPOP") idpkt = wytnij_pole(reszta);
    else if (kod == "G5OZR") ozr = reszta;
    else if (kod == "G5STB") stb = reszta;
    else if (kod == "G5ZRD") zrd = reszta;
    else if (kod == "G5BPP") bpp = reszta;
  }
  // Vertices that name a point without coordinates would run to the origin of the system.
  if (wspolrzedne) k.tp.dodaj(r.idd, r.idr, {x, y});
  // A point without coordinates, or with a northing that is not positive, makes no object. One
  // that did have coordinates is already in the table above, so vertices can still refer to it.
  if (!(x > 0)) return std::nullopt;
  obiekt o;
  o.typ = "EGB_PunktGraniczny";
  o.klucz = "RP" + std::string(r.idd);
  // Stabilisation codes 3 to 6 give EGPGS; another code, or none, gives EGPGN.
  o.kod = stb == "3" || stb == "4" || stb == "5" || stb == "6" ? "EGPGS" : "EGPGN";
  o.geo.czesci.push_back({{x, y}});
  o.geo.punktowa = true;
  o.atrybut(kodek_obj::schemat_2021().nazwa(czlon_rej::id_punktu), idpkt);
  o.atrybut(kodek_obj::schemat_2021().nazwa(czlon_rej::ozn_w_materiale), ozr);
  o.atrybut(kodek_obj::schemat_2021().nazwa(czlon_rej::sposob_pozyskania), zrd_na_spd(zrd));
  o.atrybut(kodek_obj::schemat_2021().nazwa(czlon_rej::spelnienie_warunkow), bpo_na_isd(bpp));
  o.atrybut(kodek_obj::schemat_2021().nazwa(czlon_rej::stabilizacja), stb);
  return o;
}

void klasouzytek_rekordu(konwersja& k, const rekord& r) {
  std::string dzialka;
  klasa_uzytku kl;
  linie_rekordu linie(r);
  for (std::string_view l; linie.nastepna(l);) {
    const auto f = podziel_linie(l);
    // This key must have the form dzialka() gives its own object, "DZE" and the id, or the parcel
    // will not find its classes. The last such line in a record counts.
    if (f.kod == "G5RDZE") dzialka = k.p.id_powiazania(f.rodzaj, "DZE", f.wartosc);
    else if (f.kod == "G5OFU") kl.ofu = f.wartosc;
    else if (f.kod == "G5OZU") kl.ozu = f.wartosc;
    else if (f.kod == "G5OZK") kl.ozk = f.wartosc;
    else if (f.kod == "G5PEW") kl.pole = liczba_wiodaca(f.wartosc) / 10000;
  }
  // A class that names no parcel goes in under an empty key, which no parcel asks for.
  k.tklu.dodaj(dzialka, kl);
}

obiekt dzialka(konwersja& k, const rekord& r) {
  obiekt o;
  o.typ = "EGB_DzialkaEwidencyjna";
  o.klucz = "DZE" + std::string(r.idd);
  linie_rekordu linie(r);
  for (std::string_view l; linie.nastepna(l);) {
    // Tested before the line is split, because the block's reader takes the lines up to "GX" from
    // the same linie.
    if (l == "GL") {
      geometria_rekordu(k, linie, o);
      continue;
    }
    const auto f = podziel_linie(l);
    const std::string kod = kod_bez_liter(f.kod, true);
    if (kod == "G5RJDR") {
      o.link(kodek_obj::schemat_2021().nazwa(czlon_rej::jrg_dzialki), k.p.id_powiazania(f.rodzaj, "JDR", f.wartosc));
    } else if (kod == "G5RADR") {
      const std::string cel = k.p.id_powiazania(f.rodzaj, "ADR", f.wartosc);
      // The suffix is added after the test, as for buildings, so a missing address leaves no link.
      if (!cel.empty()) o.link(kodek_obj::schemat_2021().nazwa(czlon_rej::adres_dzialki), cel + "n");
    } else if (kod == "G5RPWL") {
      dokument_wlasnosci(k, f.wartosc, o);
    } else if (kod == "G5PEW") {
      o.atrybut(kodek_obj::schemat_2021().nazwa(czlon_rej::pole_ewidencyjne), pole_ha(f.wartosc));
      o.atrybut(kodek_obj::schemat_2021().nazwa(czlon_rej::pole_ewidencyjne_uom), "ha");
    } else if (kod == "G5DZP") {
      o.atrybut(kodek_obj::schemat_2021().nazwa(czlon_rej::dokladnosc_pola), f.wartosc);
    } else if (kod.find("IDD") != std::string::npos) {
      o.atrybut(kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki), f.wartosc);
    }
  }
  // Needs the land-use records of the whole file to have been read already; a parcel converted
  // earlier would silently lack its classes. A member without a value is written as an empty text.
  if (const auto klasy = k.tklu.dzialki(o.klucz); !klasy.empty())
    for (const auto& c : czlony_klasouzytkow(klasy, {.pole = zapis_pola_klasy::ha4, .puste_kody = false}))
      o.atrybut(c.nazwa, c.wartosc.value_or(""));
  return o;
}

obiekt obiekt_rejestru(konwersja& k, const rekord& r, std::string_view klasa, std::string_view dopisek) {
  obiekt o;
  o.typ = klasa;
  // The suffix lets one record give more than one object, each with its own key and so its own id:
  // "ADR5" and "ADR5n" are two addresses.
  o.klucz = std::string(r.typ) + std::string(r.idd) + std::string(dopisek);
  linie_rekordu linie(r);
  for (std::string_view l; linie.nastepna(l);) {
    if (l == "GL") {
      geometria_rekordu(k, linie, o);
      continue;
    }
    const auto f = podziel_linie(l);
    // Lines are applied in file order, and since one of them may change o.typ, a branch that tests
    // the class sees the one valid at that point.
    mapuj_atrybut(k, f, kod_bez_liter(f.kod, false), o);
  }
  return o;
}

}  // namespace dira::swde
