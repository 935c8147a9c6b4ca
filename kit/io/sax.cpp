#include "kit/io/sax.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "kit/io/codepage.h"
#include "kit/utf8.h"

namespace kit::io {

namespace {

constexpr int block_size = 64 * 1024;

// Names as reported, by the name as written: the same few element and attribute names come for
// every feature, so a look-up is a hash of a few words and one probe of an open table (a node
// map's division and pointer chase cost more than the name itself).
class name_table {
 public:
  /// The reported name of q, nullptr when q is not in the table.
  const std::string* find(std::string_view q) const {
    if (m_slots.empty()) return nullptr;
    const uint64_t h = hash(q);
    for (size_t i = h & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
      const slot& s = m_slots[i];
      if (!s.used) return nullptr;
      if (s.hash == h && s.written == q) return &s.reported;
    }
  }
  /// Adds a name not in the table; the reference holds until the next add or clear.
  const std::string& add(std::string_view q, std::string reported) {
    if ((m_size + 1) * 2 > m_slots.size()) grow();
    const uint64_t h = hash(q);
    size_t i = h & (m_slots.size() - 1);
    while (m_slots[i].used) i = (i + 1) & (m_slots.size() - 1);
    slot& s = m_slots[i];
    s.used = true;
    s.hash = h;
    s.written.assign(q);
    s.reported = std::move(reported);
    ++m_size;
    return s.reported;
  }
  size_t size() const { return m_size; }
  void clear() {
    for (auto& s : m_slots) s.used = false;
    m_size = 0;
  }

 private:
  struct slot {
    bool used = false;
    uint64_t hash = 0;
    std::string written, reported;
  };
  static uint64_t hash(std::string_view q) {
    uint64_t h = q.size() * 0x9E3779B97F4A7C15ull;
    size_t i = 0;
    for (; i + 8 <= q.size(); i += 8) {
      uint64_t w;
      std::memcpy(&w, q.data() + i, 8);
      h = (h ^ w) * 0xFF51AFD7ED558CCDull;
      h ^= h >> 29;
    }
    if (i < q.size()) {
      uint64_t w = 0;
      std::memcpy(&w, q.data() + i, q.size() - i);
      h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    }
    return h ^ (h >> 32);
  }
  void grow() {
    std::vector<slot> old = std::move(m_slots);
    m_slots.assign(std::max<size_t>(64, old.size() * 2), {});
    m_size = 0;
    for (auto& s : old)
      if (s.used) {
        size_t i = s.hash & (m_slots.size() - 1);
        while (m_slots[i].used) i = (i + 1) & (m_slots.size() - 1);
        m_slots[i] = std::move(s);
        ++m_size;
      }
  }
  std::vector<slot> m_slots;
  size_t m_size = 0;
};

// Single-byte encodings expat does not know itself.
int XMLCALL unknown_encoding(void*, const XML_Char* name, XML_Encoding* info) {
  const std::string_view n(name);
  char16_t (*to_unicode)(unsigned char) = nullptr;
  if (same_name(n, "windows-1250") || same_name(n, "cp1250") || same_name(n, "x-cp1250"))
    to_unicode = [](unsigned char b) { return byte_to_unicode(b, codepage::cp1250); };
  else if (same_name(n, "iso-8859-2") || same_name(n, "iso8859-2") || same_name(n, "latin2"))
    to_unicode = iso8859_2_to_unicode;
  if (!to_unicode) return XML_STATUS_ERROR;
  for (int b = 0; b < 256; ++b) {
    const char16_t u = to_unicode(static_cast<unsigned char>(b));
    info->map[b] = (b >= 0x80 && u == b && b < 0xA0) ? -1 : u;  // undefined bytes are errors
  }
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

}  // namespace

std::string xml_error_text(int code) {
  switch (static_cast<XML_Error>(code)) {
    case XML_ERROR_NO_MEMORY: return "brak pamięci";
    case XML_ERROR_SYNTAX: return "błąd składni XML";
    case XML_ERROR_NO_ELEMENTS: return "plik się urywa albo nie zawiera żadnego elementu XML";
    case XML_ERROR_INVALID_TOKEN: return "niedozwolony znak lub znacznik";
    case XML_ERROR_UNCLOSED_TOKEN: return "niedomknięty znacznik (plik się urywa?)";
    case XML_ERROR_PARTIAL_CHAR: return "niepełny znak (plik się urywa albo ma inne kodowanie)";
    case XML_ERROR_TAG_MISMATCH: return "znacznik zamykający nie pasuje do otwartego elementu";
    case XML_ERROR_DUPLICATE_ATTRIBUTE: return "powtórzony atrybut";
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT: return "treść po zamknięciu głównego elementu";
    case XML_ERROR_UNDEFINED_ENTITY: return "nieznana encja";
    case XML_ERROR_RECURSIVE_ENTITY_REF: return "encja odwołuje się do siebie";
    case XML_ERROR_BAD_CHAR_REF: return "odwołanie do niedozwolonego znaku";
    case XML_ERROR_MISPLACED_XML_PI: return "deklaracja XML nie na początku pliku";
    case XML_ERROR_UNKNOWN_ENCODING: return "nieobsługiwane kodowanie znaków";
    case XML_ERROR_INCORRECT_ENCODING: return "treść niezgodna z zadeklarowanym kodowaniem";
    case XML_ERROR_UNCLOSED_CDATA_SECTION: return "niedomknięta sekcja CDATA";
    case XML_ERROR_UNBOUND_PREFIX: return "prefiks bez deklaracji przestrzeni nazw";
    case XML_ERROR_XML_DECL: return "błędna deklaracja XML";
    case XML_ERROR_ABORTED: return "odczyt przerwany";
    default: return "błąd XML nr " + std::to_string(code);
  }
}

namespace detail {

// Owns the expat parser and turns its callbacks into the handler's contract.
class sax_session {
 public:
  sax_session(sax_handler& h, const sax_limits& limits)
      : m_handler(h), m_limits(limits), m_parser(XML_ParserCreate(nullptr)) {
    m_handler.m_session = this;
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, on_start, on_end);
    XML_SetCharacterDataHandler(m_parser, on_text);
    XML_SetUnknownEncodingHandler(m_parser, unknown_encoding, nullptr);
  }
  ~sax_session() {
    m_handler.line();
    m_handler.m_session = nullptr;
    XML_ParserFree(m_parser);
  }
  sax_session(const sax_session&) = delete;
  sax_session& operator=(const sax_session&) = delete;

