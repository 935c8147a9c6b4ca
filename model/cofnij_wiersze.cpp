/*
 * Records whole rows for undo with INSERT ... SELECT inside the database and puts them back. An
 * entry's UndoStan says what to restore: undo_stan_wiersz holds the row's contents, undo_stan_brak
 * says the row did not exist. operacja_wierszy opens a transaction and notes the highest ids; its
 * steps call przed on each row before changing it, and zakoncz records the rows added since and
 * commits. przywroc_wiersze applies a group and replaces each entry with its opposite, so the same
 * call serves undo and redo. Document rows go through the separate table UndoDok.
 */
#include "model/cofnij_wiersze.h"

#include <algorithm>

#include "common/konwersje.h"
#include "kit/db/sql_text.h"
#include "kit/db/store.h"
#include "kit/utf8.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace {

using kit::db::quote_identifier;

/// Only these tables take part: Obj and ArchObj (rows of objects) and Dok (documents that hang
/// on objects, kept in their own entry table).
std::optional<std::string> tabela_wpisu(std::string_view t) {
  // The fixed spelling is returned because later code compares table names exactly; "obj" and
  // "Obj" must give the same key in m_zapisane and m_granice.
  if (kit::same_name(t, "Obj")) return std::string("Obj");
  if (kit::same_name(t, "ArchObj")) return std::string("ArchObj");
  if (kit::same_name(t, "Dok")) return std::string("Dok");
  return std::nullopt;
}

bool dokument(const std::string& tabela) { return tabela == "Dok"; }

/// The quoted columns of a row of `tabela` (all but ID) as the project model lists them (an
/// object row's for Obj and ArchObj), each after `alias.` when one is given.
std::string kolumny(const kit::db::store& db, const std::string& tabela, std::string_view alias = {}) {
  // Columns Typ and Attr with alias o give o."Typ", o."Attr". The order is the schema's each time,
  // which lets the column list of an INSERT line up with that of its SELECT.
  std::string out;
  const std::string przed = alias.empty() ? std::string() : std::string(alias) + ".";
  if (const auto* t = db.schema().find(dokument(tabela) ? "Dok" : "Obj"))
    for (const auto& c : t->columns) out += (out.empty() ? "" : ", ") + przed + quote_identifier(c.name);
  return out;
}

std::string kolumny_obiektu(const kit::db::store& db, std::string_view alias = {}) {
  return kolumny(db, "Obj", alias);
}

// The SELECT appended by the caller must supply the row's columns and then the six values in
// exactly this order.
std::string wstaw_do_undo(const std::string& kolumny) {
  return "INSERT INTO \"Undo\" (" + kolumny +
         ", \"UndoId\", \"UndoNazwa\", \"UndoGrupa\", \"UndoTyp\", \"UndoTabela\", \"UndoStan\") ";
}

std::string wstaw_do_undo_dok(const std::string& kolumny) {
  return "INSERT INTO \"UndoDok\" (" + kolumny + ", \"UndoId\", \"UndoGrupa\", \"UndoTyp\", \"UndoStan\") ";
}

// An empty table gives 0, a valid boundary, so failure is reported as -1.
int64_t najwiekszy_id(kit::db::store& db, const std::string& tabela) {
  const auto t = db.execute_list("SELECT ifnull(max(\"ID\"), 0) FROM " + quote_identifier(tabela));
  if (!t || t->rows.empty()) return -1;
  const auto* v = std::get_if<int64_t>(&t->rows[0][0]);
  return v ? *v : -1;
}

}  // namespace

grupa_cofania_wierszy::grupa_cofania_wierszy(kit::db::store& db, std::string nazwa)
    : m_db(db), m_nazwa(std::move(nazwa)), m_klucz(nowy_guid()) {}

