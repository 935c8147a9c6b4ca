/*
 * Keeps the marks as rows of one table shared by all roles, where the condition from warunek_roli
 * confines each statement to the rows of the connection's own role. An object without a mark has
 * no row, so a mark is changed by deleting and inserting inside one transaction. The last two
 * functions run nothing: they return SQL text for callers to build into their own queries over
 * Obj.
 */
#include "model/znaczniki.h"

#include <string>
#include <vector>

#include "kit/db/catalog.h"
#include "kit/db/connection.h"
#include "kit/db/sql_text.h"

namespace dira {
namespace {

constexpr const char* tabela_znacznikow = "ZnacznikiObj";

bool przygotuj_serwer(kit::db::connection& db) {
  // A connection that does not own Obj leaves the rights alone, and that counts as success.
  if (!kit::db::owns_table(db, "Obj")) return true;
  const auto schemat = kit::db::first_text(db, "SELECT current_schema()");
  if (!schemat) return false;
  // The surveyors who write the objects write their own marks too (a project made before the
  // marks had their table gets them here, from its owner).
  const std::string t = kit::db::quote_identifier(*schemat) + "." + kit::db::quote_identifier(tabela_znacznikow);
  // Collects the roles that may update Obj but not yet insert marks, quoted and joined for direct
  // use in GRANT. Once granted, a role drops out of this list, so later opens have nothing to do.
  const auto role = kit::db::first_text(db,
                          "SELECT string_agg(DISTINCT quote_ident(grantee), ', ') FROM information_schema.role_table_grants "
                          "WHERE table_schema = current_schema() AND table_name = 'Obj' AND privilege_type = 'UPDATE' "
                          "AND grantee <> current_user AND grantee <> 'PUBLIC' AND NOT has_table_privilege(grantee, " +
                              kit::db::quote_literal(t) + ", 'INSERT')");
  if (!role || role->empty()) return true;
  // Inserting a row with a serial ID also draws on its sequence, which has rights separate from
  // the table's.
  const auto sekwencja = kit::db::first_text(db, "SELECT pg_get_serial_sequence(" + kit::db::quote_literal(t) + ", 'ID')");
  return db.exec_server_sql("GRANT SELECT, INSERT, UPDATE, DELETE ON " + t + " TO " + *role +
                            (sekwencja && !sekwencja->empty() ? "; GRANT USAGE, SELECT, UPDATE ON SEQUENCE " + *sekwencja +
                                                                    " TO " + *role
                                                              : std::string()));
}

}  // namespace

bool przygotuj_znaczniki(kit::db::connection& db) { return !db.is_server() || przygotuj_serwer(db); }

std::string rola_znacznikow(kit::db::store& db) { return db.db().user_name(); }

namespace {

// The role is written into the text as a literal, not as a parameter, so the caller's own
// placeholders keep their positions. The text must begin with the column name, because
// sql_znacznik puts an alias in front of it.
std::string warunek_roli(kit::db::store& db) { return "\"Rola\" = " + kit::db::quote_literal(rola_znacznikow(db)); }

}  // namespace

bool wyczysc_znaczniki(kit::db::store& db) {
  return db.execute(std::string("DELETE FROM \"") + tabela_znacznikow + "\" WHERE " + warunek_roli(db));
}

bool ustaw_znacznik(kit::db::store& db, int64_t id, int64_t znak) {
  auto tx = db.db().begin();
  if (!tx.active()) return false;
  const std::string t = std::string("\"") + tabela_znacznikow + "\"";
  if (!db.execute("DELETE FROM " + t + " WHERE " + warunek_roli(db) + " AND \"IdObj\" = ?", {id})) return false;
  if (znak != 0 && !db.execute("INSERT INTO " + t + " (\"IdObj\", \"Rola\", \"Tag\") VALUES (?, ?, ?)",
                               {id, rola_znacznikow(db), znak}))
    return false;
  return tx.commit();
}

// The condition runs twice with the same parameters, the second time after the matching marks are
// deleted, so it must not depend on the marks themselves.
bool oznacz_gdzie(kit::db::store& db, std::string_view gdzie, const kit::db::params& p, int64_t znak) {
  auto tx = db.db().begin();
  if (!tx.active()) return false;
  const std::string t = std::string("\"") + tabela_znacznikow + "\"", w(gdzie);
  if (!db.execute("DELETE FROM " + t + " WHERE " + warunek_roli(db) + " AND \"IdObj\" IN (SELECT \"ID\" FROM \"Obj\" WHERE " +
                      w + ")",
                  p))
    return false;
  if (znak != 0 && !db.execute("INSERT INTO " + t + " (\"IdObj\", \"Rola\", \"Tag\") SELECT \"ID\", " +
                                   kit::db::quote_literal(rola_znacznikow(db)) + ", " + std::to_string(znak) + " FROM \"Obj\" WHERE " + w,
                               p))
    return false;
  return tx.commit();
}

int64_t znacznik(kit::db::store& db, int64_t id) {
  // Should an object have several rows for the role, the newest counts.
  const auto r = db.execute_list(std::string("SELECT \"Tag\" FROM \"") + tabela_znacznikow + "\" WHERE " +
                                     warunek_roli(db) + " AND \"IdObj\" = ? ORDER BY \"ID\" DESC LIMIT 1",
                                 {id});
  if (!r || r->rows.empty()) return 0;
  const auto* v = std::get_if<int64_t>(&r->rows[0][0]);
  return v ? *v : 0;
}

// The query using this must name Obj without an alias. Only existing rows are compared, so "=0"
// does not find unmarked objects.
std::string sql_oznaczone(kit::db::store& db, std::string_view porownanie) {
  return std::string("(\"Obj\".\"ID\" IN (SELECT \"IdObj\" FROM \"") + tabela_znacznikow + "\" WHERE " +
         warunek_roli(db) + " AND \"Tag\"" + std::string(porownanie) + "))";
}

std::string sql_znacznik(kit::db::store& db) {
  return std::string("coalesce((SELECT max(\"Tag\") FROM \"") + tabela_znacznikow + "\" z WHERE z.\"IdObj\" = \"Obj\".\"ID\" AND z." +
         warunek_roli(db) + "), 0)";
}

}  // namespace dira
