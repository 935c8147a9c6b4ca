/*
 * Turns SQL written for SQLite into PostgreSQL's, cuts a script into statements, and builds the
 * set-up script the rewritten SQL leans on. to_postgres first makes a plain table of an R-tree,
 * then one pass from left to right copies the text and changes what differs. There is no parse
 * tree: the pass remembers the last word, the depth of parentheses and a stack of open calls.
 * schema_names, keyed in lower case, gives the schema's spelling and decides whether a
 * double-quoted word is a name. Functions the pass writes, such as kit_substr, are defined by
 * pg_schema_setup, so the two change together.
 */
#include "kit/db/sql_dialect.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <regex>
#include <string>
#include <unordered_set>
#include <vector>

namespace kit::db::detail {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Bytes with the high bit set count as letters, so a UTF-8 name stays one word.
bool word_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }
bool word_char(char c) { return word_start(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '$'; }

// Doubling the inner quote keeps the name whole: a"b becomes "a""b". literal does the same with
// single quotes, O'Brien giving 'O''Brien'.
std::string quoted(std::string_view name) {
  std::string s = "\"";
  for (char c : name) {
    if (c == '"') s += '"';
    s += c;
  }
  return s + "\"";
}

std::string literal(std::string_view text) {
  std::string s = "'";
  for (char c : text) {
    if (c == '\'') s += '\'';
    s += c;
  }
  return s + "'";
}

// Words of SQL itself: never taken for a table's or column's name, whatever the schema holds.
const std::unordered_set<std::string>& keywords() {
  // In lower case, as word() looks them up. A column that shares one of these words gets the
  // schema's spelling only when the query double-quotes it, since quoted_word does not look here.
  static const std::unordered_set<std::string> k = {
      "abort", "add", "all", "alter", "and", "as", "asc", "autoincrement", "begin", "between", "bigint", "blob", "by",
      "cascade", "case", "cast", "check", "collate", "column", "commit", "conflict", "constraint", "create", "cross",
      "current_date", "current_time", "current_timestamp", "default", "deferred", "delete", "desc", "distinct",
      "double", "drop", "else", "end", "escape", "except", "exclusive", "exists", "false", "filter", "first", "float",
      "foreign", "from", "full", "glob", "group", "having", "if", "ignore", "immediate", "in", "index", "inner",
      "insert", "integer", "intersect", "into", "is", "isnull", "join", "key", "last", "left", "like", "limit", "not",
      "notnull", "null", "nulls", "of", "offset", "on", "or", "order", "outer", "over", "partition", "pragma",
      "precision", "primary", "real", "recursive", "references", "release", "replace", "returning", "right",
      "rollback", "savepoint", "select", "set", "table", "temp", "temporary", "text", "then", "to", "transaction",
      "true", "union", "unique", "update", "using", "values", "view", "virtual", "when", "where", "window", "with",
      "without", "schema"};
  return k;
}

// A renamed call that is still open. push_call adds it before its '(' is read, and the matching
// ')' takes it off, so the innermost such call is at the back.
struct call {
  int depth;       // the parenthesis depth inside the call
  int cast_args;   // how many leading arguments are cast to text (-1: all)
  int arg = 0;
};

// Good for one run, since run() moves the output away. It keeps a view of the input and a
// reference to the names, so both must outlive it.
class rewriter {
 public:
  rewriter(std::string_view in, const schema_names& names) : m_in(in), m_names(names) {}

  pg_text run() {
    while (m_i < m_in.size()) step();
    pg_text r;
    r.parameters = m_parameters;
    r.changes_schema = m_ddl_seen;
    r.first_word = m_first_word;
    // An INSERT alone in its text, with no RETURNING of its own and into a table with an id
    // column, is made to return that id: `INSERT INTO notes(body) VALUES (?)` ends in `RETURNING
    // "ID"` when the schema spells it so. With several statements m_first_word is the last one's,
    // hence the count.
    if (m_statements == 1 && m_first_word == "INSERT" && !m_returning && !m_insert_table.empty()) {
      const auto t = m_names.columns.find(m_insert_table);
      if (t != m_names.columns.end())
        if (const auto id = t->second.find("id"); id != t->second.end()) {
          while (!m_out.empty() && (std::isspace(static_cast<unsigned char>(m_out.back())) || m_out.back() == ';'))
            m_out.pop_back();
          m_out += " RETURNING " + quoted(id->second);
          r.returning_id = id->second;
          r.insert_table = m_names.names.at(m_insert_table);
          r.gives_id = gives_id();
        }
    }
    r.sql = std::move(m_out);
    return r;
  }

 private:
  /// The INSERT writes the table's ID: its column list names it, or it has none and gives
  /// every column (VALUES or SELECT, not DEFAULT VALUES).
  bool gives_id() const {
    // Reads the input, not the output, from just after the table's name: for `("Name", ID)` the
    // second piece, trimmed of blanks and quotes, is id and the answer is true.
    size_t j = skip_space(m_after_table);
    if (j >= m_in.size() || m_in[j] != '(') return upper(word_at(j)) != "DEFAULT";
    const size_t close = m_in.find(')', j);
    std::string_view list = m_in.substr(j + 1, close == std::string_view::npos ? std::string_view::npos : close - j - 1);
    while (!list.empty()) {
      const size_t comma = list.find(',');
      std::string_view name = list.substr(0, comma);
      while (!name.empty() && (std::isspace(static_cast<unsigned char>(name.front())) || name.front() == '"'))
        name.remove_prefix(1);
      while (!name.empty() && (std::isspace(static_cast<unsigned char>(name.back())) || name.back() == '"'))
        name.remove_suffix(1);
      if (lower(name) == "id") return true;
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
    return false;
  }

  char peek(size_t ahead = 0) const { return m_i + ahead < m_in.size() ? m_in[m_i + ahead] : '\0'; }

  size_t skip_space(size_t j) const {
    while (j < m_in.size() && std::isspace(static_cast<unsigned char>(m_in[j]))) ++j;
    return j;
  }

  std::string_view word_at(size_t j) const {
    if (j >= m_in.size() || !word_start(m_in[j])) return {};
    size_t e = j;
    while (e < m_in.size() && word_char(m_in[e])) ++e;
    return m_in.substr(j, e - j);
  }

  void new_statement_word(const std::string& w) {
    ++m_statements;
    // Overwritten by each statement, as m_ddl is, while m_ddl_seen stays true for the rest of the
    // text once a CREATE, ALTER or DROP was met.
    m_first_word = w;
    m_ddl = w == "CREATE" || w == "ALTER" || w == "DROP";
    m_ddl_seen = m_ddl_seen || m_ddl;
    // In these every double-quoted word is a name, as a savepoint's is.
    m_names_only = m_ddl || w == "SAVEPOINT" || w == "RELEASE" || w == "ROLLBACK";
  }

  void step() {
    // Each branch must move m_i on, or run() would not end. Strings and comments are taken first,
    // so nothing inside them is rewritten.
    const char c = m_in[m_i];
    if (c == '\'') return copy_string('\'');
    if (c == '"') return quoted_word();
    if (c == '-' && peek(1) == '-') {
      const size_t e = m_in.find('\n', m_i);
      const size_t end = e == std::string_view::npos ? m_in.size() : e;
      m_out.append(m_in.substr(m_i, end - m_i));
      m_i = end;
      return;
    }
    if (c == '/' && peek(1) == '*') {
      const size_t e = m_in.find("*/", m_i + 2);
      const size_t end = e == std::string_view::npos ? m_in.size() : e + 2;
      m_out.append(m_in.substr(m_i, end - m_i));
      m_i = end;
      return;
    }
    if (c == '?') return parameter();
    if (c == ';') {
      m_at_start = true;
      m_out += c;
      ++m_i;
      return;
    }
    if ((c == 'x' || c == 'X') && peek(1) == '\'') return blob_literal();
    if (std::isdigit(static_cast<unsigned char>(c))) {
      const size_t from = m_i;
      while (m_i < m_in.size() && (word_char(m_in[m_i]) || m_in[m_i] == '.')) ++m_i;
      // `WHERE 1 ORDER BY a` becomes `WHERE (1 <> 0) ORDER BY a`; in `WHERE 1 = a` the '=' tells
      // condition_ends that the number is an operand, and it is copied as it is.
      const std::string_view number = m_in.substr(from, m_i - from);
      // SQLite takes a number for a condition ("where 1"); the server wants a truth value.
      if (condition_word(m_prev_word) && condition_ends(m_i))
        m_out += "(" + std::string(number) + " <> 0)";
      else
        m_out += number;
      m_prev_word.clear();
      return;
    }
    if (word_start(c)) return word();
    if (c == '(') {
      // The depth goes up before the test because push_call recorded the depth inside the call.
      // `substr(a, 2)` thus becomes `kit_substr((a)::text, 2)`: the cast opens here and closes at
      // the comma.
      ++m_depth;
      m_out += c;
      ++m_i;
      if (!m_calls.empty() && m_calls.back().depth == m_depth) open_arg();
      return;
    }
    if (c == ',' && !m_calls.empty() && m_calls.back().depth == m_depth) {
      close_arg();
      m_out += c;
      ++m_i;
      ++m_calls.back().arg;
      open_arg();
      return;
    }
    if (c == ')') {
      if (!m_calls.empty() && m_calls.back().depth == m_depth) {
        close_arg();
        m_calls.pop_back();
      }
      --m_depth;
      m_out += c;
      ++m_i;
      return;
    }
    // Blanks leave the previous word standing, so NOT and LIKE are seen as a pair however far
    // apart; an operator clears it.
    if (!std::isspace(static_cast<unsigned char>(c))) m_prev_word.clear();
    m_prev_dot = c == '.';
    m_out += c;
    ++m_i;
  }

  static bool condition_word(const std::string& w) {
    return w == "WHERE" || w == "AND" || w == "OR" || w == "NOT" || w == "HAVING" || w == "WHEN";
  }
  /// Nothing of an expression follows the text up to `at`: its end, a clause or a connective.
  bool condition_ends(size_t at) const {
    while (at < m_in.size() && std::isspace(static_cast<unsigned char>(m_in[at]))) ++at;
    if (at >= m_in.size() || m_in[at] == ')' || m_in[at] == ';') return true;
    size_t e = at;
    while (e < m_in.size() && word_char(m_in[e])) ++e;
    const std::string w = upper(m_in.substr(at, e - at));
    return w == "ORDER" || w == "GROUP" || w == "LIMIT" || w == "AND" || w == "OR" || w == "THEN";
  }

  bool casting() const {
    const call& k = m_calls.back();
    return k.cast_args < 0 || k.arg < k.cast_args;
  }
  void open_arg() {
    if (casting()) m_out += '(';
  }
  void close_arg() {
    if (casting()) m_out += ")::text";
  }

  void copy_string(char quote) {
    size_t j = m_i + 1;
    for (; j < m_in.size(); ++j) {
      if (m_in[j] == quote) {
        if (j + 1 < m_in.size() && m_in[j + 1] == quote) {
          ++j;
          continue;
        }
        break;
      }
    }
    const size_t end = std::min(j + 1, m_in.size());
    m_out.append(m_in.substr(m_i, end - m_i));
    m_i = end;
    m_prev_word.clear();
    m_prev_dot = false;
  }

  void parameter() {
    ++m_i;
    int n = 0;
    bool numbered = false;
    while (m_i < m_in.size() && std::isdigit(static_cast<unsigned char>(m_in[m_i]))) {
      n = n * 10 + (m_in[m_i++] - '0');
      numbered = true;
    }
    // `? ? ?1` gives $1 $2 $1, and `?5 ?` gives $5 $6: a bare one is numbered one past the highest
    // so far. m_parameters ends as that highest number, not a count of marks.
    if (!numbered) n = m_parameters + 1;  // as SQLite numbers a bare '?'
    m_parameters = std::max(m_parameters, n);
    m_out += "$" + std::to_string(n);
    m_prev_word.clear();
  }

  void blob_literal() {
    const size_t e = m_in.find('\'', m_i + 2);
    const size_t end = e == std::string_view::npos ? m_in.size() : e;
    // x'0aff' becomes '\x0aff'::bytea, the server's hex form of bytes.
    m_out += "'\\x";
    m_out.append(m_in.substr(m_i + 2, end - m_i - 2));
    m_out += "'::bytea";
    m_i = std::min(end + 1, m_in.size());
    m_prev_word.clear();
  }

  // The collations of the project's connections, by their SQLite names.
  static std::string collation(std::string_view name) {
    // BINARY and ISO8601 both become "C", the server's order by bytes. An unlisted name goes on
    // unquoted, which the server reads in lower case.
    const std::string u = upper(name);
    if (u == "SYSTEMNOCASE" || u == "NOCASE") return "systemnocase";
    if (u == "POLISH") return "polish";
    if (u == "BINARY" || u == "ISO8601") return "\"C\"";
    return std::string(name);
  }

  // The branches go from the surest reading to the last resort. After COLLATE the word is a
  // collation; in CREATE and the like it is a name even when the schema lacks it, as the table
  // being made may be; elsewhere a known word takes the schema's spelling and an unknown one turns
  // into a string, `"abc"` into 'abc'.
  void quoted_word() {
    size_t j = m_i + 1;
    std::string name;
    for (; j < m_in.size(); ++j) {
      if (m_in[j] == '"') {
        if (j + 1 < m_in.size() && m_in[j + 1] == '"') {
          name += '"';
          ++j;
          continue;
        }
        break;
      }
      name += m_in[j];
    }
    m_i = std::min(j + 1, m_in.size());
    if (m_at_start) {
      m_at_start = false;
      new_statement_word(upper(name));
    }
    if (m_prev_word == "COLLATE") {
      m_out += collation(name);
    } else if (m_names_only) {
      // A name spelled in another case than the schema's ("ref" for Ref, as SQLite allows)
      // is the schema's name.
      const auto it = m_names.names.find(lower(name));
      m_out += quoted(it != m_names.names.end() ? it->second : name);
    } else if (const auto it = m_names.names.find(lower(name)); it != m_names.names.end()) {
      m_out += quoted(it->second);
    } else {
      // SQLite's rule: a double-quoted word that names nothing is a string.
      m_out += literal(name);
    }
    if (m_after_into) {
      m_insert_table = lower(name);
      m_after_table = m_i;
      m_after_into = false;
    }
    m_prev_word.clear();
    m_prev_dot = false;
  }

  // The order of the tests matters: the statement's first word sets the flags the later ones read,
  // INTO, COLLATE and LIKE leave early, then calls and column types are renamed, and what is left
  // may be a schema name. A word after a dot is neither call nor type, but can still be a name.
  void word() {
    const size_t start = m_i;
    while (m_i < m_in.size() && word_char(m_in[m_i])) ++m_i;
    const std::string_view w = m_in.substr(start, m_i - start);
    const std::string u = upper(w);
    const std::string l = lower(w);
    const bool after_dot = m_prev_dot;
    m_prev_dot = false;
    if (m_at_start) {
      m_at_start = false;
      new_statement_word(u);
      if (u == "PRAGMA") {
        // Settings of SQLite's own; the server has its own or none.
        const size_t e = m_in.find(';', m_i);
        m_i = e == std::string_view::npos ? m_in.size() : e;
        return;
      }
      if (u == "BEGIN") {
        m_out += "BEGIN";
        const size_t j = skip_space(m_i);
        const std::string next = upper(word_at(j));
        // SQLite's lock modes are no words of the server's BEGIN, so they are dropped: `BEGIN
        // IMMEDIATE` becomes `BEGIN`.
        if (next == "IMMEDIATE" || next == "EXCLUSIVE" || next == "DEFERRED") m_i = j + next.size();
        m_prev_word = u;
        return;
      }
    }
    const size_t after = skip_space(m_i);
    const bool is_call = after < m_in.size() && m_in[after] == '(';
    std::string prev = m_prev_word;
    m_prev_word = u;
    if (u == "RETURNING") m_returning = true;
    if (m_first_word == "INSERT" && u == "INTO") {
      m_after_into = true;
      m_out.append(w);
      return;
    }
    if (prev == "COLLATE") {
      m_out += collation(w);
      return;
    }
    if (u == "LIKE") {
      // SQLite's LIKE ignores case; the server's does not, and refuses a case-insensitive
      // collation: a plain byte collation and ILIKE instead.
      const size_t at = prev == "NOT" ? m_prev_word_at : m_out.size();
      // `a LIKE ?` becomes `a COLLATE "C" ILIKE $1`. With NOT the collation has to go before the
      // word already written, at m_prev_word_at: `a COLLATE "C" NOT ILIKE $1`.
      m_out.insert(at, "COLLATE \"C\" ");
      m_out += "ILIKE";
      m_prev_word_at = m_out.size();
      return;
    }
    m_prev_word_at = m_out.size();
    if (is_call && !after_dot) {
      // SQLite's ifnull takes values of any two kinds; the server's coalesce wants one, and
      // ifnull(number, 'text') is how the project shows a missing number.
      if (l == "ifnull") return last_argument_is_text(after) ? push_call("coalesce", 1) : void(m_out += "coalesce");
      // The cast lets a number or another type match kit_substr's text parameter. kit_printf takes
      // an array of text, so all its arguments are cast; kit_typeof has one overload per type, so
      // a cast there would hide the very type it has to tell.
      if (l == "substr") return push_call("kit_substr", 1);
      if (l == "printf") return push_call("kit_printf", -1);
      if (l == "typeof") return push_call("kit_typeof", 0);
      if (l == "zeroblob") return push_call("kit_zeroblob", 0);
    }
    if (m_ddl && !after_dot) {
      if (u == "INTEGER") {
        // Looks ahead in the input for PRIMARY KEY and an optional AUTOINCREMENT; 7, 3 and 13 are
        // the lengths of those words. m_i moves only once PRIMARY KEY is found, so a plain INTEGER
        // becomes bigint with the rest left for later steps. BY DEFAULT lets an INSERT still give
        // its own ID.
        size_t j = skip_space(m_i);
        if (upper(word_at(j)) == "PRIMARY") {
          j = skip_space(j + 7);
          if (upper(word_at(j)) == "KEY") {
            j = skip_space(j + 3);
            if (upper(word_at(j)) == "AUTOINCREMENT") j += 13;
            m_i = j;
            m_out += "bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY ";
            return;
          }
        }
        return void(m_out += "bigint");
      }
      if (u == "FLOAT" || u == "REAL") return void(m_out += "double precision");
      if (u == "DOUBLE" && upper(word_at(skip_space(m_i))) != "PRECISION") return void(m_out += "double precision");
      if (u == "BLOB") return void(m_out += "bytea");
    }
    // A table's name before its column list is no call: INSERT INTO t(...), CREATE INDEX ... ON t(...).
    const bool table_name = m_after_into || m_ddl;
    if (m_after_into) {
      m_insert_table = l;
      m_after_table = m_i;
      m_after_into = false;
    }
    // `select body from notes` becomes `select "Body" from "Notes"` when the schema spells them
    // so; unquoted, the server would fold them to lower case. A word before '(' counts as a
    // function, save where a table's name can stand.
    if ((!is_call || table_name) && !keywords().contains(l))
      if (const auto it = m_names.names.find(l); it != m_names.names.end()) return void(m_out += quoted(it->second));
    m_out.append(w);
  }

  /// The call's last argument (its '(' at `open`) is a string literal.
  bool last_argument_is_text(size_t open) const {
    // In `ifnull(f(a, 'x'), 'none')` the comma at depth 1 sets `last`, so the answer rests on
    // 'none' alone. Strings are jumped over, so a comma or parenthesis inside one is not counted;
    // a doubled quote reads as two strings back to back.
    int depth = 0;
    size_t last = open + 1;
    for (size_t j = open; j < m_in.size(); ++j) {
      const char c = m_in[j];
      if (c == '\'' || c == '"') {
        const size_t e = m_in.find(c, j + 1);
        if (e == std::string_view::npos) return false;
        j = e;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (--depth == 0) return m_in[skip_space(last)] == '\'';
      } else if (c == ',' && depth == 1) {
        last = j + 1;
      }
    }
    return false;
  }

  void push_call(const char* name, int cast_args) {
    // Writes the name only. The caller has checked that '(' follows, and step() reaches it next,
    // at the depth recorded here.
    m_out += name;
    m_calls.push_back({m_depth + 1, cast_args});
  }

  std::string_view m_in;
  const schema_names& m_names;
  size_t m_i = 0;
  std::string m_out;
  int m_parameters = 0;
  int m_depth = 0;
  std::vector<call> m_calls;
  bool m_at_start = true;
  bool m_ddl = false;
  bool m_ddl_seen = false;
  bool m_names_only = false;
  bool m_returning = false;
  bool m_after_into = false;
  bool m_prev_dot = false;
  int m_statements = 0;
  std::string m_first_word;
  std::string m_insert_table;
  size_t m_after_table = 0;  // in the input, just after the INSERT's table name
  // In upper case. Strings, numbers and operators clear it; blanks, comments and parentheses do
  // not, so in `WHERE (1)` the number still follows WHERE.
  std::string m_prev_word;
  size_t m_prev_word_at = 0;
};

}  // namespace

namespace {

// An R-tree of SQLite is a plain table on the server: its first column the row's key, the
// others its bounds; the box queries (minX <= ? AND maxX >= ? ...) mean the same on it.
std::optional<std::string> rtree_as_table(std::string_view sql) {
  // `CREATE VIRTUAL TABLE "Box" USING rtree("ID", "minX", "maxX")` becomes `CREATE TABLE "Box"
  // ("ID" INTEGER PRIMARY KEY, "minX" REAL, "maxX" REAL)`. These are still SQLite's types: the
  // rewriter then makes bigint and double precision of them.
  static const std::regex rtree(R"(^\s*CREATE\s+VIRTUAL\s+TABLE\s+(\S+)\s+USING\s+rtree\s*\(([^)]*)\)\s*;?\s*$)",
                                std::regex::icase);
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_match(sql.begin(), sql.end(), m, rtree)) return std::nullopt;
  std::string out = "CREATE TABLE " + m[1].str() + " (";
  const std::string columns = m[2].str();
  size_t from = 0;
  for (bool first = true; from <= columns.size(); first = false) {
    const size_t comma = std::min(columns.find(',', from), columns.size());
    std::string name = columns.substr(from, comma - from);
    // For a blank piece find gives npos: the first erase empties the name, and npos + 1 wraps to 0
    // in the second.
    name.erase(0, name.find_first_not_of(" \t\r\n"));
    name.erase(name.find_last_not_of(" \t\r\n") + 1);
    out += (first ? "" : ", ") + name + (first ? " INTEGER PRIMARY KEY" : " REAL");
    from = comma + 1;
  }
  return out + ")";
}

}  // namespace

