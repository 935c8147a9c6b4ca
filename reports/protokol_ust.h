#pragma once
// The boundary establishment protocol: the parcels whose boundaries are established (the main
// parcels, report table trap2 "raport2") and their neighbours, one row per common boundary
// (trap "raport", `glowna` the main parcel's id), each with its register data, owners and
// holders, ZPO numbers and meeting date from the address list. The neighbours come from the
// parcel list's marks, from the map's parcel outlines (touching ones) or from a text file of
// pairs. The options are kept per user on the server and per project.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/kontekst.h"
#include "common/magazyn_opcji.h"
#include "kit/value.h"
#include "reports/dane_raportu.h"

namespace kit::gis {
class shape;
class vector_layer;
}  // namespace kit::gis

namespace dira {

/// Where the pairs come from (the dialog's first group, numbered as stored).
enum class zakres_prot_ust {
  zaznaczone_jako_sasiednie = 1,  ///< the current parcel; its neighbours the parcels marked in the list
  biezaca_z_mapy = 2,             ///< the current parcel; its neighbours from the map
  zaznaczone_z_mapy = 3,          ///< every marked parcel; its neighbours from the map
  wspolne_granice_zaznaczonych = 4,  ///< the common boundaries among the marked parcels
  punkty_graniczne = 5,           ///< the parcels meeting at the listed boundary points
  plik_par = 6,                   ///< pairs of identifiers from a text file
};

struct opcje_prot_ust {
  int zakres = 2;            ///< zakres_prot_ust; another number chooses none
  std::string plik;          ///< the pairs file (project)
  bool id_dz = false;        ///< only pairs holding one of `dz` (project)
  std::string dz;            ///< identifiers, comma-separated (project)
  bool jeden_pkt = false;    ///< neighbours meeting in one vertex count
  kit::date_time data;       ///< date of the establishment (project; below day 100: none)
  int lp = 1;                ///< first entry number (project)
  bool all_lp = true, grupuj = true, grupuj_dz = false, idd = true;  ///< the list of persons
  bool adr = true, kol5 = true, ud = false, rp = false;              ///< the protocol's parties
  bool ios = true;           ///< death information with the names (per user)
  bool wiersz = false;       ///< an empty line between co-owners
  bool sort_prot = true;     ///< neighbours (and marked main parcels) by parcel number
  bool druk_dok_wla = true;  ///< ownership documents with the land-register text
  int sort = 0;              ///< the list of persons by 0 name, 1 parcel number (per user)
  friend bool operator==(const opcje_prot_ust&, const opcje_prot_ust&) = default;
};

/// The stored options (their defaults where the stores have none).
opcje_prot_ust czytaj_opcje_prot_ust(const magazyn_opcji& m, int user_id);
/// The user's options in one save, then each project option; "" when stored, else the message.
std::string zapisz_opcje_prot_ust(magazyn_opcji& m, int user_id, const opcje_prot_ust& o);

// ---------------------------------------------------------------- neighbours on the map

/// Vertices of the first rings of a and b that coincide (both differences below 0.0001),
/// counted over every pair; a ring's closing vertex is not counted again.
int wspolne_wierzcholki(const kit::gis::shape& a, const kit::gis::shape& b);

struct para_dzialek {
  int64_t glowna = 0;  ///< Obj id of the main parcel
  int64_t sasiad = 0;  ///< Obj id of its neighbour
  friend bool operator==(const para_dzialek&, const para_dzialek&) = default;
};
/// For each main parcel in order, the shapes of layer `l` (field id_obj) its shape touches
/// (outlines meet, interiors do not), in the layer's order; without `jeden_pkt` a neighbour
/// sharing exactly one vertex with it is left out; `dopuszczona`, when set, must accept the
/// neighbour. Each unordered pair once, where it first comes: a boundary between two main
/// parcels is listed under the earlier one. A main parcel without a shape has no neighbours.
std::vector<para_dzialek> pary_z_mapy(const kit::gis::vector_layer& l, const std::vector<int64_t>& glowne,
                                      bool jeden_pkt, const std::function<bool(int64_t)>& dopuszczona = {});

// ---------------------------------------------------------------- the pairs file

/// One line of a pairs file: the identifier before the first ";" (the whole line without
/// one) and the one after it, both trimmed of blanks.
struct linia_par {
  std::string idd1, idd2;
  friend bool operator==(const linia_par&, const linia_par&) = default;
};
std::vector<linia_par> linie_pliku_par(std::string_view tekst);

/// A line's main parcel (a trap2 row each line whose first parcel exists) and its pair.
struct wiersz_pliku_par {
  int64_t glowna = 0;
  std::optional<int64_t> sasiad;
  friend bool operator==(const wiersz_pliku_par&, const wiersz_pliku_par&) = default;
};
struct pary_pliku {
  std::vector<wiersz_pliku_par> wiersze;
  std::vector<std::string> brakujace;  ///< identifiers the project lacks, in the file's order
};
/// The lines resolved by `id_dzialki` (0: no such parcel). A line whose first parcel is
/// missing gives no pair: its second parcel is never hung on another line's main parcel.
pary_pliku pary_z_linii(const std::vector<linia_par>& linie, const std::function<int64_t(const std::string&)>& id_dzialki);

// ---------------------------------------------------------------- boundary points

/// The project's list of boundary points of the protocol (an Opcje row of that name).
inline constexpr std::string_view nazwa_listy_punktow_prot_ust = "rap_ust_pkt";
/// One point of the list: the boundary point's identifier, a date and a sketch number.
struct punkt_protokolu {
  std::string idd, d, nr;
};
/// The named point list of the project (an Opcje row), in its order; empty when there is none.
std::vector<punkt_protokolu> punkty_listy_protokolu(kit::db::store& db, std::string_view nazwa);

// ---------------------------------------------------------------- the list of persons

/// trap3 ("raport3") laid out anew and empty, ordered (in list mode) by parcel for `sort` 1,
/// by name otherwise.
void nowe_zestawienie(kit::mem::table& trap3, bool zest, int sort);
/// One owner or holder entry of a parcel row into the list: a row per person of `nazwy` (one a
/// line), keyed by the entry's id and the person's place ("id_1", "id_2" ...), with the parcel's
/// identifier (or number without `o.idd`) and the ZPO number and meeting date and time of the
/// address-list row of the person's id (its first or second person).
struct wpis_zestawienia {
  int64_t id = 0;        ///< the share entry
  std::string nazwy;     ///< its persons, CR LF between them
  std::string idos;      ///< their ids, each followed by ","
  bool glowna = false;   ///< the parcel is a main parcel (trap2) rather than a neighbour
  int64_t id_dz = 0;     ///< the parcel's Obj id
  std::string idd;       ///< its identifier
};
void dodaj_do_zestawienia(kit::mem::table& trap3, const opcje_prot_ust& o, const kit::mem::table* tadr,
                          const wpis_zestawienia& w, bool ar_map);
/// The entry numbers and sketch numbers of every person from the protocol's tables - the pair
/// layout (s.prot_ust 1) numbers the pairs, the grouped layout (3) the main parcels and their
/// pairs in one run - then the rows of the same person (and parcel, with `o.grupuj_dz`) merged.
void zestawienie_alf(stan_raportu& s, const opcje_prot_ust& o);
/// The integers of both comma lists, each once, ascending, joined by ", " (other items dropped).
std::string scal_numery(std::string_view a, std::string_view b);
/// The items of a, then those of b that a lacks, joined by ", ".
std::string scal_teksty(std::string_view a, std::string_view b);

// ---------------------------------------------------------------- the run

struct dane_prot_ust {
  int64_t biezaca = 0;                        ///< the parcel list's current parcel (Obj id)
  std::vector<int64_t> zaznaczone;            ///< the parcels marked in the list, in its order
  /// The map's parcel layer (scopes 2 to 5). Scope 5: every two parcels with a vertex at a
  /// listed point make a pair, the lower parcel number its main parcel; a pair met at another
  /// point takes that point's sketch and operat numbers.
  const kit::gis::vector_layer* dzialki = nullptr;
  /// The address list (ZPO, meeting dates); null: the project's.
  const kit::mem::table* tadr = nullptr;
};

enum class stan_prot_ust {
  ok,
  brak_pliku,    ///< scope 6: the pairs file does not exist
  blad_pliku,    ///< scope 6: it cannot be read
  brak_warstwy,  ///< scopes 2 to 5: no parcel layer on the map
  blad_bazy,     ///< the project's parcels cannot be read
};
inline constexpr const char* msg_brak_pliku_par = "Brak pliku!";
inline constexpr const char* msg_brak_warstwy_dzialek = "Brak obiektów typu EGB_DzialkaEwidencyjna na mapie";
inline constexpr const char* msg_brak_sasiadow = "Brak działek sąsiednich!";
/// The message of the identifiers a pairs file names and the project lacks.
std::string msg_brak_dzialek(const std::vector<std::string>& brakujace);

struct wynik_prot_ust {
  stan_prot_ust stan = stan_prot_ust::ok;
  std::vector<std::string> brakujace;  ///< scope 6
  bool brak_par = false;               ///< trap holds no pair
};

/// Fills s.trap2 and s.trap for the chosen scope, keeps only the pairs the identifier filter
/// names, and gives every row its owners, holders, ZPO numbers and meeting date. Names carry
/// the death information as `o.ios` says (whatever k says). Texts are kept whole.
/// `zest`: the list of persons too (s.trap3).
wynik_prot_ust protokol_ust_granic(const kontekst& k, stan_raportu& s, const opcje_prot_ust& o,
                                   const dane_prot_ust& d, bool zest = false);

/// Keeps the pairs whose neighbour or main parcel is one of the comma-separated identifiers;
/// a main parcel goes with its pairs only when none of them is kept.
void filtr_par_id(stan_raportu& s, std::string_view identyfikatory);

/// The meeting date of a parcel: the first address-list row whose `id_dz` lists the identifier
/// as one of its comma-separated items, its `data` as "dd.mm.yyyy"; "" when none.
std::string data_spotkania(const kit::mem::table* tadr, std::string_view idd);

}  // namespace dira
