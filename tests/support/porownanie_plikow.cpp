/*
 * Compares two SQLite files by reading both through SQL and turning names, schema texts and cells
 * into strings. The schema entries of both files go into maps and are matched first; then each
 * selected table found in both is loaded into a key-ordered map, and the two maps are walked side
 * by side. Errors are not thrown: a connection keeps its message in a field, which the comparison
 * checks after opening, after the schema and after each pair of tables, returning it as part of
 * the answer.
 */
#include "support/porownanie_plikow.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace dira::test {

namespace {

// Works byte by byte; the unsigned char parameter matters because tolower is undefined for
// negative char values.
std::string male(std::string s) {
  std::ranges::transform(s, s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

/// A name ('"') or a text ('\'') quoted for SQL.
std::string cytat(std::string_view t, char q = '"') {
  std::string s(1, q);
  // A quote inside the text is doubled, so a"b comes out as "a""b" and cannot end the name early.
  for (char c : t) s += c == q ? std::string(2, q) : std::string(1, c);
  return s + q;
}

/// A value as SQL would write it: the storage class is part of it (1 and 1.0 and '1' differ).
std::string jako_sql(sqlite3_stmt* z, int i) {
  switch (sqlite3_column_type(z, i)) {
    case SQLITE_NULL: return "NULL";
    case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(z, i));
    case SQLITE_FLOAT: {
      char b[40];
      // 17 significant digits tell any two different doubles apart.
      std::snprintf(b, sizeof b, "%.17g", sqlite3_column_double(z, i));
      // %g prints 1.0 as "1", which would look like the integer 1, so it gets ".0"; "1e+20", "0.5"
      // and "inf" hold one of the searched characters and stay as they are.
      return std::string(b) + (std::string_view(b).find_first_of(".eEn") == std::string_view::npos ? ".0" : "");
    }
    case SQLITE_BLOB: {
      // SQLite gives a null pointer for an empty blob; the length is then 0, the loop reads
      // nothing and the result is x''.
      const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(z, i));
      std::string s = "x'";
      for (int k = 0, n = sqlite3_column_bytes(z, i); k < n; ++k) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", p[k]);
        s += b;
      }
      return s + "'";
    }
    default: {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(z, i));
      return cytat(t ? t : "", '\'');
    }
  }
}

// One connection and its last error. The destructor closes the handle, so a copy would close it
// twice.
struct baza {
  sqlite3* db = nullptr;
  std::string blad;
  explicit baza(const std::filesystem::path& p) {
    // Without the CREATE flag a missing file is an error, not a new empty database. SQLite usually
    // sets the handle even when opening fails, so the message can be read from it and the
    // destructor still has to close it.
    if (sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      blad = p.string() + ": " + (db ? sqlite3_errmsg(db) : "cannot open");
      return;
    }
    // A collation of the program's own orders nothing here: bytes will do.
    sqlite3_collation_needed(db, nullptr, [](void*, sqlite3* d, int, const char* nazwa) {
      sqlite3_create_collation(d, nazwa, SQLITE_UTF8, nullptr, [](void*, int n1, const void* a, int n2, const void* b) {
        // The common length is compared first, then the shorter text goes first: "ab" against
        // "abc" gives 2 - 3 = -1.
        const int r = std::char_traits<char>::compare(static_cast<const char*>(a), static_cast<const char*>(b),
                                                      static_cast<size_t>(std::min(n1, n2)));
        return r ? r : n1 - n2;
      });
    });
  }
  ~baza() { sqlite3_close(db); }
  baza(const baza&) = delete;
  baza& operator=(const baza&) = delete;