pg_text to_postgres(std::string_view sqlite_sql, const schema_names& names) {
  if (const auto table = rtree_as_table(sqlite_sql)) return rewriter(*table, names).run();
  return rewriter(sqlite_sql, names).run();
}

// The pieces are views into sql, without their ';', so the text must outlive them. Blank pieces
// are left out; one that holds only a comment stays.
std::vector<std::string_view> split_statements(std::string_view sql) {
  std::vector<std::string_view> out;
  size_t start = 0;
  const auto push = [&](size_t end) {
    const std::string_view piece = sql.substr(start, end - start);
    if (piece.find_first_not_of(" \t\r\n") != std::string_view::npos) out.push_back(piece);
    start = end + 1;
  };
  for (size_t j = 0; j < sql.size(); ++j) {
    const char c = sql[j];
    if (c == '\'' || c == '"') {
      const size_t e = sql.find(c, j + 1);  // a doubled quote is two strings back to back: the same
      j = e == std::string_view::npos ? sql.size() : e;
    } else if (c == '-' && j + 1 < sql.size() && sql[j + 1] == '-') {
      const size_t e = sql.find('\n', j);
      j = e == std::string_view::npos ? sql.size() : e;
    } else if (c == '/' && j + 1 < sql.size() && sql[j + 1] == '*') {
      const size_t e = sql.find("*/", j + 2);
      j = e == std::string_view::npos ? sql.size() : e + 1;
    } else if (c == '$' && j + 1 < sql.size() && (sql[j + 1] == '$' || word_start(sql[j + 1]))) {
      // A dollar-quoted body ($$ ... $$, $f$ ... $f$) of the server's own SQL.
      const size_t tag_end = sql.find('$', j + 1);
      if (tag_end == std::string_view::npos) continue;
      const std::string_view tag = sql.substr(j, tag_end - j + 1);
      // A tag must be a plain word, so `$a + b$` opens no body. In `$f$ x; y $f$` the ';' is
      // passed over, which keeps a function's definition in one piece.
      if (tag.size() > 2 && !std::all_of(tag.begin() + 1, tag.end() - 1, word_char)) continue;
      const size_t e = sql.find(tag, tag_end + 1);
      j = e == std::string_view::npos ? sql.size() : e + tag.size() - 1;
    } else if (c == ';') {
      push(j);
    }
  }
  push(sql.size());
  return out;
}

