#pragma once
// Typed records of the register classes and the one codec between them and an object row.
//
// A stored object keeps its attributes in the JSON document Attr and its links in Links,
// under member names that depend on the project's schema (2015 or 2021), a repeated member
// numbered "_1", "_2", ... and a parcel's land-use classes as numbered flat groups. The codec
// `kodek_obj` knows those rules: code outside model/ names a member by `czlon_rej` (or reads a
// whole record) and never spells its name, so the schema switch is made here and nowhere else.
// The codec is the project's schema object: the context carries it (kontekst::schemat, read by
// `kodek(k)`), and what else differs by schema - class names, code lists, the fallbacks of 2015
// data, the templates and style sets - is asked of it too.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "common/magazyn_opcji.h"
#include "common/schemat_projektu.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "model/klasouzytki.h"

namespace dira {

/// The members of register classes the program reads and writes by name (by their 2015
/// names below; the codec gives the project's name).
enum class czlon_rej {
  // parcel (EGB_DzialkaEwidencyjna)
  id_dzialki,           ///< idDzialki
  numer_kw,             ///< numerKW
  numer_ekw,            ///< numerElektronicznejKW
  pole_ewidencyjne,     ///< powierzchniaEwidencyjna / poleEwidencyjne (hectares, text)
  pole_ewidencyjne_uom, ///< its unit
  dokladnosc_pola,      ///< informacjaODokladnReprezentacjiPola / dokladnoscReprezentacjiPola
  podzial,              ///< "1/3" on a parcel divided by the one-third rule
  jrg_dzialki,          ///< link JRG2: the land registration unit
  punkty_granicy,       ///< link punktGranicyDzialki: the boundary points
  adres_dzialki,        ///< link adresDzialki
  klasouzytki_2015,     ///< link klasouzytekWGranicachDzialki: a 2015 parcel's class objects
  // land-use class (2015 EGB_Klasouzytek objects; contours carry OFU too)
  ofu,                  ///< OFU
  ozu,                  ///< OZU
  ozk,                  ///< OZK
  pole_klasy_2015,      ///< powierzchniaEwidencyjnaKlasouzytku
  // building
  id_budynku,           ///< idBudynku
  jr_budynku,           ///< link JRdlaBudynku / JRBdlaBudynku
  dzialki_budynku,      ///< link dzialkaZabudowanaBudynkiem / dzialkaZabudowana
  adres_budynku,        ///< link adresBudynku
  // premises
  id_lokalu,            ///< idLokalu
  nr_lokalu,            ///< nrLokalu / numerLokalu
  jr_lokalu,            ///< link JRdlaLokalu
  budynek_lokalu,       ///< link budynekZWyodrebnionymLokalem
  // boundary point
  id_punktu,            ///< idPunktu
  ozn_w_materiale,      ///< oznWMaterialeZrodlowym
  stabilizacja,         ///< kodStabilizacji / rodzajStabilizacji
  // registration unit
  id_jednostki,         ///< idJednostkiRejestrowej
  grupa_rejestrowa,     ///< grupaRejestrowa
  // subject
  pierwsze_imie,        ///< pierwszeImie
  drugie_imie,          ///< drugieImie
  nazwisko_1,           ///< pierwszyCzlonNazwiska
  nazwisko_2,           ///< drugiCzlonNazwiska
  // share
  licznik_udzialu,      ///< licznikUlamkaOkreslajacegoWartoscUdzialu
  mianownik_udzialu,    ///< mianownikUlamkaOkreslajacegoWartoscUdzialu
  osoba_udzialu,        ///< link osobaFizyczna5 / osobaFizyczna
  malzenstwo_udzialu,   ///< link malzenstwo4 / malzenstwo
  instytucja_udzialu,   ///< link instytucja3 / instytucja1
  grupa_udzialu,        ///< link podmiotGrupowy1 / podmiotGrupowy
  // price-register transaction
  id_transakcji,        ///< idTransakcji / oznaczenieTransakcji
  cena_transakcji,      ///< cenaTransakcji / cenaTransakcjiBrutto
  nieruchomosc,         ///< link nieruchomosc1 / nieruchomosc
  // the identity and version of every object
  lokalny_id,           ///< lokalnyId
  przestrzen_nazw,      ///< przestrzenNazw
  wersja_id,            ///< wersjaId
  identyfikator,        ///< identifier (the full identifier a GML file gives)
  start_obiekt,         ///< startObiekt
  koniec_obiekt,        ///< koniecObiekt
  start_wersji,         ///< startWersjaObiekt
  koniec_wersji,        ///< koniecWersjaObiekt
  podstawa_wersji,      ///< link podstawaPrawnaUtworzeniaWersjiObiektu / podstawaUtworzeniaWersjiObiektu
  dodatkowe_informacje, ///< dodatkoweInformacje (points, buildings, premises ...)
  // parcel, further
  dokument_wlasnosci,   ///< dokumentWlasnosci (2021; numbered when repeated)
  nr_rejestru_zabytkow, ///< nrRejestruZabytkow (2015)
  id_rejonu_stat,       ///< idRejonuStatystycznego (2015)
  wartosc_gruntu,       ///< wartoscGruntu (2015)
  // land use
  id_uzytku,            ///< idUzytku
  id_konturu,           ///< idKonturu
  // building, further
  rodzaj_kst,           ///< rodzajWgKST
  status_budynku,       ///< statusBudynku (2015)
  kondygnacje_nadziemne,  ///< liczbaKondygnacjiNadziemnych
  kondygnacje_podziemne,  ///< liczbaKondygnacjiPodziemnych
  pow_zabudowy,         ///< powZabudowy
  pow_lokali_wyodr,     ///< lacznaPowUzytkowaLokaliWyodrebnionych
  pow_lokali_niewyodr,  ///< lacznaPowUzytkLokaliNiewyodrebnionych / lacznaPowUzytkowaLokaliNiewyodrebnionych
  pow_pom_budynku,      ///< powierzchniaUzytkowaPomieszczenPrzynaleznychDoLokali / lacznaPowUzytkowaPomieszczenPrzynaleznych
  rodzaj_obiektu_zw,    ///< rodzajObiektuZwiazanegoZBudynkiem (building-related object)
  rodzaj_bloku,         ///< rodzajBloku (building block)
  // premises, further
  rodzaj_lokalu,        ///< rodzajLokalu
  nr_kondygnacji,       ///< nrKondygnacji
  pow_lokalu,           ///< powUzytkowaLokalu
  liczba_pom_przyn,     ///< liczbaPomieszczenPrzynaleznych
  pow_pom_przyn,        ///< powPomieszczenPrzynaleznychDoLokalu
  pow_pomieszczenia,    ///< powierzchniaPomieszczeniaPrzynaleznego (a room belonging to premises)
  // boundary point, further
  rzad_granicy,         ///< kodRzeduGranicy (2015)
  zrodlo_danych,        ///< zrodloDanychZRD (2015)
  blad_polozenia,       ///< bladPolozeniaWzgledemOsnowy (2015)
  sporna_granica,       ///< czyPunktNalezyDoSpornejGranicy (2015)
  sposob_pozyskania,    ///< sposobPozyskania (2021)
  spelnienie_warunkow,  ///< spelnienieWarunkowDokl (2021)
  numer_operatu,        ///< numerOperatuTechnicznego (2021)
  // subject, further
  imie_ojca,            ///< imieOjca
  imie_matki,           ///< imieMatki
  pesel,                ///< pesel
  nip,                  ///< nip (2015)
  regon,                ///< regon
  nazwa_pelna,          ///< nazwaPelna
  adres_koresp_osoby,   ///< link adresDoKoresOsobyFiz / adresKorespondencyjnyOF
  adres_koresp_instytucji,  ///< link adresDoKoresInstytucji / adresKorespondencyjnyI
  adres_stalego_pobytu, ///< link adresStalegoPobytu
  // address
  miejscowosc,          ///< miejscowosc / nazwaMiejscowosci
  ulica,                ///< ulica / nazwaUlicy
  numer_porzadkowy,     ///< numerPorzadkowy
  gmina,                ///< gmina (2015)
  // utility networks, other classes
  status_obiektu,       ///< status (a utility object's: existing, planned ...)
  pos_list,             ///< posList (the coordinates of a direction polyline)
  // control point (OS_PunktOsnowy…)
  nr_punktu_osnowy,     ///< nrPkt
};

/// The register classes whose names the program reads by meaning (the project's name from the
/// codec).
enum class klasa_rej {
  udzial_wlasnosci,     ///< EGB_UdzialWlasnosci / EGB_UdzialWeWlasnosci
  adres_nieruchomosci,  ///< EGB_Adres / EGB_AdresNieruchomosci
};

/// What differs between the schemas beyond the names of members and classes. The code that
/// reads, writes, shows or imports register data asks these of the project's codec
/// (`kodek(k).cechy()`) instead of deciding by schema itself.
struct cechy_schematu {
  std::string_view nazwa;            ///< as the surveyor chooses it: the regulation's year
  // --- the project's data ---
  bool archiwum_wersji = false;      ///< a change or removal first keeps the object's version in ArchObj
  bool klasy_w_dzialce = false;      ///< a parcel keeps its land-use classes as flat groups of its members
                                     ///< (else as objects of their own it links, klasouzytki_2015)
  bool dzierzawy = false;            ///< leases are objects of their own with their lessees' shares
  bool rodzaj_budynku_kst = false;   ///< a building's kind is its KŚT letter, shown as it stands (else the
                                     ///< 2015 function code, shown by its text)
  std::string_view kod_dzialki;      ///< the symbol code of a new parcel
  std::string_view szablon_wypisu;   ///< the parcel extract's default template (in "raporty")
  std::string_view zestaw_stylow;    ///< the shipped style set that stands for "Dira"
  // --- GML files of the schema ---
  bool gml_tylko_naglowek = false;   ///< the analysis of a file reads its head only (its smallest
                                     ///< presentation scale is not needed)
  bool gml_data_w_komentarzu = false;  ///< a file of the K-1 instruction may give its date in a comment
  bool gml_kazda_skala = false;      ///< a presentation is read whatever its scale (else at the smallest)
  bool gml_znaczniki_grup = false;   ///< a land-use class or an embankment's edge opens a numbered group
  bool gml_obiekt_przedstawiany = false;  ///< a presentation names its object by "obiektPrzedstawiany"
  bool gml_bez_xlink_simple = false; ///< xlink:type="simple" is no member of its own
  bool gml_numerowane = false;       ///< repeated members are numbered "_1", "_2", ...
  bool gml_prezentacja_bez_klasy = false;  ///< a presentation read as an object of no class is dropped
  bool gml_kat_wprost = false;       ///< a presentation's angle (GML version 1) is taken as it stands
  bool gml_odnosniki_etykiet = false;  ///< a leader belongs to the label after it and needs two points
  bool gml_symbole_i_etykiety = false; ///< the import codes symbols, labels and leaders from the file
  bool gml_przez_konwersje = false;  ///< the GML writer (2021 schemas) converts the project's data first
  // --- the map's redaction ---
  bool redakcja_linii = false;       ///< the redaction draws offset lines, hatchings and line symbols
                                     ///< (else it codes buildings and related objects by their attributes)
  bool aliasy_symboli = false;       ///< symbol definitions (2015 codes) stand under their 2021 aliases
};

/// The member's name in a project of that schema (kodek_obj(gml2021).nazwa(c)).
const std::string& nazwa_rej(czlon_rej c, bool gml2021);

/// The attribute in SQL over Obj: "jsonget(attr,'idDzialki')".
std::string sql_attr(czlon_rej c, bool gml2021);

/// Every member of the enumeration, in its order (for tables and checks).
const std::vector<czlon_rej>& wszystkie_czlony();

/// The codec of one project's schema.
class kodek_obj final : public schemat_projektu {
 public:
  explicit kodek_obj(bool gml2021) : m_gml2021(gml2021) {}
  /// The codec of each schema, living as long as the program: what a context carries.
  static const kodek_obj& schemat_2015();
  static const kodek_obj& schemat_2021();
  static const kodek_obj& dla(bool gml2021);
  /// Both, in the order the options offer them.
  static const std::array<const kodek_obj*, 2>& schematy();
  /// Which schema this is: for model/ alone, which turns it into names and rules (nothing
  /// above model/ asks it: tests/uklad).
  bool gml2021() const { return m_gml2021; }

