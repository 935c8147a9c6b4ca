/*
 * Finds parcels by the identifier inside the JSON column attr, follows their JRG2 link to the
 * registration unit's number, and turns area values into text. The single lookups by identifier
 * share one condition with its parameters, and the two functions returning dzialka_numeru share
 * one select. jrg_z_idd goes from parcel row to link to jrg_nr, in Obj first and in ArchObj if
 * asked. Area texts all pass through pow_txt, so the user's choice of metres or hectares also
 * governs dz_pow_txt and pow_liczba.
 */
#include "model/dzialki.h"

#include <charconv>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "model/nazwy_gml2021.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace dira {

namespace {

constexpr const char* parcel_class = "EGB_DzialkaEwidencyjna";
constexpr const char* parcel_where = "(typ=?) and (attr is not null) and (jsonget(attr,'idDzialki')=?)";

// The values are bound by position, so their order must stay that of the question marks in
// parcel_where: class, then identifier.
kit::db::params parcel_params(std::string_view idd) {
  return {kit::value(std::string(parcel_class)), kit::value(std::string(idd))};
}

// The whole text has to be a number. The first comma counts as the decimal sign, so "1,25" gives
// 1.25, while "1,25 ha", "1e3" and an empty text give nothing.
std::optional<double> strict_number(std::string_view text) {
  std::string t(text);
  if (auto p = t.find(','); p != std::string::npos) t[p] = '.';
  if (t.empty()) return std::nullopt;
  const char* b = t.data();
  const char* e = b + t.size();
  // std::from_chars takes a minus but no plus, so a leading plus is stepped over.
  if (*b == '+') ++b;
  double v = 0;
  auto [ptr, ec] = std::from_chars(b, e, v, std::chars_format::fixed);
  if (ec != std::errc() || ptr != e) return std::nullopt;
  return v;
}

// Expects k.Database to be set, which jrg_z_idd tests. Of a parcel linked to several units only
// the first one's number is given.
std::string jrg_z_tabeli(const kontekst& k, std::string_view table, std::string_view idd) {
  auto* db = k.Database;
  auto row = db->retrieve(table, parcel_where, parcel_params(idd), "id,links");
  if (!row) return {};
  auto links = kol_json(*row, "Links");
  const auto unit = link_pierwszy(wsk(links), "JRG2");
  return unit.empty() ? std::string() : jrg_nr(k, unit);
}

}  // namespace

int dz_id_z_idd(const kontekst& k, std::string_view idd) {
  auto* db = k.Database;
  if (!db) return 0;
  auto row = db->retrieve("Obj", parcel_where, parcel_params(idd), "id");
  return row ? static_cast<int>(row->id) : 0;
}

std::string dz_gml_id_z_idd(const kontekst& k, std::string_view idd, int& id) {
  // Set before any test, so that each early return leaves 0 and not the caller's old value.
  id = 0;
  auto* db = k.Database;
  if (!db) return {};
  auto row = db->retrieve("Obj", parcel_where, parcel_params(idd), "id,gml_id");
  if (!row) return {};
  id = static_cast<int>(row->id);
  return kol_txt(*row, "GML_Id");
}

std::string jrg_nr(const kontekst& k, std::string_view gml_id) {
  auto* db = k.Database;
  if (!db) return {};
  auto row = obj_klasy_po_gml_id(k, "EGB_JednostkaRejestrowaGruntow", gml_id, "id,attr");
  if (!row) return {};
  auto attr = kol_json(*row, "Attr");
  return json_txt("idJednostkiRejestrowej", wsk(attr));
}

std::string jrg_z_idd(const kontekst& k, std::string_view idd, bool also_archive) {
  auto* db = k.Database;
  if (!db) return {};
  std::string nr = jrg_z_tabeli(k, "Obj", idd);
  // An empty number may mean no parcel row, no link or a unit without a number; each of these
  // sends the search on to the archive.
  if (nr.empty() && also_archive) nr = jrg_z_tabeli(k, "ArchObj", idd);
  return nr;
}

std::string dz_idd_z_id(const kontekst& k, int id) {
  auto* db = k.Database;
  if (!db) return {};
  auto row = db->retrieve("Obj", "(id=?)", {kit::value(int64_t{id})}, "id,attr");
  if (!row) return {};
  auto attr = kol_json(*row, "Attr");
  return json_txt("idDzialki", wsk(attr));
}

// The number is cut off first, so the sheet is then the end of the text and the 8 characters
// cannot reach into the number: "0001.AR_1.12/3" gives "AR_1" and leaves "12/3" in idd.
std::string idd_nr_arkusz(std::string& idd) {
  const std::string nr = wytnij_ostatni(idd, '.');
  std::string sheet;
  if (auto p = idd.find(".A"); p != std::string::npos) sheet = idd.substr(p + 1, 8);
  idd = nr;
  return sheet;
}

