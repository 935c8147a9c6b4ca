#pragma once
// Names of voivodeships, counties, communes, cadastral units and precincts: from the
// project's unit and precinct objects and from the TERYT base teryt.dat in the common data
// folder. Three process-wide caches keep the names asked for; they may be read and filled
// from worker threads.

#include <string>
#include <string_view>
#include <unordered_map>

namespace kit::db {
class store;
}

namespace dira {

/// Name of the cadastral unit of id (its first 8 characters) recorded in the project; "" when
/// the project (nullptr: none) has no such unit.
std::string jew_nazwa(std::string_view id, kit::db::store* client);
/// Name of the precinct of id (its first 13 characters): the project's precinct object, else
/// teryt.dat; "" when neither knows it. Cached.
std::string obr_nazwa(std::string_view id, kit::db::store* client);
/// Precinct names as obr_nazwa finds them, kept for one run over one project rather than in
/// the process-wide cache: a run that reads two projects (a comparison) names each side's
/// precincts by that side's own objects. One thread.
class nazwy_obrebow {
 public:
  explicit nazwy_obrebow(kit::db::store* client) : m_db(client) {}
  std::string operator()(std::string_view id);

 private:
  kit::db::store* m_db;
  std::unordered_map<std::string, std::string> m_nazwy;
};
/// Name of the commune of id (its first 6 characters) from teryt.dat. Cached.
std::string gmina_nazwa(std::string_view id);
/// TERYT name by the code's length: 2 voivodeship, 4 county, 6 commune, 8 cadastral unit,
/// any other a precinct; "" when teryt.dat is missing or has no such row. Cached (6 codes).
std::string teryt_nazwa(std::string_view code);
enum class poziom_teryt { wojewodztwo, powiat, gmina };
/// Name of the voivodeship, county or commune of a parcel or unit identifier ("143204_2.0033.1"):
/// the project's administrative unit of that TERYT code (a commune's code with its kind digit,
/// "1432042"), else teryt.dat, else, for a voivodeship, the fixed list; "" when none knows it.
std::string jednostka_adm_nazwa(std::string_view id, poziom_teryt poziom, kit::db::store* client);
/// The name a form prints for the level of `id` that its first `znakow` characters give (2 the
/// voivodeship, 4 the county, 6 the commune, 8 the cadastral unit, 13 the precinct), as the
/// extract names it: the project's own unit first, then teryt.dat, the voivodeship also from
/// the fixed list; "" when no source knows it or id is shorter.
std::string nazwa_jednostki(std::string_view id, size_t znakow, kit::db::store* client);
/// Every level of nazwa_jednostki at once.
struct nazwy_administracyjne {
  std::string woj, pow, gmi;
  std::string jew;  ///< the cadastral unit (first 8 characters)
  std::string obr;  ///< the precinct (first 13 characters)
};
nazwy_administracyjne nazwy_jednostek(std::string_view id, kit::db::store* client);
/// Voivodeship name of the first 2 characters of id from the fixed list of voivodeships.
std::string woj_nazwa(std::string_view id);
/// Empties the precinct and commune caches (a project was opened).
void czysc_cache_nazw();
/// Empties all three caches, as at program start.
void czysc_cache_nazw_wszystkie();

}  // namespace dira
