/*
 * Reads, edits and writes JSON held in a RapidJSON document, whose allocator owns the values.
 * doc::parse sends the reader's events through a depth counter into the document, and root() then
 * hands out nodes, which are pointers into that tree. An edit finds its member by name, builds the
 * new value in the owning document's allocator and moves it into place. Nodes and whole documents
 * share one writing function, while append_quoted and number_text make text without a document. A
 * small store of parsed documents per thread is kept between calls.
 */
#include "kit/json/doc.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "kit/json/rapid.h"

namespace kit::json {

namespace {

// Full precision gives the double nearest to the decimal text. The iterative parser keeps its
// nesting on a heap stack, so deep text cannot use up the call stack.
constexpr unsigned parse_flags = rapidjson::kParseFullPrecisionFlag | rapidjson::kParseIterativeFlag;

// Passes the reader's events on to a document and stops the reading past the depth limit.
class depth_limited {
 public:
  depth_limited(rapidjson::Document& target, unsigned limit) : m_t(target), m_limit(limit) {}
  bool Null() { return m_t.Null(); }
  bool Bool(bool b) { return m_t.Bool(b); }
  bool Int(int i) { return m_t.Int(i); }
  bool Uint(unsigned u) { return m_t.Uint(u); }
  bool Int64(int64_t i) { return m_t.Int64(i); }
  bool Uint64(uint64_t u) { return m_t.Uint64(u); }
  bool Double(double d) { return m_t.Double(d); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) { return m_t.RawNumber(s, n, copy); }
  bool String(const char* s, rapidjson::SizeType n, bool copy) { return m_t.String(s, n, copy); }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return m_t.Key(s, n, copy); }
  // m_depth counts the containers open right now, since the closing events count down again. With
  // a limit of 256 the 257th nested one returns false, which makes the reader stop with an error.
  bool StartObject() { return ++m_depth <= m_limit && m_t.StartObject(); }
  bool EndObject(rapidjson::SizeType n) {
    --m_depth;
    return m_t.EndObject(n);
  }
  bool StartArray() { return ++m_depth <= m_limit && m_t.StartArray(); }
  bool EndArray(rapidjson::SizeType n) {
    --m_depth;
    return m_t.EndArray(n);
  }

