/*
 * Finds the sheets of an atlas that show a parcel and keeps a sheet's rendered page as a row of
 * the project's Dok table. mapy_atlasu reads the map ids out of the matching objects' JSON
 * attributes; an id of that kind is the key (Idd) under which zapisz_arkusz_atlasu replaces or
 * adds a row of Typ 4. The picture is read from disk before the transaction begins, so an
 * unreadable file leaves the database untouched.
 */
#include "reports/atlas_raportu.h"

#include <QDateTime>
#include <fstream>
#include <iterator>

#include "common/json_attr.h"
#include "model/czlony_wlasne.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace dira {

std::vector<int64_t> mapy_atlasu(kit::db::store& db, std::string_view atlas, std::string_view idd) {
  std::vector<int64_t> out;
  const auto r = db.execute_list("select Attr from Obj where (Typ=?) and (" + kodek_obj::schemat_2021().sql(czlon_rej::id_dzialki) +
                                     "=?)",
                                 {"ATLAS_" + std::string(atlas), std::string(idd)});
  if (!r) return out;
  for (const auto& row : r->rows) {
    const auto a = kit::json::doc::parse(kit::to_text(row[0]));
    if (!a) continue;
    // An id of 0 counts as no map and is left out, as is an object whose attributes do not parse.
    if (const int id = json_int(czl::id_mapy, &*a)) out.push_back(id);
  }
  return out;
}

int64_t zapisz_arkusz_atlasu(kit::db::store& db, int64_t id_mapy, const std::filesystem::path& png,
                             std::string_view idd, std::string_view raport, bool serwer) {
  std::ifstream in(png, std::ios::binary);
  if (!in) return 0;
  const std::string bajty((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string teraz = QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
  // The row and its content in one transaction: a served project never keeps a sheet's row
  // without its picture, and the row's id is this connection's, not another surveyor's newest.
  auto tx = db.db().begin();
  if (!tx.active()) return 0;
  // Should several rows match, the one with the lowest ID is rewritten and the others stay as they
  // are.
  const auto jest = db.execute_list("select ID from Dok where (Typ=?) and (Idd=?) order by ID limit 1",
                                    {int64_t{4}, id_mapy});
  if (!jest) return 0;
  int64_t id = 0;
  // The order is that of the columns after Typ in both statements below; the update needs the
  // row's ID appended for its where clause.
  const kit::db::params p{teraz, static_cast<int64_t>(bajty.size()), int64_t{serwer ? 1 : 0}, std::string(idd), id_mapy,
                          std::string(raport)};
  if (!jest->rows.empty()) {
    id = std::get<int64_t>(jest->rows[0][0]);
    auto q = p;
    q.push_back(id);
    if (!db.execute("update Dok set Typ=4, Data=?, Rozmiar=?, Dir=?, Nazwa=?, Idd=?, Opis=? where ID=?", q)) return 0;
  } else {
    if (!db.execute("insert into Dok (Typ, Data, Rozmiar, Dir, Nazwa, Idd, Opis) values (4,?,?,?,?,?,?)", p)) return 0;
    id = db.db().last_insert_id();
  }
  const auto* b = reinterpret_cast<const std::byte*>(bajty.data());
  // The commit is reached only once the blob is written, so a non-zero id means that row and
  // picture were stored together.
  return db.update_blob("Dok", id, "Dok", std::span<const std::byte>(b, bajty.size())) && tx.commit() ? id : 0;
}

}  // namespace dira
