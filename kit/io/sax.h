#pragma once
// Streaming XML reading over expat with a fixed event contract, and a small DOM for short
// documents (SOAP answers, capabilities).

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/value.h"

namespace kit::io {

struct xml_attr {
  std::string qname;
  std::string value;  // decoded: entities and character references replaced
};

/// Receives the events of sax_parse. Names are qualified as written ("gml:featureMember");
/// no namespace processing. All texts are UTF-8 whatever the file's encoding.
class sax_handler {
 public:
  virtual ~sax_handler() = default;
  /// attrs in document order; valid only during the call.
  virtual void start(std::string_view qname, std::span<const xml_attr> attrs) = 0;
  /// All character data since the last start or end, coalesced into one event (CDATA, entities
  /// and comments in between do not split it). Sent just before the next start or end, and only
  /// when not empty: an empty element gets no text event.
  virtual void text(std::string_view all_text) = 0;
  virtual void end(std::string_view qname) = 0;
};

/// Reads a file in 64 KiB blocks. Encoding from the BOM or declaration: UTF-8, UTF-16,
/// ISO-8859-1, ISO-8859-2, windows-1250. progress gets (bytes read, file size) after each
/// block; returning false stops the reading. false on a read or XML error ("line N: ..."
/// in *error) and on a stop ("cancelled").
bool sax_parse(const std::filesystem::path& file, sax_handler& handler, const progress& on_progress = {},
               std::string* error = nullptr);

/// The same over bytes in memory.
bool sax_parse_bytes(std::string_view bytes, sax_handler& handler, std::string* error = nullptr);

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

/// DOM of a small document; nullopt when it is not well-formed XML.
std::optional<xml_node> xml_read_small(std::string_view bytes);

/// "gml:Point" → "Point".
std::string_view local_name(std::string_view qname);

}  // namespace kit::io
