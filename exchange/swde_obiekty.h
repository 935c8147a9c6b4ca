#pragma once
// SWDE records turned into objects of the 2021 EGiB model: boundary points, land-use classes
// (into their parcels), parcels, and the other register records (contours, registration
// units, shares, parties, addresses, precincts, cadastral units, buildings) with their
// attributes, references and polygons. Each object carries the identity a GML import gives
// its objects: namespace, local id and version, the local id made from the record's kind and
// object id, so that a reference in the file names its target's identity and the same file
// read again names the same objects.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "exchange/swde_geometria.h"
#include "exchange/swde_plik.h"
#include "kit/value.h"
#include "model/import_zapis.h"
#include "model/klasouzytki.h"

namespace dira::swde {

/// The identity of a file's objects.
struct tozsamosc {
  std::string przestrzen;  ///< "PL.PZGiK." + the county's TERYT code + ".EGiB"
  std::string wersja;      ///< the file's version: its last write, ISO 8601 to the second
  kit::date_time data{};   ///< the same as a date

  /// The local id of the object of a key (record kind + object id, "n" after it for the
  /// property address): a name-based GUID, the same for the same namespace and key.
  std::string lokalny_id(std::string_view klucz) const;
  /// Its GML_Id: namespace, "_", local id; "" for an empty key.
  std::string gml_id(std::string_view klucz) const;
};

/// The namespace of a file from the county part (first four digits) of its first parcel
/// identifier, else of its first cadastral unit's; "0000" when neither gives one. The
/// version is the given time.
tozsamosc tozsamosc_pliku(const plik& p, kit::date_time wersja);

/// One object being built: attributes in the order first set (a later value of the same name
/// replaces the earlier), references by name, its polygon.
class obiekt {
 public:
  std::string typ, klucz, etykieta, kod;
  geometria geo;

  void atrybut(std::string_view nazwa, std::string_view wartosc);
  std::string atrybut(std::string_view nazwa) const;
  /// Appends a target (a key); an empty key (a target the file does not hold) adds nothing.
  void link(std::string_view nazwa, std::string_view klucz_celu);
  const std::vector<std::pair<std::string, std::vector<std::string>>>& linki() const { return m_linki; }

  /// The row to write: identity members first, then the attributes; links as GML_Id arrays.
  wiersz_obj wiersz(const tozsamosc& t) const;

 private:
  std::vector<std::pair<std::string, std::string>> m_attr;
  std::vector<std::pair<std::string, std::vector<std::string>>> m_linki;
};

/// The land-use classes of the parcels, by parcel key, each parcel's in file order.
class klasouzytki_dzialek {
 public:
  void dodaj(std::string_view dzialka, const klasa_uzytku& k);
  /// The classes of the parcel (codes and area; the unit is "ha").
  std::vector<klasa_uzytku> dzialki(std::string_view dzialka) const;

 private:
  struct klasa {
    uint32_t nastepna;  // the parcel's next class + 1; 0 for its last
    uint32_t od;
    uint32_t ofu, ozu, ozk;  // lengths of the codes in the text block
    double pole;
  };
  slownik m_dzialki;                            // parcel key → its number
  std::vector<uint32_t> m_pierwsza, m_ostatnia;  // by parcel number: its first and last class
  std::vector<klasa> m_klasy;
  std::string m_tekst;
};

/// The class each registration unit of the run was given, by the unit's key.
class tabela_jednostek {
 public:
  void ustaw(std::string_view jednostka, std::string_view klasa);
  std::optional<std::string_view> klasa(std::string_view jednostka) const;

 private:
  slownik m_jednostki;
  std::vector<std::string> m_klasy;  // the few classes a unit can have
};

/// What the conversions share during one run.
struct konwersja {
  const plik& p;
  tabela_punktow tp;
  klasouzytki_dzialek tklu;        ///< parcel key → its "KLU" classes, in file order
  tabela_jednostek klasy_jednostek; ///< unit key → class written
  std::optional<punkt> pierwszy;  ///< the run's first vertex
  /// The line of the first coordinate or radius that is no number; the run stops at it.
  std::string_view zla_linia;
  /// The class of an object of the project by its key (a registration unit not in the file).
  std::function<std::optional<std::string>(std::string_view klucz)> klasa_w_projekcie;

  explicit konwersja(const plik& plik_swd) : p(plik_swd) {}
};

/// A point record: its row of the point table, and the boundary point when it has a first
/// coordinate above 0. A point without coordinates stays out of the table (no vertex can
/// refer to it); coordinates that are no number leave it out and set zla_linia.
std::optional<obiekt> punkt_graniczny(konwersja& k, const rekord& r);
/// A land-use class record into the table of its parcel.
void klasouzytek_rekordu(konwersja& k, const rekord& r);
/// A parcel record.
obiekt dzialka(konwersja& k, const rekord& r);
/// Any other record as an object of the class (its class may change with "G5TJR").
obiekt obiekt_rejestru(konwersja& k, const rekord& r, std::string_view klasa, std::string_view dopisek = {});

/// The kinds after points, land-use classes and parcels, in the order they are converted (a
/// share's or a building's reference to a registration unit needs the unit's final class).
struct rodzaj_rekordu {
  const char* typ;
  const char* klasa;
  const char* dopisek;  ///< after the key: "n" for the property address of an address record
};
inline constexpr rodzaj_rekordu k_rodzaje[] = {
    {"UZG", "EGB_KonturUzytkuGruntowego", ""},   {"KKL", "EGB_KonturKlasyfikacyjny", ""},
    {"JDR", "EGB_JednostkaRejestrowaGruntow", ""}, {"UDZ", "EGB_UdzialWeWlasnosci", ""},
    {"UDW", "EGB_UdzialWeWladaniu", ""},          {"OSF", "EGB_OsobaFizyczna", ""},
    {"MLZ", "EGB_Malzenstwo", ""},                {"INS", "EGB_Instytucja", ""},
    {"OSZ", "EGB_PodmiotGrupowy", ""},            {"ADR", "EGB_AdresZameldowania", ""},
    {"ADR", "EGB_AdresNieruchomosci", "n"},        {"OBR", "EGB_ObrebEwidencyjny", ""},
    {"JEW", "EGB_JednostkaEwidencyjna", ""},       {"BUD", "EGB_Budynek", ""},
};

}  // namespace dira::swde