// Can be run again on a schema that has it: objects are made IF NOT EXISTS or OR REPLACE, and a
// duplicate collation is caught. Functions the rewriter calls by a kit_ name must keep that name.
// Order counts, as an aggregate needs its step function first.
std::string pg_schema_setup(std::string_view schema) {
  const std::string s(schema);
  std::string sql = "CREATE SCHEMA IF NOT EXISTS " + s + ";\n";
  // Equal when they differ only in case; letters with and without their marks stay apart.
  sql += "DO $$ BEGIN CREATE COLLATION " + s +
         ".systemnocase (provider = icu, locale = 'und-u-ks-level2', deterministic = false);\n"
         "EXCEPTION WHEN duplicate_object THEN NULL; END $$;\n";
  // The Polish alphabet, digit runs by their value.
  sql += "DO $$ BEGIN CREATE COLLATION " + s +
         ".polish (provider = icu, locale = 'pl-u-kn-true');\n"
         "EXCEPTION WHEN duplicate_object THEN NULL; END $$;\n";
  // An array or object member as SQLite gives it: its text with the blanks between tokens taken out.
  sql += "CREATE OR REPLACE FUNCTION " + s + R"SQL(.kit_json_compact(j text) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $f$
DECLARE o text := ''; c text; inside boolean := false; escaped boolean := false;
BEGIN
  FOREACH c IN ARRAY regexp_split_to_array(j, '') LOOP
    IF inside THEN
      o := o || c;
      IF escaped THEN escaped := false; ELSIF c = '\' THEN escaped := true; ELSIF c = '"' THEN inside := false; END IF;
    ELSIF c = '"' THEN o := o || c; inside := true;
    ELSIF c NOT IN (' ', E'\n', E'\r', E'\t') THEN o := o || c;
    END IF;
  END LOOP;
  RETURN o;
END $f$;
)SQL";
  // Text that is no JSON object gives NULL, as on a file; only a block of its own can catch the
  // parser's refusal, and such a block may not run in a parallel plan (PostgreSQL 15 has no
  // parser that tells without raising), so a query reading members runs without workers.
  sql += "CREATE OR REPLACE FUNCTION " + s + R"SQL(.jsonget(j text, member text) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL UNSAFE AS $f$