  /// Rows of a query, each cell as SQL writes it (or, `surowe`, as its bare text); the column
  /// names go to `kolumny` when given.
  std::vector<std::vector<std::string>> wiersze(const std::string& sql, std::vector<std::string>* kolumny = nullptr,
                                                bool surowe = false) {
    std::vector<std::vector<std::string>> w;
    sqlite3_stmt* z = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &z, nullptr) != SQLITE_OK) {
      blad = sql + ": " + sqlite3_errmsg(db);
      return w;
    }
    // Names are taken before the first step, so a table with no rows still reports its columns.
    const int n = sqlite3_column_count(z);
    if (kolumny)
      for (int i = 0; i < n; ++i) kolumny->push_back(sqlite3_column_name(z, i));
    int rc;
    while ((rc = sqlite3_step(z)) == SQLITE_ROW) {
      auto& r = w.emplace_back();
      for (int i = 0; i < n; ++i) {
        if (!surowe) {
          r.push_back(jako_sql(z, i));
          continue;
        }
        // NULL becomes "" here, as for the sql of the automatic indexes in sqlite_master.
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(z, i));
        r.push_back(t ? t : "");
      }
    }
    // The loop also stops on an error; the rows read until then are returned, and only blad tells
    // that they are incomplete.
    if (rc != SQLITE_DONE) blad = sql + ": " + sqlite3_errmsg(db);
    sqlite3_finalize(z);
    return w;
  }
  // Only compiles the query: a WITHOUT ROWID table has no such column and preparing fails. That is
  // an answer, not an error, so blad is left alone.
  bool ma_rowid(const std::string& tabela) {
    sqlite3_stmt* z = nullptr;
    const bool ok =
        sqlite3_prepare_v2(db, ("select rowid from " + cytat(tabela) + " limit 0").c_str(), -1, &z, nullptr) == SQLITE_OK;
    sqlite3_finalize(z);
    return ok;
  }
};

/// A table's rows by key: the rowid, or the primary key's columns of a table without one.
struct tabela {
  std::vector<std::string> kolumny;
  // The key is {rowid, ""} or {0, key values as SQL text}.
  std::map<std::pair<int64_t, std::string>, std::vector<std::string>> wiersze;
};

tabela czytaj(baza& b, const std::string& nazwa) {
  tabela t;
  if (b.ma_rowid(nazwa)) {
    auto w = b.wiersze("select rowid, * from " + cytat(nazwa), &t.kolumny);
    for (auto& r : w) {
      const int64_t k = std::stoll(r[0]);
      r.erase(r.begin());
      t.wiersze[{k, ""}] = std::move(r);
    }
    // The rowid's name goes as its cell did above, keeping names and cells at the same index;
    // after a failed query there is none to remove.
    if (!t.kolumny.empty()) t.kolumny.erase(t.kolumny.begin());
    return t;
  }
  std::vector<std::pair<int, std::string>> klucz;
  for (const auto& r : b.wiersze("select pk, name from pragma_table_info(" + cytat(nazwa, '\'') + ") where pk > 0", nullptr, true))
    klucz.emplace_back(std::stoi(r[0]), r[1]);
  // pk is the column's place in the key, counted from 1, so PRIMARY KEY(b, a) gives b, then a,
  // whatever the table's column order.
  std::ranges::sort(klucz);
  auto w = b.wiersze("select * from " + cytat(nazwa), &t.kolumny);
  for (auto& r : w) {
    std::string k;
    for (const auto& [nr, kol] : klucz) {
      const auto i = static_cast<size_t>(std::ranges::find(t.kolumny, kol) - t.kolumny.begin());
      k += (k.empty() ? "" : ", ") + (i < r.size() ? r[i] : std::string("?"));
    }
    t.wiersze[{0, k}] = std::move(r);
  }
  return t;
}

std::string klucz_txt(const std::pair<int64_t, std::string>& k) {
  return k.second.empty() ? "rowid " + std::to_string(k.first) : "key (" + k.second + ")";
}

}  // namespace