 private:
  rapidjson::Document& m_t;
  unsigned m_limit;
  unsigned m_depth = 0;
};

/// A string value holding a copy of exactly s. (rapidjson has no copying constructor taking a
/// StringRefType: one would go through its conversion to a C string and copy up to the first
/// NUL, past the end of a view into a longer text.)
rapidjson::Value kopia(std::string_view s, rapidjson::Document::AllocatorType& a) {
  return rapidjson::Value(s.data(), static_cast<rapidjson::SizeType>(s.size()), a);
}

// Uses the stored length, so a NUL inside the text does not cut it. The view points into v and
// must not be used after v changes.
std::string_view view(const rapidjson::Value& v) { return {v.GetString(), v.GetStringLength()}; }

rapidjson::Value::MemberIterator find_member(rapidjson::Value& obj, std::string_view name) {
  for (auto it = obj.MemberBegin(); it != obj.MemberEnd(); ++it)
    if (same_name(view(it->name), name)) return it;
  return obj.MemberEnd();
}

std::string write_value(const rapidjson::Value& v, bool compact) {
  rapidjson::StringBuffer buf;
  if (compact) {
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    v.Accept(w);
  } else {
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
    w.SetIndent(' ', 2);
    v.Accept(w);
  }
  return {buf.GetString(), buf.GetSize()};
}

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  // Runs that need no escape (nearly all of a text) go in whole; they are found eight bytes at a
  // time (a word with no control byte, quote or backslash is passed over at once).
  constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  // Nonzero when some byte of v is zero: 0x00 - 0x01 borrows and leaves 0xFF, with its high bit
  // set. XOR with a repeated character turns that character into zero, so the same test finds
  // quotes and backslashes.
  const auto zero_byte = [](uint64_t v) { return (v - ones) & ~v & highs; };
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    while (i + 8 <= text.size()) {
      uint64_t v;
      std::memcpy(&v, text.data() + i, 8);
      // Marks bytes under 0x20: 0x0A - 0x20 leaves 0xEA, high bit set, while 0x41 - 0x20 leaves
      // 0x21. ~v drops bytes from 0x80 up, so UTF-8 sequences pass. A borrow can wrongly mark a
      // byte only above a real hit, so the answer for the word as a whole is exact.
      const uint64_t below_space = (v - ones * 0x20) & ~v & highs;
      if (below_space | zero_byte(v ^ (ones * '"')) | zero_byte(v ^ (ones * '\\'))) break;
      i += 8;
    }
    // Whole words may end exactly at the end of the text (16 plain bytes leave i at 16), where
    // text[i] would be out of range.
    if (i >= text.size()) break;
    const auto ch = static_cast<unsigned char>(text[i]);
    if (ch >= 0x20 && ch != '"' && ch != '\\') continue;
    // Flushes the plain bytes before this one. The next run starts behind it, so the byte itself
    // goes out only as its escape.
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out += hex[ch >> 4];
        out += hex[ch & 15];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

// --- node ---

kind node::type() const {
  switch (m_value->GetType()) {
    case rapidjson::kNullType: return kind::null;
    case rapidjson::kFalseType:
    case rapidjson::kTrueType: return kind::boolean;
    case rapidjson::kObjectType: return kind::object;
    case rapidjson::kArrayType: return kind::array;
    case rapidjson::kStringType: return kind::string;
    case rapidjson::kNumberType:
      // 1.0 is held as a double and counts as real. Integers above the int64 range that fit uint64
      // are still integer here, although as_int gives nullopt for them.
      return (m_value->IsInt64() || m_value->IsUint64()) && !m_value->IsDouble() ? kind::integer : kind::real;
  }
  return kind::null;
}

bool node::is_null() const { return m_value->IsNull(); }

size_t node::size() const {
  if (m_value->IsObject()) return m_value->MemberCount();
  if (m_value->IsArray()) return m_value->Size();
  return 0;
}

std::string_view node::name(size_t i) const {
  // Only the assertion checks the range, and a build with NDEBUG drops it, so callers must keep i
  // below size().
  assert(m_value->IsObject() && i < m_value->MemberCount());
  return view((m_value->MemberBegin() + static_cast<ptrdiff_t>(i))->name);
}

node node::value(size_t i) const {
  assert(m_value->IsObject() && i < m_value->MemberCount());
  return node(&(m_value->MemberBegin() + static_cast<ptrdiff_t>(i))->value, m_doc);
}

std::optional<node> node::find(std::string_view name) const {
  if (!m_value->IsObject()) return std::nullopt;
  auto it = find_member(*m_value, name);
  if (it == m_value->MemberEnd()) return std::nullopt;
  return node(&it->value, m_doc);
}

bool node::present(std::string_view name) const {
  auto n = find(name);
  return n && !n->is_null();
}

namespace {

// Puts v under name: in place of the first match (false) or appended (true).
bool put(rapidjson::Value& obj, rapidjson::Document& d, std::string_view name, rapidjson::Value&& v) {
  if (!obj.IsObject()) obj.SetObject();
  auto it = find_member(obj, name);
  if (it != obj.MemberEnd()) {
    // Only the value changes: setting "ID" over a stored "id" keeps the spelling "id" and its
    // position.
    it->value = std::move(v);
    return false;
  }
  // The name is copied into the document, so the caller's text need not outlive the call.
  // AddMember may relocate the members as it grows, which is why handles to them go stale.
  rapidjson::Value key(name.data(), static_cast<rapidjson::SizeType>(name.size()), d.GetAllocator());
  obj.AddMember(key, v, d.GetAllocator());
  return true;
}

}  // namespace

bool node::set(std::string_view name, const node& v) {
  // The deep copy is made before put changes anything, so v may even lie inside the object being
  // edited.
  rapidjson::Value copy(*v.m_value, m_doc->GetAllocator());
  return put(*m_value, *m_doc, name, std::move(copy));
}

bool node::set_text(std::string_view name, std::string_view v) {
  return put(*m_value, *m_doc, name, kopia(v, m_doc->GetAllocator()));
}

bool node::set_int(std::string_view name, int64_t v) { return put(*m_value, *m_doc, name, rapidjson::Value(v)); }
bool node::set_double(std::string_view name, double v) {
  // JSON has no NaN or infinity; the writer would stop at one and leave broken text.
  return put(*m_value, *m_doc, name, std::isfinite(v) ? rapidjson::Value(v) : rapidjson::Value());
}
bool node::set_bool(std::string_view name, bool v) { return put(*m_value, *m_doc, name, rapidjson::Value(v)); }
bool node::set_null(std::string_view name) { return put(*m_value, *m_doc, name, rapidjson::Value()); }

// Later duplicates stay and become visible: after remove("a") on {"a":1,"A":2}, find("a") gives 2.
bool node::remove(std::string_view name) {
  if (!m_value->IsObject()) return false;
  auto it = find_member(*m_value, name);
  if (it == m_value->MemberEnd()) return false;
  m_value->EraseMember(it);  // keeps the order of the others
  return true;
}

node node::at(size_t i) const {
  assert(m_value->IsArray() && i < m_value->Size());
  return node(&(*m_value)[static_cast<rapidjson::SizeType>(i)], m_doc);
}

void node::push_back(const node& v) {
  if (!m_value->IsArray()) m_value->SetArray();
  rapidjson::Value copy(*v.m_value, m_doc->GetAllocator());
  m_value->PushBack(copy, m_doc->GetAllocator());
}

void node::push_back_text(std::string_view v) {
  if (!m_value->IsArray()) m_value->SetArray();
  rapidjson::Value s = kopia(v, m_doc->GetAllocator());
  m_value->PushBack(s, m_doc->GetAllocator());
}

void node::clear() {
  if (m_value->IsArray()) m_value->Clear();
  if (m_value->IsObject()) m_value->RemoveAllMembers();
}

std::optional<std::string> node::str() const {
  if (!m_value->IsString()) return std::nullopt;
  return std::string(view(*m_value));
}

std::optional<int64_t> node::as_int() const {
  if (m_value->IsInt64()) return m_value->GetInt64();
  if (!m_value->IsNumber()) return std::nullopt;
  // Doubles get here, and unsigned integers above the int64 range. 3.0 gives 3; 3.5 and 1e19 give
  // nullopt. The range test must come before the cast, which is undefined for values that do not
  // fit.
  const double d = m_value->GetDouble();
  // 2^63 is exact in a double; anything from there up does not fit.
  if (std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
  return static_cast<int64_t>(d);
}

std::optional<double> node::as_double() const {
  if (!m_value->IsNumber()) return std::nullopt;
  return m_value->GetDouble();
}

std::string node::write(bool compact) const { return write_value(*m_value, compact); }

// --- doc ---

doc::doc() : m_doc(std::make_unique<rapidjson::Document>()) {}
// Only the pointer moves; the document keeps its address, so nodes stay valid. A moved-from doc
// holds no document and may only be assigned to or destroyed. These members are defined here
// because the header only forward-declares the RapidJSON types.
doc::doc(doc&&) noexcept = default;
doc& doc::operator=(doc&&) noexcept = default;
doc::~doc() = default;

bool parse_into(rapidjson::Document& d, std::string_view text, unsigned depth_limit) {
  bool ok = false;
  auto generate = [&](rapidjson::Document& target) {
    depth_limited events(target, depth_limit);
    rapidjson::MemoryStream bytes(text.data(), text.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(bytes);  // skips a BOM
    rapidjson::Reader reader;
    // Reading goes on past the root value, so anything but blanks after it is an error too.
    ok = !reader.Parse<parse_flags>(in, events).IsError();
    return ok;
  };
  // Populate takes over the new root only when the generator returns true and otherwise leaves the
  // old value, hence the SetNull below.
  d.Populate(generate);
  if (!ok) d.SetNull();
  return ok;
}

std::optional<doc> doc::parse(std::string_view utf8) {
  // The register lists read one object's attributes in several helpers, each parsing the same
  // text again: the last few documents this thread parsed are kept, and a text met again gets
  // a copy of its document, which costs a fraction of the parse.
  struct kept {
    std::string text;
    doc d;
  };
  constexpr size_t kept_docs = 32, kept_bytes = 16 * 1024;
  // One store per thread, so no lock is needed. It holds at most 32 texts of up to 16384 bytes
  // each, plus their documents.
  thread_local std::vector<kept> last;
  // The slot to overwrite once the store is full, oldest first: the 33rd text replaces slot 0, the
  // 34th slot 1.
  thread_local size_t next = 0;
  const bool keep = utf8.size() >= 64 && utf8.size() <= kept_bytes;
  if (keep)
    for (const auto& k : last)
      if (k.text == utf8) return k.d.clone();
  doc d;
  // Refused texts are not kept, so each call with one parses it again.
  if (!parse_into(*d.m_doc, utf8) || d.m_doc->IsNull()) return std::nullopt;
  if (keep) {
    if (last.size() < kept_docs) {
      // The store keeps its own clone because the caller may edit the document it receives.
      last.push_back({std::string(utf8), d.clone()});
    } else {
      last[next].text.assign(utf8);
      last[next].d = d.clone();
      next = (next + 1) % kept_docs;
    }
  }
  return d;
}

doc doc::object() {
  doc d;
  d.m_doc->SetObject();
  return d;
}

doc doc::array() {
  doc d;
  d.m_doc->SetArray();
  return d;
}

doc doc::clone() const {
  doc d;
  // Copies into the clone's own allocator, so the clone outlives the original.
  d.m_doc->CopyFrom(*m_doc, d.m_doc->GetAllocator());
  return d;
}

// A rapidjson Document is itself the root value, so one pointer serves as both the value and the
// allocator's owner.
node doc::root() { return node(m_doc.get(), m_doc.get()); }

std::string doc::write(bool compact) const { return write_value(*m_doc, compact); }

// --- text ---

std::string number_text(double d, char decimal_sep) {
  if (!std::isfinite(d)) return {};
  if (d == 0) return "0";  // also -0: a surveyor reads "0"
  char buf[64];
  const double a = std::fabs(d);
  // 1234567.5 stays "1234567.5", while 0.0000005 becomes "5e-07" and 1e15 becomes "1e+15". Fixed
  // form in this range needs at most about 25 characters, well within buf.
  const auto fmt = (a >= 1e-6 && a < 1e15) ? std::chars_format::fixed : std::chars_format::scientific;
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, fmt);
  if (ec != std::errc{}) return {};
  std::string s(buf, end);
  if (decimal_sep != '.')
    for (char& c : s)
      if (c == '.') c = decimal_sep;
  return s;
}

std::string text_of(const node& n, char decimal_sep) {
  switch (n.type()) {
    case kind::null: return {};
    case kind::boolean: return n.write();
    case kind::string: return *n.str();
    // Written by the JSON writer, not through as_int, so unsigned values above the int64 range
    // keep all their digits.
    case kind::integer: return n.write();
    case kind::real: return number_text(*n.as_double(), decimal_sep);
    case kind::array:
    case kind::object: return n.write();
  }
  return {};
}

std::string text_of(const std::optional<node>& n, char decimal_sep) {
  return n ? text_of(*n, decimal_sep) : std::string();
}

}  // namespace kit::json
