/*
 * Finds the names of administrative units and precincts from the leading characters of an
 * identifier. The project's objects are asked first where a client takes part, then the table in
 * teryt.dat, and for a voivodeship a built-in list last. nazwa_jednostki picks the lookup by the
 * number of characters, and nazwy_jednostek gathers five levels through it. Three process-wide
 * caches keep names found; their keys do not include the project, so czysc_cache_nazw has to run
 * when another project is opened.
 */
#include "model/teryt.h"

#include <array>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include "common/json_attr.h"
#include "common/katalogi.h"
#include "common/konwersje.h"
#include "kit/db/connection.h"
#include "model/rejestr.h"

namespace dira {

namespace {

/// A fixed number of (key, name) entries filled from the first free one; guarded, since
/// report workers and the main thread share it.
class cache_nazw {
 public:
  // The number of entries is set here and does not grow later; czysc empties the entries but keeps
  // their number.
  explicit cache_nazw(size_t size) : m_entries(size) {}

  bool szukaj(std::string_view key, std::string& name) const {
    std::lock_guard lock(m_mutex);
    for (const auto& [k, v] : m_entries) {
      // Entries fill from the front without gaps, so the first empty key ends the search. This is
      // why an empty key must not be stored.
      if (k.empty()) break;
      if (k == key) {
        name = v;
        return true;
      }
    }
    return false;
  }
  /// Stores in the first free entry; when full, overwrites the first (wrap) or drops it.
  void dodaj(std::string_view key, std::string_view name, bool wrap) {
    std::lock_guard lock(m_mutex);
    for (auto& e : m_entries) {
      if (e.first == key) return;  // another thread was quicker
      if (e.first.empty()) {
        e = {std::string(key), std::string(name)};
        return;
      }
    }
    // With six entries filled, a seventh and then an eighth new key both land in the first one;
    // the other five stay until czysc.
    if (wrap && !m_entries.empty()) m_entries.front() = {std::string(key), std::string(name)};
  }
  void czysc() {
    std::lock_guard lock(m_mutex);
    for (auto& e : m_entries) e = {};
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::pair<std::string, std::string>> m_entries;
};

// Names beyond the capacity are not kept, as obr_nazwa adds without wrap; they are simply looked
// up again at the next call.
cache_nazw& obreby_cache() {
  static cache_nazw c(2999);
  return c;
}
cache_nazw& gminy_cache() {
  static cache_nazw c(50);
  return c;
}
// Six entries cover one nazwy_jednostek call, which asks the file for at most five codes. This
// cache is filled with wrap, so a new code still gets in when it is full.
cache_nazw& teryt_cache() {
  static cache_nazw c(6);
  return c;
}

std::string prefix(std::string_view s, size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }

/// nazwaWlasna of the first object of the class whose attribute matches the identifier.
std::string nazwa_z_projektu(kit::db::store* db, const char* typ, const char* member, std::string_view id) {
  if (!db) return {};
  // Identifiers contain "_", which LIKE reads as any single character, hence the escaped value and
  // the escape clause. The member name becomes part of the SQL text itself, so it must be a
  // literal from the code, as it is in the calls here; the identifier is bound.
  const std::string where = std::string("(typ=?) and (attr is not null) and (jsonget(attr,'") + member +
                            "') like ? escape '\\')";
  auto row = db->retrieve("Obj", where, {kit::value(std::string(typ)), kit::value(like_escape(id))}, "attr");
  if (!row) return {};
  auto attr = kol_json(*row, "Attr");
  return json_txt("nazwaWlasna", wsk(attr));
}

}  // namespace

std::string jew_nazwa(std::string_view id, kit::db::store* client) {
  // The first eight characters name the unit: "146501_8.0001" is looked up as "146501_8".
  return nazwa_z_projektu(client, "EGB_JednostkaEwidencyjna", "idJednostkiEwid", prefix(id, 8));
}

namespace {

/// The precinct's name in the project, else in teryt.dat; po_numerze tells a name found by the
/// precinct's number alone.
std::string obr_nazwa_szukaj(const std::string& id13, kit::db::store* db, bool& po_numerze) {
  std::string name = nazwa_z_projektu(db, "EGB_ObrebEwidencyjny", "idObrebu", id13);
  po_numerze = false;
  if (name.empty()) {
    // Some projects record a precinct by its number alone.
    std::string rest = id13;
    // Cuts the unit part off, so "146501_8.0001" leaves "0001" for the second search.
    wytnij_token(rest, '.');
    if (!rest.empty()) {
      name = nazwa_z_projektu(db, "EGB_ObrebEwidencyjny", "idObrebu", rest);
      po_numerze = !name.empty();
    }
  }
  // teryt_nazwa chooses its query by length, so an identifier of eight characters or fewer would
  // bring back the name of a larger unit instead of a precinct.
  if (name.empty() && id13.size() > 8) name = teryt_nazwa(id13);
  return name;
}

}  // namespace

std::string obr_nazwa(std::string_view id, kit::db::store* client) {
  if (id.empty()) return {};
  const std::string id13 = prefix(id, 13);
  std::string name;
  // A cached name is returned without asking the client, even if the client differs from the one
  // that supplied it.
  if (obreby_cache().szukaj(id13, name)) return name;
  bool po_numerze = false;
  name = obr_nazwa_szukaj(id13, client, po_numerze);
  // A name found by the number alone may belong to another unit's precinct of that number:
  // it is not kept under this unit's identifier.
  if (!name.empty() && !po_numerze) obreby_cache().dodaj(id13, name, false);
  return name;
}

std::string nazwy_obrebow::operator()(std::string_view id) {
  if (id.empty()) return {};
  const std::string id13 = prefix(id, 13);
  if (const auto it = m_nazwy.find(id13); it != m_nazwy.end()) return it->second;
  // One project answers one identifier alike throughout the run, by the number alone too.
  bool po_numerze = false;
  // Empty answers are kept as well, unlike in obr_nazwa, so a precinct without a name costs one
  // search per object. The map belongs to this object and does not touch the shared precinct
  // cache.
  return m_nazwy.emplace(id13, obr_nazwa_szukaj(id13, m_db, po_numerze)).first->second;
}

std::string gmina_nazwa(std::string_view id) {
  if (id.empty()) return {};
  const std::string code = prefix(id, 6);
  std::string name;
  if (gminy_cache().szukaj(code, name)) return name;
  // A shorter code would make teryt_nazwa answer with a county or voivodeship. Such codes are
  // never added to the cache, so the search above cannot find them either.
  if (code.size() != 6) return {};
  name = teryt_nazwa(code);
  if (!name.empty()) gminy_cache().dodaj(code, name, false);
  return name;
}

std::string teryt_nazwa(std::string_view code) {
  if (code.empty() || dir_common.empty()) return {};
  const std::filesystem::path file = std::filesystem::path(dir_common) / "teryt.dat";
  std::error_code ec;
  // The overload with an error code reports a missing or unreadable path as false instead of
  // throwing. The test comes before the cache, so cached names are not given out once the file is
  // gone.
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  std::string name;
  if (teryt_cache().szukaj(code, name)) return name;

  const char* sql = nullptr;
  // The length of the code selects the level: "14" is a voivodeship, "1465" a county, "146501" a
  // commune, "146501_8" a registration unit. Any other length is taken for a full precinct
  // identifier.
  switch (code.size()) {
    case 2: sql = "SELECT nazwa_woj FROM obreby where kod_woj=?"; break;
    case 4: sql = "SELECT nazwa_pow FROM obreby where kod_pow2=?"; break;
    case 6: sql = "SELECT nazwa_gmi FROM obreby where kod_gmi2=?"; break;
    case 8: sql = "SELECT jedn_ewid FROM obreby where kod_jed=?"; break;
    default: sql = "SELECT nazwa_obr FROM obreby where id_obr=?"; break;
  }
  kit::db::open_options o;
  // Without this, opening could leave an empty database behind if the file vanished after the test
  // above. A connection is opened for each name not cached and closed on return.
  o.create = false;
  o.read_only = true;
  auto db = kit::db::connection::open(file, o);
  if (!db) return {};
  auto st = (*db)->prepare(sql);
  if (!st.valid() || !st.bind(1, kit::value(std::string(code)))) return {};
  if (st.step() != kit::db::step_result::row) return {};
  name = var_txt(st.column(0));
  teryt_cache().dodaj(code, name, true);
  return name;
}

std::string jednostka_adm_nazwa(std::string_view id, poziom_teryt poziom, kit::db::store* client) {
  const size_t n = poziom == poziom_teryt::wojewodztwo ? 2 : poziom == poziom_teryt::powiat ? 4 : 6;
  if (id.size() < n) return {};
  std::string kod(id.substr(0, n));
  // The administrative units a file brings name a commune by its code and its kind digit.
  std::string kod_ad = kod;
  // For "146501_8.0001" kod stays "146501" and kod_ad becomes "1465018"; an identifier without the
  // kind digit is searched by six digits.
  if (poziom == poziom_teryt::gmina && id.size() > 7 && id[6] == '_') kod_ad += id[7];
  if (client) {
    auto row = client->retrieve("Obj", "(typ=?) and (attr is not null) and (jsonget(attr,'idTERYT')=?)",
                                {kit::value(std::string("AD_JednostkaAdministracyjna")), kit::value(kod_ad)}, "attr");
    if (row) {
      auto attr = kol_json(*row, "Attr");
      if (std::string nazwa = json_txt("nazwa", wsk(attr)); !nazwa.empty()) return nazwa;
    }
  }
  // The file is asked with kod, not kod_ad: seven characters would fall into the precinct query.
  std::string nazwa = teryt_nazwa(kod);
  if (nazwa.empty() && poziom == poziom_teryt::wojewodztwo) nazwa = woj_nazwa(kod);
  return nazwa;
}

std::string nazwa_jednostki(std::string_view id, size_t znakow, kit::db::store* client) {
  // Too short an identifier gives an empty name rather than that of a larger unit. nazwy_jednostek
  // relies on this: from "146501_8" it fills four levels and leaves the precinct empty.
  if (id.size() < znakow) return {};
  switch (znakow) {
    case 2: return jednostka_adm_nazwa(id, poziom_teryt::wojewodztwo, client);
    case 4: return jednostka_adm_nazwa(id, poziom_teryt::powiat, client);
    case 6: return jednostka_adm_nazwa(id, poziom_teryt::gmina, client);
    case 8: {
      std::string n = jew_nazwa(id, client);
      return n.empty() ? teryt_nazwa(id.substr(0, 8)) : n;
    }
    default: return obr_nazwa(id.substr(0, znakow), client);
  }
}

nazwy_administracyjne nazwy_jednostek(std::string_view id, kit::db::store* client) {
  return {.woj = nazwa_jednostki(id, 2, client),
          .pow = nazwa_jednostki(id, 4, client),
          .gmi = nazwa_jednostki(id, 6, client),
          .jew = nazwa_jednostki(id, 8, client),
          .obr = nazwa_jednostki(id, 13, client)};
}

std::string woj_nazwa(std::string_view id) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> woj = {{
      {"02", "dolnośląskie"}, {"04", "kujawsko-pomorskie"}, {"06", "lubelskie"}, {"08", "lubuskie"},
      {"10", "łódzkie"}, {"12", "małopolskie"}, {"14", "mazowieckie"}, {"16", "opolskie"},
      {"18", "podkarpackie"}, {"20", "podlaskie"}, {"22", "pomorskie"}, {"24", "śląskie"},
      {"26", "świętokrzyskie"}, {"28", "warmińsko-mazurskie"}, {"30", "wielkopolskie"}, {"32", "zachodniopomorskie"},
  }};
  // Longer codes are welcome, since the first two characters decide: "1465" gives "mazowieckie".
  // An unlisted or empty code gives an empty text.
  const auto code = id.substr(0, std::min<size_t>(2, id.size()));
  for (const auto& [k, v] : woj)
    if (k == code) return std::string(v);
  return {};
}

void czysc_cache_nazw() {
  // teryt_cache is left alone because its names come from teryt.dat and do not depend on the
  // project. After that file is replaced, czysc_cache_nazw_wszystkie is the one to call.
  obreby_cache().czysc();
  gminy_cache().czysc();
}

void czysc_cache_nazw_wszystkie() {
  czysc_cache_nazw();
  teryt_cache().czysc();
}

}  // namespace dira
