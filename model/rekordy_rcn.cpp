/*
 * Reads price-register object rows into typed records, under the member names of either the 2015
 * or the 2021 schema. A single table ties each czlon_rcn to its names; from it two name arrays are
 * built once, and the schema flag picks between them. Each czytaj_rcn specialisation wraps the row
 * in a czytnik, takes the identity fields first, then copies members by their meaning. Parcels,
 * buildings and premises share a further step for price, address and VAT. The name arrays are the
 * only lasting state, and they do not change once built.
 */
#include "model/rekordy_rcn.h"

#include <array>
#include <optional>

#include "common/json_attr.h"
#include "model/nazwy_gml2021.h"
#include "model/rejestr.h"
#include "model/slowniki.h"

namespace dira {

namespace {

// One row of the name table. An empty nazwa_rcn means that the 2021 name is left to nazwa_gml2021,
// so it is filled only for members whose RCN name that function would not give.
struct opis {
  czlon_rcn c;
  std::string_view nazwa;      ///< 2015
  std::string_view nazwa_rcn;  ///< the RCN schema's own name where the common renames give another
};

// The 2021 names come from nazwa_gml2021 except where the RCN schema renamed a member its own way
// (the parcel's area is poleEwidencyjne in EGiB but polePowierzchniEwidencyjnej here).
constexpr opis opisy[] = {
    {czlon_rcn::oznaczenie_transakcji, "idTransakcji", {}},
    {czlon_rcn::rodzaj_transakcji, "rodzajTransakcji", {}},
    {czlon_rcn::rodzaj_rynku, "rodzajRynku", {}},
    {czlon_rcn::strona_sprzedajaca, "stronaSprzedajaca", {}},
    {czlon_rcn::strona_kupujaca, "stronaKupujaca", {}},
    {czlon_rcn::cena_transakcji, "cenaTransakcji", {}},
    {czlon_rcn::vat, "kwotaPodatkuVAT", {}},
    {czlon_rcn::nieruchomosci, "nieruchomosc1", {}},
    {czlon_rcn::nieruchomosci_2, "nieruchomosc2", {}},
    {czlon_rcn::dokumenty, "podstawaPrawna1", {}},
    {czlon_rcn::dokumenty_2, "podstawaPrawna2", {}},
    {czlon_rcn::oznaczenie_dokumentu, "tytul", {}},
    {czlon_rcn::tworca_dokumentu, "nazwaTworcyDokumentu", {}},
    {czlon_rcn::data_dokumentu, "dataDokumentu", {}},
    {czlon_rcn::rodzaj_nieruchomosci, "rodzajNieruchomosci", {}},
    {czlon_rcn::rodzaj_prawa, "rodzajPrawaDoNieruchomosci", {}},
    {czlon_rcn::udzial, "udzialWPrawieDoNieruchomosci", {}},
    {czlon_rcn::pole_gruntu, "polePowierzchniNieruchomosciGruntowej", {}},
    {czlon_rcn::pole_gruntu_uom, "polePowierzchniNieruchomosciGruntowej#uom", {}},
    {czlon_rcn::opis_nieruchomosci, "opis", {}},
    {czlon_rcn::cena_nieruchomosci, "cenaNieruchomosci", {}},
    {czlon_rcn::dzialki, "opisDzialki1", {}},
    {czlon_rcn::budynki, "opisBudynku1", {}},
    {czlon_rcn::lokale, "opisLokalu1", {}},
    {czlon_rcn::informacje, "dodatkoweInformacje", {}},
    {czlon_rcn::ulica, "ulica", {}},
    {czlon_rcn::miejscowosc, "miejscowosc", {}},
    {czlon_rcn::numer_porzadkowy, "numerPorzadkowy", {}},
    {czlon_rcn::id_dzialki, "idDzialki", {}},
    {czlon_rcn::przeznaczenie, "przeznaczenieWMPZP", {}},
    {czlon_rcn::sposob_uzytkowania, "sposobUzytkowania", {}},
    {czlon_rcn::pole_dzialki, "powierzchniaEwidencyjna", "polePowierzchniEwidencyjnej"},
    {czlon_rcn::pole_dzialki_uom, "powierzchniaEwidencyjna#uom", "polePowierzchniEwidencyjnej#uom"},
    {czlon_rcn::cena_dzialki, "cenaDzialkiEwidencyjnej", "cenaDzialkiEwidencyjnejBrutto"},
    {czlon_rcn::adres_dzialki, "adresDzialki", {}},
    {czlon_rcn::id_budynku, "idBudynku", {}},
    {czlon_rcn::rodzaj_budynku, "glownaFunkcjaBudynku", "rodzajBudynku"},
    {czlon_rcn::pow_budynku, "powierzchniaUzytkowaBudynkuZObmiarow", "powierzchniaUzytkowaBudynku"},
    {czlon_rcn::cena_budynku, "cenaBudynku", "cenaBudynkuBrutto"},
    {czlon_rcn::adres_budynku, "adresBudynku", {}},
    {czlon_rcn::id_lokalu, "idLokalu", {}},
    {czlon_rcn::funkcja_lokalu, "funkcjaLokaluNiemieszkalnego", "funkcjaLokalu"},
    {czlon_rcn::liczba_izb, "liczbaIzb", {}},
    {czlon_rcn::kondygnacja, "nrKondygnacji", {}},
    {czlon_rcn::pow_lokalu, "powUzytkowaLokalu", {}},
    {czlon_rcn::pow_przynalezna, "powUzytkowaPomieszczenPrzynal", {}},
    {czlon_rcn::cena_lokalu, "cenaLokalu", "cenaLokaluBrutto"},
    {czlon_rcn::adres_lokalu, "adresLokalu", {}},
    {czlon_rcn::data_umowy, "dataZawarciaUmowy", {}},
    {czlon_rcn::prawo_transakcji, "rodzajPrawaBedacegoPrzedmiotemTransakcji", {}},
    {czlon_rcn::udzial_transakcji, "udzialWPrawieBedacymPrzedmiotemTransacji", {}},
    {czlon_rcn::stawka_vat, "stawkaPodatkuVAT", {}},
    {czlon_rcn::rodzaj_dokumentu, "rodzajDokumentu", {}},
    {czlon_rcn::sygnatura_dokumentu, "sygnaturaDokumentu", {}},
    {czlon_rcn::opis_dokumentu, "opisDokumentu", {}},
    {czlon_rcn::rodzaj_uzytku, "rodzajUzytkuGruntowego", {}},
    {czlon_rcn::rodzaj_obciazenia, "rodzajObciazenia", {}},
    {czlon_rcn::szczegoly_obciazenia, "szczegolyDotObciazenia", {}},
    {czlon_rcn::wartosc_dzialki, "wartoscDzialkiEwidencyjnej", {}},
    {czlon_rcn::uzbrojenie, "uzbrojenieIstniejace", {}},
    {czlon_rcn::uzbrojenie_mozliwe, "uzbrojenieMozliweDoPodlaczenia", {}},
    {czlon_rcn::inna_funkcja_budynku, "innaFunkcjaBudynku", {}},
    {czlon_rcn::wartosc_budynku, "wartoscBudynku", {}},
    {czlon_rcn::rodzaj_lokalu, "rodzajLokalu", {}},
    {czlon_rcn::instalacje_lokalu, "instalacjeWLokalu", {}},
    {czlon_rcn::wartosc_lokalu, "wartoscLokalu", {}},
    {czlon_rcn::oznaczenie_wyceny, "idWyceny", {}},
    {czlon_rcn::data_wyceny, "dataWyceny", {}},
    {czlon_rcn::wartosc_nieruchomosci, "wartoscNieruchomosci", {}},
    {czlon_rcn::cel_wyceny, "celWyceny", {}},
    {czlon_rcn::podejscie, "zastosowanePodejscie", {}},
    {czlon_rcn::rodzaj_wartosci, "rodzajWartosci", {}},
    {czlon_rcn::data_stanu, "dataStanuNieruchomosci", {}},
};
// Sizes the name arrays as well as the loops, so a new row in opisy widens them all together.
constexpr size_t liczba = std::size(opisy);

// Row i has to describe the enumerator of value i, because nazwa_rcn indexes the built arrays with
// the enumerator itself. Two swapped rows would otherwise give a member its neighbour's name
// without an error at run time.
constexpr bool w_kolejnosci() {
  for (size_t i = 0; i < liczba; ++i)
    if (static_cast<size_t>(opisy[i].c) != i) return false;
  return true;
}
// The loop checks only the rows that exist, so a table cut short at its end would still pass it;
// comparing the last enumerator with the row count covers that case. For this to hold, data_stanu
// has to stay the last enumerator, or the check has to name the new last one.
static_assert(w_kolejnosci() && static_cast<size_t>(czlon_rcn::data_stanu) + 1 == liczba,
              "one line per member, in the enumeration's order");

// Indexed by the value of klasa_rcn, so the order must follow that enumeration: dzialka is 3 and
// picks "RCW_OpisDzialki". No static_assert guards this table, so a new class needs its name put
// in the same position by hand.
constexpr std::string_view klasy_2015[] = {"RCW_Transakcja",  "BT_Dokument",     "RCW_Nieruchomosc",
                                           "RCW_OpisDzialki", "RCW_OpisBudynku", "RCW_OpisLokalu",
                                           "RCW_Wycena"};

// Both arrays are built on the first call, whichever schema is asked for, and live until the
// program ends. That is what lets nazwa_rcn hand out references instead of copies.
const std::array<std::string, liczba>& nazwy(bool gml2021) {
  static const auto zrob = [](bool g) {
    std::array<std::string, liczba> out;
    // The row's own RCN name wins, but only for 2021: pole_dzialki gives
    // "polePowierzchniEwidencyjnej" there without asking nazwa_gml2021. With g false the second
    // column is ignored even when it is filled.
    for (size_t i = 0; i < liczba; ++i)
      out[i] = g && !opisy[i].nazwa_rcn.empty() ? std::string(opisy[i].nazwa_rcn) : nazwa_gml2021(opisy[i].nazwa, g);
    return out;
  };
  static const std::array<std::string, liczba> n2015 = zrob(false), n2021 = zrob(true);
  return gml2021 ? n2021 : n2015;
}

// Looks up one row's members by meaning and hides which schema's name is used. Each czytaj_rcn
// makes one for its row and drops it when the record is filled.
class czytnik {
 public:
  // The two JSON columns are parsed once here, since a single record may need more than a dozen
  // lookups in them.
  czytnik(bool gml2021, const kit::db::record& w)
      : m_g(gml2021), m_attr(kol_json(w, "Attr")), m_links(kol_json(w, "Links")) {}
  std::string txt(czlon_rcn c) const { return json_txt(nazwa_rcn(c, kodek_obj::dla(m_g)), wsk(m_attr)); }
  /// Every member of the name in its stored order: a 2015 object repeats the name, a 2021
  /// project numbers the repeats (name_1, name_2) beside their joined text.
  std::vector<std::string> wszystkie(czlon_rcn c) const {
    // Which of the two forms the object uses is known only after the whole pass, so both lists are
    // collected side by side.
    std::vector<std::string> dokladnie, numerowane;
    if (!m_attr) return {};
    const auto a = m_attr->root();
    if (a.type() != kit::json::kind::object) return {};
    const std::string& n = nazwa_rcn(c, kodek_obj::dla(m_g));
    // Walks by position rather than asking for the name, because a lookup by name could yield just
    // one of several members that share it.
    for (size_t i = 0; i < a.size(); ++i) {
      const auto nazwa = a.name(i);
      const auto v = a.value(i);
      // A null leaves no entry, so the list can be shorter than the number of members stored.
      if (v.is_null()) continue;
      // The second branch accepts the name, an underscore and then digits only: "_2" after the
      // name passes, while "_" alone fails the length test and "_2a" fails the digit test. The
      // length is tested first, which keeps the read at position n.size() inside the text.
      if (kit::json::same_name(nazwa, n)) {
        dokladnie.push_back(kit::json::text_of(v));
      } else if (nazwa.size() > n.size() + 1 && kit::json::same_name(nazwa.substr(0, n.size()), n) &&
                 nazwa[n.size()] == '_' &&
                 nazwa.find_first_not_of("0123456789", n.size() + 1) == std::string_view::npos) {
        numerowane.push_back(kit::json::text_of(v));
      }
    }
    // With numbered members present, the plain one holds their joined text and would repeat them.
    // So a name with "a, b", name_1 with "a" and name_2 with "b" give two entries, not three. The
    // order is the stored one; the numbers themselves are not sorted.
    return numerowane.empty() ? dokladnie : numerowane;
  }
  // Takes the targets from the Links column, not from Attr, so a link member asked for through txt
  // would be looked up in the wrong document.
  std::vector<std::string> cele(czlon_rcn c) const { return link_cele(wsk(m_links), nazwa_rcn(c, kodek_obj::dla(m_g))); }
  // Targets of the first member come before those of the second, and a target named by both
  // appears twice.
  std::vector<std::string> cele(czlon_rcn a, czlon_rcn b) const {
    auto out = cele(a);
    for (auto& t : cele(b)) out.push_back(std::move(t));
    return out;
  }