  /// What else differs by schema.
  const cechy_schematu& cechy() const;
  /// Of two things kept one per schema (the shell's schema tables), this schema's.
  template <class T>
  T wedlug_schematu(T dla_2015, T dla_2021) const {
    return m_gml2021 ? dla_2021 : dla_2015;
  }
  /// The member's name in this project.
  const std::string& nazwa(czlon_rej c) const;
  /// The schema has the member (a member of the other schema only reads as empty).
  bool ma(czlon_rej c) const;
  /// The class's name in this project.
  const std::string& klasa(klasa_rej c) const;
  /// The name of the n-th of a repeated member ("numerKW_2").
  std::string nazwa(czlon_rej c, int n) const;
  /// The member's 2015 name (the program's own name of it).
  static std::string_view nazwa_2015(czlon_rej c);
  /// The name of a member every schema that has it spells alike (the identity and version
  /// members, most of a building's and a subject's): no codec is needed to name it.
  static const std::string& wspolna(czlon_rej c);
  /// The member is a link (kept in Links), not an attribute.
  static bool link(czlon_rej c);
  /// The attribute in SQL over Obj: "jsonget(attr,'idDzialki')".
  std::string sql(czlon_rej c) const;
  /// The link member in SQL over Obj: "jsonget(links,'adresDzialki')" (its JSON array text).
  std::string sql_linku(czlon_rej c) const;

