#pragma once
// The price-register objects of a project (an RCN or RCiWN GML file read into it) as typed
// records: transactions, their documents and properties, and the parcels, buildings and
// premises of a property, with their address links.
//
// The member names are the schemas' own and differ between the 2015 RCiWN and the 2021 RCN
// schemas; they are decoded here and nowhere else, so the price register never spells one.
// Some of them ("dzialka", "lokal") are also words other code uses for other things, which is
// why they are a table of their own beside czlon_rej.

#include <string>
#include <vector>

#include "kit/db/store.h"
#include "model/rekordy.h"

namespace dira {

/// The classes of the price-register objects.
enum class klasa_rcn { transakcja, dokument, nieruchomosc, dzialka, budynek, lokal, wycena };

/// The members read from them (by meaning; the comments give the 2015 / 2021 names).
enum class czlon_rcn {
  // transaction
  oznaczenie_transakcji,  ///< idTransakcji / oznaczenieTransakcji
  rodzaj_transakcji,      ///< rodzajTransakcji
  rodzaj_rynku,           ///< rodzajRynku
  strona_sprzedajaca,     ///< stronaSprzedajaca
  strona_kupujaca,        ///< stronaKupujaca
  cena_transakcji,        ///< cenaTransakcji / cenaTransakcjiBrutto
  vat,                    ///< kwotaPodatkuVAT (every class that has a price)
  nieruchomosci,          ///< link nieruchomosc1 / nieruchomosc
  nieruchomosci_2,        ///< link nieruchomosc2
  dokumenty,              ///< link podstawaPrawna1 / podstawaPrawna
  dokumenty_2,            ///< link podstawaPrawna2
  // document
  oznaczenie_dokumentu,   ///< tytul / oznaczenieDokumentu
  tworca_dokumentu,       ///< nazwaTworcyDokumentu / tworcaDokumentu
  data_dokumentu,         ///< dataDokumentu / dataSporzadzeniaDokumentu
  // property
  rodzaj_nieruchomosci,   ///< rodzajNieruchomosci
  rodzaj_prawa,           ///< rodzajPrawaDoNieruchomosci
  udzial,                 ///< udzialWPrawieDoNieruchomosci
  pole_gruntu,            ///< polePowierzchniNieruchomosciGruntowej
  pole_gruntu_uom,        ///< its unit
  opis_nieruchomosci,     ///< opis
  cena_nieruchomosci,     ///< cenaNieruchomosci / cenaNieruchomosciBrutto
  dzialki,                ///< link opisDzialki1 / dzialka
  budynki,                ///< link opisBudynku1 / budynek
  lokale,                 ///< link opisLokalu1 / lokal
  // parcel, building, premises
  informacje,             ///< dodatkoweInformacje
  ulica,                  ///< ulica (of the object itself or of an address)
  miejscowosc,            ///< miejscowosc
  numer_porzadkowy,       ///< numerPorzadkowy
  id_dzialki,             ///< idDzialki
  przeznaczenie,          ///< przeznaczenieWMPZP (several joined by ", ")
  sposob_uzytkowania,     ///< sposobUzytkowania
  pole_dzialki,           ///< powierzchniaEwidencyjna / polePowierzchniEwidencyjnej
  pole_dzialki_uom,       ///< its unit
  cena_dzialki,           ///< cenaDzialkiEwidencyjnej / cenaDzialkiEwidencyjnejBrutto
  adres_dzialki,          ///< link adresDzialki
  id_budynku,             ///< idBudynku
  rodzaj_budynku,         ///< glownaFunkcjaBudynku (a function code) / rodzajBudynku
  pow_budynku,            ///< powierzchniaUzytkowaBudynkuZObmiarow / powierzchniaUzytkowaBudynku
  cena_budynku,           ///< cenaBudynku / cenaBudynkuBrutto
  adres_budynku,          ///< link adresBudynku
  id_lokalu,              ///< idLokalu
  funkcja_lokalu,         ///< funkcjaLokalu
  liczba_izb,             ///< liczbaIzb
  kondygnacja,            ///< nrKondygnacji
  pow_lokalu,             ///< powUzytkowaLokalu
  pow_przynalezna,        ///< powUzytkowaPomieszczenPrzynal
  cena_lokalu,            ///< cenaLokalu / cenaLokaluBrutto
  adres_lokalu,           ///< link adresLokalu / adresBudynkuZLokalem
  // the members only the 2015 schema has (empty in a 2021 project)
  data_umowy,             ///< dataZawarciaUmowy of a transaction
  prawo_transakcji,       ///< rodzajPrawaBedacegoPrzedmiotemTransakcji
  udzial_transakcji,      ///< udzialWPrawieBedacymPrzedmiotemTransacji
  stawka_vat,             ///< stawkaPodatkuVAT (the rate, where 2021 has the amount)
  rodzaj_dokumentu,       ///< rodzajDokumentu
  sygnatura_dokumentu,    ///< sygnaturaDokumentu
  opis_dokumentu,         ///< opisDokumentu
  rodzaj_uzytku,          ///< rodzajUzytkuGruntowego of a property
  rodzaj_obciazenia,      ///< rodzajObciazenia (repeated)
  szczegoly_obciazenia,   ///< szczegolyDotObciazenia
  wartosc_dzialki,        ///< wartoscDzialkiEwidencyjnej
  uzbrojenie,             ///< uzbrojenieIstniejace (repeated; parcels and buildings)
  uzbrojenie_mozliwe,     ///< uzbrojenieMozliweDoPodlaczenia (repeated)
  inna_funkcja_budynku,   ///< innaFunkcjaBudynku (repeated)
  wartosc_budynku,        ///< wartoscBudynku
  rodzaj_lokalu,          ///< rodzajLokalu
  instalacje_lokalu,      ///< instalacjeWLokalu (repeated)
  wartosc_lokalu,         ///< wartoscLokalu
  // valuation
  oznaczenie_wyceny,      ///< idWyceny
  data_wyceny,            ///< dataWyceny
  wartosc_nieruchomosci,  ///< wartoscNieruchomosci
  cel_wyceny,             ///< celWyceny
  podejscie,              ///< zastosowanePodejscie
  rodzaj_wartosci,        ///< rodzajWartosci
  data_stanu,             ///< dataStanuNieruchomosci
};

/// The member's name in a project of that schema.
const std::string& nazwa_rcn(czlon_rcn c, const kodek_obj& schemat);
/// The class's name (Typ) in a project of that schema: RCW_Transakcja / RCN_Transakcja ...
const std::string& klasa_rcn_nazwa(klasa_rcn k, const kodek_obj& schemat);
/// Whether the project's price-register objects are of the 2015 (RCiWN) form: transactions with
/// the agreement's date, right, share and VAT rate, and valuations; else the 2021 (RCN) form.
bool rcn_forma_2015(const kodek_obj& schemat);
/// Every member, in the enumeration's order.
const std::vector<czlon_rcn>& wszystkie_czlony_rcn();

struct rcn_transakcja_rek : tozsamosc_rek {
  std::string oznaczenie, rodzaj, rynek, sprzedajacy, kupujacy, cena, vat;
  std::vector<std::string> nieruchomosci, dokumenty;  ///< both links of each, in order
  /// 2015: the agreement's date, the right and the share sold, the VAT rate.
  std::string data_umowy, prawo, udzial, stawka_vat;
};
struct rcn_dokument_rek : tozsamosc_rek {
  std::string oznaczenie, tworca, data;
  std::string rodzaj, sygnatura, opis;  ///< 2015
};
struct rcn_nieruchomosc_rek : tozsamosc_rek {
  std::string rodzaj, prawo, udzial, pole, pole_uom, opis, cena, vat;
  std::vector<std::string> dzialki, budynki, lokale;
  /// 2015: the land use, the encumbrances' codes in their order and their details.
  std::string uzytek;
  std::vector<std::string> obciazenia;
  std::string szczegoly_obciazenia;
};
/// What parcels, buildings and premises have in common: their place as written on them.
struct rcn_element_rek : tozsamosc_rek {
  std::string typ;  ///< the object's class
  std::string informacje, cena, vat, ulica, miejscowosc, numer;
  std::vector<std::string> adresy;
  std::string wartosc, stawka_vat;  ///< 2015: its value and VAT rate
};
struct rcn_dzialka_rek : rcn_element_rek {
  std::string id_dzialki, przeznaczenie, sposob, pole, pole_uom;
  /// Every plan purpose and utility code in its order (przeznaczenie joins the first).
  std::vector<std::string> przeznaczenia, uzbrojenie, uzbrojenie_mozliwe;
};
struct rcn_budynek_rek : rcn_element_rek {
  std::string id_budynku, rodzaj, pow_uzytkowa;
  /// The words of a 2015 building's function code; "" in the 2021 schema or for a code unknown.
  std::string funkcja_opis;
  std::vector<std::string> inne_funkcje, uzbrojenie;  ///< 2015 codes in their order
  std::vector<std::string> inne_funkcje_opis;         ///< the other functions in words
};
struct rcn_lokal_rek : rcn_element_rek {
  std::string id_lokalu, funkcja, liczba_izb, kondygnacja, pow_uzytkowa, pow_przynalezna;
  std::string rodzaj;                    ///< 2015: "1" a dwelling, "2" other
  std::vector<std::string> instalacje;  ///< 2015 codes in their order
};
/// A valuation (2015 schema only): its values and the properties and documents it links.
struct rcn_wycena_rek : tozsamosc_rek {
  std::string oznaczenie, data, wartosc, cel, podejscie, rodzaj_wartosci, data_stanu;
  std::vector<std::string> nieruchomosci, dokumenty;
};

/// A record read from an object row (columns id, GML_Id, Typ, Attr, Links as far as the row
/// has them); an absent member reads as an empty text or list.
template <class R>
R czytaj_rcn(const kodek_obj& schemat, const kit::db::record& wiersz);
template <>
rcn_transakcja_rek czytaj_rcn(const kodek_obj& schemat, const kit::db::record& wiersz);
template <>
rcn_dokument_rek czytaj_rcn(const kodek_obj& schemat, const kit::db::record& wiersz);
template <>
rcn_nieruchomosc_rek czytaj_rcn(const kodek_obj& schemat, const kit::db::record& wiersz);
template <>
rcn_dzialka_rek czytaj_rcn(const kodek_obj& schemat, const kit::db::record& wiersz);
template <>
rcn_budynek_rek czytaj_rcn(const kodek_obj& schemat, const kit::db::record& wiersz);
template <>
rcn_lokal_rek czytaj_rcn(const kodek_obj& schemat, const kit::db::record& wiersz);
template <>
rcn_wycena_rek czytaj_rcn(const kodek_obj& schemat, const kit::db::record& wiersz);

}  // namespace dira
