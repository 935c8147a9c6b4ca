/*
 * Fills tables with land-use classes and compares two versions of a parcel. def_tab_uzytki lays a
 * table out, then rows go in through wiersz, either from attributes numbered _1, _2 and so on
 * (flat_klu) or from linked class objects read one by one. The choice between the two sources
 * depends on whether the project is a 2021 one. The comparison needs no project: it reads both
 * attribute documents into temporary tables and walks them in step.
 */
#include "model/uzytki.h"

#include <cmath>
#include <string>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/sql_mem.h"
#include "model/nazwy_gml2021.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace dira {

namespace {

// Text longer than four characters stays as it is; only shorter text is filled up.
std::string pad4(std::string s) {
  if (s.size() < 4) s.append(4 - s.size(), ' ');
  return s;
}

// Fixed-width parts make the text order follow OFU, then OZU, then OZK: "R", "R", "IVa" gives "R
// R   IVa ". OFU "N" is keyed as "Z" and so moves behind the other letters, while the OFU column
// itself keeps "N".
std::string klucz(const std::string& ofu, const std::string& ozu, const std::string& ozk) {
  return (pad4(ofu == "N" ? "Z" : ofu) + pad4(ozu) + pad4(ozk)).substr(0, 12);
}

// An absent or empty precision counts as "1".
std::string dzp(const kontekst& k, const kit::json::doc* attr) {
  const std::string v = json_txt(kodek(k).nazwa(czlon_rej::dokladnosc_pola), attr);
  return v.empty() ? "1" : v;
}

void wiersz(kit::mem::table& t, int64_t id, const std::string& ofu, const std::string& ozu, const std::string& ozk,
            const std::string& pew, const std::string& uom, const std::string& dz, const std::string& sort) {
  t.append();
  t.set("id", id);
  t.set("OFU", ofu);
  t.set("OZU", ozu);
  t.set("OZK", ozk);
  t.set("PEW_STR", pew);
  // The area is stored twice: PEW_STR keeps the text as written, which the comparison needs, and
  // PEW holds its number.
  t.set("PEW", txt_float_wiodacy(pew));
  t.set("UOM", uom);
  t.set("DZP", dz);
  t.set("SORT", sort);
  t.post();
}

/// The flat numbered classes (`dz` the area precision of every row); stops at the first n whose
/// four value keys are all empty.
void flat_klu(const kit::json::doc* attr, kit::mem::table& t, int64_t first_id, bool with_key, const std::string& dz) {
  // Row ids run on from first_id: with 50, the classes 1 to 3 get 50, 51 and 52.
  for (int n = 1; n <= 999; ++n) {
    const std::string s = std::to_string(n);
    const std::string ofu = json_txt("OFU_" + s, attr), ozu = json_txt("OZU_" + s, attr),
                      ozk = json_txt("OZK_" + s, attr), pew = json_txt("powierzchnia_" + s, attr);
    // A gap ends the reading: with _1 and _3 filled but _2 empty, only _1 is read. A unit alone
    // does not keep a number alive.
    if (ofu.empty() && ozu.empty() && ozk.empty() && pew.empty()) break;
    wiersz(t, first_id + n - 1, ofu, ozu, ozk, pew, json_txt("powierzchnia#uom_" + s, attr), dz,
           with_key ? klucz(ofu, ozu, ozk) : std::string());
  }
}

// Any unit other than "ha" and "a" is taken as square metres; "0.0512" in ha gives 512.
double m2(const std::string& text, const std::string& unit) {
  double v = txt_float_wiodacy(text);
  if (unit == "ha") v *= 10000;
  else if (unit == "a") v *= 100;
  return v;
}

bool rowne_pow(const std::string& a, const std::string& b, const std::string& unit, bool tolerant) {
  if (!tolerant) return a == b;
  return zaokraglij(std::fabs(m2(a, unit) - m2(b, unit)), 0) <= 1;
}

}  // namespace

void dz_klu(const kontekst& k, int id, kit::mem::table& table) { dz_klu_wer(k, id, table, 0); }