 private:
  bool m_g;
  // Read only; the document hands out its root to a non-const caller alone.
  mutable std::optional<kit::json::doc> m_attr, m_links;
};

// Starts a record with the fields that come from the row's own columns and need no schema. The
// remaining texts and lists start empty, so a member that a reader does not set stays empty.
template <class R>
R tozsamosc(const kit::db::record& w) {
  R r;
  r.id = w.id;
  r.gml_id = kol_txt(w, "GML_Id");
  return r;
}

// Fills the part common to parcels, buildings and premises. The price and address members are
// parameters because each class names them differently, while the others have one name for all
// three. The object's value is also named per class, but it is left to the caller. The czytnik and
// the record must belong to the same row.
void element(rcn_element_rek& r, const czytnik& c, const kit::db::record& w, czlon_rcn cena, czlon_rcn adres) {
  // The class comes from the row's Typ column and is kept as stored, in the schema's own spelling.
  r.typ = kol_txt(w, "Typ");
  r.informacje = c.txt(czlon_rcn::informacje);
  r.cena = c.txt(cena);
  r.vat = c.txt(czlon_rcn::vat);
  r.ulica = c.txt(czlon_rcn::ulica);
  r.miejscowosc = c.txt(czlon_rcn::miejscowosc);
  r.numer = c.txt(czlon_rcn::numer_porzadkowy);
  r.adresy = c.cele(adres);
  r.stawka_vat = c.txt(czlon_rcn::stawka_vat);
}

}  // namespace

// The reference stays valid for the whole run. The index is not checked, so c must be a real
// enumerator.
const std::string& nazwa_rcn(czlon_rcn c, const kodek_obj& schemat) { return nazwy(schemat.gml2021())[static_cast<size_t>(c)]; }

// Builds its two arrays once, as the member names do, but without a column of exceptions: each
// 2021 class name is what nazwa_gml2021 makes of the 2015 one.
const std::string& klasa_rcn_nazwa(klasa_rcn k, const kodek_obj& schemat) {
  static const auto zrob = [](bool g) {
    std::array<std::string, std::size(klasy_2015)> out;
    for (size_t i = 0; i < out.size(); ++i) out[i] = nazwa_gml2021(klasy_2015[i], g);
    return out;
  };
  static const auto k2015 = zrob(false), k2021 = zrob(true);
  return (schemat.gml2021() ? k2021 : k2015)[static_cast<size_t>(k)];
}

bool rcn_forma_2015(const kodek_obj& schemat) { return !schemat.gml2021(); }

// Takes the order from the table, which the static_assert has already tied to the enumeration.
const std::vector<czlon_rcn>& wszystkie_czlony_rcn() {
  static const std::vector<czlon_rcn> out = [] {
    std::vector<czlon_rcn> v;
    for (const auto& x : opisy) v.push_back(x.c);
    return v;
  }();
  return out;
}

// The agreement's date, right, share and VAT rate are read without asking for the schema: a 2021
// object has no such members, so these fields simply come out empty. The other readers treat their
// 2015 fields in the same way.
template <>
rcn_transakcja_rek czytaj_rcn(const kodek_obj& schemat, const kit::db::record& w) {
  const bool g = schemat.gml2021();
  const czytnik c(g, w);
  auto r = tozsamosc<rcn_transakcja_rek>(w);
  r.oznaczenie = c.txt(czlon_rcn::oznaczenie_transakcji);
  r.rodzaj = c.txt(czlon_rcn::rodzaj_transakcji);
  r.rynek = c.txt(czlon_rcn::rodzaj_rynku);
  r.sprzedajacy = c.txt(czlon_rcn::strona_sprzedajaca);
  r.kupujacy = c.txt(czlon_rcn::strona_kupujaca);
  r.cena = c.txt(czlon_rcn::cena_transakcji);
  r.vat = c.txt(czlon_rcn::vat);
  // Joins the two link members into one list, so callers need not know which of them held a
  // property; those of the first come first.
  r.nieruchomosci = c.cele(czlon_rcn::nieruchomosci, czlon_rcn::nieruchomosci_2);
  r.dokumenty = c.cele(czlon_rcn::dokumenty, czlon_rcn::dokumenty_2);
  r.data_umowy = c.txt(czlon_rcn::data_umowy);
  r.prawo = c.txt(czlon_rcn::prawo_transakcji);
  r.udzial = c.txt(czlon_rcn::udzial_transakcji);
  r.stawka_vat = c.txt(czlon_rcn::stawka_vat);
  return r;
}

template <>
rcn_dokument_rek czytaj_rcn(const kodek_obj& schemat, const kit::db::record& w) {
  const bool g = schemat.gml2021();
  const czytnik c(g, w);
  auto r = tozsamosc<rcn_dokument_rek>(w);
  r.oznaczenie = c.txt(czlon_rcn::oznaczenie_dokumentu);
  r.tworca = c.txt(czlon_rcn::tworca_dokumentu);
  r.data = c.txt(czlon_rcn::data_dokumentu);
  r.rodzaj = c.txt(czlon_rcn::rodzaj_dokumentu);
  r.sygnatura = c.txt(czlon_rcn::sygnatura_dokumentu);
  r.opis = c.txt(czlon_rcn::opis_dokumentu);
  return r;
}

template <>
rcn_nieruchomosc_rek czytaj_rcn(const kodek_obj& schemat, const kit::db::record& w) {
  const bool g = schemat.gml2021();
  const czytnik c(g, w);
  auto r = tozsamosc<rcn_nieruchomosc_rek>(w);
  r.rodzaj = c.txt(czlon_rcn::rodzaj_nieruchomosci);
  r.prawo = c.txt(czlon_rcn::rodzaj_prawa);
  r.udzial = c.txt(czlon_rcn::udzial);
  r.pole = c.txt(czlon_rcn::pole_gruntu);
  r.pole_uom = c.txt(czlon_rcn::pole_gruntu_uom);
  r.opis = c.txt(czlon_rcn::opis_nieruchomosci);
  r.cena = c.txt(czlon_rcn::cena_nieruchomosci);
  r.vat = c.txt(czlon_rcn::vat);
  r.dzialki = c.cele(czlon_rcn::dzialki);
  r.budynki = c.cele(czlon_rcn::budynki);
  r.lokale = c.cele(czlon_rcn::lokale);
  r.uzytek = c.txt(czlon_rcn::rodzaj_uzytku);
  // An encumbrance code may be repeated, so the whole list is read; txt would return a single
  // text.
  r.obciazenia = c.wszystkie(czlon_rcn::rodzaj_obciazenia);
  r.szczegoly_obciazenia = c.txt(czlon_rcn::szczegoly_obciazenia);
  return r;
}

template <>
rcn_dzialka_rek czytaj_rcn(const kodek_obj& schemat, const kit::db::record& w) {
  const bool g = schemat.gml2021();
  const czytnik c(g, w);
  auto r = tozsamosc<rcn_dzialka_rek>(w);
  // Must be given this class's own price and address members; with those of another class both
  // fields would look for names that a parcel does not use.
  element(r, c, w, czlon_rcn::cena_dzialki, czlon_rcn::adres_dzialki);
  r.id_dzialki = c.txt(czlon_rcn::id_dzialki);
  r.przeznaczenie = c.txt(czlon_rcn::przeznaczenie);
  r.sposob = c.txt(czlon_rcn::sposob_uzytkowania);
  r.pole = c.txt(czlon_rcn::pole_dzialki);
  r.pole_uom = c.txt(czlon_rcn::pole_dzialki_uom);
  r.wartosc = c.txt(czlon_rcn::wartosc_dzialki);
  // The same member as r.przeznaczenie above, this time as separate entries, so that nobody has to
  // split a joined text whose purposes may contain commas themselves.
  r.przeznaczenia = c.wszystkie(czlon_rcn::przeznaczenie);
  r.uzbrojenie = c.wszystkie(czlon_rcn::uzbrojenie);
  r.uzbrojenie_mozliwe = c.wszystkie(czlon_rcn::uzbrojenie_mozliwe);
  return r;
}

template <>
rcn_budynek_rek czytaj_rcn(const kodek_obj& schemat, const kit::db::record& w) {
  const bool g = schemat.gml2021();
  const czytnik c(g, w);
  auto r = tozsamosc<rcn_budynek_rek>(w);
  element(r, c, w, czlon_rcn::cena_budynku, czlon_rcn::adres_budynku);
  r.id_budynku = c.txt(czlon_rcn::id_budynku);
  r.rodzaj = c.txt(czlon_rcn::rodzaj_budynku);
  r.pow_uzytkowa = c.txt(czlon_rcn::pow_budynku);
  r.wartosc = c.txt(czlon_rcn::wartosc_budynku);
  r.inne_funkcje = c.wszystkie(czlon_rcn::inna_funkcja_budynku);
  r.uzbrojenie = c.wszystkie(czlon_rcn::uzbrojenie);
  // A 2015 building has a function code ("1110.Dj", or a number) where the register has its kind.
  const auto slowami = [&](const std::string& kod) {
    // The detailed table is tried first, then the older numeric one. The second lookup returns a
    // code that is not a number unchanged, and the comparison turns that echo into "no words".
    // Thus "1110.Dj" gives "budynek jednorodzinny", "110" gives "budynek mieszkalny" and "1110.Xx"
    // gives an empty text.
    std::string f = bud_funkcja_opis(kod);
    if (f.empty()) f = bud_funkcja15_opis(kod, schemat);
    return f == kod ? std::string() : f;
  };
  // Limited to 2015, where rodzaj holds a function code; in a 2021 project funkcja_opis stays
  // empty.
  if (!g && !r.rodzaj.empty()) r.funkcja_opis = slowami(r.rodzaj);
  // Another function the list has no words for is shown by its code, not left out.
  for (const auto& f : r.inne_funkcje) {
    // This w is the description and hides the row of the same name inside the loop. One entry is
    // pushed for each code, which keeps inne_funkcje_opis in step with inne_funkcje, index by
    // index.
    const auto w = slowami(f);
    r.inne_funkcje_opis.push_back(w.empty() ? f : w);
  }
  return r;
}

template <>
rcn_lokal_rek czytaj_rcn(const kodek_obj& schemat, const kit::db::record& w) {
  const bool g = schemat.gml2021();
  const czytnik c(g, w);
  auto r = tozsamosc<rcn_lokal_rek>(w);
  element(r, c, w, czlon_rcn::cena_lokalu, czlon_rcn::adres_lokalu);
  r.id_lokalu = c.txt(czlon_rcn::id_lokalu);
  r.funkcja = c.txt(czlon_rcn::funkcja_lokalu);
  r.liczba_izb = c.txt(czlon_rcn::liczba_izb);
  r.kondygnacja = c.txt(czlon_rcn::kondygnacja);
  r.pow_uzytkowa = c.txt(czlon_rcn::pow_lokalu);
  r.pow_przynalezna = c.txt(czlon_rcn::pow_przynalezna);
  r.wartosc = c.txt(czlon_rcn::wartosc_lokalu);
  r.rodzaj = c.txt(czlon_rcn::rodzaj_lokalu);
  // Kept as a list of codes; unlike a building's functions, they are not turned into words here.
  r.instalacje = c.wszystkie(czlon_rcn::instalacje_lokalu);
  return r;
}

template <>
rcn_wycena_rek czytaj_rcn(const kodek_obj& schemat, const kit::db::record& w) {
  const czytnik c(schemat.gml2021(), w);
  auto r = tozsamosc<rcn_wycena_rek>(w);
  r.oznaczenie = c.txt(czlon_rcn::oznaczenie_wyceny);
  r.data = c.txt(czlon_rcn::data_wyceny);
  r.wartosc = c.txt(czlon_rcn::wartosc_nieruchomosci);
  r.cel = c.txt(czlon_rcn::cel_wyceny);
  r.podejscie = c.txt(czlon_rcn::podejscie);
  r.rodzaj_wartosci = c.txt(czlon_rcn::rodzaj_wartosci);
  r.data_stanu = c.txt(czlon_rcn::data_stanu);
  // A valuation names its properties and documents by its own links only.
  r.nieruchomosci = c.cele(czlon_rcn::nieruchomosci_2);
  // Only the second link member is read here, whereas a transaction joins both.
  r.dokumenty = c.cele(czlon_rcn::dokumenty_2);
  return r;
}

}  // namespace dira
