#pragma once
// Merging parcels: the chosen parcels read and checked (each must share a stretch of boundary
// with the others and all of them one area, so the new parcel is one piece), their areas and
// land-use classes summed, and the new parcel stored in their place with its boundary points
// linked, the merged parcels ended and the boundary points left inside it removed. The new
// parcel's steps are shared with the automatic merge by KW number (topology/laczenie_auto.h).
// Every store is one operation: one transaction and one undo group, the new rows included.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/gis/shape.h"
#include "kit/json/doc.h"
#include "model/klasouzytki.h"

namespace kit::db {
class store;
}

namespace dira {

struct kontekst;
class operacja_wierszy;

inline constexpr const char* nazwa_grupy_laczenia = "Łączenie działek";
inline constexpr const char* msg_zaznacz_2_dzialki =
    "Przed wybraniem tej opcji zaznacz przynajmniej 2 działki na liście działek.";
inline constexpr const char* msg_numer_nowej_dzialki = "Wprowadź numer nowej działki.";

/// One parcel to merge, as the project holds it.
struct dzialka_laczona {
  int64_t id = 0;
  std::string idd, kw, gml_id;
  std::unique_ptr<kit::gis::shape> ksztalt;  ///< nullptr: the parcel has no geometry
};

/// The summed areas of the merged parcels.
struct suma_laczenia {
  std::string info_o_dok = "2";  ///< "2" when every parcel has the accuracy code "2", else "1"
  std::string pow_suma;          ///< hectares, 2 decimals for code "2", 4 otherwise
  std::vector<klasa_uzytku> klasy;  ///< one per OFU, OZU, OZK, in the order first met, areas summed
};

/// The parcels read, in the order given (ids without an object are skipped), and their sums.
std::vector<dzialka_laczona> czytaj_laczone(const kontekst& k, const std::vector<int64_t>& ids);
suma_laczenia sumuj_laczone(const kontekst& k, const std::vector<dzialka_laczona>& dzialki);

/// The preview of a merge and its checks.
struct podglad_laczenia {
  std::vector<dzialka_laczona> dzialki;
  std::vector<std::string> numery_kw;  ///< the distinct KW numbers, in list order
  std::string kw;                      ///< the first of them: the new parcel's
  std::string gml_id;                  ///< of the last parcel read: gives the namespace
  suma_laczenia suma;
  /// The first parcel (with geometry) sharing no boundary with any other chosen one.
  std::string nieprzylegla;
  /// Parcels that each have a neighbour yet lie apart from the first one's group (two separate
  /// pairs): merged they would make a parcel of several pieces.
  std::vector<std::string> oddzielne;
  /// The merged outline (one area, holes kept); nullptr when a check failed or no parcel has
  /// a geometry.
  std::unique_ptr<kit::gis::shape> wynik;

  /// "Wśród działek do połączenia występuje więcej niż jeden numer KW (A,B)!" or "".
  std::string ostrzezenie_kw() const;
  /// Why the merge is refused ("Działka ... nie przylega do żadnej działki!"), or "".
  std::string blad() const;
  /// The register members the parcels hold differently (or not all of them), in the order met:
  /// the new parcel does not take them, the surveyor fills them in.
  std::vector<std::string> rozne;
  /// "Łączone działki różnią się danymi: ..." or "".
  std::string ostrzezenie_roznic() const;
};
podglad_laczenia przygotuj_laczenie(const kontekst& k, const std::vector<int64_t>& ids);

/// The areas of the new parcel.
enum class pole_laczenia {
  suma,     ///< the summed register areas (parcels and land-use classes)
  rozlicz,  ///< computed from the new boundary, the classes from the contours of the map
};

/// The project's boundary points stored as points, read once and found by their place.
class punkty_granicy {
 public:
  struct punkt {
    int64_t id = 0;
    double x = 0, y = 0;  ///< as stored: x the northing, y the easting
    std::string gml_id;
  };
  explicit punkty_granicy(kit::db::store& db);
  /// The first point (in the project's order) closer than 1 cm in both coordinates to the
  /// vertex (x easting, y northing of the map); nullptr when none.
  const punkt* przy(kit::gis::point v) const;
  const std::vector<punkt>& wszystkie() const { return m_punkty; }

