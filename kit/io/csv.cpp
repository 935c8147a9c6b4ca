#include "kit/io/csv.h"

#include "kit/io/files.h"

namespace kit::io {

csv_writer::csv_writer(std::filesystem::path file, char sep, quote_mode mode, bool double_quotes, codepage cp,
                       std::string_view eol)
    : m_file(std::move(file)), m_sep(sep), m_mode(mode), m_double(double_quotes), m_cp(cp), m_eol(eol) {}

csv_writer::~csv_writer() { close(); }

std::string csv_writer::field(std::string_view v) const {
  bool quote = m_mode == quote_mode::always;
  if (m_mode == quote_mode::needed)
    quote = v.find_first_of(std::string{m_sep, '"', '\r', '\n'}) != std::string_view::npos ||
            (!v.empty() && (v.front() == ' ' || v.back() == ' ' || v.front() == '\t' || v.back() == '\t'));
  if (!quote) return std::string(v);
  std::string out = "\"";
  for (char c : v) {
    if (c == '"') out += m_double ? '"' : '\\';
    else if (c == '\\' && !m_double) out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

void csv_writer::row(std::span<const std::string> values) {
  if (m_closed) return;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) m_text += m_sep;
    m_text += field(values[i]);
  }
  m_text += m_eol;
}

bool csv_writer::close() {
  if (m_closed) return true;
  m_closed = true;
  return write_file_atomic(m_file, from_utf8(m_text, m_cp));
}

std::vector<std::vector<std::string>> csv_parse(std::string_view s, char sep) {
  std::vector<std::vector<std::string>> out;
  std::vector<std::string> rec;
  std::string cur;
  bool quoted = false, any = false;
  auto end_field = [&] {
    rec.push_back(std::move(cur));
    cur.clear();
    any = true;
  };
  auto end_record = [&] {
    end_field();
    out.push_back(std::move(rec));
    rec.clear();
    any = false;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quoted) {
      if (c != '"') cur += c;
      else if (i + 1 < s.size() && s[i + 1] == '"') cur += '"', ++i;
      else quoted = false;
      continue;
    }
    if (c == '"' && cur.empty()) {
      quoted = any = true;
    } else if (c == sep) {
      end_field();
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      end_record();
    } else {
      cur += c;
      any = true;
    }
  }
  if (any || !cur.empty() || !rec.empty()) end_record();
  return out;
}

std::vector<std::vector<std::string>> csv_read(const std::filesystem::path& file, char sep, codepage cp) {
  const auto bytes = read_file_bytes(file);
  if (!bytes) return {};
  return csv_parse(to_utf8(*bytes, cp), sep);
}

namespace {

std::string_view strip_char(std::string_view s, char c) {
  while (!s.empty() && s.front() == c) s.remove_prefix(1);
  while (!s.empty() && s.back() == c) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<std::string> split_fields(std::string_view line, char sep, bool runs_as_one) {
  std::vector<std::string> out;
  if (sep == 0) {
    out.emplace_back(line);
    return out;
  }
  std::string_view rest = runs_as_one ? strip_char(line, sep) : line;
  while (!rest.empty()) {
    const size_t p = rest.find(sep);
    if (p == std::string_view::npos) {
      out.emplace_back(rest);
      break;
    }
    out.emplace_back(rest.substr(0, p));
    rest.remove_prefix(p + 1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (runs_as_one) rest = strip_char(rest, sep);
  }
  return out;
}

}  // namespace kit::io