void dz_klu_wer(const kontekst& k, int id, kit::mem::table& table, int arch_id) {
  // Laid out before the project is checked, so a caller without a project still gets a valid empty
  // table.
  def_tab_uzytki(table);
  auto* client = k.Database;
  if (!client) return;
  table.disable_controls();
  table.disable_indexes();
  const bool arch = arch_id > 0;
  if (kodek(k).gml2021()) {
    auto row = client->retrieve(arch ? "ArchObj" : "Obj", "(id=?)", {kit::value(int64_t{arch ? arch_id : id})}, "id,attr");
    if (row) {
      auto attr = kol_json(*row, "Attr");
      if (attr) flat_klu(&*attr, table, id, true, dzp(k, &*attr));
    }
  } else {
    auto row = client->retrieve("Obj", "(id=?)", {kit::value(int64_t{id})}, "id,attr,links");
    if (row) {
      auto attr = kol_json(*row, "Attr");
      auto links = kol_json(*row, "Links");
      const std::string dz = dzp(k, wsk(attr));
      for (const auto& g : link_cele(wsk(links), "klasouzytekWGranicachDzialki")) {
        auto klasa = obj_po_gml_id(k, g, "id,attr");
        // A link whose target is not found gives no row.
        if (!klasa) continue;
        auto ka = kol_json(*klasa, "Attr");
        const auto* d = wsk(ka);
        // Here the row takes the class object's own id, and its sort key stays empty.
        wiersz(table, klasa->id, json_txt("OFU", d), json_txt("OZU", d), json_txt("OZK", d),
               json_txt("powierzchniaEwidencyjnaKlasouzytku", d), json_txt("powierzchniaEwidencyjnaKlasouzytku#uom", d),
               dz, "");
      }
    }
  }
  table.enable_indexes();
  // The index is chosen before first(), so that the cursor lands on the first row in sort order.
  table.set_index_name("sort");
  table.first();
  table.enable_controls();
}

void ob_klu(const kontekst& k, const kit::db::record& obj, kit::mem::table& table) {
  auto attr = kol_json(obj, "Attr");
  attr_klu(k, wsk(attr), table);
}

void attr_klu(const kontekst& k, const kit::json::doc* attr, kit::mem::table& table) {
  def_tab_uzytki(table);
  if (!k.Database || !attr) return;
  table.disable_controls();
  // Without a sort key the rows stay in the order of their numbers, with ids from 1.
  flat_klu(attr, table, 1, false, dzp(k, attr));
  table.first();
  table.enable_controls();
}

bool dz_rozne_pow_klu(const kit::json::doc* attr1, const kit::json::doc* attr2, bool tolerant) {
  std::string unit = json_txt("poleEwidencyjne#uom", attr1);
  if (unit.empty()) unit = "ha";
  if (!rowne_pow(json_txt("poleEwidencyjne", attr1), json_txt("poleEwidencyjne", attr2), unit, tolerant)) return true;
  kit::mem::table t1, t2;
  // The documents are read directly; the area precision plays no part in the comparison.
  def_tab_uzytki(t1);
  def_tab_uzytki(t2);
  if (attr1) flat_klu(attr1, t1, 1, false, {});
  if (attr2) flat_klu(attr2, t2, 1, false, {});
  // The counts must match before the loop below, which tests only t1 for its end.
  if (t1.record_count() != t2.record_count()) return true;
  t1.first();
  t2.first();
  // Row n is compared with row n, so the same classes numbered in another order count as a
  // difference.
  for (; !t1.eof(); t1.next(), t2.next()) {
    if (t1.as_text("OFU") != t2.as_text("OFU") || t1.as_text("OZU") != t2.as_text("OZU") ||
        t1.as_text("OZK") != t2.as_text("OZK"))
      return true;
    if (!rowne_pow(t1.as_text("PEW_STR"), t2.as_text("PEW_STR"), unit, tolerant)) return true;
  }
  return false;
}

}  // namespace dira
