#include "common/sql_mem.h"

#include <array>
#include <cctype>
#include <initializer_list>

#include "common/konwersje.h"
#include "common/mem_json.h"
#include "kit/db/array_codec.h"
#include "kit/json/doc.h"

namespace dira {

using kit::mem::field_def;
using kit::mem::ftype;
using kit::mem::index_def;

namespace {

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

/// The model's declared type of a result column, when a table of the model has it.
std::optional<kit::db::col_type> model_type(const kit::db::model& m, std::string_view name) {
  for (const auto& t : m.tables)
    for (const auto& c : t.columns)
      if (kit::json::same_name(c.name, name)) return c.type;
  return std::nullopt;
}

/// The memory column of a result column; nullopt for a column the table cannot hold.
std::optional<field_def> result_field(const std::string& name, kit::db::col_kind kind,
                                      std::optional<kit::db::col_type> declared, const std::string& memo_upper) {
  using kit::db::col_kind;
  using kit::db::col_type;
  if (declared == col_type::create_stamp) return std::nullopt;
  if (declared == col_type::mod_stamp) return field_def{name, ftype::date_time, 0};
  switch (kind) {
    case col_kind::text: {
      const bool memo = name.starts_with("m_") || name == "links" || name == "attr" ||
                        (!memo_upper.empty() && memo_upper.find(upper_ascii(name)) != std::string::npos);
      return memo ? field_def{name, ftype::memo, 0} : field_def{name, ftype::text, 250};
    }
    case col_kind::integer: return field_def{name, ftype::int32, 0};
    case col_kind::boolean: return field_def{name, ftype::boolean, 0};
    case col_kind::floating: return field_def{name, ftype::float64, 0};
    case col_kind::date_time: return field_def{name, ftype::date_time, 0};
    case col_kind::json: return field_def{name, ftype::memo, 0};
    case col_kind::blob: return field_def{name, ftype::blob, 0};
    case col_kind::array: return std::nullopt;
  }
  return std::nullopt;
}

/// A result value as the memory column stores it; NULL and "" stay NULL.
kit::value cell_value(const kit::value& v, ftype type, bool stamp) {
  if (kit::is_null(v)) return {};
  if (const auto* s = std::get_if<std::string>(&v); s && s->empty()) return {};
  switch (type) {
    case ftype::int32:
      if (const auto* i = std::get_if<int64_t>(&v)) return *i;
      if (const auto* b = std::get_if<bool>(&v)) return int64_t{*b};
      return int64_t{txt_int(kit::to_text(v))};
    case ftype::boolean:
      if (const auto* b = std::get_if<bool>(&v)) return *b;
      if (const auto* i = std::get_if<int64_t>(&v)) return *i == 1;
      return txt_int(kit::to_text(v)) == 1;
    case ftype::float64:
      if (const auto* d = std::get_if<double>(&v)) return *d;
      if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
      return txt_float(kit::to_text(v));
    case ftype::date_time: {
      kit::date_time d{};
      if (const auto* t = std::get_if<kit::date_time>(&v)) d = *t;
      else if (const auto* i = std::get_if<int64_t>(&v); i && stamp) d = kit::db::date_time_from_stamp(*i);
      else if (const auto* x = std::get_if<double>(&v)) d = kit::date_time{*x};
      return d.days > 100 ? kit::value(d) : kit::value{};
    }
    case ftype::blob:
      if (std::holds_alternative<kit::blob>(v)) return v;
      return {};
    default: return kit::to_text(v);
  }
}

std::vector<index_def> index_list(std::string_view list) {
  std::vector<index_def> out;
  std::string rest(list);
  while (!rest.empty()) {
    std::string name = wytnij_token(rest, ',');
    const bool primary = !name.empty() && name[0] == '#';
    if (primary) name.erase(0, 1);
    if (name.empty()) continue;
    out.push_back({name, name, primary, primary});
  }
  return out;
}

std::vector<field_def> extra_columns(std::string_view spec) {
  std::vector<field_def> out;
  for (const auto& k : czytaj_spec(spec, false)) {
    ftype t = ftype::text;
    int size = 100;
    if (k.type == "m") t = ftype::memo;
    else if (k.type == "d") t = ftype::date;
    else if (k.type == "b") t = ftype::boolean;
    else if (k.type == "i") t = ftype::int32;
    else if (k.type == "f") t = ftype::float64;
    if (t != ftype::text) size = 0;
    out.push_back({k.name, t, size});
  }
  return out;
}

void lay_out(kit::mem::table& table, std::vector<field_def> fields, std::vector<index_def> indexes = {}) {
  table.close();
  table.clear_definitions();
  table.define(std::move(fields), std::move(indexes));
  table.create();
}

field_def txt(const char* n, int size) { return {n, ftype::text, size}; }
field_def num(const char* n) { return {n, ftype::int32, 0}; }
field_def flt(const char* n) { return {n, ftype::float64, 0}; }
field_def memo(const char* n) { return {n, ftype::memo, 0}; }
field_def date(const char* n) { return {n, ftype::date, 0}; }
field_def yes_no(const char* n) { return {n, ftype::boolean, 0}; }

}  // namespace

wynik_sql sql_do_mem(kit::db::store* client, kit::mem::table& table, std::string_view sql, const kit::db::params& p) {
  return sql_do_mem_rest(client, table, sql, {}, {}, p);
}

wynik_sql sql_do_mem_idx(kit::db::store* client, kit::mem::table& table, std::string_view sql,
                         std::string_view indexes, const kit::db::params& p) {
  return sql_do_mem_rest(client, table, sql, indexes, {}, p);
}

wynik_sql sql_do_mem_kol(kit::db::store* client, kit::mem::table& table, std::string_view sql,
                         std::string_view indexes, std::string_view extra, const kit::db::params& p) {
  return sql_do_mem_rest(client, table, sql, indexes, extra, p);
}

wynik_sql sql_do_mem_rest(kit::db::store* client, kit::mem::table& table, std::string_view sql,
                          std::string_view indexes, std::string_view extra, const kit::db::params& p,
                          std::string_view memo) {
  if (!client) {
    table.close();
    table.clear_definitions();
    return {};
  }
  auto result = client->execute_list(sql, p);
  if (!result) return {.blad_bazy = true};

  const std::string memo_upper = upper_ascii(memo);
  std::vector<field_def> fields;
  std::vector<int> source;  // per field: the result column it comes from
  std::vector<bool> stamps;
  for (size_t c = 0; c < result->names.size(); ++c) {
    const auto declared = model_type(client->schema(), result->names[c]);
    if (auto f = result_field(result->names[c], result->kinds[c], declared, memo_upper)) {
      fields.push_back(std::move(*f));
      source.push_back(static_cast<int>(c));
      stamps.push_back(declared == kit::db::col_type::mod_stamp);
    }
  }
  for (auto& f : extra_columns(extra)) fields.push_back(std::move(f));

  table.disable_controls();
  table.close();
  table.clear_definitions();
  table.define(fields, index_list(indexes));
  table.create();
  table.disable_indexes();
  for (const auto& row : result->rows) {
    table.append();
    for (size_t f = 0; f < source.size(); ++f) {
      auto v = cell_value(row[static_cast<size_t>(source[f])], fields[f].type, stamps[f]);
      if (!kit::is_null(v)) table.set(static_cast<int>(f), v);
    }
    table.post();
  }
  table.enable_indexes();
  table.first();
  table.enable_controls();
  return {.ok = true};
}

void def_tab_wlasc(kit::mem::table& t) {
  lay_out(t,
          {num("id"),      num("id2"),      num("wlasnosc"), num("typ"),       txt("pim", 100),  txt("nzw", 250),
           txt("plc", 1),  txt("sti", 3),   txt("ios", 250), txt("psl", 50),   txt("dcn", 100),  txt("dim", 100),
           txt("mim", 100), txt("oim", 100), txt("dos", 100), memo("adres"),   memo("nazwa"),    memo("adresk"),
           memo("npe"),    txt("nsk", 250), txt("rgn", 30),  txt("nip", 20),   txt("nrp", 200),  txt("nrr", 100),
           txt("rp", 10),  num("lud"),      num("mud"),      txt("ud", 90),    txt("udz_wsp", 200), txt("grr", 5),
           txt("pgr", 5),  date("wod"),     date("wdo"),     txt("ulc", 60),   txt("msc", 60),   txt("nra", 20),
           txt("nrl", 20), txt("kod", 10),  txt("pcz", 60),  txt("kraj", 60),  txt("ulck", 60),  txt("msck", 60),
           txt("nrak", 20), txt("nrlk", 20), txt("kodk", 10), txt("pczk", 60), txt("krajk", 60), txt("sort", 60),
           txt("nzwlasna", 160), yes_no("osfiz"), memo("idos"), {"i", ftype::autoinc, 0}},
          {{"sort", "sort"}});
}

void def_tab_uzytki(kit::mem::table& t) {
  t.set_index_fields("");
  lay_out(t,
          {{"i", ftype::autoinc, 0}, num("id"), txt("OFU", 10), txt("OZU", 10), txt("OZK", 10), txt("PEW_STR", 30),
           flt("PEW"), txt("UOM", 10), txt("DZP", 10), txt("SORT", 12)},
          {{"sort", "SORT"}});
}

void def_tab_pow(kit::mem::table& t) {
  lay_out(t, {num("id"), txt("rodzaj", 10), txt("rodzaj_opis", 50), txt("PEW_STR", 30), flt("PEW"), memo("DOD"),
              txt("idb", 50)});
}

void def_tab_dok(kit::mem::table& t) {
  lay_out(t, {num("id"), date("DPO"), date("DSO"), txt("IDO", 250), txt("NSR", 250), memo("OPD"), txt("tytul", 250),
              num("KDK"), txt("SYG", 250), date("DTD"), txt("IDM", 250), yes_no("operat"), date("data"),
              txt("data_akc", 30), txt("opis_zm", 250)});
  t.add_index({"id", "id"});
  t.add_index({"ii", "data"});
  t.set_index_name("ii");
}

void def_tab_bud(kit::mem::table& t) {
  std::vector<field_def> f = {
      num("id"),       txt("nr_dz", 30),  txt("IDB", 250),  txt("DOK_WL", 100), num("STS"),       txt("NKW", 250),
      txt("EKW", 250), txt("KW", 250),    txt("FUZ", 20),   flt("PUN"),         flt("PUW"),       flt("PEB"),
      flt("PEBP"),     flt("PPB"),        memo("DOB"),      num("RPB"),         num("WBB"),       num("WPB"),
      num("ZPB"),      num("PZR"),        num("IFS"),       yes_no("BGI"),      txt("KOB", 50),   txt("FSB", 50),
      date("DWR"),     num("LKN"),        num("LKP"),       num("LSL"),         num("SCN"),       txt("RZN", 250),
      flt("PEZ"),      num("RBB"),        flt("WRT"),       txt("PZB", 250),    num("SUB"),       date("DOP"),
      date("DRP"),     num("PRB"),        num("LIR"),       txt("CZYWIATA", 10), txt("JRB", 250), txt("GML_ID_JR", 250),
      memo("ADR")};
  static const std::array<const char*, 10> ll = {"LL1", "LL2", "LL3", "LL4", "LL5", "LL6", "LL7", "LL8", "LL9", "LL10"};
  for (const char* n : ll) f.push_back(num(n));
  for (auto x : {num("LLW"), txt("WJD", 50), txt("PWJ", 50), txt("GMI", 50), txt("MSC", 50), txt("ULC", 150),
                 txt("NRA", 100), txt("KW_BUD", 100), txt("KW_DZ", 100), txt("JRD", 50), memo("NR_DZ_ZLINK")})
    f.push_back(x);
  lay_out(t, std::move(f));
}

void def_tab_lok(kit::mem::table& t) {
  lay_out(t, {num("id"), txt("nr_dz", 30), txt("IDL", 100), txt("KW", 100), txt("RODZAJ", 10), txt("DOK_WL", 100),
              txt("POW_UZ", 20), txt("L_POM", 20), txt("POW_POM", 20), txt("KOND", 20), memo("DOD_INF"), memo("ADR"),
              txt("JRL", 70), txt("WJD", 50), txt("PWJ", 50), txt("GMI", 50), txt("MSC", 70), txt("ULC", 70),
              txt("NRA", 20), txt("NRL", 20), txt("IDB", 70)});
}

}  // namespace dira