  /// The attribute's text (json_txt): "" when absent.
  std::string txt(const kit::json::doc* attr, czlon_rej c) const;
  /// Every value of an attribute: the plain member, else "_1", "_2", ... to the first gap.
  std::vector<std::string> wartosci(const kit::json::doc* attr, czlon_rej c) const;
  /// The link's targets in array order (link_cele).
  std::vector<std::string> cele(const kit::json::doc* links, czlon_rej c) const;
  /// Sets the attribute (json_ustaw: replaced in place or appended).
  void ustaw(kit::json::doc& attr, czlon_rej c, std::string_view wartosc) const;
  /// Replaces the link's targets with `cele` (an empty list removes the member).
  void ustaw_cele(kit::json::doc& links, czlon_rej c, const std::vector<std::string>& cele) const;

  /// A boundary point's documents as the register holds them: `operat` (those its links name),
  /// else in the 2015 schema, whose points keep them in their remarks, the remarks.
  std::string operat_punktu(std::string operat, const kit::json::doc* attr) const;

  /// The parcel's land-use classes: 2021 flat groups of its attributes (2015 parcels keep them
  /// as objects of their own: none here). Areas as stored in `pole_txt`, read in `pole`.
  std::vector<klasa_uzytku> klasy(const kit::json::doc* attr) const;