std::string dolacz_srednik(std::string_view a, std::string_view b) {
  if (!a.empty() && !b.empty()) return std::string(a) + "; " + std::string(b);
  return std::string(a.empty() ? b : a);
}

// Converts to the output unit, then rounds. "1234" in "m2" gives 0.1234 ha, or 0.12 with precision
// "2"; "12,5" in "a" gives 1250 with metry set, where precision plays no part.
std::string pow_txt(const kontekst& k, std::string_view value, std::string_view precision, std::string_view unit,
                    bool dot) {
  const auto number = strict_number(value);
  // This return comes before the step for dot, so a comma in such a text stays.
  if (!number) return std::string(value);
  std::string out;
  if (k.opcje_usera.metry) {
    double m2 = *number;
    if (unit == "ha") m2 *= 10000;
    else if (unit == "a") m2 *= 100;
    out = liczba_txt(m2, 0);
  } else {
    double ha = *number;
    if (unit == "a") ha /= 100;
    else if (unit == "m2") ha /= 10000;
    out = liczba_txt(ha, precision == "2" ? 2 : 4);
  }
  if (dot)
    if (auto p = out.find(','); p != std::string::npos) out[p] = '.';
  return out;
}

std::string dz_pow_txt(const kontekst& k, const kit::db::record& obj) {
  auto attr = kol_json(obj, "Attr");
  const auto* d = wsk(attr);
  return pow_txt(k, json_txt(kodek(k).nazwa(czlon_rej::pole_ewidencyjne), d),
                 json_txt(kodek(k).nazwa(czlon_rej::dokladnosc_pola), d),
                 json_txt(kodek(k).nazwa(czlon_rej::pole_ewidencyjne_uom), d), true);
}

// The result is the rounded value as displayed, in the unit the user chose: 0.12344 ha comes back
// as 0.1234, or as 1234 with metry set.
double pow_liczba(const kontekst& k, std::string_view value, std::string_view precision, std::string_view unit) {
  return txt_float_wiodacy(pow_txt(k, value, precision, unit, true));
}

namespace {

// dzialka_z_wiersza reads these columns by position, and the callers append further " and"
// conditions, so keep both the column order and the open end.
constexpr const char* select_dzialek_numeru =
    "select id, gml_id, jsonget(attr,'idDzialki') idd, links from obj where (typ='EGB_DzialkaEwidencyjna')";

dzialka_numeru dzialka_z_wiersza(const std::vector<kit::value>& row) {
  dzialka_numeru d;
  d.id = var_int(row[0]);
  d.gml_id = var_txt(row[1]);
  d.idd = var_txt(row[2]);
  // The units are read from the link as the JSON it is, not cut out of its text.
  const auto links = kit::json::doc::parse(var_txt(row[3]));
  d.jrg = link_cele(links ? &*links : nullptr, "JRG2");
  return d;
}

}  // namespace

std::vector<dzialka_numeru> dzialki_o_numerze(kit::db::store& db, std::string_view numer, std::string_view obreb) {
  std::vector<dzialka_numeru> r;
  const std::string n = obetnij_spacje(numer);
  if (n.empty()) return r;
  std::string sql = select_dzialek_numeru;
  kit::db::params p;
  if (n != "*") {
    // The number's end first, then the exact number: "12" is not "112".
    sql += " and (jsonget(attr,'idDzialki') like ?)";
    p.push_back("%." + n);
    // The precinct narrows only a search by number; with "*" it is not looked at.
    if (!obreb.empty()) {
      sql += " and (jsonget(attr,'idDzialki') like ?)";
      p.push_back(std::string(obreb) + "%");
    }
  }
  sql += " order by idd";
  const auto rows = db.execute_list(sql, p);
  if (!rows) return r;
  for (const auto& row : rows->rows) {
    auto d = dzialka_z_wiersza(row);
    // LIKE ignores the case of ASCII letters and takes % and _ in the typed number as wildcards,
    // so the exact comparison is made here on the number part of the identifier.
    if (n != "*" && id_dz_czesc(d.idd, czesc_id::numer, false) != n) continue;
    r.push_back(std::move(d));
  }
  return r;
}

std::optional<dzialka_numeru> dzialka_numeru_o_id(kit::db::store& db, int64_t id) {
  const auto rows = db.execute_list(std::string(select_dzialek_numeru) + " and (id=?)", {id});
  if (!rows || rows->rows.empty()) return std::nullopt;
  return dzialka_z_wiersza(rows->rows.front());
}

}  // namespace dira
