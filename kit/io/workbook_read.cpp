// Reading workbooks: the XLSX package (its workbook part, relationships, shared strings and
// sheets, each an XML part of the ZIP) and old XLS files through FreeXL.

#include <freexl.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

#include "kit/io/sax.h"
#include "kit/io/workbook.h"
#include "kit/io/zip.h"

namespace kit::io {

namespace {

constexpr int max_rows = 1048576, max_cols = 16384;  // what a sheet of either format can address

// Folds just the ASCII letters, so the result does not depend on the locale: "Report.XLSX" gives
// ".xlsx", and a name without an extension gives an empty string.
std::string lower_ext(const std::filesystem::path& file) {
  std::string e = file.extension().string();
  for (char& c : e)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return e;
}

// Each call opens the archive again through zip_read, under its default size limits. A missing
// entry, an unreadable one and one past the limits all come back as nullopt, so callers cannot
// tell them apart.
std::optional<std::string> part(const std::filesystem::path& file, std::string_view name) {
  auto b = zip_read(file, name);
  if (!b) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(b->data()), b->size());
}

/// A part's path from a relationship target: relative to the folder of the part that names it,
/// or absolute from the package root.
std::string resolve(std::string_view base_folder, std::string_view target) {
  // base_folder must be empty or end in a slash, because the two are simply joined: "xl/" and
  // "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml". An absolute "/xl/a.xml" loses its
  // slash, since ZIP entry names have none in front.
  std::string path =
      target.starts_with('/') ? std::string(target.substr(1)) : std::string(base_folder) + std::string(target);
  // "../" segments (rare, but allowed) are folded.
  std::vector<std::string> segs;
  size_t i = 0;
  while (i <= path.size()) {
    const size_t j = std::min(path.find('/', i), path.size());
    const std::string s = path.substr(i, j - i);
    if (s == "..") {
      // A ".." with nothing left to remove is dropped, so a target cannot climb above the package
      // root: "xl/../../a.xml" becomes "a.xml".
      if (!segs.empty()) segs.pop_back();
    } else if (!s.empty() && s != ".") {
      segs.push_back(s);
    }
    // When no slash is left, j is the path's length, so this step moves i past it and ends the
    // loop.
    i = j + 1;
  }
  std::string out;
  for (const auto& s : segs) out += (out.empty() ? "" : "/") + s;
  return out;
}

/// Relationship ids to their targets, resolved against the folder of the part they belong to.
std::map<std::string, std::string> relationships(const std::string& xml, std::string_view base_folder) {
  // XML that cannot be read gives an empty map, an entry lacking either attribute is left out, and
  // for a repeated id the last target wins.
  std::map<std::string, std::string> out;
  const auto doc = xml_read_small(xml);
  if (!doc) return out;
  for (const auto& r : doc->children) {
    if (local_name(r.qname) != "Relationship") continue;
    const auto* id = r.attr("Id");
    const auto* t = r.attr("Target");
    if (id && t) out[*id] = resolve(base_folder, *t);
  }
  return out;
}

// Compares local names, so a namespace prefix does not matter. The pointer leads into the caller's
// attributes and must not be kept longer than they live.
const std::string* attr_local(std::span<const xml_attr> attrs, std::string_view name) {
  for (const auto& a : attrs)
    if (local_name(a.qname) == name) return &a.value;
  return nullptr;
}

/// "B12" → column 2, row 12; zeros when the reference cannot be read.
std::pair<int, int> cell_ref(std::string_view r) {
  int col = 0, row = 0;
  size_t i = 0;
  // Letters are base-26 digits without a zero: "AB12" gives 1, then 1 * 26 + 2 = 28. The test
  // against max_cols ends the loop soon after the limit is passed, so a long run of letters cannot
  // overflow the int.
  for (; i < r.size() && r[i] >= 'A' && r[i] <= 'Z' && col <= max_cols; ++i) col = col * 26 + (r[i] - 'A' + 1);
  // On failure from_chars leaves row at 0. The pair is returned row first, the reverse of the
  // order in the reference.
  std::from_chars(r.data() + i, r.data() + r.size(), row);
  return {row, col};
}

// The whole text must be a number: "12abc", " 12" and an empty string give nullopt, which lets
// store() keep such values as text.
std::optional<double> number(std::string_view t) {
  double d = 0;
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
  if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
  return d;
}

/// What one reading holds so far, against its limits; the first limit passed leaves its
/// message, and the readers then only run to the part's end.
class budget {
 public:
  explicit budget(const workbook_limits& l) : m_limits(l) {}
  bool full() const { return !m_error.empty(); }
  const std::string& error() const { return m_error; }
  /// Takes the cells and bytes of one value; false (and the message) when they do not fit.
  bool take(int64_t cells, int64_t bytes, const std::string& sheet, int64_t row) {
    if (full()) return false;
    if (m_cells + cells > m_limits.max_cells) {
      m_error = "Skoroszyt jest za duży do wczytania: " + where(sheet, row) + "liczba komórek przekracza " +
                std::to_string(m_limits.max_cells) + " (komórka daleko w prawo lub w dół zajmuje wszystkie przed nią).";
      return false;
    }
    if (m_bytes + bytes > m_limits.max_text_bytes) {
      // The shifts round down to whole units: 524288 bytes is shown as 512 KB, and 1.5 MB as 1 MB.
      const int64_t l = m_limits.max_text_bytes;
      m_error = "Skoroszyt jest za duży do wczytania: " + where(sheet, row) + "teksty komórek przekraczają " +
                (l >= (1 << 20) ? std::to_string(l >> 20) + " MB." : std::to_string(l >> 10) + " KB.");
      return false;
    }
    m_cells += cells;
    m_bytes += bytes;
    return true;
  }

