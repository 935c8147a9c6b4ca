#pragma once
// Parties added to the address list from the register held in the project: the owners,
// holders and lessees of a parcel, as a main parcel or as a neighbour of a main parcel
// already on the list, each row stored in table Adr as it is made; a party already on the
// list can take the parcel into its row instead.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"

namespace kit::db {
class store;
}

namespace dira {

/// A parcel the parties are taken from.
struct dzialka_adr {
  int64_t id = 0;
  std::string gml_id;
  std::string idd;       ///< idDzialki
  std::string jr_gml_id;  ///< its registration unit (the first of its unit links); "" for none
};

/// The parcels whose number is exactly `numer` ("12" is not "112"), within the precinct whose
/// identifier is `idobr` when it is not empty; "*" every parcel; ordered by identifier.
std::vector<dzialka_adr> dzialki_adr(kit::db::store& db, std::string_view numer, std::string_view idobr = {});
std::optional<dzialka_adr> dzialka_adr_o_id(kit::db::store& db, int64_t id);

/// The parcels bordering parcel `id` (a common boundary and no common interior), in the order
/// of their identifiers. With `punkty`, only those meeting it at a vertex where a boundary point
/// of that list (identifiers idPunktu) stands; an empty list keeps none.
std::vector<dzialka_adr> sasiednie_dzialki(kit::db::store& db, int64_t id,
                                           const std::vector<std::string>* punkty = nullptr);

/// The main parcels of the list (distinct IDDG of Adr, as the grouping query gives them).
std::vector<std::string> glowne_adr(kit::db::store& db);

/// The choices of "Dodawanie osób".
struct opcje_dodawania_osob {
  bool wlasciciele = true, wladajacy = false, dzierzawcy = false;
  bool lacz = false;         ///< spouses at one registered address share a row
  bool adr_kor = true;       ///< the correspondence address where there is one
  bool dopisz_dz = true;     ///< a party already on the list takes the parcel into its row
  bool brak_ulicy = false;   ///< the town in place of a missing street
  bool do_wysylki = false;   ///< a neighbour's party who is a party of the main parcel is not to be sent a letter
  bool kw = false;           ///< the land-register text into "Uwagi"
};

struct wynik_dodawania {
  int nowe = 0;          ///< rows added
  int rozszerzone = 0;   ///< rows given the parcel
  bool glowna_jest = false;  ///< the main parcel is on the list already: nothing added
  bool blad_zapisu = false;  ///< a row could not be stored (the run stopped there)
};

/// Adds the parties of the parcel. `grupowanie`: the grouped layout; `glowna`: as a main
/// parcel, else as a neighbour of the main parcel `iddg` (grouped layout only).
wynik_dodawania dodaj_osoby_dzialki(const kontekst& k, const dzialka_adr& d, const opcje_dodawania_osob& o,
                                    bool grupowanie, bool glowna, std::string_view iddg = {});

/// An address given only as its own name ("00-950 Warszawa, ul. Prosta 1") taken apart into
/// postcode, town and street; without a postcode all of it is the street.
struct adres_adr {
  std::string kod, miasto, ulica;
};
adres_adr adres_z_nazwy(std::string_view nazwa_wlasna);

}  // namespace dira
