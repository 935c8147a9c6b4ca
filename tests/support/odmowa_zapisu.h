#pragma once
// A write that the project refuses, as a full disk or a peer's rule would, made alike on a
// project file (an SQLite trigger) and on a served project (a trigger of its own server), so
// the tests of a failed write run in the "Serwer/" copies too.

#include <cstddef>
#include <string>

#include "kit/db/connection.h"
#include "kit/db/db_test_util.h"

namespace dira::test {

/// `kiedy` ("insert" or "update") of `tabela` fails with `komunikat`: every row, or with
/// `kolumna` only the row whose value (the new one on insert, the old one on update) is
/// `wartosc`. Columns are named as the server spells them (the file's SQL ignores case).
struct odmowa_zapisu {
  std::string nazwa, kiedy, tabela, komunikat, kolumna = {}, wartosc = {};
};

inline bool odmow_zapisu(kit::db::connection& c, const odmowa_zapisu& o) {
  const std::string wiersz = o.kiedy == "update" ? "old" : "new";
  const auto literal = [](std::string v) {
    for (std::size_t i = 0; (i = v.find('\'', i)) != std::string::npos; i += 2) v.insert(i, 1, '\'');
    return "'" + v + "'";
  };
  if (!c.is_server()) {
    const std::string kiedy = o.kolumna.empty() ? "" : " when " + wiersz + "." + o.kolumna + " = " + literal(o.wartosc);
    return c.exec("create trigger " + o.nazwa + " before " + o.kiedy + " on " + o.tabela + kiedy +
                  " begin select raise(abort, " + literal(o.komunikat) + "); end");
  }
  const std::string kiedy =
      o.kolumna.empty() ? "" : " WHEN (" + wiersz + ".\"" + o.kolumna + "\" = " + literal(o.wartosc) + ")";
  // Made by the project's owner: the surveyor's role of the test copies may not.
  auto wlasciciel = kit::db::test::owner_of(c);
  return wlasciciel && wlasciciel->exec_server_sql("CREATE FUNCTION " + o.nazwa + "_f() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN " +
                           "RAISE EXCEPTION " + literal(o.komunikat) + "; END $f$; CREATE TRIGGER " + o.nazwa +
                           " BEFORE " + o.kiedy + " ON \"" + o.tabela + "\" FOR EACH ROW" + kiedy +
                           " EXECUTE FUNCTION " + o.nazwa + "_f();");
}

/// Takes the refusal `nazwa` of `tabela` away again.
inline bool pozwol_zapisu(kit::db::connection& c, const std::string& nazwa, const std::string& tabela) {
  if (!c.is_server()) return c.exec("drop trigger " + nazwa);
  auto wlasciciel = kit::db::test::owner_of(c);
  return wlasciciel && wlasciciel->exec_server_sql("DROP TRIGGER " + nazwa + " ON \"" + tabela + "\"; DROP FUNCTION " +
                                                   nazwa + "_f();");
}

}  // namespace dira::test