 private:
  static std::string where(const std::string& sheet, int64_t row) {
    // Shared strings belong to no sheet or row; their reader passes row 0 to get this wording.
    if (row <= 0) return "w tekstach wspólnych ";
    return "w arkuszu „" + sheet + "” (wiersz " + std::to_string(row) + ") ";
  }
  workbook_limits m_limits;
  int64_t m_cells = 0, m_bytes = 0;
  std::string m_error;
};

/// Takes from the budget what setting the cell (row, col) of the sheet adds: the rows and the
/// cells before it that the sheet does not hold yet, and the text's bytes.
bool take_cell(budget& b, const sheet& s, int row, int col, size_t text_bytes) {
  // Must run before the cell is set, since it measures how much the sheet will grow. With 2 rows
  // in use, a cell at row 5, column 3 costs 3 for the new rows plus 3 for the columns if row 5 is
  // still empty, 6 in all. Writing again to a cell already held costs no cells, but its text bytes
  // are charged again.
  int64_t cells = 0;
  if (row > s.used_rows()) cells += row - s.used_rows();  // each new row is a vector of its own
  cells += std::max(0, col - s.row_size(row));
  return b.take(cells, static_cast<int64_t>(text_bytes), s.name(), row);
}

/// The strings of sharedStrings.xml: every <si>, its runs joined (phonetic runs left out).
class shared_strings_reader : public sax_handler {
 public:
  explicit shared_strings_reader(budget& b) : m_budget(b) {}
  std::vector<std::string> strings;
  void start(std::string_view q, std::span<const xml_attr>) override {
    if (m_budget.full()) return;
    const auto n = local_name(q);
    if (n == "si") {
      // Added even if the entry turns out to have no text, because cells refer to these strings by
      // position and a skipped one would shift all that follow.
      strings.emplace_back();
      m_in_si = true;
    } else if (n == "rPh") {
      m_in_phonetic = true;
    } else if (n == "t") {
      m_in_t = m_in_si && !m_in_phonetic;
    }
  }
  void text(std::string_view t) override {
    // Text may arrive in several pieces and from several runs, so it is appended: "Ab" and "c"
    // give "Abc". m_in_t is set only inside an <si>, so strings.back() exists here.
    if (m_in_t && m_budget.take(0, static_cast<int64_t>(t.size()), {}, 0)) strings.back() += t;
  }
  void end(std::string_view q) override {
    const auto n = local_name(q);
    if (n == "si")
      m_in_si = false;
    else if (n == "rPh")
      m_in_phonetic = false;
    else if (n == "t")
      m_in_t = false;
  }

