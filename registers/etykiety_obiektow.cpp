/*
 * Writes, replaces and removes the label texts of one layer's objects. Each changing function
 * opens an operacja_wierszy, guards its steps with op.ok(), marks a failure with op.blad() and
 * ends in zakoncz, which fills in the result. Existing rows go to the undo group before they are
 * deleted or updated here. Standard labels are separate rows found through Ref, whereas dynamic
 * labels are texts inside the objects themselves, so the two paths share only the operation
 * handling.
 */
#include "registers/etykiety_obiektow.h"

#include <algorithm>
#include <unordered_set>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/utf8.h"
#include "model/etykiety.h"
#include "model/cofnij_wiersze.h"

namespace dira {

namespace {

constexpr int wiersze_transakcji = 16384;

/// The ids of the main map's labels and leader lines that describe objects of the layer.
std::optional<std::vector<int64_t>> etykiety_obiektow(kit::db::store& db, std::string_view warstwa) {
  // The layer's identifiers are gathered in a set so that one pass over the labels is enough.
  // Empty identifiers are left out; otherwise a label with an empty Ref would match an object
  // without an identifier and be deleted.
  std::unordered_set<std::string> gml;
  const auto o = db.execute_list("select gml_id from obj where typ=?", {std::string(warstwa)});
  // A failed query gives nullopt, distinct from an empty list, so that callers can fail the
  // operation instead of treating the layer as unlabelled.
  if (!o) return std::nullopt;
  for (const auto& r : o->rows)
    if (std::string g = var_txt(r[0]); !g.empty()) gml.insert(std::move(g));
  const auto e = db.execute_list(
      "select id, ref from obj where (ifnull(Dira,0)=0) and ((typ=?) or (typ=?)) order by id",
      {std::string("Etykieta"), std::string("Odnosnik")});
  if (!e) return std::nullopt;
  std::vector<int64_t> ids;
  for (const auto& r : e->rows)
    if (gml.count(var_txt(r[1]))) ids.push_back(var_int(r[0]));
  return ids;
}

// Each row is handed to the undo group while it still exists, then removed. The first failure
// stops the loop with earlier rows already deleted, so the caller must mark the operation with
// op.blad().
bool usun(kit::db::store& db, operacja_wierszy& op, const std::vector<int64_t>& ids) {
  for (const int64_t id : ids)
    if (!op.grupa().przed("Obj", id) || !db.remove("Obj", id)) return false;
  return true;
}

wynik_etykiet_warstwy zakoncz(operacja_wierszy& op, wynik_etykiet_warstwy w) {
  w.grupa = op.grupa().klucz();
  w.ok = op.zakoncz();
  // Without a commit the rows counted so far do not stand, so both counts return to 0.
  if (!w.ok) w.etykiet = w.usunietych = 0;
  return w;
}

}  // namespace

std::vector<std::string> atrybuty_warstwy(kit::db::store& db, std::string_view warstwa) {
  std::vector<std::string> nazwy;
  auto c = db.fill_prepare("Obj", "typ=? order by id", {std::string(warstwa)}, "id,attr");
  kit::db::record r;
  int z_trescia = 0;
  // The limit is tested before the fetch, so no twelfth row with content is read. Rows with
  // unreadable or empty attributes do not count towards it.
  while (z_trescia < 11 && c.fill_one(r)) {
    auto d = kit::json::doc::parse(var_txt(r["Attr"]));
    if (!d || d->root().size() == 0) continue;
    ++z_trescia;
    const auto root = d->root();
    for (size_t i = 0; i < root.size() && nazwy.size() < 999; ++i) {
      std::string n(root.name(i));
      // Only the two nil suffixes are cut: "pole#nilReason" becomes "pole", while a member with
      // another suffix, such as "pole#uom", stays a name of its own.
      if (const size_t h = n.find('#'); h != std::string::npos) {
        const std::string_view s = kit::trim(std::string_view(n).substr(h + 1));
        if (s == "nilReason" || s == "xsi:nil") n.resize(h);
      }
      // A linear search keeps the names in the order found, and the list is short enough for it.
      if (std::find(nazwy.begin(), nazwy.end(), n) == nazwy.end()) nazwy.push_back(std::move(n));
    }
  }
  return nazwy;
}

std::string tekst_etykiety_pol(const kit::json::doc* attr, std::string_view pole1, std::string_view pole2,
                               std::string_view separator) {
  std::string t = pole1.empty() ? std::string() : json_txt(pole1, attr);
  if (!pole2.empty()) t += std::string(separator) + json_txt(pole2, attr);
  return t;
}

std::string pytanie_usun_etykiety(std::string_view warstwa) {
  return "Czy na pewno chcesz usunąć etykiety dla obiektów z warstwy \"" + std::string(warstwa) + "\"?";
}

wynik_etykiet_warstwy wstaw_etykiety_standardowe(const kontekst& k, const etykiety_warstwy& u) {
  auto* db = k.Database;
  if (!db || u.warstwa.empty()) return {};
  operacja_wierszy op(*db, "Etykiety warstwy " + u.warstwa, k.lokalnie);
  wynik_etykiet_warstwy w;
  if (op.ok()) {
    const auto stare = etykiety_obiektow(*db, u.warstwa);
    if (!stare || !usun(*db, op, *stare)) op.blad();
    else w.usunietych = static_cast<int64_t>(stare->size());
  }
  if (op.ok()) {
    // Counted after the old labels are gone, so the difference holds new rows only: 40 before and
    // 65 after gives 25. Labels of other layers are in both counts and cancel out.
    const int64_t przed = var_int(db->execute_list("select count(*) from obj where typ=?", {std::string("Etykieta")})
                                      ->rows[0][0]);
    if (!etykiety_dla_warstwy(k, u.warstwa, u.pole1, u.pole2, u.separator, u.wysokosc, u.kolor, u.polozenie))
      op.blad();
    else
      w.etykiet = var_int(db->execute_list("select count(*) from obj where typ=?", {std::string("Etykieta")})
                              ->rows[0][0]) -
                  przed;
  }
  return zakoncz(op, w);
}

wynik_etykiet_warstwy wstaw_etykiety_dynamiczne(const kontekst& k, const etykiety_warstwy& u) {
  auto* db = k.Database;
  if (!db || u.warstwa.empty()) return {};
  // Read first, then write: the batch must not run under an open read of the same table.
  std::vector<std::pair<int64_t, std::string>> teksty;
  {
    auto c = db->fill_prepare("Obj", "typ=? order by id", {u.warstwa}, "id,etykieta,attr");
    kit::db::record r;
    while (c.fill_one(r)) {
      const auto d = kit::json::doc::parse(var_txt(r["Attr"]));
      std::string t = tekst_etykiety_pol(d ? &*d : nullptr, u.pole1, u.pole2, u.separator);
      // An object whose text is already right is skipped, so it is neither rewritten nor counted,
      // and a repeated run with the same settings finds nothing to write.
      if (t != var_txt(r["Etykieta"])) teksty.emplace_back(r.id, std::move(t));
    }
  }
  operacja_wierszy op(*db, "Etykiety warstwy " + u.warstwa, k.lokalnie);
  wynik_etykiet_warstwy w;
  // Every affected row goes to the undo group before the batch starts, since the group needs the
  // old text.
  for (size_t i = 0; op.ok() && i < teksty.size(); ++i)
    if (!op.grupa().przed("Obj", teksty[i].first)) op.blad();
  if (op.ok()) {
    // The records carry only the id and the new text, so the column list given to update must stay
    // limited to etykieta.
    auto b = db->start_batch("Obj", wiersze_transakcji);
    for (const auto& [id, t] : teksty) {
      auto r = db->new_record("Obj");
      r.id = id;
      r["Etykieta"] = t;
      b.update(r, "etykieta");
    }
    if (!b.send()) op.blad();
    // Set even when the batch failed; zakoncz clears it if the operation does not commit.
    w.etykiet = static_cast<int64_t>(teksty.size());
  }
  return zakoncz(op, w);
}

wynik_etykiet_warstwy usun_etykiety_warstwy(const kontekst& k, std::string_view warstwa) {
  auto* db = k.Database;
  if (!db || warstwa.empty()) return {};
  operacja_wierszy op(*db, "Usunięcie etykiet warstwy " + std::string(warstwa), k.lokalnie);
  wynik_etykiet_warstwy w;
  if (op.ok()) {
    const auto ids = etykiety_obiektow(*db, warstwa);
    // An empty list is no error: usun then returns true and the operation ends normally with 0
    // rows removed.
    if (!ids || !usun(*db, op, *ids)) op.blad();
    else w.usunietych = static_cast<int64_t>(ids->size());
  }
  return zakoncz(op, w);
}

}  // namespace dira