bool grupa_cofania_wierszy::przed(std::string_view tabela, int64_t id) {
  const auto t = tabela_wpisu(tabela);
  if (!t) return false;
  // Only the first call for a row writes an entry: if row 7 is edited twice in one operation, undo
  // must return to its state before the first edit, so the second call just reports success.
  if (!m_zapisane.insert({*t, id}).second) return true;
  const std::string k = kolumny(m_db, *t);
  // The statement also succeeds when no row has the id, inserting nothing; the change count turns
  // that case into a failure.
  const bool ok =
      (dokument(*t) ? m_db.execute(wstaw_do_undo_dok(k) + "SELECT " + k + ", \"ID\", ?, 0, " +
                                       std::to_string(undo_stan_wiersz) + " FROM \"Dok\" WHERE \"ID\"=?",
                                   {m_klucz, id})
                    : m_db.execute(wstaw_do_undo(k) + "SELECT " + k + ", \"ID\", ?, ?, 0, ?, " +
                                       std::to_string(undo_stan_wiersz) + " FROM " + quote_identifier(*t) +
                                       " WHERE \"ID\"=?",
                                   {m_nazwa, m_klucz, *t, id})) &&
      m_db.db().changes() == 1;
  // The mark is taken back, or a later call would report as recorded a row that has no entry.
  if (!ok) m_zapisane.erase({*t, id});
  return ok;
}

// Notes the highest ID now, so that zamknij can recognise the rows added afterwards: with a
// boundary of 120, rows from 121 on count as new. Documents are refused, since zamknij writes
// object entries only.
bool grupa_cofania_wierszy::od_teraz_nowe(std::string_view tabela) {
  const auto t = tabela_wpisu(tabela);
  if (!t || dokument(*t)) return false;
  // Asked again for a table the group already watches (a step calling it on top of its
  // operation's own call): the first boundary holds, or the rows added after the second would be
  // recorded twice and a redo would add them and take them away again.
  for (const auto& [g, max] : m_granice)
    if (g == *t) return true;
  const int64_t max = najwiekszy_id(m_db, *t);
  if (max < 0) return m_ok = false;
  m_granice.emplace_back(*t, max);
  return true;
}

// Has to run after the operation's last insert, because it records the new rows that exist at this
// moment. One failed table does not stop the others, but m_ok stays false. Clearing the boundaries
// keeps a second call from recording the same rows again.
bool grupa_cofania_wierszy::zamknij() {
  const std::string k = kolumny_obiektu(m_db);
  for (const auto& [t, max] : m_granice)
    if (!m_db.execute(wstaw_do_undo(k) + "SELECT " + k + ", \"ID\", ?, ?, 0, ?, " + std::to_string(undo_stan_brak) +
                          " FROM " + quote_identifier(t) + " WHERE \"ID\">? ORDER BY \"ID\"",
                      {m_nazwa, m_klucz, t, max}))
      m_ok = false;
  m_granice.clear();
  return m_ok;
}

operacja_wierszy::operacja_wierszy(kit::db::store& db, std::string_view nazwa, bool lokalnie)
    : m_sync(lokalnie ? std::optional<kit::db::sync_guard>(std::in_place, db) : std::nullopt),
      m_tx(db.db().begin(kit::db::tx_kind::immediate)),
      m_grupa(db, std::string(nazwa)) {
  // Nothing is thrown on failure: the operation is then not ok, and zakoncz rolls it back.
  m_ok = m_tx.active() && m_grupa.od_teraz_nowe("Obj") && m_grupa.od_teraz_nowe("ArchObj");
}

// The entries for new rows are written before the commit, so the changes and their undo entries
// are stored together or not at all.
bool operacja_wierszy::zakoncz() {
  if (m_ok && m_grupa.zamknij() && m_tx.commit()) return true;
  m_tx.rollback();
  return false;
}

bool grupa_wierszy(kit::db::store& db, std::string_view grupa) {
  const auto v = db.one_field_value("Undo", "ID", "(UndoGrupa=?) and (UndoStan in (1,2))", {std::string(grupa)});
  return v.has_value();
}