 private:
  budget& m_budget;
  bool m_in_si = false, m_in_phonetic = false, m_in_t = false;
};

/// The cells of one worksheet part.
class sheet_reader : public sax_handler {
 public:
  // Keeps references to all three arguments, which must outlive the reader. The shared strings
  // must be complete before parsing starts, because store() looks them up as each cell ends.
  sheet_reader(sheet& s, const std::vector<std::string>& shared, budget& b) : m_sheet(s), m_shared(shared), m_budget(b) {}

  void start(std::string_view q, std::span<const xml_attr> attrs) override {
    if (m_budget.full()) return;
    const auto n = local_name(q);
    if (n == "row") {
      const auto* r = attr_local(attrs, "r");
      int row = 0;
      if (r) std::from_chars(r->data(), r->data() + r->size(), row);
      // A row without a usable number follows the previous one, so after row 4 comes row 5. The
      // column restarts at 0, so that a first cell without a reference lands in column 1.
      m_row = row > 0 ? row : m_row + 1;
      m_col = 0;
    } else if (n == "c") {
      const auto* r = attr_local(attrs, "r");
      const auto [row, col] = r ? cell_ref(*r) : std::pair{0, 0};
      // The cell's own reference overrides the position counted so far. Without one, the cell goes
      // right after the previous: after "C2" comes D2.
      if (row > 0) m_row = row;
      m_col = col > 0 ? col : m_col + 1;
      const auto* t = attr_local(attrs, "t");
      // A cell without a type attribute is a number. The fields below are cleared per cell, or a
      // cell without a value would store that of the one before it.
      m_type = t ? *t : std::string("n");
      m_value.clear();
      m_inline.clear();
      m_has_value = false;
    } else if (n == "v") {
      m_in_v = true;
    } else if (n == "is") {
      m_in_is = true;
    } else if (n == "t" && m_in_is) {
      m_in_t = true;
    } else if (n == "rPh") {
      m_in_phonetic = true;
    }
  }
  void text(std::string_view t) override {
    if (m_budget.full()) return;
    if (m_in_v) {
      // Appended, not assigned, since the parser may deliver one value in several pieces.
      m_value += t;
      m_has_value = true;
    } else if (m_in_t && !m_in_phonetic) {
      m_inline += t;
    }
  }
  void end(std::string_view q) override {
    const auto n = local_name(q);
    if (n == "v")
      m_in_v = false;
    else if (n == "t")
      m_in_t = false;
    else if (n == "rPh")
      m_in_phonetic = false;
    else if (n == "is") {
      m_in_is = false;
      // An inline string counts as a value even when empty, unlike a <v>, which needs some text to
      // count.
      m_has_value = true;
    } else if (n == "c") {
      store();
    }
  }

