#include "kit/json/member.h"

#include <span>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "kit/json/doc.h"

namespace kit::json {

namespace {

// SAX handler that skips everything but the wanted members of the root object (the caller
// has checked that the root is an object), each taken at its first occurrence. Returning false
// from an event ends the reading: at an error, or once every member is found.
class member_finder {
 public:
  member_finder(std::span<const std::string_view> names, std::span<std::optional<member_value>> found)
      : m_names(names), m_found_values(found) {}

  bool Null() { return scalar(std::monostate{}, [](auto& w) { return w.Null(); }); }
  bool Bool(bool b) { return scalar(b, [b](auto& w) { return w.Bool(b); }); }
  bool Int(int i) { return scalar(int64_t{i}, [i](auto& w) { return w.Int(i); }); }
  bool Uint(unsigned u) { return scalar(int64_t{u}, [u](auto& w) { return w.Uint(u); }); }
  bool Int64(int64_t i) { return scalar(i, [i](auto& w) { return w.Int64(i); }); }
  bool Uint64(uint64_t u) {
    if (u <= static_cast<uint64_t>(INT64_MAX)) return scalar(static_cast<int64_t>(u), [u](auto& w) { return w.Uint64(u); });
    return scalar(static_cast<double>(u), [u](auto& w) { return w.Uint64(u); });
  }
  bool Double(double d) { return scalar(d, [d](auto& w) { return w.Double(d); }); }
  bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }  // not enabled
  bool String(const char* s, rapidjson::SizeType n, bool) {
    // The text is copied only for a wanted member, not for every one passed over.
    if (m_capturing) return m_writer.String(s, n);
    if (m_wanted >= 0 && m_depth == 1) return take(member_value(std::string(s, n)));
    return true;
  }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    if (m_capturing) return m_writer.Key(s, n);
    if (m_depth == 1) {
      m_wanted = -1;
      for (size_t i = 0; i < m_names.size(); ++i)
        if (!m_found_values[i] && same_name(std::string_view(s, n), m_names[i])) m_wanted = static_cast<int>(i);
    }
    return true;
  }
  bool StartObject() { return open([this] { return m_writer.StartObject(); }); }
  bool StartArray() { return open([this] { return m_writer.StartArray(); }); }
  bool EndObject(rapidjson::SizeType n) { return close([this, n] { return m_writer.EndObject(n); }); }
  bool EndArray(rapidjson::SizeType n) { return close([this, n] { return m_writer.EndArray(n); }); }

 private:
  bool take(member_value v) {
    m_found_values[static_cast<size_t>(m_wanted)] = std::move(v);
    m_wanted = -1;
    return ++m_found < m_names.size();
  }
  template <class V, class W>
  bool scalar(V&& v, W&& write) {
    if (m_capturing) return write(m_writer);
    if (m_wanted >= 0 && m_depth == 1) return take(member_value(std::forward<V>(v)));
    return true;
  }
  template <class W>
  bool open(W&& write) {
    if (++m_depth > static_cast<int>(max_depth)) return false;  // nothing is found in such text
    if (m_capturing) return write();
    if (m_wanted >= 0 && m_depth == 2) {
      m_capturing = true;
      m_capture_depth = m_depth;
      m_buffer.Clear();
      m_writer.Reset(m_buffer);
      return write();
    }
    return true;
  }
  template <class W>
  bool close(W&& write) {
    if (m_capturing) {
      if (!write()) return false;
      if (m_depth-- == m_capture_depth) {
        m_capturing = false;
        return take(json_text{std::string(m_buffer.GetString(), m_buffer.GetSize())});
      }
      return true;
    }
    --m_depth;
    return true;
  }

  std::span<const std::string_view> m_names;
  std::span<std::optional<member_value>> m_found_values;
  int m_depth = 0;
  int m_wanted = -1;  // the index of the name whose value comes next
  size_t m_found = 0;
  bool m_capturing = false;
  int m_capture_depth = 0;
  rapidjson::StringBuffer m_buffer;
  rapidjson::Writer<rapidjson::StringBuffer> m_writer{m_buffer};
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }


void find_members(std::string_view json, std::span<const std::string_view> names,
                  std::span<std::optional<member_value>> found) {
  // The root must be an object; checking the first byte spares the SAX setup on anything else.
  size_t i = 0;
  while (i < json.size() && is_blank(json[i])) ++i;
  if (i == json.size() || json[i] != '{' || names.empty()) return;
  member_finder finder(names, found);
  rapidjson::MemoryStream ms(json.data() + i, json.size() - i);
  rapidjson::Reader reader;
  reader.Parse<rapidjson::kParseFullPrecisionFlag | rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseIterativeFlag>(
      ms, finder);
}

}  // namespace

std::optional<member_value> top_member(std::string_view json, std::string_view name) {
  std::optional<member_value> found;
  find_members(json, {&name, 1}, {&found, 1});
  return found;
}

std::vector<std::optional<member_value>> top_members(std::string_view json, const std::vector<std::string>& names) {
  const std::vector<std::string_view> n(names.begin(), names.end());
  std::vector<std::optional<member_value>> found(names.size());
  find_members(json, n, found);
  return found;
}

}  // namespace kit::json
