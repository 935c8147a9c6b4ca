// CSV and own-file (JSON) persistence of memory tables; the formats are described in data/README.md.

#include <charconv>
#include <cmath>
#include <cstdio>

#include "kit/io/base64.h"
#include "kit/io/codepage.h"
#include "kit/io/files.h"
#include "kit/json/doc.h"
#include "kit/memtable/table_impl.h"

namespace kit::mem {

namespace {

constexpr std::string_view own_format = "dira-memtable";
constexpr int own_version = 1;

// --- JSON writing (rows are plain arrays; building them node by node would cost a copy per cell) ---


std::string double_text(double d) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return ec == std::errc{} ? std::string(buf, end) : std::string("0");
}

std::string blob_text(const value& v) {
  const auto& b = std::get<blob>(v);
  return kit::io::base64_encode(b);
}

void json_cell(std::string& out, const value& v, ftype t) {
  switch (v.index()) {
    case 0: out += "null"; return;
    case 1: out += std::to_string(std::get<int64_t>(v)); return;
    case 2: {
      const double d = std::get<double>(v);
      out += std::isfinite(d) ? double_text(d) : "null";
      return;
    }
    case 3: out += std::get<bool>(v) ? "true" : "false"; return;
    case 4: kit::json::append_quoted(out, std::get<std::string>(v)); return;
    case 5: kit::json::append_quoted(out, cells::text(v, t)); return;
    case 6: kit::json::append_quoted(out, blob_text(v)); return;
  }
}

value json_value(const kit::json::node& n, ftype t) {
  switch (n.type()) {
    case kit::json::kind::null: return {};
    case kit::json::kind::boolean: return cells::convert(n.write() == "true", t);
    case kit::json::kind::integer:
      if (auto i = n.as_int()) return cells::convert(*i, t);
      return cells::convert(*n.as_double(), t);
    case kit::json::kind::real: return cells::convert(*n.as_double(), t);
    case kit::json::kind::string: {
      std::string s = *n.str();
      if (t == ftype::blob) {
        auto b = kit::io::base64_decode(s);
        return b ? value{std::move(*b)} : value{};
      }
      if (t == ftype::text || t == ftype::memo) return s;
      return cells::convert(s, t);
    }
    default: return {};
  }
}

// --- CSV ---

struct csv_cell {
  std::string text;
  bool quoted = false;
};

// Splits CSV text into records; quoted cells may hold separators, doubled quotes and line breaks.
std::vector<std::vector<csv_cell>> parse_csv(std::string_view s, char sep, char quote) {
  std::vector<std::vector<csv_cell>> out;
  std::vector<csv_cell> rec;
  csv_cell cell;
  size_t i = 0;
  bool any = false;  // something on this line
  while (i < s.size()) {
    const char c = s[i];
    if (c == quote && cell.text.empty() && !cell.quoted) {
      cell.quoted = true;
      any = true;
      for (++i; i < s.size(); ++i) {
        if (s[i] == quote) {
          if (i + 1 < s.size() && s[i + 1] == quote) {
            cell.text += quote;
            ++i;
          } else {
            ++i;
            break;
          }
        } else {
          cell.text += s[i];
        }
      }
    } else if (c == sep) {
      rec.push_back(std::move(cell));
      cell = {};
      any = true;
      ++i;
    } else if (c == '\r' || c == '\n') {
      if (any || !cell.text.empty()) {
        rec.push_back(std::move(cell));
        out.push_back(std::move(rec));
      }
      rec.clear();
      cell = {};
      any = false;
      i += (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
    } else {
      cell.text += c;
      any = true;
      ++i;
    }
  }
  if (any || !cell.text.empty()) {
    rec.push_back(std::move(cell));
    out.push_back(std::move(rec));
  }
  return out;
}

void csv_text(std::string& out, std::string_view s, const csv_opts& o, bool force_quote) {
  const bool needs = force_quote || s.find_first_of(std::string{o.sep, o.quote, '\r', '\n'}) != std::string_view::npos ||
                     (!s.empty() && (s.front() == ' ' || s.back() == ' '));
  if (!needs) {
    out += s;
    return;
  }
  out += o.quote;
  for (char c : s) {
    if (c == o.quote) out += o.quote;
    out += c;
  }
  out += o.quote;
}

// Cell as CSV writes it: NULL is nothing, an empty text is a quoted empty text.
void csv_cell_text(std::string& out, const value& v, ftype t, const csv_opts& o) {
  if (kit::is_null(v)) return;
  if (auto* s = std::get_if<std::string>(&v)) return csv_text(out, *s, o, s->empty());
  if (auto* d = std::get_if<double>(&v)) return csv_text(out, double_text(*d), o, false);
  if (auto* b = std::get_if<blob>(&v)) return csv_text(out, blob_text(v), o, b->empty());
  csv_text(out, cells::text(v, t), o, false);
}

kit::io::codepage page_of(text_encoding e) {
  return e == text_encoding::cp1250 ? kit::io::codepage::cp1250 : kit::io::codepage::utf8;
}

// "name:type[:size]" of the definitions line.
std::optional<field_def> definition_of(std::string_view text) {
  const size_t a = text.find(':');
  if (a == std::string_view::npos || a == 0) return std::nullopt;
  field_def f{std::string(text.substr(0, a)), ftype::text, 0};
  std::string_view rest = text.substr(a + 1);
  const size_t b = rest.find(':');
  if (!type_from_name(rest.substr(0, b), f.type)) return std::nullopt;
  if (b != std::string_view::npos) {
    auto size = cells::parse_int(rest.substr(b + 1));
    if (!size) return std::nullopt;
    f.size = static_cast<int>(*size);
  }
  return f;
}

}  // namespace

bool table::save_csv(const std::filesystem::path& file, csv_opts opts) const {
  const auto& s = *m;
  std::string out;
  auto line = [&](auto cell_of) {
    for (size_t i = 0; i < s.fields.size(); ++i) {
      if (i) out += opts.sep;
      cell_of(i);
    }
    out += "\r\n";
  };
  if (opts.definitions)
    line([&](size_t i) {
      const auto& f = s.fields[i];
      csv_text(out, f.name + ":" + std::string(type_name(f.type)) + ":" + std::to_string(f.size), opts, false);
    });
  if (opts.header) line([&](size_t i) { csv_text(out, s.fields[i].name, opts, false); });
  for (const row* r : m->view())
    line([&](size_t i) { csv_cell_text(out, r->cells[i], s.fields[i].type, opts); });
  const auto bytes = kit::io::from_utf8(out, page_of(opts.encoding));
  return kit::io::write_file_atomic(file, bytes);
}

bool table::load_csv(const std::filesystem::path& file, csv_opts opts) {
  const auto bytes = kit::io::read_file_bytes(file);
  if (!bytes) return false;
  const auto records = parse_csv(kit::io::to_utf8(*bytes, page_of(opts.encoding)), opts.sep, opts.quote);
  size_t next = 0;
  if (opts.definitions) {
    if (records.empty()) return false;
    std::vector<field_def> defs;
    for (const auto& c : records[next]) {
      auto f = definition_of(c.text);
      if (!f) return false;
      defs.push_back(std::move(*f));
    }
    ++next;
    define(std::move(defs), m->index_defs);
  }
  // Which field each CSV column fills (-1: none).
  std::vector<int> target;
  if (opts.header && next < records.size()) {
    if (m->fields.empty()) {
      std::vector<field_def> defs;
      for (const auto& c : records[next]) defs.push_back({c.text, ftype::memo, 0});
      define(std::move(defs), {});
    }
    for (const auto& c : records[next]) target.push_back(find_field(c.text));
    ++next;
  } else {
    for (int i = 0; i < field_count(); ++i) target.push_back(i);
  }
  if (m->fields.empty()) return false;
  open();
  empty();
  disable_controls();
  disable_indexes();
  for (; next < records.size(); ++next) {
    append();
    const auto& rec = records[next];
    for (size_t c = 0; c < rec.size() && c < target.size(); ++c) {
      if (target[c] < 0 || (rec[c].text.empty() && !rec[c].quoted)) continue;
      const ftype t = m->fields[target[c]].type;
      if (t == ftype::blob) {
        if (rec[c].text.empty()) m->buffer[target[c]] = blob{};
        else if (auto b = kit::io::base64_decode(rec[c].text)) m->buffer[target[c]] = std::move(*b);
      } else {
        set(target[c], rec[c].text);
      }
    }
    post();
  }
  update_indexes();
  enable_indexes();
  first();
  enable_controls();
  return true;
}

bool table::save_file(const std::filesystem::path& file) const {
  const auto& s = *m;
  std::string out = "{\"format\":";
  kit::json::append_quoted(out, own_format);
  out += ",\"version\":" + std::to_string(own_version) + ",\n\"fields\":[";
  for (size_t i = 0; i < s.fields.size(); ++i) {
    const auto& f = s.fields[i];
    out += i ? ",\n {\"name\":" : "\n {\"name\":";
    kit::json::append_quoted(out, f.name);
    out += ",\"type\":";
    kit::json::append_quoted(out, type_name(f.type));
    out += ",\"size\":" + std::to_string(f.size) + "}";
  }
  out += "],\n\"indexes\":[";
  for (size_t i = 0; i < s.index_defs.size(); ++i) {
    const auto& d = s.index_defs[i];
    out += i ? ",\n {\"name\":" : "\n {\"name\":";
    kit::json::append_quoted(out, d.name);
    out += ",\"fields\":";
    kit::json::append_quoted(out, d.fields);
    auto flag = [&](const char* name, bool v) { out += std::string(",\"") + name + "\":" + (v ? "true" : "false"); };
    flag("unique", d.unique);
    flag("primary", d.primary);
    flag("descending", d.descending);
    flag("nocase", d.nocase);
    out += "}";
  }
  out += "],\n\"index_name\":";
  kit::json::append_quoted(out, s.active_index >= 0 ? s.index_defs[s.active_index].name : "");
  out += ",\n\"rows\":[";
  bool first_row = true;
  for (const row* r : s.rows) {
    out += first_row ? "\n [" : ",\n [";
    first_row = false;
    for (size_t i = 0; i < s.fields.size(); ++i) {
      if (i) out += ',';
      json_cell(out, r->cells[i], s.fields[i].type);
    }
    out += ']';
  }
  out += "]}\n";
  return kit::io::write_file_atomic(file, out);
}

bool table::load_file(const std::filesystem::path& file) {
  const auto bytes = kit::io::read_file_bytes(file);
  if (!bytes) return false;
  auto d = kit::json::doc::parse(*bytes);
  if (!d) return false;
  auto root = d->root();
  auto format = root.find("format");
  auto fields = root.find("fields");
  auto rows = root.find("rows");
  if (!format || format->str() != std::string(own_format) || !fields || !rows) return false;
  std::vector<field_def> defs;
  for (size_t i = 0; i < fields->size(); ++i) {
    auto f = fields->at(i);
    field_def def{kit::json::text_of(f.find("name")), ftype::text, 0};
    if (def.name.empty() || !type_from_name(kit::json::text_of(f.find("type")), def.type)) return false;
    def.size = static_cast<int>(f.find("size") ? f.find("size")->as_int().value_or(0) : 0);
    defs.push_back(std::move(def));
  }
  std::vector<index_def> idx;
  if (auto list = root.find("indexes")) {
    for (size_t i = 0; i < list->size(); ++i) {
      auto x = list->at(i);
      auto flag = [&](const char* name) { return kit::json::text_of(x.find(name)) == "true"; };
      idx.push_back({kit::json::text_of(x.find("name")), kit::json::text_of(x.find("fields")), flag("unique"),
                     flag("primary"), flag("descending"), flag("nocase")});
    }
  }
  disable_controls();
  define(std::move(defs), std::move(idx));
  create();
  disable_indexes();
  const size_t n = m->fields.size();
  for (size_t r = 0; r < rows->size(); ++r) {
    auto cells_of = rows->at(r);
    append();
    for (size_t i = 0; i < n && i < cells_of.size(); ++i) m->buffer[i] = json_value(cells_of.at(i), m->fields[i].type);
    post();
  }
  update_indexes();
  enable_indexes();
  set_index_name(kit::json::text_of(root.find("index_name")));
  first();
  enable_controls();
  return true;
}

}  // namespace kit::mem