DECLARE r record;
BEGIN
  IF j IS NULL OR member IS NULL THEN RETURN NULL; END IF;
  BEGIN
    FOR r IN SELECT key, value FROM json_each(j::json) LOOP
      IF lower(r.key) = lower(member) THEN
        CASE json_typeof(r.value)
          WHEN 'null' THEN RETURN NULL;
          WHEN 'string' THEN RETURN r.value #>> '{}';
          WHEN 'object', 'array' THEN RETURN kit_json_compact(r.value::text);
          ELSE RETURN r.value::text;
        END CASE;
      END IF;
    END LOOP;
  EXCEPTION WHEN others THEN RETURN NULL;
  END;
  RETURN NULL;
END $f$;
)SQL";
  // The end e is worked out before the clamps, as SQLite counts. On 'hello', (-3, 2) gives b = 3,
  // e = 5 and 'll'; (4, -2) takes the two characters before the fourth, 'el'; (0, 2) gives b = 0,
  // e = 2, then b = 1 and only 'h'.
  sql += "CREATE OR REPLACE FUNCTION " + s + R"SQL(.kit_substr(t text, b bigint, n bigint DEFAULT NULL) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $f$
DECLARE l bigint := char_length(t); e bigint;
BEGIN
  IF t IS NULL OR b IS NULL THEN RETURN NULL; END IF;
  IF b < 0 THEN b := l + b + 1; END IF;
  IF n IS NULL THEN e := l + 1; ELSIF n >= 0 THEN e := b + n; ELSE e := b; b := b + n; END IF;
  IF b < 1 THEN b := 1; END IF;
  IF e > l + 1 THEN e := l + 1; END IF;
  IF e <= b THEN RETURN ''; END IF;
  RETURN substring(t FROM b::int FOR (e - b)::int);