// The entries are read into memory first because the loop adds new ones under the same UndoGrupa,
// which must not be processed in this run. Any failure returns nullopt before the commit.
std::optional<std::vector<std::string>> przywroc_wiersze(kit::db::store& db, std::string_view grupa) {
  struct wpis {
    int64_t id = 0, id_wiersza = 0, typ = 0, stan = 0;
    std::string tabela, klasa;
  };
  std::vector<wpis> wpisy;
  {
    const auto t = db.execute_list(
        "SELECT \"ID\", \"UndoId\", ifnull(\"UndoTyp\",0), \"UndoStan\", \"UndoTabela\", \"Typ\" FROM \"Undo\" "
        "WHERE (\"UndoGrupa\"=?) AND (\"UndoStan\" IN (1,2)) ORDER BY \"ID\"",
        {std::string(grupa)});
    if (!t) return std::nullopt;
    for (const auto& r : t->rows)
      wpisy.push_back({std::get<int64_t>(r[0]), var_int(r[1]), var_int(r[2]), var_int(r[3]), var_txt(r[4]),
                       var_txt(r[5])});
  }
  const std::string k = kolumny_obiektu(db);
  auto tx = db.db().begin(kit::db::tx_kind::immediate);
  if (!tx.active()) return std::nullopt;
  std::vector<std::string> klasy;
  for (const auto& w : wpisy) {
    const auto tab = tabela_wpisu(w.tabela);
    if (!tab) return std::nullopt;
    const std::string t = quote_identifier(*tab);
    // The opposite entry gets the other type: undoing entries of type 0 leaves type 1 for redo,
    // and redoing those leaves type 0 again.
    const int64_t inny_typ = w.typ == 0 ? 1 : 0;
    // Decides both the kind of opposite entry and the statement that restores the row. When the
    // row is absent, the opposite entry copies its columns from the entry being applied, which
    // preserves Typ for the list of classes.
    const bool jest = db.one_field_value(*tab, "ID", "\"ID\"=?", {w.id_wiersza}).has_value();
    // The entry that will undo this restore: the row as it is now, or its absence.
    const bool zapisany =
        jest ? db.execute(wstaw_do_undo(k) + "SELECT " + kolumny_obiektu(db, "o") +
                              ", o.\"ID\", u.\"UndoNazwa\", u.\"UndoGrupa\", ?, ?, " +
                              std::to_string(undo_stan_wiersz) + " FROM " + t + " o, \"Undo\" u WHERE o.\"ID\"=? AND u.\"ID\"=?",
                          {inny_typ, *tab, w.id_wiersza, w.id})
             : db.execute(wstaw_do_undo(k) + "SELECT " + k + ", \"UndoId\", \"UndoNazwa\", \"UndoGrupa\", ?, " +
                              "\"UndoTabela\", " + std::to_string(undo_stan_brak) + " FROM \"Undo\" WHERE \"ID\"=?",
                          {inny_typ, w.id});
    if (!zapisany) return std::nullopt;
    bool ok = true;
    // For row 121 added by the operation, undo finds a brak entry, saves the row and deletes it.
    // Redo then finds no row 121, notes its absence and inserts it under its old ID, taken from
    // UndoId.
    if (w.stan == undo_stan_brak)
      ok = !jest || db.execute("DELETE FROM " + t + " WHERE \"ID\"=?", {w.id_wiersza});
    else if (jest)
      ok = db.execute("UPDATE " + t + " SET (" + k + ") = (SELECT " + k + " FROM \"Undo\" WHERE \"ID\"=?) WHERE \"ID\"=?",
                      {w.id, w.id_wiersza});
    else
      ok = db.execute("INSERT INTO " + t + " (\"ID\", " + k + ") SELECT \"UndoId\", " + k +
                          " FROM \"Undo\" WHERE \"ID\"=?",
                      {w.id});
    // The applied entry is removed, so the group is left with the opposite entries alone.
    if (!ok || !db.execute("DELETE FROM \"Undo\" WHERE \"ID\"=?", {w.id})) return std::nullopt;
    // Each class of a touched Obj row is returned once; ArchObj rows are not reported.
    if (*tab == "Obj" && !w.klasa.empty() && std::find(klasy.begin(), klasy.end(), w.klasa) == klasy.end())
      klasy.push_back(w.klasa);
  }
  // The group's document rows, the same way from their own entry table.
  if (db.schema().find("UndoDok")) {
    // This runs in the transaction opened above, so documents and objects are restored together.
    const auto t = db.execute_list(
        "SELECT \"ID\", \"UndoId\", ifnull(\"UndoTyp\",0), \"UndoStan\" FROM \"UndoDok\" "
        "WHERE (\"UndoGrupa\"=?) AND (\"UndoStan\" IN (1,2)) ORDER BY \"ID\"",
        {std::string(grupa)});
    if (!t) return std::nullopt;
    const std::string kd = kolumny(db, "Dok");
    for (const auto& r : t->rows) {
      const int64_t id = std::get<int64_t>(r[0]), id_wiersza = var_int(r[1]), stan = var_int(r[3]);
      const int64_t inny_typ = var_int(r[2]) == 0 ? 1 : 0;
      const bool jest = db.one_field_value("Dok", "ID", "\"ID\"=?", {id_wiersza}).has_value();
      const bool zapisany =
          jest ? db.execute(wstaw_do_undo_dok(kd) + "SELECT " + kolumny(db, "Dok", "o") +
                                ", o.\"ID\", u.\"UndoGrupa\", ?, " + std::to_string(undo_stan_wiersz) +
                                " FROM \"Dok\" o, \"UndoDok\" u WHERE o.\"ID\"=? AND u.\"ID\"=?",
                            {inny_typ, id_wiersza, id})
               : db.execute(wstaw_do_undo_dok(kd) + "SELECT " + kd + ", \"UndoId\", \"UndoGrupa\", ?, " +
                                std::to_string(undo_stan_brak) + " FROM \"UndoDok\" WHERE \"ID\"=?",
                            {inny_typ, id});
      if (!zapisany) return std::nullopt;
      bool ok = true;
      if (stan == undo_stan_brak)
        ok = !jest || db.execute("DELETE FROM \"Dok\" WHERE \"ID\"=?", {id_wiersza});
      else if (jest)
        ok = db.execute("UPDATE \"Dok\" SET (" + kd + ") = (SELECT " + kd +
                            " FROM \"UndoDok\" WHERE \"ID\"=?) WHERE \"ID\"=?",
                        {id, id_wiersza});
      else
        ok = db.execute("INSERT INTO \"Dok\" (\"ID\", " + kd + ") SELECT \"UndoId\", " + kd +
                            " FROM \"UndoDok\" WHERE \"ID\"=?",
                        {id});
      if (!ok || !db.execute("DELETE FROM \"UndoDok\" WHERE \"ID\"=?", {id})) return std::nullopt;
    }
  }
  if (!tx.commit()) return std::nullopt;
  // An empty list is still a success; only nullopt means that nothing was committed.
  return klasy;
}