 private:
  bool m_gml2021;
};

/// The codec of the context's project: its schema, the 2015 one when it has none.
inline const kodek_obj& kodek(const kontekst& k) {
  // kodek_obj is the only implementation of schemat_projektu (final; tests/uklad).
  return k.schemat ? static_cast<const kodek_obj&>(*k.schemat) : kodek_obj::schemat_2015();
}

/// The project's schema as its options keep it (the store it is handed; 2015 when they name none).
const kodek_obj& schemat_z_opcji(const magazyn_opcji& m);
/// Stores the project's schema among its options.
wynik_opcji zapisz_schemat(magazyn_opcji& m, const kodek_obj& schemat);
/// The same straight into the options document of a project (its root object).
void zapisz_schemat(kit::json::node opcje, const kodek_obj& schemat);
/// The options document names the 2015 schema (not merely no schema).
bool opcje_schematu_2015(const kit::json::doc& opcje);

/// The identity every record carries: the row id and GML_Id.
struct tozsamosc_rek {
  int64_t id = 0;
  std::string gml_id;
};

struct dzialka_rek : tozsamosc_rek {
  std::string idd, numer_kw, numer_ekw, pole, pole_uom, dokladnosc;
  std::vector<std::string> jrg, punkty, adresy;
  std::vector<klasa_uzytku> klasy;  ///< 2021 projects
};
struct budynek_rek : tozsamosc_rek {
  std::string id_budynku;
  std::vector<std::string> jr, dzialki, adresy;
};
struct lokal_rek : tozsamosc_rek {
  std::string id_lokalu, nr_lokalu;
  std::vector<std::string> jr, budynek;
};
struct punkt_graniczny_rek : tozsamosc_rek {
  std::string id_punktu, ozn_w_materiale, stabilizacja;
};
struct jednostka_rek : tozsamosc_rek {
  std::string id_jednostki, grupa;
};
struct podmiot_rek : tozsamosc_rek {
  std::string pierwsze_imie, drugie_imie, nazwisko_1, nazwisko_2;
};
struct udzial_rek : tozsamosc_rek {
  std::string licznik, mianownik;
  std::vector<std::string> osoby, malzenstwa, instytucje, grupy;
};
struct transakcja_rek : tozsamosc_rek {
  std::string id_transakcji, cena;
  std::vector<std::string> nieruchomosci;
};

/// A record read from a row (columns id, GML_Id, Attr, Links as far as the row has them).
template <class R>
R czytaj_rekord(const kodek_obj& k, const kit::db::record& wiersz);
/// The record's members written into the row's Attr and Links: each replaced in place or appended, every other member kept; an empty value adds
/// no member that was not there, an empty link list removes the link (a row without links gets
/// no document for none). The record is the truth
/// of its members, so read it, change it and write it back. For a parcel of a 2021 project the
/// land-use groups are rewritten when they changed (their areas as held in pole_txt).
template <class R>
void zapisz_rekord(const kodek_obj& k, const R& r, kit::db::record& wiersz);

}  // namespace dira
