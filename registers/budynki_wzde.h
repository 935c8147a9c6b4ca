#pragma once
// "WZDE dla budynków": the list of changes of the register data of buildings, one record per
// building with the values of its old state beside those of its new one, its parcels, KW
// numbers, registration unit and addresses. The two states are either the archive (the state
// read from GML of every changed or removed building against the current building of that GML
// id) or two layers (the buildings chosen in the panel against the objects of another class with
// the same building id, else the same local id). The archive is only read: nothing is added to
// the project for the run. The records go to the table the report prints as dataset "frx_db21".

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/memtable/table.h"
#include "kit/report/engine.h"
#include "registers/budynki_panel.h"
#include "registers/budynki_szablon.h"

namespace dira {

/// What a run takes from the options dialog (and the panel's KŚT check item).
struct opcje_wzde_budynkow {
  bool archiwum = true;                   ///< the archive's state read from GML; else two layers
  std::string klasa_nowa = "EGB_Budynek"; ///< two layers: the class of the new state
  bool tylko_zmienione_budynki = false;   ///< drop the buildings in which nothing changed
  bool tylko_zmienione_wartosci = false;  ///< blank the pairs of values that are equal
  bool kst_cyfra = false;                 ///< the kind by KŚT as its digit code
};

/// The values of one state of a building.
struct stan_budynku_wzde {
  std::string idb, fuz, lkn, lkp, pez, puw, pun, ppb, dob, geo, idd;
};

struct rekord_wzde_budynku {
  int64_t id = 0;          ///< the old state's row (in ArchObj in the archive mode)
  std::string gml_id;      ///< the archive mode: the building's GML id
  std::string lokalnyid;   ///< two layers: the old state's local id
  std::string nowa_dz;     ///< the new parcels under the building, ", " between
  double pow_przec = 0;    ///< the building's area covered by new parcels
  stan_budynku_wzde stary, nowy;
  std::string kw, jr_bud, adr, gmi;  ///< of the old state
  std::optional<bool> nowy_tvex;
};

/// The records: the archive mode reads every archived building (`ids` unused); two layers take
/// the buildings `ids` (rows of Obj) in that order. Then, as the options ask, the unchanged
/// buildings dropped and the equal values blanked.
std::vector<rekord_wzde_budynku> rekordy_wzde_budynkow(const kontekst& k, const opcje_wzde_budynkow& o,
                                                       const std::vector<int64_t>& ids);

/// The vertex lists name the same vertices to the centimetre, whatever vertex they start from,
/// in whatever order, with or without the closing one: the same lines, each line whole.
bool te_same_wierzcholki(std::string_view stary, std::string_view nowy);
/// Nothing of the compared values changed (kind, id, storeys, areas, information, vertices,
/// parcels).
bool bez_zmian(const rekord_wzde_budynku& r);
/// Blanks both values of each equal pair but the id and the vertices.
void wyczysc_niezmienione(rekord_wzde_budynku& r);

/// What the new-parcel analysis finds under a building.
struct nowe_dzialki_budynku {
  std::string nowa_dz;   ///< the numbers, ", " between
  double pow_bud = 0;    ///< the building's area
  double pow_przec = 0;  ///< the area the new parcels cover
};
/// The overlap above which a new parcel counts, in square metres.
inline constexpr double min_pole_nowej = 0.49;
/// The new-parcel analysis over shapes in one system: for each building the new parcels that
/// cover more than min_pole_nowej of it (their first number of idDzialki, id_dzialki, idd,
/// numer, nr, nr_dz, in the order given) and the area they cover; then, for a building covered
/// by more than 0.4 m² (`wzde`; else, for the building report, one whose covered area differs
/// from its own by more than 0.4 m²), the current parcels whose part under the building no new
/// parcel covers by more than min_pole_nowej. A building no new parcel covers is left out.
std::map<int64_t, nowe_dzialki_budynku> budynki_na_nowych_dzialkach(const kontekst& k, kit::gis::topology& topo,
                                                                   const std::vector<ksztalt_budynku>& budynki,
                                                                   const std::vector<ksztalt_budynku>& nowe,
                                                                   const std::vector<ksztalt_budynku>& dzialki,
                                                                   bool wzde = true);

/// The new-parcel analysis' results taken in: `nowa_dz` where the building has new parcels,
/// and those replacing the new state's parcels.
void ustaw_nowe_dzialki(rekord_wzde_budynku& r, const std::string& nowa_dz, double pow_przec);

/// Lays out the report's table (id, gml_id, nowa_dz, pow_bud, pow_przec, the pairs, kw, jr_bud,
/// adr, gmi, nowy_tvex, lokalnyid) and fills it with the records.
void def_tab_wzde_budynkow(kit::mem::table& trap21);
void wypelnij_wzde_budynkow(kit::mem::table& trap21, const std::vector<rekord_wzde_budynku>& r);

/// The value of a variable of the report on the table's current row; nothing for a name the
/// report does not know. `archiwum`: the row's id names no object of the project.
std::optional<std::string> wartosc_wzde_budynku(const kontekst& k, const kit::mem::table& trap21,
                                                const opcje_raportu_budynku& o, bool archiwum, std::string_view nazwa);

/// The program's template.
std::filesystem::path szablon_wzde_budynkow(const std::filesystem::path& dir_dane);
inline constexpr const char* nazwa_wzde_budynkow = "WZDE dla budynków";

/// Runs the template over the table into `doc`.
bool przygotuj_wzde_budynkow(const kontekst& k, kit::mem::table& trap21, const kit::report::report_template& t,
                             const opcje_raportu_budynku& o, bool archiwum, kit::report::prepared_document& doc);

}  // namespace dira
