#include "kit/io/text.h"

#include "kit/io/files.h"

namespace kit::io {

text_writer::text_writer(std::filesystem::path file, codepage cp, std::string_view eol, bool bom)
    : m_file(std::move(file)), m_cp(cp == codepage::utf8 && bom ? codepage::utf8_bom : cp), m_eol(eol) {}

text_writer::~text_writer() { close(); }

void text_writer::line(std::string_view utf8) {
  m_text += utf8;
  m_text += m_eol;
}

bool text_writer::close() {
  if (m_closed) return true;
  m_closed = true;
  return write_file_atomic(m_file, from_utf8(m_text, m_cp));
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> read_lines(const std::filesystem::path& file, codepage cp) {
  const auto bytes = read_file_bytes(file);
  if (!bytes) return {};
  const std::string text = to_utf8(*bytes, cp);
  std::vector<std::string> out;
  for (auto l : split_lines(text)) out.emplace_back(l);
  return out;
}

}  // namespace kit::io
