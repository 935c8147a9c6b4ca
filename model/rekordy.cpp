/*
 * Carries register objects between rows of Obj and plain record structs, for two schemas that name
 * some members and classes differently. One compile-time table gives each member its 2015 name,
 * its place (Attr or Links) and the schemas that have it; the name lists of both schemas are made
 * from it once and indexed by the enumeration. kodek_obj chooses the list by its schema flag and
 * reads or writes single members of the two JSON documents. czytaj_rekord and zapisz_rekord go
 * through the binding table of a record type and let the codec do the work for each field. Writing
 * starts from the documents already in the row, so members that no record binds survive it.
 */
#include "model/rekordy.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "common/json_attr.h"
#include "model/opcje_wpisy.h"
#include "model/nazwy_gml2021.h"
#include "model/rejestr.h"

namespace dira {

namespace {

/// Which schemas have a member.
enum class w_schemacie { oba, s2015, s2021 };

// The defaults describe a plain attribute found in both schemas, so a line of the table states
// only what differs: true for a member kept in Links, a schema for one that the other lacks.
struct opis {
  czlon_rej c;
  std::string_view nazwa;  ///< 2015 (a member of the 2021 schema only: its 2021 name)
  bool link = false;
  w_schemacie schematy = w_schemacie::oba;
};

// The program's names of the members; their 2021 names come from nazwa_gml2021, the one table
// of renamed members and classes.
constexpr opis opisy[] = {
    {czlon_rej::id_dzialki, "idDzialki"},
    {czlon_rej::numer_kw, "numerKW"},
    {czlon_rej::numer_ekw, "numerElektronicznejKW"},
    {czlon_rej::pole_ewidencyjne, "powierzchniaEwidencyjna"},
    {czlon_rej::pole_ewidencyjne_uom, "powierzchniaEwidencyjna#uom"},
    {czlon_rej::dokladnosc_pola, "informacjaODokladnReprezentacjiPola"},
    {czlon_rej::podzial, "podzial"},
    {czlon_rej::jrg_dzialki, "JRG2", true},
    {czlon_rej::punkty_granicy, "punktGranicyDzialki", true},
    {czlon_rej::adres_dzialki, "adresDzialki", true},
    {czlon_rej::klasouzytki_2015, "klasouzytekWGranicachDzialki", true},
    {czlon_rej::ofu, "OFU"},
    {czlon_rej::ozu, "OZU"},
    {czlon_rej::ozk, "OZK"},
    {czlon_rej::pole_klasy_2015, "powierzchniaEwidencyjnaKlasouzytku"},
    {czlon_rej::id_budynku, "idBudynku"},
    {czlon_rej::jr_budynku, "JRdlaBudynku", true},
    {czlon_rej::dzialki_budynku, "dzialkaZabudowanaBudynkiem", true},
    {czlon_rej::adres_budynku, "adresBudynku", true},
    {czlon_rej::id_lokalu, "idLokalu"},
    {czlon_rej::nr_lokalu, "nrLokalu"},
    {czlon_rej::jr_lokalu, "JRdlaLokalu", true},
    {czlon_rej::budynek_lokalu, "budynekZWyodrebnionymLokalem", true},
    {czlon_rej::id_punktu, "idPunktu"},
    {czlon_rej::ozn_w_materiale, "oznWMaterialeZrodlowym"},
    {czlon_rej::stabilizacja, "kodStabilizacji"},
    {czlon_rej::id_jednostki, "idJednostkiRejestrowej"},
    {czlon_rej::grupa_rejestrowa, "grupaRejestrowa"},
    {czlon_rej::pierwsze_imie, "pierwszeImie"},
    {czlon_rej::drugie_imie, "drugieImie"},
    {czlon_rej::nazwisko_1, "pierwszyCzlonNazwiska"},
    {czlon_rej::nazwisko_2, "drugiCzlonNazwiska"},
    {czlon_rej::licznik_udzialu, "licznikUlamkaOkreslajacegoWartoscUdzialu"},
    {czlon_rej::mianownik_udzialu, "mianownikUlamkaOkreslajacegoWartoscUdzialu"},
    {czlon_rej::osoba_udzialu, "osobaFizyczna5", true},
    {czlon_rej::malzenstwo_udzialu, "malzenstwo4", true},
    {czlon_rej::instytucja_udzialu, "instytucja3", true},
    {czlon_rej::grupa_udzialu, "podmiotGrupowy1", true},
    {czlon_rej::id_transakcji, "idTransakcji"},
    {czlon_rej::cena_transakcji, "cenaTransakcji"},
    {czlon_rej::nieruchomosc, "nieruchomosc1", true},
    {czlon_rej::lokalny_id, "lokalnyId"},
    {czlon_rej::przestrzen_nazw, "przestrzenNazw"},
    {czlon_rej::wersja_id, "wersjaId"},
    {czlon_rej::identyfikator, "identifier"},
    {czlon_rej::start_obiekt, "startObiekt"},
    {czlon_rej::koniec_obiekt, "koniecObiekt"},
    {czlon_rej::start_wersji, "startWersjaObiekt"},
    {czlon_rej::koniec_wersji, "koniecWersjaObiekt"},
    {czlon_rej::podstawa_wersji, "podstawaPrawnaUtworzeniaWersjiObiektu", true},
    {czlon_rej::dodatkowe_informacje, "dodatkoweInformacje"},
    {czlon_rej::dokument_wlasnosci, "dokumentWlasnosci", false, w_schemacie::s2021},
    {czlon_rej::nr_rejestru_zabytkow, "nrRejestruZabytkow", false, w_schemacie::s2015},
    {czlon_rej::id_rejonu_stat, "idRejonuStatystycznego", false, w_schemacie::s2015},
    {czlon_rej::wartosc_gruntu, "wartoscGruntu", false, w_schemacie::s2015},
    {czlon_rej::id_uzytku, "idUzytku"},
    {czlon_rej::id_konturu, "idKonturu"},
    {czlon_rej::rodzaj_kst, "rodzajWgKST"},
    {czlon_rej::status_budynku, "statusBudynku", false, w_schemacie::s2015},
    {czlon_rej::kondygnacje_nadziemne, "liczbaKondygnacjiNadziemnych"},
    {czlon_rej::kondygnacje_podziemne, "liczbaKondygnacjiPodziemnych"},
    {czlon_rej::pow_zabudowy, "powZabudowy"},
    {czlon_rej::pow_lokali_wyodr, "lacznaPowUzytkowaLokaliWyodrebnionych"},
    {czlon_rej::pow_lokali_niewyodr, "lacznaPowUzytkLokaliNiewyodrebnionych"},
    {czlon_rej::pow_pom_budynku, "powierzchniaUzytkowaPomieszczenPrzynaleznychDoLokali"},
    {czlon_rej::rodzaj_obiektu_zw, "rodzajObiektuZwiazanegoZBudynkiem"},
    {czlon_rej::rodzaj_bloku, "rodzajBloku"},
    {czlon_rej::rodzaj_lokalu, "rodzajLokalu"},
    {czlon_rej::nr_kondygnacji, "nrKondygnacji"},
    {czlon_rej::pow_lokalu, "powUzytkowaLokalu"},
    {czlon_rej::liczba_pom_przyn, "liczbaPomieszczenPrzynaleznych"},
    {czlon_rej::pow_pom_przyn, "powPomieszczenPrzynaleznychDoLokalu"},
    {czlon_rej::pow_pomieszczenia, "powierzchniaPomieszczeniaPrzynaleznego"},
    {czlon_rej::rzad_granicy, "kodRzeduGranicy", false, w_schemacie::s2015},
    {czlon_rej::zrodlo_danych, "zrodloDanychZRD", false, w_schemacie::s2015},
    {czlon_rej::blad_polozenia, "bladPolozeniaWzgledemOsnowy", false, w_schemacie::s2015},
    {czlon_rej::sporna_granica, "czyPunktNalezyDoSpornejGranicy", false, w_schemacie::s2015},
    {czlon_rej::sposob_pozyskania, "sposobPozyskania", false, w_schemacie::s2021},
    {czlon_rej::spelnienie_warunkow, "spelnienieWarunkowDokl", false, w_schemacie::s2021},
    {czlon_rej::numer_operatu, "numerOperatuTechnicznego", false, w_schemacie::s2021},
    {czlon_rej::imie_ojca, "imieOjca"},
    {czlon_rej::imie_matki, "imieMatki"},
    {czlon_rej::pesel, "pesel"},
    {czlon_rej::nip, "nip", false, w_schemacie::s2015},
    {czlon_rej::regon, "regon"},
    {czlon_rej::nazwa_pelna, "nazwaPelna"},
    {czlon_rej::adres_koresp_osoby, "adresDoKoresOsobyFiz", true, w_schemacie::s2015},
    {czlon_rej::adres_koresp_instytucji, "adresDoKoresInstytucji", true, w_schemacie::s2015},
    {czlon_rej::adres_stalego_pobytu, "adresStalegoPobytu", true, w_schemacie::s2021},
    {czlon_rej::miejscowosc, "miejscowosc"},
    {czlon_rej::ulica, "ulica"},
    {czlon_rej::numer_porzadkowy, "numerPorzadkowy"},
    {czlon_rej::gmina, "gmina", false, w_schemacie::s2015},
    {czlon_rej::status_obiektu, "status"},
    {czlon_rej::pos_list, "posList", false, w_schemacie::s2021},
    {czlon_rej::nr_punktu_osnowy, "nrPkt"},
};

// The names an address of a property is read by in the 2021 schema (the 2015 address is one
// class of both kinds).
constexpr std::pair<czlon_rej, std::string_view> nazwy_adresu_2021[] = {
    {czlon_rej::miejscowosc, "nazwaMiejscowosci"},
    {czlon_rej::ulica, "nazwaUlicy"},
};

// Both lists are indexed by klasa_rej, so an entry has to stand at the same place in each, in the
// order of that enumeration.
constexpr std::string_view klasy_2015[] = {"EGB_UdzialWlasnosci", "EGB_Adres"};
constexpr std::string_view klasy_2021[] = {"EGB_UdzialWeWlasnosci", "EGB_AdresNieruchomosci"};

// A trait not named here keeps the default of cechy_schematu. A new one therefore needs a line
// only in the schema where it departs from that default.
constexpr cechy_schematu cechy_2015{
    .nazwa = "2015",
    .dzierzawy = true,
    .kod_dzialki = "EGBD03",
    .szablon_wypisu = "wypis_dzialki_2015.rpt.xml",
    .zestaw_stylow = "Dira 2015",
    .gml_przez_konwersje = true,
};
// Designated initialisers have to follow the order in which the struct declares its members; a
// line put elsewhere does not compile.
constexpr cechy_schematu cechy_2021{
    .nazwa = "2021",
    .archiwum_wersji = true,
    .klasy_w_dzialce = true,
    .rodzaj_budynku_kst = true,
    .kod_dzialki = "EGDE",
    .szablon_wypisu = "wypis_dzialki_2021.rpt.xml",
    .zestaw_stylow = "Dira 2021",
    .gml_tylko_naglowek = true,
    .gml_data_w_komentarzu = true,
    .gml_kazda_skala = true,
    .gml_znaczniki_grup = true,
    .gml_obiekt_przedstawiany = true,
    .gml_bez_xlink_simple = true,
    .gml_numerowane = true,
    .gml_prezentacja_bez_klasy = true,
    .gml_kat_wprost = true,
    .gml_odnosniki_etykiet = true,
    .gml_symbole_i_etykiety = true,
    .redakcja_linii = true,
    .aliasy_symboli = true,
};
constexpr size_t liczba = std::size(opisy);

// The table is read by position, with the enumerator as the index. A line out of place would give
// a member the name of its neighbour, so the order is proved at compile time.
constexpr bool w_kolejnosci() {
  for (size_t i = 0; i < liczba; ++i)
    if (static_cast<size_t>(opisy[i].c) != i) return false;
  return true;
}
// The second half ties the table's length to the last enumerator. When a member is added at the
// end of the enumeration, its name has to replace nr_punktu_osnowy here, along with the new line
// in the table.
static_assert(w_kolejnosci() && static_cast<size_t>(czlon_rej::nr_punktu_osnowy) + 1 == liczba,
              "one line per member, in the enumeration's order");

// No range check: the assertion above guarantees a line for each enumerator up to the last one.
const opis& o(czlon_rej c) { return opisy[static_cast<size_t>(c)]; }

/// The names of both schemas, made once.
const std::array<std::string, liczba>& nazwy(bool gml2021) {
  static const auto zrob = [](bool g) {
    std::array<std::string, liczba> out;
    for (size_t i = 0; i < liczba; ++i) out[i] = nazwa_gml2021(opisy[i].nazwa, g);
    // The address names are put in last, so they win over what nazwa_gml2021 gave: in the 2021
    // list ulica is nazwaUlicy.
    if (g)
      for (const auto& [c, n] : nazwy_adresu_2021) out[static_cast<size_t>(c)] = n;
    return out;
  };
  // Made at the first call and kept until the program ends, which is what lets nazwa_rej and
  // kodek_obj::nazwa hand out references to the strings.
  static const std::array<std::string, liczba> n2015 = zrob(false), n2021 = zrob(true);
  return gml2021 ? n2021 : n2015;
}

// --- the members each record binds ---

template <class R>
struct pole_r {
  // The pointer to a member lets one loop fill or write the text fields of different record types;
  // the enumerator says under which name the value stands in Attr.
  czlon_rej c;
  std::string R::*m;
};
template <class R>
struct link_r {
  // The field is a list because a link may name several targets; a single one is a list of one.
  czlon_rej c;
  std::vector<std::string> R::*m;
};
template <class R, size_t A, size_t L>
struct wiazania {
  // The sizes are given by hand in each binding and have to equal the number of lines. Too small a
  // size does not compile, but too large a one does: the spare entries get enumerator 0 and a null
  // member pointer, which the reading and writing loops would then use.
  std::array<pole_r<R>, A> pola;
  std::array<link_r<R>, L> linki;
};

// Left without a body on purpose of use: a record type that has no specialisation below fails to
// compile in czytaj_rekord and zapisz_rekord instead of being read as empty.
template <class R>
struct opis_rekordu;

// The field klasy is not bound here, since its values stand in numbered groups and not under one
// name. czytaj_rekord and zapisz_rekord treat it apart.
template <>
struct opis_rekordu<dzialka_rek> {
  using R = dzialka_rek;
  static constexpr wiazania<R, 6, 3> w{{{{czlon_rej::id_dzialki, &R::idd},
                                         {czlon_rej::numer_kw, &R::numer_kw},
                                         {czlon_rej::numer_ekw, &R::numer_ekw},
                                         {czlon_rej::pole_ewidencyjne, &R::pole},
                                         {czlon_rej::pole_ewidencyjne_uom, &R::pole_uom},
                                         {czlon_rej::dokladnosc_pola, &R::dokladnosc}}},
                                       {{{czlon_rej::jrg_dzialki, &R::jrg},
                                         {czlon_rej::punkty_granicy, &R::punkty},
                                         {czlon_rej::adres_dzialki, &R::adresy}}}};
};
// The identifier comes from Attr, while the register unit, parcels and addresses are targets in
// Links, so a row has to be selected with both columns to fill this record.
template <>
struct opis_rekordu<budynek_rek> {
  using R = budynek_rek;
  static constexpr wiazania<R, 1, 3> w{{{{czlon_rej::id_budynku, &R::id_budynku}}},
                                       {{{czlon_rej::jr_budynku, &R::jr},
                                         {czlon_rej::dzialki_budynku, &R::dzialki},
                                         {czlon_rej::adres_budynku, &R::adresy}}}};
};
template <>
struct opis_rekordu<lokal_rek> {
  using R = lokal_rek;
  static constexpr wiazania<R, 2, 2> w{{{{czlon_rej::id_lokalu, &R::id_lokalu}, {czlon_rej::nr_lokalu, &R::nr_lokalu}}},
                                       {{{czlon_rej::jr_lokalu, &R::jr}, {czlon_rej::budynek_lokalu, &R::budynek}}}};
};
template <>
struct opis_rekordu<punkt_graniczny_rek> {
  using R = punkt_graniczny_rek;
  // With no links bound, zapisz_rekord stops after Attr and leaves the row's Links as they were.
  static constexpr wiazania<R, 3, 0> w{{{{czlon_rej::id_punktu, &R::id_punktu},
                                         {czlon_rej::ozn_w_materiale, &R::ozn_w_materiale},
                                         {czlon_rej::stabilizacja, &R::stabilizacja}}},
                                       {}};
};
template <>
struct opis_rekordu<jednostka_rek> {
  using R = jednostka_rek;
  static constexpr wiazania<R, 2, 0> w{{{{czlon_rej::id_jednostki, &R::id_jednostki}, {czlon_rej::grupa_rejestrowa, &R::grupa}}},
                                       {}};
};
template <>
struct opis_rekordu<podmiot_rek> {
  using R = podmiot_rek;
  static constexpr wiazania<R, 4, 0> w{{{{czlon_rej::pierwsze_imie, &R::pierwsze_imie},
                                         {czlon_rej::drugie_imie, &R::drugie_imie},
                                         {czlon_rej::nazwisko_1, &R::nazwisko_1},
                                         {czlon_rej::nazwisko_2, &R::nazwisko_2}}},
                                       {}};
};
// The fraction stays as two texts, just as the document has them; turning them into numbers is
// left to the user of the record. The holders are four separate lists, one for each link, and any
// of them may be empty.
template <>
struct opis_rekordu<udzial_rek> {
  using R = udzial_rek;
  static constexpr wiazania<R, 2, 4> w{{{{czlon_rej::licznik_udzialu, &R::licznik}, {czlon_rej::mianownik_udzialu, &R::mianownik}}},
                                       {{{czlon_rej::osoba_udzialu, &R::osoby},
                                         {czlon_rej::malzenstwo_udzialu, &R::malzenstwa},
                                         {czlon_rej::instytucja_udzialu, &R::instytucje},
                                         {czlon_rej::grupa_udzialu, &R::grupy}}}};
};
// The price is carried as text, so reading a record and writing it back does not change its
// digits.
template <>
struct opis_rekordu<transakcja_rek> {
  using R = transakcja_rek;
  static constexpr wiazania<R, 2, 1> w{{{{czlon_rej::id_transakcji, &R::id_transakcji}, {czlon_rej::cena_transakcji, &R::cena}}},
                                       {{{czlon_rej::nieruchomosc, &R::nieruchomosci}}}};
};

}  // namespace

// The order is that of the enumeration, so an enumerator's value is also its place in this list.
const std::vector<czlon_rej>& wszystkie_czlony() {
  static const std::vector<czlon_rej> out = [] {
    std::vector<czlon_rej> v;
    for (const auto& x : opisy) v.push_back(x.c);
    return v;
  }();
  return out;
}

const std::string& nazwa_rej(czlon_rej c, bool gml2021) { return nazwy(gml2021)[static_cast<size_t>(c)]; }

// The name stands between quotes in the SQL text without escaping, which works because names come
// from the tables of this program and not from data.
std::string sql_attr(czlon_rej c, bool gml2021) { return "jsonget(attr,'" + nazwa_rej(c, gml2021) + "')"; }

// One object for each schema, made at its first use and kept to the end of the program, so
// references and pointers to it may be stored.
const kodek_obj& kodek_obj::schemat_2015() {
  static const kodek_obj k(false);
  return k;
}

const kodek_obj& kodek_obj::schemat_2021() {
  static const kodek_obj k(true);
  return k;
}

const kodek_obj& kodek_obj::dla(bool gml2021) { return gml2021 ? schemat_2021() : schemat_2015(); }

const std::array<const kodek_obj*, 2>& kodek_obj::schematy() {
  // The place in the array equals the schema flag: 0 for 2015, 1 for 2021.
  static const std::array<const kodek_obj*, 2> s{&schemat_2015(), &schemat_2021()};
  return s;
}

const cechy_schematu& kodek_obj::cechy() const { return m_gml2021 ? cechy_2021 : cechy_2015; }

// A member of one schema belongs here when its schema and the codec's agree: for nip, a 2015
// member, the inner comparison is false, which equals the flag of the 2015 codec only. nazwa gives
// a name even for a member that the schema lacks, so this is the call that tells them apart.
bool kodek_obj::ma(czlon_rej c) const { return o(c).schematy == w_schemacie::oba || (o(c).schematy == w_schemacie::s2021) == m_gml2021; }

const std::string& kodek_obj::klasa(klasa_rej c) const {
  static const auto zrob = [](const auto& t) {
    // The size comes from the 2015 list and is used for both, so the 2021 list needs at least as
    // many entries.
    std::array<std::string, std::size(klasy_2015)> out;
    for (size_t i = 0; i < out.size(); ++i) out[i] = t[i];
    return out;
  };
  static const auto k2015 = zrob(klasy_2015), k2021 = zrob(klasy_2021);
  return (m_gml2021 ? k2021 : k2015)[static_cast<size_t>(c)];
}

// For members kept in Attr; a link asked for this way would be sought in the wrong document.
// sql_linku is its counterpart for Links, and link() tells which of the two a member needs.
std::string kodek_obj::sql(czlon_rej c) const { return "jsonget(attr,'" + nazwa(c) + "')"; }

std::string kodek_obj::sql_linku(czlon_rej c) const { return "jsonget(links,'" + nazwa(c) + "')"; }

const std::string& kodek_obj::nazwa(czlon_rej c) const { return nazwy(m_gml2021)[static_cast<size_t>(c)]; }

// Repeated members carry a number after the name: OFU with 2 gives OFU_2.
std::string kodek_obj::nazwa(czlon_rej c, int n) const { return nazwa(c) + "_" + std::to_string(n); }

std::string_view kodek_obj::nazwa_2015(czlon_rej c) { return o(c).nazwa; }

// For code that has no codec at hand and asks for a member named alike in both schemas. ulica,
// which is nazwaUlicy in 2021, ends the program here, since either name would find nothing in
// projects of the other schema.
const std::string& kodek_obj::wspolna(czlon_rej c) {
  const std::string& n = nazwy(false)[static_cast<size_t>(c)];
  // A member the schemas name apart is asked of the project's codec.
  if (n != nazwy(true)[static_cast<size_t>(c)]) std::abort();
  return n;
}

bool kodek_obj::link(czlon_rej c) { return o(c).link; }

std::string kodek_obj::txt(const kit::json::doc* attr, czlon_rej c) const { return json_txt(nazwa(c), attr); }

std::vector<std::string> kodek_obj::wartosci(const kit::json::doc* attr, czlon_rej c) const {
  std::vector<std::string> out;
  if (!attr) return out;
  auto root = const_cast<kit::json::doc*>(attr)->root();
  // The name without a number wins: when it is there, the numbered ones are not looked at.
  if (root.present(nazwa(c))) {
    out.push_back(json_txt(nazwa(c), attr));
    return out;
  }
  // Numbers start at 1 and the first gap ends the list, so of members 1, 2 and 4 only the first
  // two are returned.
  for (int n = 1; root.present(nazwa(c, n)); ++n) out.push_back(json_txt(nazwa(c, n), attr));
  return out;
}

std::vector<std::string> kodek_obj::cele(const kit::json::doc* links, czlon_rej c) const {
  return link_cele(links, nazwa(c));
}

void kodek_obj::ustaw(kit::json::doc& attr, czlon_rej c, std::string_view wartosc) const {
  // A document that is no object cannot hold members, so it is replaced by an empty one and its
  // former content is gone.
  if (attr.root().type() != kit::json::kind::object) attr = kit::json::doc::object();
  attr.root().set_text(nazwa(c), wartosc);
}

void kodek_obj::ustaw_cele(kit::json::doc& links, czlon_rej c, const std::vector<std::string>& cele) const {
  if (links.root().type() != kit::json::kind::object) links = kit::json::doc::object();
  // Taken after the possible replacement above, because a node taken earlier would belong to the
  // old document.
  auto root = links.root();
  // No targets means no member, not an empty array. link_cele reads both as an empty list, so the
  // round trip holds.
  if (cele.empty()) {
    root.remove(nazwa(c));
    return;
  }
  auto tablica = kit::json::doc::array();
  for (const auto& t : cele) tablica.root().push_back_text(t);
  root.set(nazwa(c), tablica.root());
}

// In the 2015 schema an empty value is replaced by the text of dodatkoweInformacje; in the 2021
// schema it stays empty. A value that is given is returned unchanged in both.
std::string kodek_obj::operat_punktu(std::string operat, const kit::json::doc* attr) const {
  if (operat.empty() && !m_gml2021) operat = txt(attr, czlon_rej::dodatkowe_informacje);
  return operat;
}

std::vector<klasa_uzytku> kodek_obj::klasy(const kit::json::doc* attr) const {
  std::vector<klasa_uzytku> out;
  if (!m_gml2021 || !attr) return out;
  // Group n is made of the members ending in _n. The first number without any value ends the list,
  // so after groups 1 and 2 a group 4 is not reached. 999 bounds the loop.
  for (int n = 1; n <= 999; ++n) {
    const std::string s = std::to_string(n);
    klasa_uzytku k{.ofu = json_txt("OFU_" + s, attr),
                   .ozu = json_txt("OZU_" + s, attr),
                   .ozk = json_txt("OZK_" + s, attr),
                   .pole_txt = json_txt("powierzchnia_" + s, attr),
                   .jednostka = json_txt("powierzchnia#uom_" + s, attr)};
    // The unit alone is no class.
    if (k.ofu.empty() && k.ozu.empty() && k.ozk.empty() && k.pole_txt.empty()) break;
    // The number is for counting and the text keeps the stored spelling: "0,1234" gives 0.1234
    // here and stays "0,1234" in pole_txt.
    k.pole = txt_float_wiodacy(k.pole_txt);
    out.push_back(std::move(k));
  }
  return out;
}

// The project's own option chooses the codec, so it should be asked again for each project opened
// instead of being carried over from another one.
const kodek_obj& schemat_z_opcji(const magazyn_opcji& m) { return kodek_obj::dla(m.czytaj(opc::gml2021)); }

wynik_opcji zapisz_schemat(magazyn_opcji& m, const kodek_obj& schemat) { return m.ustaw(opc::gml2021, schemat.gml2021()); }

// The same choice as above, written into an options document instead of the option store: 1 for
// the 2021 schema, 0 for 2015.
void zapisz_schemat(kit::json::node opcje, const kodek_obj& schemat) {
  opcje.set_int(opc::gml2021.nazwa, schemat.gml2021() ? 1 : 0);
}

// True only when the option is there and reads 0. An absent option gives false, so false does not
// prove the 2021 schema.
bool opcje_schematu_2015(const kit::json::doc& opcje) {
  const auto g = const_cast<kit::json::doc&>(opcje).root().find(opc::gml2021.nazwa);
  return g && kit::json::text_of(g) == "0";
}

// Fills a record from the row's two documents, each parsed once for all fields. A row without a
// usable Links gives empty lists, which look the same as an object that has no links.
template <class R>
R czytaj_rekord(const kodek_obj& k, const kit::db::record& wiersz) {
  R r;
  r.id = wiersz.id;
  r.gml_id = kol_txt(wiersz, "GML_Id");
  const auto attr = kol_json(wiersz, "Attr");
  const auto links = kol_json(wiersz, "Links");
  for (const auto& p : opis_rekordu<R>::w.pola) r.*(p.m) = k.txt(wsk(attr), p.c);
  for (const auto& l : opis_rekordu<R>::w.linki) r.*(l.m) = k.cele(wsk(links), l.c);
  // Only this record type has the field, so the line has to vanish at compile time for the others.
  // For a 2015 project the list is empty, because klasy answers for the 2021 schema alone.
  if constexpr (std::is_same_v<R, dzialka_rek>) r.klasy = k.klasy(wsk(attr));
  return r;
}

template <class R>
void zapisz_rekord(const kodek_obj& k, const R& r, kit::db::record& wiersz) {
  // Without the Attr column nothing is written at all, Links included.
  if (wiersz.index_of("Attr") < 0) return;
  auto attr = kol_json(wiersz, "Attr");
  if (!attr) attr = kit::json::doc::object();
  for (const auto& p : opis_rekordu<R>::w.pola) {
    // An empty value for a member that exists is written as an empty text, so clearing a field in
    // the record clears it in the document and the member itself stays.
    const std::string& v = r.*(p.m);
    // An empty value adds no member that was not there.
    if (!v.empty() || attr->root().find(k.nazwa(p.c))) k.ustaw(*attr, p.c, v);
  }
  // The groups are rewritten only when they differ from those in the document, so an untouched
  // list keeps its members as they were. In the 2015 schema the field is ignored on writing.
  if constexpr (std::is_same_v<R, dzialka_rek>)
    if (k.gml2021() && r.klasy != k.klasy(&*attr)) zapisz_klasouzytki(*attr, r.klasy, {.pole = zapis_pola_klasy::jak_podano});
  wiersz["Attr"] = attr->write();

  // A row selected without Links gets its attributes alone; the targets held in the record are
  // then not stored.
  if (opis_rekordu<R>::w.linki.empty() || wiersz.index_of("Links") < 0) return;
  auto links = kol_json(wiersz, "Links");
  if (!links) {
    bool puste = true;
    for (const auto& l : opis_rekordu<R>::w.linki) puste = puste && (r.*(l.m)).empty();
    if (puste) return;  // no document made for nothing
    links = kit::json::doc::object();
  }
  // All bound links are set, and an empty list removes its member. A record read from a row
  // without Links would therefore wipe these links when written into a row that has them; read and
  // write with the same columns.
  for (const auto& l : opis_rekordu<R>::w.linki) k.ustaw_cele(*links, l.c, r.*(l.m));
  wiersz["Links"] = links->write();
}

// The templates have their bodies in this source file, so other files can link only to the
// versions made here. A new record type needs a line below and a specialisation of opis_rekordu
// above.
#define DIRA_REKORD(R)                                                               \
  template R czytaj_rekord<R>(const kodek_obj&, const kit::db::record&);             \
  template void zapisz_rekord<R>(const kodek_obj&, const R&, kit::db::record&);
DIRA_REKORD(dzialka_rek)
DIRA_REKORD(budynek_rek)
DIRA_REKORD(lokal_rek)
DIRA_REKORD(punkt_graniczny_rek)
DIRA_REKORD(jednostka_rek)
DIRA_REKORD(podmiot_rek)
DIRA_REKORD(udzial_rek)
DIRA_REKORD(transakcja_rek)
#undef DIRA_REKORD

}  // namespace dira
