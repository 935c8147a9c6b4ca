#pragma once
// The boundary acceptance protocol: the parcels the protocol is made for (the main parcels,
// report table trap2 "raport2") and, for each, the parcels listed with it (trap "raport",
// `glowna` the main parcel's id): the parcels marked in the parcel list, those touching it on
// the map (all, the marked ones or those a file names) or those carrying the listed boundary
// points it has; each row with its register data. The head data (date, surveyor, licence,
// documentation centre) are shared with the boundary-point restoration protocol.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "common/magazyn_opcji.h"
#include "kit/value.h"
#include "reports/dane_raportu.h"

namespace kit::gis {
class vector_layer;
}

namespace dira {

/// The head data the boundary protocols print: kept in the project, the surveyor and the
/// licence number also in the user's options (a new project starts with them).
struct naglowek_protokolu {
  kit::date_time data;     ///< below day 100: none (the stored one stays)
  std::string geodeta;     ///< the surveyor
  std::string nr_upraw;    ///< the surveyor's licence number
  std::string osr;         ///< the county documentation centre
  friend bool operator==(const naglowek_protokolu&, const naglowek_protokolu&) = default;
};
/// The stored head data; without a stored date, `dzis`.
naglowek_protokolu czytaj_naglowek_protokolu(const magazyn_opcji& m, kit::date_time dzis);
/// Writes the head data into both stores (within the caller's batches).
void ustaw_naglowek_protokolu(magazyn_opcji& m, miejsce_opcji gdzie, const naglowek_protokolu& n);

/// Where the protocol's parcels come from (the dialog's scopes, numbered as stored).
enum class zakres_prot_przyj {
  zaznaczone_jako_sasiednie = 1,  ///< the current parcel; listed: the parcels marked in the list
  zaznaczone_z_mapy = 2,          ///< every marked parcel; listed: the parcels touching it on the map
  biezaca_z_mapy_zaznaczone = 3,  ///< the current parcel; listed: touching ones that are marked
  zaznaczone_z_mapy_plik = 4,     ///< every marked parcel; listed: touching ones the file names
  punkty_graniczne = 5,           ///< listed: the parcels carrying a listed point of the main parcel
};

struct opcje_prot_przyj {
  int zakres = 1;               ///< zakres_prot_przyj; 0 (or above 5): none chosen
  std::string plik;             ///< scope 4: parcel identifiers, one a line (project)
  bool add_gl = true;           ///< the main parcel among its listed parcels
  bool pkt_glowne_zaz = false;  ///< scope 5: the marked parcels are the main parcels
  bool zbiorczy = false;        ///< scope 5: one collective protocol
  bool adr = false;             ///< the parties printed with their addresses (per user)
  /// The neighbours described: 0 all, 1 only those that are main parcels too, 2 only the others.
  int opis_granic = 0;
  int opis_granic_nr = 0, opis_granic_styl = 0;  ///< the points' labels and the sentences' style
  bool druk_dok_wla = true;     ///< ownership documents with the land-register text
  bool all_dok = false;         ///< without a land-register text: every document's signature
  naglowek_protokolu naglowek;
  friend bool operator==(const opcje_prot_przyj&, const opcje_prot_przyj&) = default;
};

/// The stored options (their defaults where the stores have none).
opcje_prot_przyj czytaj_opcje_prot_przyj(const magazyn_opcji& m, int user_id, kit::date_time dzis);
/// The project's options in one save, then the user's; "" when stored, else the message.
std::string zapisz_opcje_prot_przyj(magazyn_opcji& m, int user_id, const opcje_prot_przyj& o);

/// The project's list of boundary points of this protocol (an Opcje row of that name).
inline constexpr std::string_view nazwa_listy_punktow_prot_przyj = "rap_prot_przyj_pkt";

/// The identifiers of a scope-4 file: one a line, trimmed of blanks, empty lines left out.
std::vector<std::string> linie_pliku_identyfikatorow(std::string_view tekst);

struct dane_prot_przyj {
  int64_t biezaca = 0;              ///< the parcel list's current parcel (Obj id)
  std::vector<int64_t> zaznaczone;  ///< the parcels marked in the list, in its order
  const kit::gis::vector_layer* dzialki = nullptr;  ///< the map's parcel layer (scopes 2 to 5)
  bool operat = false;              ///< the template prints the rows' operat numbers
  /// The map's boundary-point layer: scope 5 orders the shared points along each outline
  /// (without it each parcel's points stay as found, one run).
  const kit::gis::vector_layer* punkty = nullptr;
};

enum class stan_prot_przyj {
  ok,
  brak_pliku,    ///< scope 4: no such file
  brak_warstwy,  ///< scopes 2 to 5: no parcel layer on the map
  blad_bazy,     ///< the project's parcels cannot be read
};
inline constexpr const char* msg_brak_pliku_id = "Wskaż plik z identyfikatorami działek!";
inline constexpr const char* msg_brak_dzialek_raportu = "Brak działek do wykonania raportu";
inline constexpr const char* nazwa_prot_przyj = "Protokół przyjęcia granic nieruchomości";

struct wynik_prot_przyj {
  stan_prot_przyj stan = stan_prot_przyj::ok;
  bool pusty = false;  ///< trap holds no row: no report
};

/// Fills s.trap2 (the main parcels, in the list's order or by identifier) and s.trap (their
/// listed parcels with glowna, ordered by parcel number) for the chosen scope, each row with
/// its area, precinct, number, registration unit and land-register text; trap2's
/// `suma_pow_ew` is the area of its listed parcels. Scope 5 also writes each main parcel's
/// boundary description (`opis_granic`, a sentence a neighbour `o.opis_granic` chooses;
/// `dz_do_opisu` its pairs), each listed row's points as printed (`pkt_druk`: their labels, "; "
/// between runs) and, asked for, merges everything into one collective protocol. Sets
/// s.nazwa_raportu.
wynik_prot_przyj protokol_przyj_granic(const kontekst& k, stan_raportu& s, const opcje_prot_przyj& o,
                                       const dane_prot_przyj& d);

// ---------------------------------------------------------------- boundary descriptions

/// The shared points of a parcel in the order of its outline, cut into runs of consecutive
/// points: `wierzcholki` the boundary point at each vertex that has one (in outline order,
/// the closing vertex left out), `wspolne` the shared ones. Each run's identifiers are followed
/// by ",", the runs separated by "|"; a run passing over the outline's start stays one run.
/// Example: vertices A-F, shared A, B, D, F give "D,|F,A,B,".
std::string kolejnosc_punktow(const std::vector<std::string>& wierzcholki, const std::vector<std::string>& wspolne);

/// The sentence of one neighbour: `runs` its runs of point labels, in the style (0-3) between
/// main parcel number `m` and neighbour number `n`.
std::string zdanie_granicy(const std::vector<std::vector<std::string>>& runs, int styl, std::string_view m,
                           std::string_view n);

/// The label of a boundary point in the descriptions (0 its number, 1 its designation in the
/// source material, else its number, 2 the identifier, 3 the identifier with its operats).
std::string etykieta_punktu(const kontekst& k, const std::string& idp, int rodzaj);

/// The runs of a "pkt" text ("D,|F,A,B," or the unordered "A, B"), each its identifiers.
std::vector<std::vector<std::string>> odcinki_pkt(std::string_view pkt);

}  // namespace dira
