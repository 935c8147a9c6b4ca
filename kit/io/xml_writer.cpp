/*
 * Turns elements, attributes and ready-made text into bytes of one buffered file. Opening a tag
 * pushes its name on a stack, and closing pops it, so nesting follows the order of the calls. All
 * output passes through put(), and the first failure is remembered until close() reports it. After
 * close() further output is dropped.
 */
#include "kit/io/xml_writer.h"

#include <cerrno>

namespace kit::io {

namespace {

constexpr size_t k_buffer_size = 1 << 16;

// Null means the character stays as it is.
const char* replacement(char c, escape_set set) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return set == escape_set::amp_lt_gt_apos ? nullptr : "&quot;";
    case '\'': return set == escape_set::attribute ? nullptr : "&#39;";
    default: return nullptr;
  }
}

}  // namespace

std::string xml_escape(std::string_view text, escape_set set) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (const char* r = replacement(c, set)) {
      out += r;
    } else {
      out += c;
    }
  }
  return out;
}

xml_writer::xml_writer(const std::filesystem::path& file, bool bom, std::string_view newline)
    : m_newline(newline) {
  m_file = std::fopen(file.c_str(), "wb");
  if (m_file == nullptr) {
    fail();
    return;
  }
  // Must come before the first write, here the byte-order mark, as setvbuf requires.
  std::setvbuf(m_file, nullptr, _IOFBF, k_buffer_size);
  if (bom) put("\xEF\xBB\xBF");
}

xml_writer::~xml_writer() { close(); }

void xml_writer::put(std::string_view bytes) {
  if (m_file == nullptr || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) fail();
}

void xml_writer::fail() {
  // Later failures must not overwrite the errno of the first.
  if (!m_failed) m_errno = errno;
  m_failed = true;
}

void xml_writer::raw(std::string_view bytes) { put(bytes); }

void xml_writer::start(std::string_view qname, std::span<const xml_attr> attrs) {
  std::string tag = "<";
  tag += qname;
  for (const auto& a : attrs) {
    tag += ' ';
    tag += a.qname;
    tag += "=\"";
    tag += xml_escape(a.value, escape_set::attribute);
    tag += '"';
  }
  tag += '>';
  put(tag);
  m_open.emplace_back(qname);
}

void xml_writer::text(std::string_view escaped_by_caller) { put(escaped_by_caller); }

void xml_writer::end() {
  if (m_open.empty()) return;
  std::string tag = "</" + m_open.back() + ">" + m_newline;
  m_open.pop_back();
  put(tag);
}

bool xml_writer::close() {
  if (m_file == nullptr) return !m_failed;
  // Buffered bytes may fail only now, so a full disk can first show up here.
  if (std::fflush(m_file) != 0 || std::ferror(m_file) != 0) fail();
  if (std::fclose(m_file) != 0) fail();
  m_file = nullptr;
  return !m_failed;
}

}  // namespace kit::io
