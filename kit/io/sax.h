#pragma once
// Streaming XML reading over expat with a fixed event contract, and a small DOM for short
// documents (SOAP answers, capabilities).

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/value.h"

namespace kit::io {

struct xml_attr {
  std::string qname;
  std::string value;  // decoded: entities and character references replaced
};

namespace detail {
class sax_session;
}

/// Receives the events of sax_parse. Names are qualified as written ("gml:featureMember"),
/// unless the handler names canonical prefixes. All texts are UTF-8 whatever the file's encoding.
class sax_handler {
 public:
  virtual ~sax_handler() = default;
  /// Element and attribute names of these namespaces (URI, prefix) are reported with the given
  /// prefix whatever prefix the file binds to the URI ("g:featureMember" with xmlns:g bound to
  /// GML's URI comes as "gml:featureMember"); an element of a listed default namespace gets the
  /// prefix too. A name whose prefix is bound to another URI but spelt like a listed prefix
  /// comes with "_" before it, so it is never taken for the listed one. Set before the reading.
  void set_canonical_prefixes(std::vector<std::pair<std::string, std::string>> uri_prefix) {
    m_canonical = std::move(uri_prefix);
  }
  /// The line of the file the event being delivered comes from (of a text: where it began).
  int64_t line() const;
  /// Called once when one element's text grows past the reading's max_text; the reading then
  /// stops with an error. Handlers that word their own message keep the line here.
  virtual void text_too_long(int64_t /*line*/, size_t /*max_text*/) {}
  /// attrs in document order; valid only during the call.
  virtual void start(std::string_view qname, std::span<const xml_attr> attrs) = 0;
  /// All character data since the last start or end, coalesced into one event (CDATA, entities
  /// and comments in between do not split it). Sent just before the next start or end, and only
  /// when not empty: an empty element gets no text event.
  virtual void text(std::string_view all_text) = 0;
  virtual void end(std::string_view qname) = 0;

 private:
  friend class detail::sax_session;
  // An element's line is worked out only when asked for (mostly for an error): below 0 it is
  // still the parser's current one, which m_session gives.
  mutable int64_t m_line = 0;
  const detail::sax_session* m_session = nullptr;
  std::vector<std::pair<std::string, std::string>> m_canonical;
};

/// What one reading may hold. A text node is held whole until its element ends, so a file
/// with one huge text would take the memory with it.
struct sax_limits {
  size_t max_text = size_t{64} << 20;  ///< bytes of one element's character data
};

/// Reads a file in 64 KiB blocks. Encoding from the BOM or declaration: UTF-8, UTF-16,
/// ISO-8859-1, ISO-8859-2, windows-1250. progress gets (bytes read, file size) after each
/// block; returning false stops the reading. false on a read or XML error (in *error, in
/// Polish for the user: "wiersz N: " and what is wrong), on a text past the limit and on a stop
/// ("cancelled").
bool sax_parse(const std::filesystem::path& file, sax_handler& handler, const progress& on_progress = {},
               std::string* error = nullptr, const sax_limits& limits = {});

/// The same over bytes in memory.
bool sax_parse_bytes(std::string_view bytes, sax_handler& handler, std::string* error = nullptr,
                     const sax_limits& limits = {});

struct xml_node {
  std::string qname;
  std::string text;  // the element's own character data, all runs joined
  std::vector<xml_attr> attrs;
  std::vector<xml_node> children;

  /// First child whose local name (the part after any prefix) is local_name; nullptr if none.
  const xml_node* child(std::string_view local_name) const;
  /// Value of the first attribute with this qualified name; nullptr if none.
  const std::string* attr(std::string_view qname) const;
};

/// Deepest element nesting xml_read_small accepts: the tree is freed recursively.
inline constexpr size_t max_dom_depth = 256;

/// DOM of a small document; nullopt when it is not well-formed XML or nests deeper than
/// max_dom_depth.
std::optional<xml_node> xml_read_small(std::string_view bytes);

/// What an expat error code means, in Polish ("znacznik zamykający nie pasuje ...").
std::string xml_error_text(int code);

/// "gml:Point" → "Point".
std::string_view local_name(std::string_view qname);

}  // namespace kit::io