 private:
  void store() {
    // Runs when </c> is reached, once the type and the whole value are known. Cells without a
    // value, such as those that carry just formatting, are dropped, as are positions outside the
    // sheet, before the budget is charged or the sheet grows.
    if (m_budget.full() || !m_has_value || m_row < 1 || m_col < 1 || m_row > max_rows || m_col > max_cols) return;
    const auto text = [&](const std::string& t) {
      // The budget is asked first, so a value past the limits never makes the sheet grow.
      if (take_cell(m_budget, m_sheet, m_row, m_col, t.size())) m_sheet.set_text(m_row, m_col, t);
    };
    if (m_type == "s") {
      const auto i = number(m_value);
      // The range is tested on the double, before the cast: a negative index, one past the end and
      // NaN all fail the comparisons, and the cell is then left unset.
      if (i && *i >= 0 && *i < static_cast<double>(m_shared.size())) text(m_shared[static_cast<size_t>(*i)]);
    } else if (m_type == "inlineStr") {
      text(m_inline);
    } else if (m_type == "str" || m_type == "d" || m_type == "e") {
      text(m_value);
    } else if (const auto d = number(m_value)) {  // "n" and "b"
      if (take_cell(m_budget, m_sheet, m_row, m_col, 0)) m_sheet.set_number(m_row, m_col, *d);
    } else {
      // An untyped value that is not a number is kept as text instead of being lost.
      text(m_value);
    }
  }

