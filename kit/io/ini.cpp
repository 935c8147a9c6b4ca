#include "kit/io/ini.h"

#include <charconv>

#include "kit/io/files.h"
#include "kit/io/text.h"
#include "kit/utf8.h"

namespace kit::io {

ini_file ini_file::load(const std::filesystem::path& file, codepage cp) {
  auto bytes = read_file_bytes(file);
  if (!bytes) return {};
  return parse(to_utf8(*bytes, cp));
}

ini_file ini_file::parse(std::string_view text) {
  ini_file ini;
  section_data* current = nullptr;
  for (const auto& raw : split_lines(text)) {
    const std::string_view line = trim(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      const auto name = trim(line.substr(1, line.size() - 2));
      current = ini.find(name);  // a repeated section continues the first one
      if (!current) current = &ini.m_sections.emplace_back(section_data{std::string(name), {}});
      continue;
    }
    const auto eq = line.find('=');
    if (!current || eq == std::string_view::npos) continue;
    current->values.emplace_back(std::string(trim(line.substr(0, eq))), std::string(trim(line.substr(eq + 1))));
  }
  return ini;
}

const ini_file::section_data* ini_file::find(std::string_view section) const {
  for (const auto& s : m_sections)
    if (same_name(s.name, section)) return &s;
  return nullptr;
}

ini_file::section_data* ini_file::find(std::string_view section) {
  return const_cast<section_data*>(std::as_const(*this).find(section));
}

std::vector<std::string> ini_file::sections() const {
  std::vector<std::string> out;
  for (const auto& s : m_sections) out.push_back(s.name);
  return out;
}

std::vector<std::pair<std::string, std::string>> ini_file::section_values(std::string_view section) const {
  const auto* s = find(section);
  return s ? s->values : std::vector<std::pair<std::string, std::string>>{};
}

bool ini_file::has_section(std::string_view section) const { return find(section) != nullptr; }

std::string ini_file::read(std::string_view section, std::string_view key, std::string_view def) const {
  if (const auto* s = find(section))
    for (const auto& [k, v] : s->values)
      if (same_name(k, key)) return v;
  return std::string(def);
}

int ini_file::read_int(std::string_view section, std::string_view key, int def) const {
  const std::string v = read(section, key);
  int out = 0;
  const char* first = v.data() + (v.starts_with('+') ? 1 : 0);
  auto [end, ec] = std::from_chars(first, v.data() + v.size(), out);
  return v.empty() || ec != std::errc{} || end != v.data() + v.size() ? def : out;
}

bool ini_file::read_bool(std::string_view section, std::string_view key, bool def) const {
  const std::string v = read(section, key);
  if (v == "1" || same_name(v, "true")) return true;
  if (v == "0" || same_name(v, "false")) return false;
  return def;
}

void ini_file::write(std::string_view section, std::string_view key, std::string_view value) {
  section_data* s = find(section);
  if (!s) s = &m_sections.emplace_back(section_data{std::string(section), {}});
  for (auto& [k, v] : s->values)
    if (same_name(k, key)) {
      v = value;
      return;
    }
  s->values.emplace_back(std::string(key), std::string(value));
}

void ini_file::erase_section(std::string_view section) {
  std::erase_if(m_sections, [&](const section_data& s) { return same_name(s.name, section); });
}

void ini_file::erase_key(std::string_view section, std::string_view key) {
  if (auto* s = find(section)) std::erase_if(s->values, [&](const auto& kv) { return same_name(kv.first, key); });
}

std::string ini_file::text() const {
  std::string out;
  for (const auto& s : m_sections) {
    if (!out.empty()) out += '\n';
    out += '[' + s.name + "]\n";
    for (const auto& [k, v] : s.values) out += k + '=' + v + '\n';
  }
  return out;
}

bool ini_file::save(const std::filesystem::path& file, codepage cp) const {
  return write_file_atomic(file, from_utf8(text(), cp));
}

}  // namespace kit::io