END $f$;
)SQL";
  // Each turn cuts the text up to the next % mark, and that mark, off the front of f: m[3] and
  // m[4] are the '-' and '0' flags, m[5] the width, m[6] the precision, m[7] the letter.
  // '%05d|%-4s|' with 42 and ab gives '00042|ab  |'. k starts at 2 because a[1] is the format, and
  // %% uses up no argument.
  sql += "CREATE OR REPLACE FUNCTION " + s + R"SQL(.kit_printf(VARIADIC a text[]) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $f$
-- A case-insensitive argument must not make the format's patterns case-insensitive too.
DECLARE f text COLLATE "C" := a[1]; o text COLLATE "C" := ''; k int := 2; m text[]; v text COLLATE "C"; w int;
BEGIN
  IF f IS NULL THEN RETURN NULL; END IF;
  LOOP
    m := regexp_match(f COLLATE "C", '^(.*?)(%(-?)(0?)([0-9]*)(?:\.([0-9]+))?([sdifq%]))', 's');
    EXIT WHEN m IS NULL;
    o := o || m[1];
    f := substr(f, length(m[1]) + length(m[2]) + 1);
    IF m[7] = '%' THEN o := o || '%'; CONTINUE; END IF;
    v := a[k]; k := k + 1;
    IF m[7] IN ('d', 'i') THEN v := coalesce(trunc(v::numeric)::bigint::text, '0');
    ELSIF m[7] = 'f' THEN v := round(coalesce(v::numeric, 0), coalesce(m[6]::int, 6))::text;
    ELSIF m[7] = 'q' THEN v := replace(coalesce(v, ''), '''', '''''');
    ELSE v := coalesce(v, ''); IF m[6] IS NOT NULL THEN v := left(v, m[6]::int); END IF;
    END IF;
    w := coalesce(nullif(m[5], '')::int, 0);
    IF length(v) < w THEN
      IF m[3] = '-' THEN v := rpad(v, w);
      ELSIF m[4] = '0' THEN v := lpad(v, w, '0');
      ELSE v := lpad(v, w);
      END IF;
    END IF;
    o := o || v;
  END LOOP;
  RETURN o || f;
END $f$;
)SQL";
  // typeof: SQLite's names of its storage classes.
  const std::pair<const char*, const char*> types[] = {
      {"text", "text"},    {"bigint", "integer"}, {"integer", "integer"}, {"smallint", "integer"},
      {"boolean", "integer"}, {"double precision", "real"}, {"real", "real"}, {"numeric", "real"},
      {"bytea", "blob"}};
  // One overload per type; booleans answer 'integer', as SQLite has no storage class for them. A
  // type outside the table gets no overload of its own.
  for (const auto& [pg, name] : types)
    sql += "CREATE OR REPLACE FUNCTION " + s + ".kit_typeof(v " + pg +
           ") RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$ SELECT CASE WHEN v IS NULL THEN 'null' ELSE '" +
           name + "' END $f$;\n";
  // SQLite's quote() of a blob and of a text: X'..' and the text as a literal.
  sql += "CREATE OR REPLACE FUNCTION " + s +
         ".quote(b bytea) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
         "$f$ SELECT 'X''' || upper(encode(b, 'hex')) || '''' $f$;\n";
  sql += "CREATE OR REPLACE FUNCTION " + s +
         ".quote(t text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$ SELECT quote_literal(t) $f$;\n";
  sql += "CREATE OR REPLACE FUNCTION " + s +
         ".kit_zeroblob(n bigint) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
         "$f$ SELECT decode(repeat('00', greatest(n, 0)::int), 'hex') $f$;\n";
  // instr, hex and group_concat as SQLite has them (a position counted from 1, upper-case
  // digits of the bytes, the values joined by ',' or by the separator given, NULLs left out).
  sql += "CREATE OR REPLACE FUNCTION " + s +
         ".instr(t text, p text) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$ SELECT strpos(t COLLATE \"C\", p COLLATE \"C\")::bigint $f$;\n";
  sql += "CREATE OR REPLACE FUNCTION " + s +
         ".hex(b bytea) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$ SELECT upper(encode(b, 'hex')) $f$;\n";
  // Text is turned into UTF-8 bytes first, so hex('AB') is 4142 whatever the database's encoding.
  sql += "CREATE OR REPLACE FUNCTION " + s +
         ".hex(t text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
         "$f$ SELECT upper(encode(convert_to(t, 'UTF8'), 'hex')) $f$;\n";
  // The state stays NULL until the first value that is not, which goes in without a separator:
  // 'a', NULL, 'b' give 'a', 'a', 'a,b'. A group of NULLs alone gives NULL.
  sql += "CREATE OR REPLACE FUNCTION " + s +
         ".kit_concat_step(a text, v text, sep text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
         "$f$ SELECT CASE WHEN v IS NULL THEN a WHEN a IS NULL THEN v ELSE a || coalesce(sep, '') || v END $f$;\n";
  sql += "CREATE OR REPLACE FUNCTION " + s +
         ".kit_concat_step(a text, v text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
         "$f$ SELECT CASE WHEN v IS NULL THEN a WHEN a IS NULL THEN v ELSE a || ',' || v END $f$;\n";
  sql += "CREATE OR REPLACE AGGREGATE " + s + ".group_concat(text, text) (SFUNC = " + s +
         ".kit_concat_step, STYPE = text);\n";
  sql += "CREATE OR REPLACE AGGREGATE " + s + ".group_concat(text) (SFUNC = " + s + ".kit_concat_step, STYPE = text);\n";
  // The catalogue as the schema code reads it on SQLite.
  sql += "CREATE OR REPLACE VIEW " + s + R"SQL(.sqlite_master AS
  SELECT 'table'::text AS type, c.relname::text AS name, c.relname::text AS tbl_name, NULL::text AS sql
    FROM pg_class c
   WHERE c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema())
     AND c.relkind IN ('r', 'p')
  UNION ALL
  SELECT 'index', ic.relname::text, tc.relname::text, pg_get_indexdef(x.indexrelid)
    FROM pg_index x JOIN pg_class ic ON ic.oid = x.indexrelid JOIN pg_class tc ON tc.oid = x.indrelid
   WHERE tc.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema()) AND NOT x.indisprimary
     -- SQLite's kind only: what the server keeps besides (a spatial index) is not the file's.
     AND ic.relam = (SELECT oid FROM pg_am WHERE amname = 'btree');
)SQL";
  // cid counts from 0 as SQLite's does, while types come in the server's words and pk is 0 for
  // every column, so a key cannot be read from it. The table is looked for in the current schema,
  // in any case of letters.
  sql += "CREATE OR REPLACE FUNCTION " + s + R"SQL(.pragma_table_info(t text)
RETURNS TABLE(cid int, name text, type text, notnull int, dflt_value text, pk int)
LANGUAGE sql STABLE AS $f$
  SELECT (c.ordinal_position - 1)::int, c.column_name::text, upper(c.data_type::text),
         (c.is_nullable = 'NO')::int, c.column_default::text, 0
    FROM information_schema.columns c
   WHERE c.table_schema = current_schema() AND lower(c.table_name::text) = lower(t)
   ORDER BY c.ordinal_position
$f$;
)SQL";
  // Last, as the mark of a schema made whole by this version of the set-up.
  sql += "DROP FUNCTION IF EXISTS " + s + ".kit_dialect_7();\n";
  sql += "DROP FUNCTION IF EXISTS " + s + ".kit_dialect_8();\n";
  sql += "CREATE OR REPLACE FUNCTION " + s + "." + std::string(pg_dialect_mark) +
         "() RETURNS int LANGUAGE sql IMMUTABLE AS $f$ SELECT 9 $f$;\n";
  return sql;
}

}  // namespace kit::db::detail