  XML_Parser parser() const { return m_parser; }
  int64_t current_line() const { return static_cast<int64_t>(XML_GetCurrentLineNumber(m_parser)); }

  std::string error_text() const {
    if (m_too_long)
      return "wiersz " + std::to_string(m_text_line) + ": tekst jednego elementu jest dłuższy niż " +
             std::to_string(m_limits.max_text) + " bajtów";
    return "wiersz " + std::to_string(XML_GetCurrentLineNumber(m_parser)) + ": " +
           xml_error_text(XML_GetErrorCode(m_parser));
  }

 private:
  // Asking expat for the line at every element costs a call and a scan each time.
  void at_line() { m_handler.m_line = -1; }

  void flush_text() {
    if (m_text.empty()) return;
    m_handler.m_line = m_text_line;
    m_handler.text(m_text);
    m_text.clear();
  }

  static void XMLCALL on_start(void* self_ptr, const XML_Char* name, const XML_Char** attrs) {
    auto& self = *static_cast<sax_session*>(self_ptr);
    self.flush_text();
    self.at_line();
    size_t n = 0;
    for (; attrs[2 * n]; ++n) {
      if (self.m_attrs.size() <= n) self.m_attrs.emplace_back();
      self.m_attrs[n].value.assign(attrs[2 * n + 1]);
    }
    if (self.m_handler.m_canonical.empty()) {
      for (size_t i = 0; i < n; ++i) self.m_attrs[i].qname.assign(attrs[2 * i]);
      self.m_handler.start(name, std::span<const xml_attr>(self.m_attrs.data(), n));
      return;
    }
    // The element's own declarations hold for its name and attributes.
    ++self.m_depth;
    for (size_t i = 0; i < n; ++i) {
      const char* q = attrs[2 * i];
      if (std::strncmp(q, "xmlns", 5) != 0) continue;
      if (q[5] == '\0') self.bind("", self.m_attrs[i].value);
      else if (q[5] == ':') self.bind(q + 6, self.m_attrs[i].value);
    }
    for (size_t i = 0; i < n; ++i) {
      const std::string_view q(attrs[2 * i]);
      if (q.find(':') == std::string_view::npos || q.starts_with("xmlns:")) self.m_attrs[i].qname.assign(q);
      else self.m_attrs[i].qname.assign(self.reported(q, false));
    }
    if (self.m_names.size() < self.m_depth) self.m_names.resize(self.m_depth);
    std::string& element = self.m_names[self.m_depth - 1];
    element.assign(self.reported(name, true));
    self.m_handler.start(element, std::span<const xml_attr>(self.m_attrs.data(), n));
  }

