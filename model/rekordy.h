#pragma once
// Typed records of the register classes and the one codec between them and an object row.
//
// A stored object keeps its attributes in the JSON document Attr and its links in Links,
// under member names that depend on the project's schema (2015 or 2021), a repeated member
// numbered "_1", "_2", ... and a parcel's land-use classes as numbered flat groups. The codec
// `kodek_obj` knows those rules: code outside model/ names a member by `czlon_rej` (or reads a
// whole record) and never spells its name, so the schema switch is made here and nowhere else.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
};

/// The member's name in a project of that schema (kodek_obj(gml2021).nazwa(c)).
const std::string& nazwa_rej(czlon_rej c, bool gml2021);

/// The attribute in SQL over Obj: "jsonget(attr,'idDzialki')".
std::string sql_attr(czlon_rej c, bool gml2021);

/// Every member of the enumeration, in its order (for tables and checks).
const std::vector<czlon_rej>& wszystkie_czlony();

/// The codec of one project's schema.
class kodek_obj {
 public:
  explicit kodek_obj(bool gml2021) : m_gml2021(gml2021) {}
  bool gml2021() const { return m_gml2021; }

  /// The member's name in this project.
  const std::string& nazwa(czlon_rej c) const;
  /// The name of the n-th of a repeated member ("numerKW_2").
  std::string nazwa(czlon_rej c, int n) const;
  /// The member's 2015 name (the program's own name of it).
  static std::string_view nazwa_2015(czlon_rej c);
  /// The member is a link (kept in Links), not an attribute.
  static bool link(czlon_rej c);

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

  /// The parcel's land-use classes: 2021 flat groups of its attributes (2015 parcels keep them
  /// as objects of their own: none here). Areas as stored in `pole_txt`, read in `pole`.
  std::vector<klasa_uzytku> klasy(const kit::json::doc* attr) const;

 private:
  bool m_gml2021;
};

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