 private:
  std::vector<punkt> m_punkty;
  std::unordered_map<int64_t, std::vector<size_t>> m_siatka;  ///< 1 m cells
};

/// The register members of the merged parcels: those every parcel holds alike (attributes and
/// links), and the names of those they hold differently. What the merge derives (identity,
/// identifier, KW number, areas, land-use classes, boundary points, registration unit) is in
/// neither: the identifier members are kept only to be renewed for the new parcel.
struct czlony_laczonych {
  kit::json::doc attr = kit::json::doc::object();
  kit::json::doc linki = kit::json::doc::object();
  std::vector<std::string> rozne;
};
czlony_laczonych czlony_wspolne(const kontekst& k, const std::vector<int64_t>& ids);

/// What a new parcel is made of (the shared steps of both merges).
struct nowa_dzialka_laczenia {
  std::string gml_id_wzoru;  ///< its namespace comes from this GML_Id
  std::string idd;           ///< idDzialki
  std::string etykieta;      ///< its number (label)
  std::string kw;
  std::string id_laczonych;  ///< the merged identifiers joined by ";"
  int64_t wzor_linkow = 0;   ///< the parcel whose registration unit (and location) it takes
  bool lokalizacja = false;  ///< takes the location link too
  pole_laczenia pole = pole_laczenia::suma;
  std::string epsg;          ///< the grid's EPSG code (areas reduced for its distortion)
  std::string czas;          ///< the merge time, ISO 8601
  /// The boundary points read once for a run of several parcels; nullptr: read for this one.
  const punkty_granicy* punkty = nullptr;
  /// The merged parcels: the members they all hold alike go to the new parcel.
  std::vector<int64_t> zrodla;
};
/// Stores the new parcel of `ksztalt` within the caller's operation: its identity, attributes,
/// land-use classes (2015: class objects of their own), links to its registration unit and to
/// the boundary points at its vertices, each point once per vertex and the closing vertex of a
/// ring not counted again. The new row id; 0 (the operation failed) when a write failed.
int64_t zapisz_nowa_dzialke(const kontekst& k, operacja_wierszy& op, const kit::gis::shape& ksztalt,
                            const suma_laczenia& suma, const nowa_dzialka_laczenia& n);

/// Ends an object within the caller's operation: its redaction objects and the rows referring
/// to it (labels, leaders) recorded and deleted, the object archived as ended (2021) and
/// deleted; the classes touched into `warstwy` ("class|"). False when a write failed.
bool usun_w_operacji(const kontekst& k, operacja_wierszy& op, int64_t id, std::string& warstwy);

/// The boundary points of the project lying strictly inside the shape and at none of its
/// vertices (the points of the dissolved common boundaries).
std::vector<int64_t> punkty_wewnatrz(const kontekst& k, const kit::gis::shape& ksztalt);

/// The manual merge's choices.
struct opcje_laczenia {
  std::string prefiks;  ///< the identifier up to its last dot (of the first chosen parcel)
  std::string numer;    ///< the new parcel's number
  pole_laczenia pole = pole_laczenia::suma;
  std::string id_laczonych;  ///< the list of merged identifiers as the window shows it
  std::string epsg;
};

struct wynik_polaczenia {
  bool zapisano = false;
  int64_t nowa = 0;
  std::vector<int64_t> usuniete_punkty;
  std::string warstwy;  ///< "class|" of the classes to rebuild
  std::string grupa_cofania;  ///< the key of its undo group
};
/// The merge of a checked preview: the new parcel stored, the merged parcels ended, the
/// boundary points inside the new parcel removed; one operation, nothing stored when any step
/// fails or the preview has no merged outline.
wynik_polaczenia polacz_dzialki(const kontekst& k, const podglad_laczenia& p, const opcje_laczenia& o);

/// The identifier is a live parcel's of the project already.
bool idd_zajety(const kontekst& k, const std::string& idd);
/// The identifiers of every parcel of the project, read in one pass.
std::set<std::string> idd_dzialek(const kontekst& k);

}  // namespace dira