int64_t usun_obiekty_klasy(kit::db::store& db, operacja_wierszy& op, std::string_view typ) {
  if (!op.ok()) return 0;
  const auto stare = db.execute_list("select id from obj where typ=? order by id", {std::string(typ)});
  if (!stare) {
    op.blad();
    return 0;
  }
  int64_t n = 0;
  for (size_t i = 0; op.ok() && i < stare->rows.size(); ++i) {
    const int64_t id = var_int(stare->rows[i][0]);
    // przed must come first, since it copies the row that remove deletes. A failure marks the
    // operation, which zakoncz then rolls back.
    if (!op.grupa().przed("Obj", id) || !db.remove("Obj", id)) op.blad();
    ++n;
  }
  return n;
}

// Records the matching rows before they are changed. A NULL Dira counts as 0, so dodi 0 takes in
// both. The ids are collected first and the cursor goes out of scope before przed starts writing.
bool zapamietaj_redakcje(kit::db::store& db, operacja_wierszy& op, int64_t id, int dodi) {
  std::vector<int64_t> stare;
  {
    auto kursor = db.fill_prepare("Obj", "(redakcja=?) and (ifnull(Dira,0)=?)", {id, int64_t{dodi}}, "id,typ");
    kit::db::record r;
    while (kursor.fill_one(r)) {
      const std::string typ = var_txt(r["Typ"]);
      if (wiersz_redakcji(typ)) stare.push_back(r.id);
    }
  }
  for (const int64_t s : stare)
    if (!op.grupa().przed("Obj", s)) return false;
  return true;
}

// zapis does its writing inside the operation's transaction and signals success with a positive
// id. Zero or less rolls back everything it wrote, and a failed commit also returns 0, so a
// positive result means the work was stored.
int64_t jako_operacja(const kontekst& k, std::string_view nazwa, const std::function<int64_t()>& zapis) {
  if (!k.Database) return 0;
  operacja_wierszy op(*k.Database, nazwa, k.lokalnie);
  const int64_t id = op.ok() ? zapis() : 0;
  if (id <= 0) op.blad();
  return op.zakoncz() ? id : 0;
}

}  // namespace dira