  static void XMLCALL on_end(void* self_ptr, const XML_Char* name) {
    auto& self = *static_cast<sax_session*>(self_ptr);
    self.flush_text();
    self.at_line();
    if (self.m_handler.m_canonical.empty()) {
      self.m_handler.end(name);
      return;
    }
    self.m_handler.end(self.m_names[self.m_depth - 1]);
    while (!self.m_bindings.empty() && self.m_bindings.back().depth == self.m_depth) {
      if (self.m_bindings.back().changes) self.forget_reported();
      self.m_bindings.pop_back();
    }
    --self.m_depth;
  }

  // --- canonical prefixes ---
  struct binding {
    std::string prefix;     // "" for the default namespace
    std::string canonical;  // the listed prefix of its URI
    bool listed = false;
    size_t depth = 0;
    bool changes = true;  // names are reported otherwise with it than without it
  };

  void bind(std::string_view prefix, const std::string& uri) {
    binding b{std::string(prefix), {}, false, m_depth};
    for (const auto& [u, p] : m_handler.m_canonical)
      if (u == uri) {
        b.canonical = p;
        b.listed = true;
        break;
      }
    // A file that declares the same namespaces again on every feature keeps the names it
    // reported: only the nearest binding of a prefix counts, and this one reports as it does.
    const binding* before = nullptr;
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend() && !before; ++it)
      if (it->prefix == b.prefix) before = &*it;
    b.changes = !before || before->listed != b.listed || before->canonical != b.canonical;
    if (b.changes) forget_reported();
    m_bindings.push_back(std::move(b));
  }

  /// The name q as reported, into out (its capacity is reused from element to element).
  void canonical(std::string_view q, bool element, std::string& out) const {
    const auto colon = q.find(':');
    const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : q.substr(0, colon);
    const std::string_view local = colon == std::string_view::npos ? q : q.substr(colon + 1);
    out.assign(q);
    if (prefix.empty() && !element) return;  // an attribute without a prefix has no namespace
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it) {
      if (it->prefix != prefix) continue;
      if (it->listed) {
        out.assign(it->canonical);
        if (!out.empty()) out += ':';
        out.append(local);
      } else if (!prefix.empty()) {
        // A listed prefix bound to another namespace must not pass for the listed one.
        for (const auto& [u, p] : m_handler.m_canonical)
          if (p == prefix) {
            out.insert(0, 1, '_');
            break;
          }
      }
      return;
    }
  }

  // The names reported since the bindings last changed: a file binds its prefixes once, on its
  // root, and the same few names come hundreds of thousands of times.
  static constexpr size_t max_reported = 4096;  // a file of ever new names is not kept whole

  const std::string& reported(std::string_view q, bool element) {
    name_table& names = m_reported[element ? 1 : 0];
    if (const std::string* r = names.find(q)) return *r;
    if (names.size() >= max_reported) names.clear();
    std::string out;
    canonical(q, element, out);
    return names.add(q, std::move(out));
  }
  void forget_reported() {
    m_reported[0].clear();
    m_reported[1].clear();
  }

  size_t m_depth = 0;
  std::vector<binding> m_bindings;
  std::vector<std::string> m_names;  // the reported name of each open element
  name_table m_reported[2];          // of attributes, of elements

  static void XMLCALL on_text(void* self_ptr, const XML_Char* s, int len) {
    auto& self = *static_cast<sax_session*>(self_ptr);
    if (self.m_too_long) return;
    if (self.m_text.empty()) self.m_text_line = static_cast<int64_t>(XML_GetCurrentLineNumber(self.m_parser));
    if (static_cast<size_t>(len) > self.m_limits.max_text - self.m_text.size()) {
      self.m_too_long = true;
      self.m_text.clear();
      self.m_text.shrink_to_fit();
      self.m_handler.text_too_long(self.m_text_line, self.m_limits.max_text);
      XML_StopParser(self.m_parser, XML_FALSE);
      return;
    }
    self.m_text.append(s, static_cast<size_t>(len));
  }

