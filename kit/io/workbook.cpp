#include "kit/io/workbook.h"

#include <xlsxwriter.h>

#include <unistd.h>

#include <algorithm>

#include "kit/utf8.h"

namespace kit::io {

namespace {

constexpr int max_cell_chars = 32767;  // what one cell of a workbook holds

std::string sheet_name(std::string name) {
  for (char& c : name)
    if (std::string_view("[]:*?/\\").find(c) != std::string_view::npos) c = '_';
  kit::utf8_cut(name, 31);
  return name.empty() ? std::string("Arkusz") : name;
}

}  // namespace

sheet::cell* sheet::at(int row, int col) {
  if (row < 1 || col < 1) return nullptr;
  if (static_cast<int>(m_rows.size()) < row) m_rows.resize(static_cast<size_t>(row));
  auto& r = m_rows[static_cast<size_t>(row - 1)];
  if (static_cast<int>(r.size()) < col) r.resize(static_cast<size_t>(col));
  m_cols = std::max(m_cols, col);
  return &r[static_cast<size_t>(col - 1)];
}

const sheet::cell* sheet::get(int row, int col) const {
  if (row < 1 || col < 1 || row > static_cast<int>(m_rows.size())) return nullptr;
  const auto& r = m_rows[static_cast<size_t>(row - 1)];
  if (col > static_cast<int>(r.size())) return nullptr;
  return &r[static_cast<size_t>(col - 1)];
}

std::string sheet::text(int row, int col) const {
  const cell* c = get(row, col);
  if (!c) return {};
  if (const auto* s = std::get_if<std::string>(c)) return *s;
  if (const auto* d = std::get_if<double>(c)) return kit::to_text(kit::value(*d));
  return {};
}

bool sheet::is_number(int row, int col) const {
  const cell* c = get(row, col);
  return c && std::holds_alternative<double>(*c);
}

bool sheet::has_value(int row, int col) const {
  const cell* c = get(row, col);
  if (!c) return false;
  if (const auto* s = std::get_if<std::string>(c)) return !s->empty();
  return std::holds_alternative<double>(*c);
}

void sheet::set_text(int row, int col, std::string text) {
  if (auto* c = at(row, col)) *c = std::move(text);
}

void sheet::set_number(int row, int col, double number) {
  if (auto* c = at(row, col)) *c = number;
}

void sheet::set_value(int row, int col, const kit::value& v) {
  if (kit::is_null(v)) return;
  if (const auto* i = std::get_if<int64_t>(&v)) set_number(row, col, static_cast<double>(*i));
  else if (const auto* d = std::get_if<double>(&v)) set_number(row, col, *d);
  else if (const auto* b = std::get_if<bool>(&v)) set_number(row, col, *b ? 1 : 0);
  else set_text(row, col, kit::to_text(v));
}

void sheet::set_column_width(int col, double chars) {
  if (col < 1) return;
  if (static_cast<int>(m_widths.size()) < col) m_widths.resize(static_cast<size_t>(col));
  m_widths[static_cast<size_t>(col - 1)] = chars;
}

sheet& workbook::add_sheet(std::string name) { return m_sheets.emplace_back(sheet_name(std::move(name))); }

kit::result<void> workbook::save(const std::filesystem::path& file, const kit::progress& progress) const {
  const auto tmp = file.parent_path() / ("." + file.filename().string() + "." + std::to_string(::getpid()) + ".tmp");
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;  // rows go out in order; memory stays flat
  const auto tmpdir = file.parent_path().empty() ? std::string(".") : file.parent_path().string();
  options.tmpdir = const_cast<char*>(tmpdir.c_str());
  lxw_workbook* wb = workbook_new_opt(tmp.c_str(), &options);
  if (!wb) return std::unexpected(kit::error{"cannot create " + file.string()});
  int64_t total = 0, done = 0;
  for (const auto& s : m_sheets) total += s.used_rows();
  bool cancelled = false;
  std::string failure;
  for (const auto& s : m_sheets) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, s.m_name.c_str());
    if (!ws) {
      failure = "cannot add the sheet " + s.m_name;
      break;
    }
    for (size_t c = 0; c < s.m_widths.size(); ++c)
      if (s.m_widths[c] > 0)
        worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), s.m_widths[c], nullptr);
    for (size_t r = 0; r < s.m_rows.size() && failure.empty(); ++r) {
      if (progress && !progress(done, total)) {
        cancelled = true;
        break;
      }
      ++done;
      const auto& row = s.m_rows[r];
      for (size_t c = 0; c < row.size(); ++c) {
        lxw_error e = LXW_NO_ERROR;
        if (const auto* t = std::get_if<std::string>(&row[c])) {
          if (t->empty()) continue;
          std::string text = *t;
          kit::utf8_cut(text, max_cell_chars);
          e = worksheet_write_string(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), text.c_str(), nullptr);
        } else if (const auto* d = std::get_if<double>(&row[c])) {
          e = worksheet_write_number(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), *d, nullptr);
        }
        if (e != LXW_NO_ERROR) {
          failure = std::string(lxw_strerror(e)) + " (" + s.m_name + ", row " + std::to_string(r + 1) + ")";
          break;
        }
      }
    }
    if (cancelled || !failure.empty()) break;
  }
  const lxw_error closed = workbook_close(wb);
  std::error_code ec;
  if (cancelled || !failure.empty() || closed != LXW_NO_ERROR) {
    std::filesystem::remove(tmp, ec);
    if (cancelled) return std::unexpected(kit::error{"cancelled", 1});
    if (failure.empty()) failure = lxw_strerror(closed);
    return std::unexpected(kit::error{failure + ": " + file.string()});
  }
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return std::unexpected(kit::error{"cannot write " + file.string()});
  }
  return {};
}

}  // namespace kit::io
