#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>

#include "kit/io/base64.h"
#include "kit/json/rapid.h"
#include "kit/civil.h"
#include "kit/db/record_values.h"
#include "kit/db/sql_text.h"
#include "kit/db/store.h"

namespace kit::db {
namespace {

using json_writer = rapidjson::Writer<rapidjson::StringBuffer>;

void write_value(json_writer& w, const value& v, col_type type) {
  struct visitor {
    json_writer& w;
    col_type type;
    void operator()(std::monostate) const { w.Null(); }
    void operator()(int64_t i) const { w.Int64(i); }
    void operator()(double d) const { w.Double(d); }
    void operator()(bool b) const { w.Bool(b); }
    void operator()(const std::string& s) const {
      if (type == col_type::json) {
        rapidjson::Document d;
        if (kit::json::parse_into(d, s) && (d.IsObject() || d.IsArray())) {
          d.Accept(w);
          return;
        }
      }
      w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    }
    void operator()(date_time d) const {
      if (d.days < 100) {
        w.Null();
        return;
      }
      const std::string s = kit::format_iso(kit::to_civil(d));
      w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    }
    void operator()(const blob& b) const {
      const std::string s = kit::io::base64_encode(b);
      w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    }
  };
  std::visit(visitor{w, type}, v);
}

std::string compact(const rapidjson::Value& v) {
  rapidjson::StringBuffer buf;
  json_writer w(buf);
  v.Accept(w);
  return {buf.GetString(), buf.GetSize()};
}

std::optional<int64_t> integer_of(const rapidjson::Value& j) {
  if (j.IsInt64()) return j.GetInt64();
  if (j.IsBool()) return j.GetBool() ? 1 : 0;
  if (j.IsString()) {
    int64_t i = 0;
    const char* b = j.GetString();
    const char* e = b + j.GetStringLength();
    if (std::from_chars(b, e, i).ptr == e && b != e) return i;
  }
  return std::nullopt;
}

// The record form of a JSON member for a column of type t; nullopt when it does not fit.
std::optional<value> read_value(const rapidjson::Value& j, col_type t) {
  if (j.IsNull()) return value{};
  const std::string text = j.IsString() ? std::string(j.GetString(), j.GetStringLength()) : std::string();
  switch (detail::kind_of(t)) {
    case col_kind::text:
      if (j.IsString()) return value(text);
      if (j.IsNumber() || j.IsBool()) return value(compact(j));
      return std::nullopt;
    case col_kind::json: return value(j.IsString() ? text : compact(j));
    case col_kind::integer:
      if (const auto i = integer_of(j)) return value(*i);
      return std::nullopt;
    case col_kind::boolean:
      if (j.IsBool()) return value(j.GetBool());
      if (const auto i = integer_of(j)) return value(*i != 0);
      return std::nullopt;
    case col_kind::floating:
      if (j.IsNumber()) return value(j.GetDouble());
      return std::nullopt;
    case col_kind::date_time:
      if (!j.IsString()) return std::nullopt;
      if (text.empty()) return value{};
      if (const auto c = kit::parse_iso(text)) return value(kit::to_date_time(*c));
      return std::nullopt;
    case col_kind::blob:
    case col_kind::array:
      if (!j.IsString()) return std::nullopt;
      if (auto b = kit::io::base64_decode(text)) return value(std::move(*b));
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::string to_json(const record& r) {
  rapidjson::StringBuffer buf;
  json_writer w(buf);
  w.StartObject();
  w.Key("ID");
  w.Int64(r.id);
  if (r.def) {
    for (size_t i = 0; i < r.def->columns.size() && i < r.v.size(); ++i) {
      const auto& c = r.def->columns[i];
      w.Key(c.name.data(), static_cast<rapidjson::SizeType>(c.name.size()));
      write_value(w, r.v[i], c.type);
    }
  }
  w.EndObject();
  return {buf.GetString(), buf.GetSize()};
}

bool from_json(std::string_view json, record& r) {
  if (!r.def) return false;
  rapidjson::Document d;
  if (!kit::json::parse_into(d, json)) return false;
  const rapidjson::Value* obj = &d;
  if (d.IsArray()) {
    if (d.Empty()) return false;
    obj = &d[0];
  }
  if (!obj->IsObject()) return false;
  r.v.resize(r.def->columns.size());
  for (auto it = obj->MemberBegin(); it != obj->MemberEnd(); ++it) {
    const std::string_view name(it->name.GetString(), it->name.GetStringLength());
    if (same_name(name, "ID") || same_name(name, "RowID")) {
      const auto id = integer_of(it->value);
      if (!id) return false;
      r.id = *id;
      continue;
    }
    const int i = r.index_of(name);
    if (i < 0) continue;
    auto v = read_value(it->value, r.def->columns[static_cast<size_t>(i)].type);
    if (!v) return false;
    r.v[static_cast<size_t>(i)] = std::move(*v);
  }
  return true;
}

}  // namespace kit::db