  sax_handler& m_handler;
  sax_limits m_limits;
  XML_Parser m_parser;
  std::string m_text;
  int64_t m_text_line = 0;  // where m_text began
  bool m_too_long = false;
  std::vector<xml_attr> m_attrs;  // reused between elements
};

}  // namespace detail

int64_t sax_handler::line() const {
  if (m_line < 0) m_line = m_session ? m_session->current_line() : 0;
  return m_line;
}

namespace {

using detail::sax_session;

bool fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool sax_parse(const std::filesystem::path& file, sax_handler& handler, const progress& on_progress,
               std::string* error, const sax_limits& limits) {
  std::unique_ptr<std::FILE, file_closer> f(std::fopen(file.c_str(), "rb"));
  if (!f) return fail(error, "nie można otworzyć pliku " + file.string());
  std::error_code ec;
  const auto total = static_cast<int64_t>(std::filesystem::file_size(file, ec));
  sax_session session(handler, limits);
  int64_t done = 0;
  for (;;) {
    void* buf = XML_GetBuffer(session.parser(), block_size);
    if (!buf) return fail(error, "out of memory");
    const size_t n = std::fread(buf, 1, block_size, f.get());
    if (std::ferror(f.get())) return fail(error, "cannot read " + file.string());
    const bool last = n < static_cast<size_t>(block_size);
    if (XML_ParseBuffer(session.parser(), static_cast<int>(n), last) != XML_STATUS_OK)
      return fail(error, session.error_text());
    done += static_cast<int64_t>(n);
    if (on_progress && !on_progress(done, ec ? done : total)) return fail(error, "cancelled");
    if (last) return true;
  }
}

bool sax_parse_bytes(std::string_view bytes, sax_handler& handler, std::string* error, const sax_limits& limits) {
  sax_session session(handler, limits);
  // expat takes an int length; feed big inputs in pieces.
  do {
    const size_t n = std::min(bytes.size(), size_t{1} << 30);
    const bool last = n == bytes.size();
    if (XML_Parse(session.parser(), bytes.data(), static_cast<int>(n), last) != XML_STATUS_OK)
      return fail(error, session.error_text());
    bytes.remove_prefix(n);
  } while (!bytes.empty());
  return true;
}

std::string_view local_name(std::string_view qname) {
  const auto colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

const xml_node* xml_node::child(std::string_view name) const {
  for (const auto& c : children)
    if (local_name(c.qname) == name) return &c;
  return nullptr;
}

const std::string* xml_node::attr(std::string_view name) const {
  for (const auto& a : attrs)
    if (a.qname == name) return &a.value;
  return nullptr;
}

namespace {

class dom_builder : public sax_handler {
 public:
  void start(std::string_view qname, std::span<const xml_attr> attrs) override {
    // Deeper elements are only counted: the document is refused at the end.
    if (m_skipped > 0 || m_path.size() == max_dom_depth) {
      ++m_skipped;
      too_deep = true;
      return;
    }
    xml_node n{std::string(qname), {}, {attrs.begin(), attrs.end()}, {}};
    if (m_path.empty()) {
      root = std::move(n);
      m_path.push_back(&root);
    } else {
      m_path.back()->children.push_back(std::move(n));
      m_path.push_back(&m_path.back()->children.back());
    }
  }
  void text(std::string_view t) override {
    if (m_skipped == 0 && !m_path.empty()) m_path.back()->text += t;
  }
  void end(std::string_view) override {
    if (m_skipped > 0) {
      --m_skipped;
      return;
    }
    m_path.pop_back();
  }

  xml_node root;
  bool too_deep = false;

 private:
  std::vector<xml_node*> m_path;  // the open elements; a child vector only grows while its element is open
  size_t m_skipped = 0;           // open elements below the depth limit
};

}  // namespace

std::optional<xml_node> xml_read_small(std::string_view bytes) {
  dom_builder b;
  if (!sax_parse_bytes(bytes, b) || b.too_deep) return std::nullopt;
  return std::move(b.root);
}

}  // namespace kit::io
