/*
 * Stores, lists, orders, replaces and exports the operat's documents, which are told from other
 * rows of Dok by a typ above 1000. Their order rests on the Sort key with id as the tie-break, and
 * both the list and the moves read it that way. A move loads ids and keys, turns the ids into
 * positions and hands them to one helper, which rewrites a single key where it can. Changes that
 * take several statements run in a transaction and return before the commit when a step fails.
 */
#include "correspondence/operat.h"

#include <algorithm>
#include <fstream>

#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "kit/db/store.h"
#include "kit/io/files.h"
#include "kit/json/iso8601.h"
#include "kit/utf8.h"

namespace dira {

bool wczytaj_operat(kit::db::store& db, kit::mem::table& t) {
  const auto w = sql_do_mem(&db, t,
                            "select id,typ,nazwa,grupa,data, data_dok,dir, opis,rozmiar,sort from dok where (typ>1000) "
                            "order by sort, id");
  if (!w) return false;
  // These two are no columns of dok, so they are added once the select has set up the table.
  t.add_field({"nr", kit::mem::ftype::int32, 0});
  t.add_field({"nr_do", kit::mem::ftype::int32, 0});
  return true;
}

std::expected<int64_t, blad_operatu> zapisz_plik_operatu(kit::db::store& db, const std::filesystem::path& plik,
                                                        std::string_view nazwa, std::string_view opis, double sort,
                                                        std::string_view tag) {
  const auto bajty = kit::io::read_file_bytes(plik);
  // Leaving here, before the record is built, means an unreadable file changes nothing in the
  // project.
  if (!bajty) return std::unexpected(blad_operatu::plik);
  auto r = db.new_record("Dok");
  r["Typ"] = int64_t{typ_dokumentu_operatu};
  r["Data"] = kit::json::now_local();
  r["Rozmiar"] = static_cast<int64_t>(bajty->size());
  r["Nazwa"] = std::string(nazwa);
  r["Opis"] = std::string(opis);
  r["Sort"] = sort;
  if (!tag.empty()) r["Tag"] = std::string(tag);
  const auto* b = reinterpret_cast<const std::byte*>(bajty->data());
  r["Dok"] = kit::blob(b, b + bajty->size());
  // A served project keeps the content in its database: the row says so (Dir 1), as the
  // other surveyors' programs read it. Row and content go in one statement, so neither is
  // ever left without the other, and the id is the one this insert made.
  r["Dir"] = int64_t{db.db().is_server() ? 1 : 0};
  const int64_t id = db.add("Dok", r);
  if (id <= 0) return std::unexpected(blad_operatu::baza);
  return id;
}

std::optional<double> ostatni_sort_operatu(kit::db::store& db) {
  const auto r = db.execute_list("select sort from dok where typ>1000 order by sort desc, id desc limit 1");
  if (!r || r->rows.empty() || kit::is_null(r->rows[0][0])) return std::nullopt;
  return var_float(r->rows[0][0]);
}

// A last key of 35 gives 45; a failed select counts like an empty operat and gives 10.
double nastepny_sort_operatu(kit::db::store& db) { return ostatni_sort_operatu(db).value_or(0) + 10; }

namespace {

// One document as the moves see it; a missing Sort counts as 0.
struct pozycja {
  int64_t id;
  double sort;
};

std::vector<pozycja> pozycje(kit::db::store& db) {
  std::vector<pozycja> p;
  const auto r = db.execute_list("select id, sort from dok where typ>1000 order by sort, id");
  // A failed select looks like an empty operat: the moves then find no document and return false.
  if (!r) return p;
  for (const auto& row : r->rows) p.push_back({var_int(row[0]), kit::is_null(row[1]) ? 0.0 : var_float(row[1])});
  return p;
}

// Puts the document at position `z` to position `na` of the new order and writes keys: the
// mean of its new neighbours when it lies strictly between them, else 10, 20, 30 ... for all.
bool przestaw(kit::db::store& db, std::vector<pozycja> p, size_t z, size_t na) {
  // Two different positions within the list mean at least two documents, so the neighbour read
  // below exists at either end.
  if (z == na || z >= p.size() || na >= p.size()) return false;
  const pozycja m = p[z];
  p.erase(p.begin() + static_cast<std::ptrdiff_t>(z));
  p.insert(p.begin() + static_cast<std::ptrdiff_t>(na), m);
  const bool pierwszy = na == 0, ostatni = na + 1 == p.size();
  // Keys 10, 20, 30 with the last moved to the front: the order is 30, 10, 20, so k0 = 10 - 10 =
  // 0, k1 = 10 and the new key is 5. The first moved to the end gets the mean of 30 and 40, 35.
  const double k0 = pierwszy ? p[na + 1].sort - 10 : p[na - 1].sort;
  const double k1 = ostatni ? p[na - 1].sort + 10 : p[na + 1].sort;
  const double srodek = (k0 + k1) / 2;
  // Renumbering writes row by row; the commit at the end keeps a failed write from leaving half
  // the keys new and half old.
  auto tx = db.db().begin();
  // Keys 10, 10, 10 give a mean of 10, which is not above its neighbour; two doubles too close to
  // hold a value between them fail the same way.
  if (k0 < srodek && srodek < k1) {
    if (!db.update_field("Dok", m.id, "Sort", srodek)) return false;
  } else {
    for (size_t i = 0; i < p.size(); ++i)
      if (!db.update_field("Dok", p[i].id, "Sort", static_cast<double>((i + 1) * 10))) return false;
  }
  return tx.commit();
}

std::optional<size_t> miejsce(const std::vector<pozycja>& p, int64_t id) {
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i].id == id) return i;
  return std::nullopt;
}

}  // namespace