std::string roznice_plikow(const std::filesystem::path& pa, const std::filesystem::path& pb,
                           const std::vector<std::string>& tabele) {
  baza a(pa), b(pb);
  if (!a.blad.empty() || !b.blad.empty()) return a.blad + b.blad + "\n";
  std::set<std::string> wybrane;
  // SQLite's table names ignore case, so both sides are compared in lower case.
  for (const auto& t : tabele) wybrane.insert(male(t));
  const auto wybrana = [&](const std::string& t) { return wybrane.empty() || wybrane.contains(male(t)); };

  std::string w;
  size_t linie = 0;
  const auto powiedz = [&](const std::string& l) {
    // Every difference is counted but only the first 50 are kept; with 53 the closing line says
    // "... 3 more".
    if (++linie <= 50) w += l + "\n";
  };

  // The schema: each entry by its kind and name, its stored text.
  const std::string schemat = "select type, name, tbl_name, sql from sqlite_master order by type, name";
  struct wpis {
    std::string nazwa, tabela, sql;
  };
  std::map<std::pair<std::string, std::string>, wpis> sa, sb;
  // The lower-case name is only for matching; messages use the name as stored.
  for (auto& r : a.wiersze(schemat, nullptr, true)) sa[{r[0], male(r[1])}] = {r[1], r[2], r[3]};
  for (auto& r : b.wiersze(schemat, nullptr, true)) sb[{r[0], male(r[1])}] = {r[1], r[2], r[3]};
  if (!a.blad.empty() || !b.blad.empty()) return a.blad + b.blad + "\n";
  for (const auto& [k, v] : sa)
    if (wybrana(v.tabela)) {
      const auto i = sb.find(k);
      if (i == sb.end()) powiedz("schema: " + k.first + " " + v.nazwa + " only in " + pa.string());
      else if (i->second.sql != v.sql) powiedz("schema: " + k.first + " " + v.nazwa + ": " + v.sql + " / " + i->second.sql);
    }
  for (const auto& [k, v] : sb)
    if (wybrana(v.tabela) && !sa.contains(k))
      powiedz("schema: " + k.first + " " + v.nazwa + " only in " + pb.string());

  // The rows of each table both files have.
  for (const auto& [k, v] : sa) {
    if (k.first != "table" || !wybrana(v.tabela) || !sb.contains(k)) continue;
    if (male(v.sql).starts_with("create virtual")) continue;  // its rows are its shadow tables'
    const auto ta = czytaj(a, v.nazwa), tb = czytaj(b, v.nazwa);
    if (!a.blad.empty() || !b.blad.empty()) return w + a.blad + b.blad + "\n";
    // Past this point both tables have the same columns in the same order, so cells can be paired
    // by index.
    if (ta.kolumny != tb.kolumny) continue;  // told by the schema
    // Both tables' keys in order, each told once.
    auto ia = ta.wiersze.begin(), ib = tb.wiersze.begin();
    // With keys 1, 2, 4 in the first file and 2, 3 in the second: 1 is only in the first, 2 is
    // compared cell by cell, 3 is only in the second, 4 only in the first. The end checks come
    // before each comparison, so a finished side is never read.
    while (ia != ta.wiersze.end() || ib != tb.wiersze.end()) {
      if (ib == tb.wiersze.end() || (ia != ta.wiersze.end() && ia->first < ib->first)) {
        powiedz(v.nazwa + " " + klucz_txt(ia->first) + ": only in " + pa.string());
        ++ia;
      } else if (ia == ta.wiersze.end() || ib->first < ia->first) {
        powiedz(v.nazwa + " " + klucz_txt(ib->first) + ": only in " + pb.string());
        ++ib;
      } else {
        for (size_t c = 0; c < ia->second.size(); ++c)
          if (ia->second[c] != ib->second[c])
            powiedz(v.nazwa + " " + klucz_txt(ia->first) + ": " + ta.kolumny[c] + " " + ia->second[c] + " / " +
                    ib->second[c]);
        ++ia, ++ib;
      }
    }
  }
  if (linie > 50) w += "... " + std::to_string(linie - 50) + " more\n";
  return w;
}

}  // namespace dira::test
