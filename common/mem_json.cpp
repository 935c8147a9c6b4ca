#include "common/mem_json.h"

#include <cctype>
#include <charconv>

#include "common/konwersje.h"
#include "kit/json/iso8601.h"

namespace dira {

namespace {

constexpr size_t max_columns = 255;
constexpr char name_guard = '~';  // keeps a digit at the end of a column name apart from the row number

kit::mem::ftype flat_type(const std::string& t) {
  using kit::mem::ftype;
  if (t == "m") return ftype::memo;
  if (t == "d") return ftype::date;
  if (t == "b") return ftype::boolean;
  if (t == "i") return ftype::int32;
  if (t == "f") return ftype::float64;
  return ftype::text;
}

kit::mem::ftype array_type(const std::string& t) {
  auto f = flat_type(t);
  return f == kit::mem::ftype::date ? kit::mem::ftype::date_time : f;
}

/// Keeps the indexes of "@" items; the table is rebuilt closed.
void define_table(kit::mem::table& table, const std::vector<kolumna_spec>& items, bool with_id, bool flat) {
  std::vector<kit::mem::field_def> fields;
  std::vector<kit::mem::index_def> indexes;
  if (with_id) {
    fields.push_back({"id", kit::mem::ftype::autoinc, 0});
    indexes.push_back({"id", "id", true, true});
  }
  for (const auto& it : items) {
    const auto type = flat ? flat_type(it.type) : array_type(it.type);
    const int size = type == kit::mem::ftype::text ? (flat ? it.size : 200) : 0;
    fields.push_back({it.name, type, size});
    if (it.indexed) indexes.push_back({it.name, it.name});
  }
  table.close();
  table.clear_definitions();
  table.define(std::move(fields), std::move(indexes));
}

/// Detaches views and index upkeep for a bulk load; restores both when it goes.
class bulk_load {
 public:
  explicit bulk_load(kit::mem::table& t) : m_table(t) {
    m_table.disable_controls();
    m_table.create();
    m_table.disable_indexes();
  }
  ~bulk_load() {
    if (m_table.editing()) m_table.post();
    m_table.enable_indexes();
    m_table.first();
    m_table.enable_controls();
  }
  bulk_load(const bulk_load&) = delete;
  bulk_load& operator=(const bulk_load&) = delete;

