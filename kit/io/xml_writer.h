#pragma once
// Streaming XML writing: the caller gives tags, texts and raw pieces in order; the writer keeps
// only the stack of open element names, so documents of any size go straight to the file.

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/io/sax.h"

namespace kit::io {

/// Which characters xml_escape replaces. '&' and '<' always; the rest by the set.
/// The apostrophe becomes "&#39;" (GML readers of the national registers expect that form).
enum class escape_set {
  amp_lt_gt_apos,       ///< element text of GML files: & < > ' (a double quote stays)
  amp_lt_gt_quot_apos,  ///< all five, for text that may also end up inside an attribute
  attribute,            ///< attribute values in double quotes: & < > "
};

std::string xml_escape(std::string_view text, escape_set set = escape_set::amp_lt_gt_apos);

/// Writes one XML file from the start. Output is buffered; an existing file is replaced.
/// start() writes "<qname a="v">" with the attribute values escaped (escape_set::attribute);
/// end() closes the last open element and writes the newline after it. Not thread-safe.
class xml_writer {
 public:
  /// bom: UTF-8 byte-order mark first. newline: what end() writes after a closing tag.
  explicit xml_writer(const std::filesystem::path& file, bool bom = true, std::string_view newline = "\n");
  ~xml_writer();
  xml_writer(const xml_writer&) = delete;
  xml_writer& operator=(const xml_writer&) = delete;

  /// False once the file could not be created or a write failed.
  bool ok() const { return m_file != nullptr && !m_failed; }
  /// The errno of the first failure (0 while none): what the system said, for the message.
  int error_code() const { return m_errno; }

  // --- content ---
  /// Bytes as they are (declarations, blocks built by the caller, line ends).
  void raw(std::string_view bytes);
  void start(std::string_view qname, std::span<const xml_attr> attrs = {});
  /// Text already escaped by the caller (see xml_escape).
  void text(std::string_view escaped_by_caller);
  /// Closes the innermost open element; does nothing when none is open.
  void end();

  /// Flushes and closes the file. False when anything failed since the start. Open elements
  /// are not closed for the caller.
  bool close();

 private:
  void put(std::string_view bytes);
  void fail();

  std::FILE* m_file = nullptr;
  std::string m_newline;
  std::vector<std::string> m_open;
  bool m_failed = false;
  int m_errno = 0;
};

}  // namespace kit::io