std::vector<int64_t> kolejnosc_operatu(kit::db::store& db) {
  std::vector<int64_t> r;
  for (const auto& p : pozycje(db)) r.push_back(p.id);
  return r;
}

bool przesun_dokument(kit::db::store& db, int64_t id, int kierunek) {
  const auto p = pozycje(db);
  const auto z = miejsce(p, id);
  if (!z || kierunek == 0) return false;
  // Tested before the position is lowered: it is unsigned, and 0 - 1 would wrap to a huge number.
  if (kierunek < 0 && *z == 0) return false;
  if (kierunek > 0 && *z + 1 >= p.size()) return false;
  return przestaw(db, p, *z, kierunek < 0 ? *z - 1 : *z + 1);
}

// With A, B, C, D, dropping A on C gives B, C, A, D, and dropping D on B gives A, D, B, C.
bool upusc_dokument(kit::db::store& db, int64_t id, int64_t cel) {
  const auto p = pozycje(db);
  const auto z = miejsce(p, id);
  const auto c = miejsce(p, cel);
  if (!z || !c || *z == *c) return false;
  // Removing the dragged one shifts the rows below it up by one: the target's place then is
  // "just above the target" when it stood above, "just below" when it stood below.
  return przestaw(db, p, *z, *c);
}

bool usun_dokumenty(kit::db::store& db, const std::vector<int64_t>& ids) {
  auto tx = db.db().begin();
  // The condition on typ spares rows of Dok that are not operat documents, even if their id is
  // passed.
  for (const int64_t id : ids)
    if (!db.execute("delete from Dok where id=? and typ>1000", {id})) return false;
  return tx.commit();
}

bool zamien_plik_dokumentu(kit::db::store& db, int64_t id, std::span<const std::byte> bajty) {
  // One transaction for both, so Rozmiar cannot disagree with the stored bytes when the second
  // write fails.
  auto tx = db.db().begin();
  if (!db.update_blob("Dok", id, "Dok", bajty)) return false;
  if (!db.update_field("Dok", id, "Rozmiar", static_cast<int64_t>(bajty.size()))) return false;
  return tx.commit();
}

std::string nazwa_pliku_dokumentu(std::string_view tekst) {
  std::string s(tekst);
  // "Plan.PDF" becomes "Plan" here and "Plan.pdf" below; the length test keeps size() - 4 from
  // wrapping on shorter texts.
  if (s.size() >= 4 && kit::ascii_lower(s.substr(s.size() - 4)) == ".pdf") s.resize(s.size() - 4);
  return plik_nazwa_popraw(s) + ".pdf";
}

bool zapisz_dokument_do_pliku(kit::db::store& db, int64_t id, const std::filesystem::path& plik) {
  const auto b = db.retrieve_blob("Dok", id, "Dok");
  if (!b) return false;
  return kit::io::write_file_atomic(plik, std::span<const std::byte>(*b));
}

bool zapisz_plik_roboczy(kit::db::store& db, int64_t id, const std::filesystem::path& plik) {
  const auto b = db.retrieve_blob("Dok", id, "Dok");
  if (!b) return false;
  std::ofstream f(plik, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b->data()), static_cast<std::streamsize>(b->size()));
  f.close();
  // Checked after close, which flushes the buffer, so a late write error counts too; a file that
  // did not open has already set the fail state.
  return f.good();
}

}  // namespace dira