 private:
  kit::mem::table& m_table;
};

std::optional<bool> bool_of(const kit::json::node& v) {
  switch (v.type()) {
    case kit::json::kind::boolean: return kit::json::text_of(v) == "true";
    case kit::json::kind::integer:
    case kit::json::kind::real: return v.as_double().value_or(0) != 0;
    case kit::json::kind::string: {
      std::string s = *v.str();
      for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (s == "true" || s == "1") return true;
      if (s == "false" || s == "0") return false;
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

/// Sets a cell of the flat form from a member value by the column's type.
void set_flat_cell(kit::mem::table& table, int col, const kit::json::node& v) {
  using kit::mem::ftype;
  const auto text = kit::json::text_of(v);
  const auto type = table.field(col).type;
  // An empty member only keeps its row alive; it is no number or date.
  if (text.empty() && type != ftype::text && type != ftype::memo) return;
  switch (table.field(col).type) {
    case ftype::int32:
    case ftype::int64:
    case ftype::autoinc: table.set(col, kit::value(int64_t{txt_int(text)})); break;
    case ftype::float64: table.set(col, kit::value(txt_float(text))); break;
    case ftype::date:
    case ftype::date_time: {
      const auto d = txt_data_iso(text);
      if (d.days > 0) table.set(col, kit::value(d));
      break;
    }
    case ftype::boolean:
      if (auto b = bool_of(v)) table.set(col, kit::value(*b));
      break;
    default: table.set(col, kit::value(text)); break;
  }
}

/// Column and row of a flat member name: split after the last character above "9".
std::pair<std::string_view, int64_t> split_member(std::string_view name) {
  size_t cut = name.size();
  while (cut > 0 && static_cast<unsigned char>(name[cut - 1]) <= '9') --cut;
  auto digits = name.substr(cut, 20);
  int64_t row = 0;
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), row);
  if (ec != std::errc{} || p != digits.data() + digits.size()) row = 0;
  return {name.substr(0, cut), row};
}

int find_flat_column(const kit::mem::table& table, std::string_view name) {
  int col = table.find_field(name);
  if (col < 0 && name.size() > 1 && name.back() == name_guard) col = table.find_field(name.substr(0, name.size() - 1));
  return col;
}

std::string flat_member_name(const std::string& column, int row) {
  std::string n = column;
  if (!n.empty() && static_cast<unsigned char>(n.back()) <= '9') n += name_guard;
  return n + std::to_string(row);
}

}  // namespace

std::vector<kolumna_spec> czytaj_spec(std::string_view spec, bool with_sizes) {
  std::vector<kolumna_spec> items;
  std::string rest(spec);
  while (!rest.empty() && items.size() < max_columns) {
    std::string item = wytnij_token(rest, ',');
    kolumna_spec k;
    std::string name = item;
    if (auto hash = item.find('#'); hash != std::string::npos) {
      name = item.substr(0, hash);
      k.type = item.substr(hash + 1);
    } else {
      k.type = "s";
    }
    if (with_sizes) {
      if (auto bang = name.find('!'); bang != std::string::npos) {
        const auto size = name.substr(bang + 1);
        k.size = txt_jest_int(size) ? txt_int(size) : 100;
        name.resize(bang);
      }
    }
    if (!name.empty() && name[0] == '@') {
      k.indexed = true;
      name.erase(0, 1);
    }
    k.name = std::move(name);
    items.push_back(std::move(k));
  }
  return items;
}

void json_do_mem(kit::mem::table& table, std::optional<kit::json::node> document, std::string_view spec) {
  define_table(table, czytaj_spec(spec), true, true);
  bulk_load load(table);
  if (!document || document->type() != kit::json::kind::object) return;

  int64_t current = 0;
  for (size_t i = 0; i < document->size(); ++i) {
    const auto [column, row] = split_member(document->name(i));
    if (row > current) {
      table.append();  // posts the row being edited first
      current = row;
    }
    if (!table.editing()) continue;  // a member before any row: nothing to fill
    const auto v = document->value(i);
    if (v.is_null()) continue;
    const int col = find_flat_column(table, column);
    if (col >= 0) set_flat_cell(table, col, v);
  }
}

kit::json::doc mem_do_json(kit::mem::table& table) {
  using kit::mem::ftype;
  auto out = kit::json::doc::object();
  auto root = out.root();
  table.disable_controls();
  // The column that carries an empty member for a row with nothing else to write.
  int keeper = 1;
  for (int c = table.field_count() - 1; c >= 1; --c)
    if (table.field(c).type == ftype::text || table.field(c).type == ftype::memo) keeper = c;
  int row = 0;
  for (bool ok = table.first(); ok && !table.eof(); ok = table.next()) {
    ++row;
    size_t written = 0;
    for (int c = 1; c < table.field_count(); ++c) {
      const auto& f = table.field(c);
      const auto v = table.get(c);
      const auto name = flat_member_name(f.name, row);
      if (kit::is_null(v)) continue;
      switch (f.type) {
        case ftype::int32:
        case ftype::int64:
        case ftype::autoinc: root.set_int(name, std::get<int64_t>(v)); break;
        case ftype::float64: root.set_double(name, std::get<double>(v)); break;
        case ftype::boolean: root.set_bool(name, std::get<bool>(v)); break;
        case ftype::date: root.set_text(name, data_txt(std::get<kit::date_time>(v), 2)); break;
        case ftype::date_time:
        case ftype::time:
          root.set_text(name, kit::json::format_iso8601(std::get<kit::date_time>(v), kit::json::iso_form::extended_seconds));
          break;
        case ftype::blob: continue;
        default: {
          const auto text = kit::to_text(v);
          if (text.empty() && f.name != "nrr") continue;
          root.set_text(name, text);
        }
      }
      ++written;
    }
    if (written == 0 && table.field_count() > 1) root.set_text(flat_member_name(table.field(keeper).name, row), "");
  }
  table.enable_controls();
  return out;
}

void json_tab_do_mem(kit::mem::table& table, std::string_view json_text, std::string_view spec) {
  define_table(table, czytaj_spec(spec, false), false, false);
  bulk_load load(table);
  auto document = kit::json::doc::parse(json_text);
  if (!document || document->root().type() != kit::json::kind::array) return;
  auto rows = document->root();
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto element = rows.at(i);
    table.append();
    for (int c = 0; c < table.field_count(); ++c) {
      const auto member = element.find(table.field(c).name);
      if (!member || member->is_null()) continue;
      if (table.field(c).type == kit::mem::ftype::date_time) {
        const auto d = kit::json::parse_iso8601(kit::json::text_of(*member));
        if (d && d->days >= 100) table.set(c, kit::value(*d));
      } else if (table.field(c).type == kit::mem::ftype::boolean) {
        if (auto b = bool_of(*member)) table.set(c, kit::value(*b));
      } else {
        table.set(c, kit::value(kit::json::text_of(*member)));
      }
    }
    table.post();
  }
}

}  // namespace dira
