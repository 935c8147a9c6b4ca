/*
 * Gives objects new identities and keeps their replaced versions in the ArchObj table. An identity
 * or version is written twice in a record, in its columns and in its Attr document, and the two
 * must agree. archiwizuj_obj stores the archive copy first and only then moves the live record to
 * its new version. The live record is changed in memory only, so storing it is left to the caller.
 * The county table reached through k.uslugi supplies both namespaces and coordinate systems.
 */
#include "model/archiwum.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "common/json_attr.h"
#include "common/katalogi.h"
#include "common/konwersje.h"
#include "kit/json/iso8601.h"
#include "model/opcje_wpisy.h"

namespace dira {
namespace {

struct rodzina {
  std::string_view prefiks;
  std::string_view kolumna;  // of the county table
  std::string_view sufiks;
};
constexpr std::array<rodzina, 4> rodziny{{
    {"EGB_", "egb", ".EGiB"},
    {"BDZ_", "bdt", ".BDOT500"},
    {"OT_", "bdt", ".BDOT500"},
    {"GES_", "ges", ".GESUT"},
}};

// Null means the class belongs to no family, and nowy_gml_id then leaves the object as it is.
const rodzina* rodzina_klasy(std::string_view typ) {
  for (const auto& r : rodziny)
    if (typ.starts_with(r.prefiks)) return &r;
  return nullptr;
}

/// The county row of the code's first four characters, the table's cursor on it.
kit::mem::table* wiersz_powiatu(const kontekst& k, std::string_view teryt) {
  auto* t = k.uslugi ? k.uslugi->archiwum.teryt_csv : nullptr;
  if (!t || !t->active() || t->find_field("ter") < 0) return nullptr;
  // A longer code is cut to its county part: "1465011" looks for "1465". The result is the shared
  // table itself, so its fields must be read before another locate moves the cursor.
  if (!t->locate("ter", {kit::value(std::string(teryt.substr(0, 4)))})) return nullptr;
  return t;
}

std::string teryt_projektu(const kontekst& k) {
  auto& opcje = opcje_albo_brak(k.opcje);
  std::string teryt = opcje.czytaj(opc::teryt);
  if (!teryt.empty() || !std::filesystem::exists(dir_common + "teryt.dat")) return teryt;
  if (!k.uslugi || !k.uslugi->archiwum.pytaj_teryt) return teryt;
  const auto& pytaj = k.uslugi->archiwum.pytaj_teryt;
  // The answer is saved in the project's options, so the user is asked once. After a cancelled
  // question the code stays empty, and the next call asks again.
  if (auto wybrany = pytaj("Wprowadź numer teryt - jest on niezbędny przy dodawaniu obiektów")) {
    teryt = *wybrany;
    opcje.ustaw(opc::teryt, teryt);
  }
  return teryt;
}

/// The namespace of the family in this project: the county's base name, else the namespace
/// of the first object of the family already in the project.
std::string przestrzen_powiatu(const kontekst& k, const rodzina& r, std::string_view typ, nowa_tozsamosc& w) {
  const std::string teryt = teryt_projektu(k);
  if (teryt.empty()) {
    // Without a code the objects already in the project are not consulted either.
    w.brak_teryt = true;
    return {};
  }
  if (auto* t = wiersz_powiatu(k, teryt); t && t->find_field(r.kolumna) >= 0)
    return t->as_text(r.kolumna) + std::string(r.sufiks);
  auto* db = k.Database;
  if (!db) return {};
  // For "EGB_AdresNieruchomosci" the pattern is "EGB_%", so any class of the family can supply the
  // namespace. The order by id makes the oldest row the source.
  const std::string wzor = przed_znakiem(typ, '_') + "_%";
  const auto gml_id = db->one_field_value("Obj", "GML_Id", "(typ like ?) order by id", {wzor});
  return gml_id ? przed_znakiem(var_txt(*gml_id), '_') : std::string();
}

// An Attr that is empty, unreadable or not an object is replaced by a new empty object, so callers
// can set members on the root without checking it.
kit::json::doc attr_obiektu(const kit::db::record& obj) {
  auto attr = kit::json::doc::parse(var_txt(obj["Attr"]));
  if (attr && attr->root().type() == kit::json::kind::object) return std::move(*attr);
  return kit::json::doc::object();
}

kit::value data_ze_znacznika(std::string_view stamp) {
  if (const auto d = kit::json::parse_iso8601(stamp)) return *d;
  return {};
}

void kopiuj_kolumny(const kit::db::record& from, kit::db::record& to) {
  // Columns are matched by name, since the two tables may differ; those the target lacks are
  // skipped. The second bound covers a record with fewer values than columns.
  for (size_t i = 0; i < from.def->columns.size() && i < from.v.size(); ++i)
    if (const int j = to.index_of(from.def->columns[i].name); j >= 0) to.v[static_cast<size_t>(j)] = from.v[i];
}

// Decides whether a version is worth keeping: it needs a 2021 schema, a real identifier and a
// recorded version start, and a positive Dira rules it out. A refusal makes archiwizuj_obj return
// -1 with the record unchanged.
bool do_archiwum(const kit::db::record& obj, bool gml2021) {
  if (!gml2021 || !obj.def) return false;
  const std::string gml_id = var_txt(obj["GML_Id"]);
  if (gml_id.empty() || gml_id == "_") return false;
  if (obj.index_of("Dira") >= 0 && var_int(obj["Dira"]) > 0) return false;
  const auto attr = attr_obiektu(obj);
  return !json_txt("startWersjaObiekt", &attr).empty();
}

}  // namespace

std::string znacznik_czasu() { return kit::json::format_iso8601(kit::json::now_local()); }

nowa_tozsamosc nowy_gml_id(const kontekst& k, kit::db::record& obj) {
  nowa_tozsamosc w;
  const std::string typ = var_txt(obj["Typ"]);
  const rodzina* r = rodzina_klasy(typ);
  if (!r) return w;

  // A namespace that starts with "PL" is kept, so a copy stays in the namespace of its pattern:
  // "PL.X.EGiB_abc" keeps "PL.X.EGiB". Anything else is replaced by the county's.
  std::string przestrzen = przed_znakiem(var_txt(obj["GML_Id"]), '_');
  if (!przestrzen.starts_with("PL")) {
    przestrzen = przestrzen_powiatu(k, *r, typ, w);
    // The identity is still written below, as "_" and the GUID; this flag tells the caller that
    // the namespace is missing.
    w.brak_przestrzeni = przestrzen.empty();
  }

  const std::string guid = nowy_guid();
  const std::string gml_id = przestrzen + "_" + guid;
  // One stamp serves the version identifier and both start dates, so they can't differ by the time
  // between two readings of the clock.
  const std::string stamp = znacznik_czasu();

  auto attr = attr_obiektu(obj);
  auto root = attr.root();
  root.set_text("lokalnyId", guid);
  root.set_text("przestrzenNazw", przestrzen);
  root.set_text("wersjaId", stamp);
  root.set_text("startObiekt", stamp);
  root.set_text("startWersjaObiekt", stamp);
  // The identity as the file gave it (the national identifier, the element's gml:id) names the
  // new object too, or a copy would share its pattern's.
  if (root.present("identifier")) root.set_text("identifier", "urn:pzgik:id:" + przestrzen + ":" + guid + ":" + stamp);
  if (const std::string klucz = typ + "#gml:id"; root.present(klucz)) {
    std::string id_elementu = gml_id + "_" + stamp;
    // A gml:id is an XML ID, which may not contain colons, and the time in the stamp has them.
    std::replace(id_elementu.begin(), id_elementu.end(), ':', '-');
    root.set_text(klucz, id_elementu);
  }
  obj["GML_Id"] = gml_id;
  obj["Attr"] = attr.write();
  obj["startObiekt"] = data_ze_znacznika(stamp);
  obj["startWerObiekt"] = data_ze_znacznika(stamp);
  // A later removal of an object with this mark is archived as 7.
  obj["zGML"] = int64_t{4};
  w.gml_id = gml_id;
  return w;
}

// Returns the archive row's id, -1 when the object is not one to archive, or an error when the
// table is missing or the insert fails. Only a successful change alters obj.
kit::result<int64_t> archiwizuj_obj(kit::db::store& db, const kodek_obj& schemat, kit::db::record& obj, int kind,
                                    tryb_archiwum tryb, std::string_view stamp) {
  if (!do_archiwum(obj, schemat.gml2021())) return -1;
  auto kopia = db.new_record("ArchObj");
  if (!kopia.def) return std::unexpected(kit::error{"Brak tabeli ArchObj"});
  kopiuj_kolumny(obj, kopia);
  kopia["zGML"] = int64_t{kind};
  const std::string znacznik(stamp);
  auto attr_kopii = attr_obiektu(obj);

  // For kind 2 a change stores a plain copy without end dates, and the live object doesn't get a
  // new version.
  const bool zmiana = tryb == tryb_archiwum::zmiana && kind != 2;
  if (tryb == tryb_archiwum::usuniecie) {
    attr_kopii.root().set_text("koniecWersjaObiekt", znacznik);
    attr_kopii.root().set_text("koniecObiekt", znacznik);
    kopia["koniecObiekt"] = data_ze_znacznika(stamp);
    kopia["koniecWerObiekt"] = data_ze_znacznika(stamp);
    // The mark keeps the origin of the removed version: 0 becomes 6, 4 becomes 7, and any other
    // kind, such as 3, becomes 5.
    kopia["zGML"] = int64_t{kind == 0 ? 6 : kind == 4 ? 7 : 5};
    kopia["Attr"] = attr_kopii.write();
  } else if (zmiana) {
    attr_kopii.root().set_text("koniecWersjaObiekt", znacznik);
    kopia["koniecWerObiekt"] = data_ze_znacznika(stamp);
    kopia["Attr"] = attr_kopii.write();
  }

  const int64_t id = db.add("ArchObj", kopia, true);
  // The live object keeps its version, so that the caller does not store a new version whose
  // predecessor is lost.
  if (id <= 0) return std::unexpected(kit::error{db.db().last_error()});
  if (zmiana) {
    // Attr is parsed again from the live record because attr_kopii already carries the end of the
    // old version, which must not get into the new one. The same stamp closes the old version and
    // opens this one, leaving no gap.
    auto attr = attr_obiektu(obj);
    attr.root().set_text("wersjaId", znacznik);
    attr.root().set_text("startWersjaObiekt", znacznik);
    obj["Attr"] = attr.write();
    obj["zGML"] = int64_t{3};
    obj["startWerObiekt"] = data_ze_znacznika(stamp);
    obj["koniecWerObiekt"] = kit::value{};
  }
  return id;
}

kit::result<int64_t> archiwizuj_obj(const kontekst& k, kit::db::record& obj, int kind, tryb_archiwum tryb,
                                    std::string_view stamp) {
  if (!k.Database) return -1;
  return archiwizuj_obj(*k.Database, kodek(k), obj, kind, tryb, stamp);
}

int rodzaj_wersji(const kit::db::record& obj) {
  // An object without a mark counts as kind 0, so its removal is archived as 6.
  const auto& z = obj["zGML"];
  return kit::is_null(z) ? 0 : var_int(z);
}

kit::result<int64_t> archiwizuj_id(const kontekst& k, int64_t id, tryb_archiwum tryb, std::string_view stamp) {
  if (!k.Database) return -1;
  auto obj = k.Database->retrieve("Obj", "id=?", {id});
  if (!obj) return -1;
  // The record read here is local and is not written back, so the archive row is the only thing
  // this call stores.
  return archiwizuj_obj(k, *obj, rodzaj_wersji(*obj), tryb, stamp);
}

// The column "uk" holds the central meridian of the county's PL-2000 zone, so "21" gives 2178. The
// result is 0 when the county, the column or a known zone is missing.
int epsg_z_teryt(const kontekst& k, std::string_view teryt) {
  auto* t = wiersz_powiatu(k, teryt);
  if (!t || t->find_field("uk") < 0) return 0;
  const std::string uk = obetnij_spacje(t->as_text("uk"));
  if (uk == "15") return 2176;
  if (uk == "18") return 2177;
  if (uk == "21") return 2178;
  if (uk == "24") return 2179;
  return 0;
}

}  // namespace dira
