#include "kit/memtable/sql.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>

#include "kit/db/connection.h"
#include "kit/memtable/table_impl.h"

namespace kit::mem {

namespace {

bool is_word(const token& t, std::string_view w) { return t.type == token::ident && cells::same_name(t.s, w); }

/// Offset just past the word "where" outside quotes, npos when there is none.
size_t where_offset(std::string_view sql) {
  char quote = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    if (c == '[') {
      quote = ']';
      continue;
    }
    const bool starts = i == 0 || !(std::isalnum(static_cast<unsigned char>(sql[i - 1])) || sql[i - 1] == '_');
    if (starts && i + 5 <= sql.size() && cells::same_name(sql.substr(i, 5), "where") &&
        (i + 5 == sql.size() || !(std::isalnum(static_cast<unsigned char>(sql[i + 5])) || sql[i + 5] == '_')))
      return i + 5;
  }
  return std::string_view::npos;
}

std::string_view strip_semicolon(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == ';' || s.back() == '\n' || s.back() == '\r' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// A literal at t[i]: number, -number, 'text', null, true, false.
std::optional<value> literal_at(const std::vector<token>& t, size_t& i) {
  bool negative = false;
  if (t[i].type == token::op && (t[i].s == "-" || t[i].s == "+")) {
    negative = t[i].s == "-";
    ++i;
    if (t[i].type != token::number) return std::nullopt;
  }
  const token& x = t[i++];
  if (x.type == token::number) {
    const std::string s = (negative ? "-" : "") + x.s;
    if (s.find_first_of(".eE") == std::string::npos)
      if (auto v = cells::parse_int(s)) return value{*v};
    if (auto v = cells::parse_double(s)) return value{*v};
    return std::nullopt;
  }
  if (x.type == token::text) return value{x.s};
  if (is_word(x, "null")) return value{};
  if (is_word(x, "true")) return value{true};
  if (is_word(x, "false")) return value{false};
  return std::nullopt;
}

// Declared type in the SQLite copy; read back by field_from_decl.
std::string decl_of(const field_def& f) {
  switch (f.type) {
    case ftype::autoinc: return "INTEGER_AUTOINC";
    case ftype::int32: return "INTEGER";
    case ftype::int64: return "BIGINT";
    case ftype::text: return "VARCHAR(" + std::to_string(f.size) + ")";
    case ftype::memo: return "TEXT";
    case ftype::float64: return "FLOAT";
    case ftype::boolean: return "BOOLEAN";
    case ftype::date: return "DATE";
    case ftype::date_time: return "DATETIME";
    case ftype::time: return "TIME";
    case ftype::blob: return "BLOB";
  }
  return "TEXT";
}

std::optional<field_def> field_from_decl(const char* decl) {
  if (!decl) return std::nullopt;
  const std::string d = cells::fold(decl);
  if (d.starts_with("varchar(")) return field_def{{}, ftype::text, std::atoi(d.c_str() + 8)};
  static const std::pair<const char*, ftype> names[] = {
      {"integer_autoinc", ftype::autoinc}, {"integer", ftype::int32},   {"bigint", ftype::int64},
      {"text", ftype::memo},               {"float", ftype::float64},   {"boolean", ftype::boolean},
      {"date", ftype::date},               {"datetime", ftype::date_time}, {"time", ftype::time},
      {"blob", ftype::blob},
  };
  for (const auto& [n, t] : names)
    if (d == n) return field_def{{}, t, 0};
  return std::nullopt;
}

// A cell as the SQLite copy holds it: dates as ISO texts so that comparisons with text literals work.
value to_sql(const value& v, ftype t) {
  if (kit::is_null(v)) return v;
  if (t == ftype::date || t == ftype::date_time || t == ftype::time) return cells::text(v, t);
  if (auto b = std::get_if<bool>(&v)) return int64_t{*b ? 1 : 0};
  return v;
}

std::string sql_name(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The kind a computed column's values show: integer, float, blob, otherwise memo.
ftype inferred(const std::vector<std::vector<value>>& rows, size_t col) {
  bool any_int = false, any_float = false, any_text = false, any_blob = false;
  for (const auto& r : rows) {
    switch (r[col].index()) {
      case 1: any_int = true; break;
      case 2: any_float = true; break;
      case 4: any_text = true; break;
      case 6: any_blob = true; break;
      default: break;
    }
  }
  if (any_text || (any_blob && (any_int || any_float))) return ftype::memo;
  if (any_blob) return ftype::blob;
  if (any_float) return ftype::float64;
  if (any_int) return ftype::int64;
  return ftype::memo;
}

}  // namespace

void sql_engine::register_table(std::string name, table& t) {
  for (auto& [n, p] : m_tables)
    if (cells::same_name(n, name)) {
      p = &t;
      return;
    }
  m_tables.emplace_back(std::move(name), &t);
}

table* sql_engine::find(std::string_view name) const {
  for (const auto& [n, p] : m_tables)
    if (cells::same_name(n, name)) return p;
  return nullptr;
}

bool sql_engine::fail(std::string text) {
  m_error = std::move(text);
  return false;
}

bool sql_engine::exec(std::string_view sql) {
  m_error.clear();
  sql = strip_semicolon(sql);
  const auto t = tokenize(sql);
  if (is_word(t[0], "alter")) return alter(t);
  if (is_word(t[0], "create")) return create_index(t);
  if (is_word(t[0], "update")) return update(t, sql);
  if (is_word(t[0], "delete")) return remove(t, sql);
  return fail("statement not supported natively: " + std::string(sql));
}

bool sql_engine::alter(const std::vector<token>& t) {
  // alter table T add [column] C type[(n)]
  size_t i = 1;
  if (!is_word(t[i++], "table") || t[i].type != token::ident) return fail("expected: alter table T add column C type");
  table* tab = find(t[i++].s);
  if (!tab) return fail("unknown table " + t[i - 1].s);
  if (!is_word(t[i++], "add")) return fail("expected: add");
  if (is_word(t[i], "column")) ++i;
  if (t[i].type != token::ident) return fail("expected a column name");
  field_def f{t[i++].s, ftype::text, 0};
  if (tab->find_field(f.name) >= 0) return fail("column exists: " + f.name);
  if (t[i].type != token::ident) return fail("expected a column type");
  const std::string type = cells::fold(t[i++].s);
  if (type == "char" || type == "varchar") {
    if (t[i].type != token::lparen || t[i + 1].type != token::number || t[i + 2].type != token::rparen)
      return fail("expected char(n)");
    f.size = std::atoi(t[i + 1].s.c_str());
    i += 3;
  } else if (type == "integer" || type == "int") {
    f.type = ftype::int32;
  } else if (type == "bigint") {
    f.type = ftype::int64;
  } else if (type == "float" || type == "double" || type == "real") {
    f.type = ftype::float64;
  } else if (type == "blob") {
    f.type = ftype::blob;
  } else if (type == "memo" || type == "text") {
    f.type = ftype::memo;
  } else if (type == "boolean") {
    f.type = ftype::boolean;
  } else if (type == "date") {
    f.type = ftype::date;
  } else if (type == "datetime") {
    f.type = ftype::date_time;
  } else {
    return fail("unknown column type " + type);
  }
  if (t[i].type != token::end) return fail("unexpected text after the column type");
  tab->add_field(std::move(f));
  return true;
}

bool sql_engine::create_index(const std::vector<token>& t) {
  // create [unique] index I on T (C[, C2])
  size_t i = 1;
  index_def d;
  if (is_word(t[i], "unique")) {
    d.unique = true;
    ++i;
  }
  if (!is_word(t[i++], "index") || t[i].type != token::ident) return fail("expected: create index I on T (C)");
  d.name = t[i++].s;
  if (!is_word(t[i++], "on") || t[i].type != token::ident) return fail("expected: on T");
  table* tab = find(t[i++].s);
  if (!tab) return fail("unknown table " + t[i - 1].s);
  if (t[i++].type != token::lparen) return fail("expected (");
  while (t[i].type == token::ident) {
    if (!d.fields.empty()) d.fields += ';';
    d.fields += t[i++].s;
    if (is_word(t[i], "desc")) {
      d.descending = true;
      ++i;
    } else if (is_word(t[i], "asc")) {
      ++i;
    }
    if (t[i].type == token::comma) ++i;
  }
  if (t[i].type != token::rparen || d.fields.empty() || t[i + 1].type != token::end) return fail("expected (C)");
  if (!tab->add_index(d)) return fail("index not added (name taken or unknown column): " + d.name);
  return true;
}

bool sql_engine::update(const std::vector<token>& t, std::string_view sql) {
  // update T set C=literal[, C2=literal] [where cond]
  size_t i = 1;
  if (t[i].type != token::ident) return fail("expected: update T set ...");
  table* tab = find(t[i++].s);
  if (!tab) return fail("unknown table " + t[i - 1].s);
  if (!is_word(t[i++], "set")) return fail("expected: set");
  std::vector<std::pair<int, value>> sets;
  for (;;) {
    if (t[i].type != token::ident) return fail("expected a column name");
    const int col = tab->find_field(t[i].s);
    if (col < 0) return fail("unknown column " + t[i].s);
    ++i;
    if (t[i].type != token::op || t[i].s != "=") return fail("expected =");
    ++i;
    auto lit = literal_at(t, i);
    if (!lit) return fail("expected a literal value");
    const field_def& f = tab->field(col);
    value v = cells::convert(*lit, f.type);
    if (f.type == ftype::text)
      if (auto* s = std::get_if<std::string>(&v)) cells::cut_to_chars(*s, f.size);
    sets.emplace_back(col, std::move(v));
    if (t[i].type != token::comma) break;
    ++i;
  }
  const size_t w = where_offset(sql);
  if (!(t[i].type == token::end || is_word(t[i], "where"))) return fail("unexpected text after set");
  std::optional<condition> cond;
  if (w != std::string_view::npos) {
    cond = condition::parse(sql.substr(w), tab->fields(), dialect::sql);
    if (!cond) return fail("bad where condition");
  }
  if (tab->editing() && !tab->post()) return fail("the row being edited does not post");
  auto& s = *tab->m;
  bool any = false;
  for (row* r : s.rows) {
    if (cond && !cond->matches(r->cells)) continue;
    for (const auto& [col, v] : sets) r->cells[col] = v;
    any = true;
  }
  if (any) {
    s.keys_changed();
    tab->notify(change::reset);
  }
  return true;
}

bool sql_engine::remove(const std::vector<token>& t, std::string_view sql) {
  // delete from T [where cond]
  if (!is_word(t[1], "from") || t[2].type != token::ident) return fail("expected: delete from T");
  table* tab = find(t[2].s);
  if (!tab) return fail("unknown table " + t[2].s);
  if (!(t[3].type == token::end || is_word(t[3], "where"))) return fail("unexpected text after the table name");
  std::optional<condition> cond;
  if (const size_t w = where_offset(sql); w != std::string_view::npos) {
    cond = condition::parse(sql.substr(w), tab->fields(), dialect::sql);
    if (!cond) return fail("bad where condition");
  }
  if (tab->editing() && !tab->post()) return fail("the row being edited does not post");
  auto& s = *tab->m;
  std::vector<row*> gone;
  for (row* r : s.rows)
    if (!cond || cond->matches(r->cells)) gone.push_back(r);
  if (gone.empty()) return true;
  s.drop_rows(gone);
  tab->notify(change::reset);
  return true;
}

std::optional<table> sql_engine::query(std::string_view sql) {
  m_error.clear();
  auto db = kit::db::connection::open(":memory:");
  if (!db) {
    fail(db.error().text);
    return std::nullopt;
  }
  auto& con = **db;
  // Copy every registered table the text names.
  std::vector<std::string> copied;
  for (const auto& tk : tokenize(sql)) {
    if (tk.type != token::ident) continue;
    std::string_view name = tk.s;
    if (const auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    table* src = find(name);
    if (!src || std::any_of(copied.begin(), copied.end(), [&](const std::string& c) { return cells::same_name(c, name); }))
      continue;
    copied.emplace_back(name);
    const auto& fields = src->fields();
    std::string ddl = "create table " + sql_name(name) + " (";
    std::string ins = "insert into " + sql_name(name) + " values (";
    for (size_t i = 0; i < fields.size(); ++i) {
      ddl += (i ? ", " : "") + sql_name(fields[i].name) + " " + decl_of(fields[i]);
      ins += i ? ", ?" : "?";
    }
    if (fields.empty() || !con.exec(ddl + ")")) {
      fail("cannot copy table " + std::string(name) + ": " + con.last_error());
      return std::nullopt;
    }
    auto tx = con.begin();
    auto st = con.prepare(ins + ")");
    for (const row* r : src->m->rows) {
      for (size_t i = 0; i < fields.size(); ++i) st.bind(static_cast<int>(i) + 1, to_sql(r->cells[i], fields[i].type));
      if (st.step() == kit::db::step_result::error) {
        fail(con.last_error());
        return std::nullopt;
      }
      st.reset();
    }
    tx.commit();
  }
  auto st = con.prepare(sql);
  if (!st.valid()) {
    fail(con.last_error());
    return std::nullopt;
  }
  // Only reading statements: no ATTACH of files, no writes through WITH ... DELETE.
  const auto first = tokenize(sql).front();
  if (!(is_word(first, "select") || is_word(first, "with")) || !sqlite3_stmt_readonly(st.native())) {
    fail("only select statements are queried");
    return std::nullopt;
  }
  const int n = st.column_count();
  std::vector<field_def> fields(n);
  std::vector<bool> declared(n, false);
  for (int i = 0; i < n; ++i) {
    if (auto f = field_from_decl(sqlite3_column_decltype(st.native(), i))) {
      fields[i] = *f;
      declared[i] = true;
    }
    fields[i].name = st.column_name(i);
  }
  std::vector<std::vector<value>> rows;
  for (;;) {
    const auto step = st.step();
    if (step == kit::db::step_result::error) {
      fail(con.last_error());
      return std::nullopt;
    }
    if (step == kit::db::step_result::done) break;
    auto& r = rows.emplace_back(n);
    for (int i = 0; i < n; ++i) r[i] = st.column(i);
  }
  for (int i = 0; i < n; ++i)
    if (!declared[i]) fields[i].type = inferred(rows, i);
  table out;
  out.define(fields);
  out.create();
  out.disable_indexes();
  for (auto& r : rows) {
    out.append();
    for (int i = 0; i < n; ++i) out.set(i, r[i]);
    out.post();
  }
  out.enable_indexes();
  out.first();
  return out;
}

}  // namespace kit::mem