  sheet& m_sheet;
  const std::vector<std::string>& m_shared;
  budget& m_budget;
  int m_row = 0, m_col = 0;
  std::string m_type, m_value, m_inline;
  bool m_has_value = false, m_in_v = false, m_in_is = false, m_in_t = false, m_in_phonetic = false;
};

kit::result<workbook> load_xlsx(const std::filesystem::path& file, const workbook_limits& limits) {
  const auto fail = [&](const std::string& why) { return std::unexpected(kit::error{why + ": " + file.string()}); };
  // The workbook part is named by the package's relationships; xl/workbook.xml by convention.
  std::string wb_path = "xl/workbook.xml";
  // Just the end of the relationship type is compared, so the URI in front of it may vary. If this
  // part is absent or unreadable, the conventional path stays.
  if (const auto rels = part(file, "_rels/.rels"))
    if (const auto doc = xml_read_small(*rels))
      for (const auto& r : doc->children)
        if (const auto* t = r.attr("Type"); t && t->ends_with("/officeDocument"))
          if (const auto* target = r.attr("Target")) wb_path = resolve("", *target);
  const auto wb_xml = part(file, wb_path);
  if (!wb_xml) return fail("not an XLSX workbook");
  // The folder keeps its slash, as resolve() needs: "xl/workbook.xml" gives "xl/" and the
  // relationships part "xl/_rels/workbook.xml.rels". For a workbook part at the root the folder is
  // empty.
  const std::string folder = wb_path.find('/') == std::string::npos ? "" : wb_path.substr(0, wb_path.rfind('/') + 1);
  const std::string rels_path = folder + "_rels/" + wb_path.substr(folder.size()) + ".rels";
  const auto rels_xml = part(file, rels_path);
  const auto rels = rels_xml ? relationships(*rels_xml, folder) : std::map<std::string, std::string>{};

  // One budget serves the shared strings and all sheets, so the limits hold for the whole
  // workbook. A shared string is charged once when read and again for each cell that uses it.
  budget b(limits);
  shared_strings_reader ss(b);
  // Shared strings are read before any sheet, because cells hold just indexes into them.
  for (const auto& [id, target] : rels)
    if (target.ends_with("sharedStrings.xml")) {
      const auto x = part(file, target);
      if (!x || !sax_parse_bytes(*x, ss)) return fail("unreadable shared strings");
      // Passing a limit does not make the parse fail, as the handlers merely ignore what follows,
      // so the budget has to be asked separately.
      if (b.full()) return std::unexpected(kit::error{b.error()});
    }

  const auto doc = xml_read_small(*wb_xml);
  if (!doc) return fail("unreadable workbook part");
  const auto* sheets = doc->child("sheets");
  if (!sheets) return fail("a workbook without sheets");
  workbook wb;
  for (const auto& s : sheets->children) {
    if (local_name(s.qname) != "sheet") continue;
    const std::string* name = s.attr("name");
    const std::string* rid = nullptr;
    // The relationship id is found by local name, because its namespace prefix is chosen by the
    // producer of the file.
    for (const auto& a : s.attrs)
      if (local_name(a.qname) == "id") rid = &a.value;
    // Added before its part is looked up, so a sheet without a known relationship stays in the
    // workbook, empty and in its place. A known relationship whose part cannot be read fails the
    // whole load instead.
    auto& out = wb.add_sheet(name ? *name : std::string());
    if (!rid) continue;
    const auto it = rels.find(*rid);
    if (it == rels.end()) continue;
    const auto x = part(file, it->second);
    if (!x) return fail("missing sheet " + it->second);
    sheet_reader r(out, ss.strings, b);
    std::string err;
    if (!sax_parse_bytes(*x, r, &err)) return fail("unreadable sheet " + it->second + " (" + err + ")");
    if (b.full()) return std::unexpected(kit::error{b.error()});
  }
  if (wb.sheet_count() == 0) return fail("a workbook without sheets");
  return wb;
}

kit::result<workbook> load_xls(const std::filesystem::path& file, const workbook_limits& limits) {
  const auto fail = [&](const std::string& why) { return std::unexpected(kit::error{why + ": " + file.string()}); };
  const void* h = nullptr;
  if (freexl_open(file.c_str(), &h) != FREEXL_OK) {
    // A failed open may still leave a handle, which has to be closed here because the guard does
    // not exist yet.
    if (h) freexl_close(h);
    return fail("not an XLS workbook");
  }
  // From here on each return closes the handle.
  std::unique_ptr<const void, int (*)(const void*)> guard(h, freexl_close);
  unsigned int info = 0;
  if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
    return fail("a password-protected workbook");
  unsigned int count = 0;
  if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0)
    return fail("a workbook without sheets");
  workbook wb;
  budget b(limits);
  for (unsigned int i = 0; i < count; ++i) {
    const char* name = nullptr;
    freexl_get_worksheet_name(h, static_cast<unsigned short>(i), &name);
    auto& out = wb.add_sheet(name ? name : "");
    if (freexl_select_active_worksheet(h, static_cast<unsigned short>(i)) != FREEXL_OK) return fail("unreadable sheet");
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK) return fail("unreadable sheet");
    for (unsigned int r = 0; r < rows; ++r)
      for (unsigned short c = 0; c < cols; ++c) {
        FreeXL_CellValue v;
        // An unreadable cell is skipped, while an unreadable sheet ends the load.
        if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) continue;
        // FreeXL counts rows and columns from 0, the sheet from 1.
        const int row = static_cast<int>(r) + 1, col = c + 1;
        const auto take = [&](size_t bytes) { return take_cell(b, out, row, col, bytes); };
        switch (v.type) {
          case FREEXL_CELL_INT:
            if (take(0)) out.set_number(row, col, v.value.int_value);
            break;
          case FREEXL_CELL_DOUBLE:
            if (take(0)) out.set_number(row, col, v.value.double_value);
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME:
            // FreeXL hands over dates and times as formatted text, so they are stored like
            // strings.
            if (v.value.text_value && take(std::strlen(v.value.text_value))) out.set_text(row, col, v.value.text_value);
            break;
          default:
            break;
        }
        // Tested after each cell, so that the loops stop at the first one that does not fit.
        if (b.full()) return std::unexpected(kit::error{b.error()});
      }
  }
  return wb;
}

}  // namespace

// The extension alone picks the reader; the content is not probed. A file of the other format
// under the wrong extension therefore fails inside the chosen reader.
kit::result<workbook> workbook::load(const std::filesystem::path& file, const workbook_limits& limits) {
  const std::string e = lower_ext(file);
  if (e == ".xlsx") return load_xlsx(file, limits);
  if (e == ".xls") return load_xls(file, limits);
  return std::unexpected(kit::error{"not a workbook: " + file.string()});
}

}  // namespace kit::io
