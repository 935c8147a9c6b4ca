/*
 * Builds a DXF drawing in memory as a string of group code and value pairs and saves it in one go.
 * Each drawing call appends finished text, through entity_head, either to the block that is open
 * or to the model-space entities, so the style and current layer are fixed at the moment of the
 * call. Layers, line types and blocks are kept as lists and become tables only in contents(),
 * which wraps header, tables, blocks and objects around the stored text. Names pass through
 * clean_name wherever they are registered or looked up, and text passes through encode on its way
 * out. The open block, the current layer and the handle counter are shared by the drawing calls,
 * so their order matters.
 */
#include "kit/io/dxf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "kit/io/codepage.h"
#include "kit/io/files.h"

namespace kit::io {

namespace {

// Handles of the drawing's fixed records; everything else is numbered from 0x100 on.
constexpr uint64_t h_block_records = 0x1, h_layers = 0x2, h_styles = 0x3, h_linetypes = 0x5, h_views = 0x6,
                   h_ucs = 0x7, h_vports = 0x8, h_appids = 0x9, h_dimstyles = 0xA, h_root = 0xC,
                   h_groups = 0xD, h_plotstyles = 0xE, h_normal = 0xF, h_layer0 = 0x10, h_standard = 0x11,
                   h_acad = 0x12, h_byblock = 0x14, h_bylayer = 0x15, h_continuous = 0x16, h_layouts = 0x1A,
                   h_paper_record = 0x1B, h_paper_begin = 0x1C, h_paper_end = 0x1D, h_layout1 = 0x1E,
                   h_model_record = 0x1F, h_model_begin = 0x20, h_model_end = 0x21, h_model_layout = 0x22,
                   h_dimstandard = 0x27, h_active = 0x29;

// Upper-case hex without prefix or leading zeros, the way DXF writes handles: 0x1F gives "1F".
std::string hex(uint64_t h) {
  char b[24];
  std::snprintf(b, sizeof b, "%llX", static_cast<unsigned long long>(h));
  return b;
}

// Fixed notation with at most six decimals: 12.5 gives "12.5" and 3.0 gives "3". NaN and infinity
// become 0, because their printed names would not be numbers to a DXF reader.
std::string num(double v) {
  if (!std::isfinite(v)) v = 0;
  char b[40];
  std::snprintf(b, sizeof b, "%.6f", v);
  // Trailing zeros cost bytes in big drawings and say nothing.
  std::string s = b;
  // The point stops the loop, so zeros of the whole part are never taken: "100.000000" shrinks to
  // "100." and then to "100".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A tiny negative such as -0.0000001 is printed as "-0.000000" and arrives here as "-0".
  if (s == "-0") s = "0";
  return s;
}

// Appends one pair: the code on a line of its own, right-aligned to three places, then the value
// on the next. The value goes in as it is, and a line break inside it would shift every pair after
// it, so free text has to come through encode, which turns control characters into spaces.
void g(std::string& o, int code, std::string_view value) {
  char b[16];
  std::snprintf(b, sizeof b, "%3d\r\n", code);
  o += b;
  o += value;
  o += "\r\n";
}
void g(std::string& o, int code, double v) { g(o, code, num(v)); }
void gi(std::string& o, int code, long long v) { g(o, code, std::to_string(v)); }
void gh(std::string& o, int code, uint64_t h) { g(o, code, hex(h)); }

// Decodes one code point of UTF-8; broken bytes give U+FFFD and move one byte on.
char32_t next_code_point(std::string_view s, size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // n is the number of continuation bytes the lead byte announces, -1 when it cannot start a
  // sequence. For the bytes C5 82, C5 >> 5 is 6, so n is 1; the lead gives 5, and 5 << 6 | 2 is
  // U+0142.
  const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (n == 0) {
    ++i;
    return c;
  }
  // The sequence would run past the end of the text; only the lead byte is used up, so the loop in
  // encode still moves on.
  if (n < 0 || i + static_cast<size_t>(n) >= s.size()) {
    ++i;
    return U'\uFFFD';
  }
  char32_t cp = n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k <= n; ++k) {
    const auto d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    // Only the lead byte is skipped here as well: the byte that broke the sequence may itself
    // start a valid character and is read afresh.
    if ((d >> 6) != 2) {
      ++i;
      return U'\uFFFD';
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  i += static_cast<size_t>(n) + 1;
  return cp;
}

// Windows-1250 byte of a code point, or 0 when the page has none.
unsigned char cp1250_byte(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  // Built on the first call and kept: slot k holds the code point of byte 0x80 + k. The search
  // below goes through it backwards, from code point to byte. U+FFFD is kept from matching, so
  // that a slot holding the replacement character is never taken for a real letter.
  static const auto table = [] {
    std::array<char16_t, 128> t{};
    for (int b = 0x80; b < 0x100; ++b) t[b - 0x80] = byte_to_unicode(static_cast<unsigned char>(b), codepage::cp1250);
    return t;
  }();
  for (size_t k = 0; k < table.size(); ++k)
    if (table[k] == cp && cp != 0xFFFD) return static_cast<unsigned char>(0x80 + k);
  return 0;
}

// Line weights in hundredths of a millimetre that DXF accepts in group 370; other values have to
// be brought to one of these.
const std::array<int, 24> standard_weights = {0,  5,  9,  13, 15, 18, 20, 25,  30,  35,  40,  50,
                                              53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};

}  // namespace

// Layer "0" must stay first: contents() gives index 0 the fixed handle h_layer0. Its weight of -3
// means the default weight.
dxf_writer::dxf_writer() {
  m_layers.push_back({"0", 7, -3, "Continuous"});
  m_layer_index["0"] = 0;
}

// Replaces the characters that DXF symbol names may not hold, byte by byte; the bytes of
// multi-byte UTF-8 letters are all 0x80 or above and pass unchanged. Cleaning a name twice changes
// nothing more, so callers may pass raw or cleaned names. Different names can meet: "a/b" and
// "a:b" both become "a_b" and then count as the same layer, line type or block.
std::string dxf_writer::clean_name(std::string_view name) {
  std::string r;
  for (char c : name) {
    if (std::string_view("<>/\\\":;?*|=`").find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20)
      r += '_';
    else
      r += c;
  }
  if (r.empty()) r = "_";
  return r;
}

// Turns UTF-8 into the Windows-1250 bytes that the header's $DWGCODEPAGE announces. A character
// outside the page becomes a seven-byte escape, so a Greek alpha is written as \U+03B1. The escape
// has four hex digits, so code points above U+FFFF are written as \U+FFFD.
std::string dxf_writer::encode(std::string_view utf8) {
  std::string r;
  r.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const char32_t cp = next_code_point(utf8, i);
    if (cp < 0x20) {
      r += ' ';
      continue;
    }
    // A result of 0 means the page has no such character; U+0000 itself cannot get here, since
    // control characters were handled above.
    if (const unsigned char b = cp1250_byte(cp)) {
      r += static_cast<char>(b);
      continue;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\U+%04X", static_cast<unsigned>(cp > 0xFFFF ? 0xFFFD : cp));
    r += buf;
  }
  return r;
}

// Rounds down to a listed weight: 37 gives 35, anything above 211 gives 211, and 5 or less gives
// 5. The negated test also sends NaN to 5. The small tolerance keeps a value that arithmetic left
// just under a listed weight from dropping a whole step.
int dxf_writer::standard_lineweight(double hundredths_mm) {
  if (!(hundredths_mm > 5)) return 5;
  int best = 5;
  for (int w : standard_weights)
    if (w <= hundredths_mm + 1e-9) best = std::max(best, w);
  return best;
}

// The first definition of a name stays; a later one is ignored, even with another pattern.
void dxf_writer::add_linetype(std::string_view name, std::string_view description, std::vector<double> pattern) {
  const std::string n = clean_name(name);
  if (has_linetype(n)) return;
  m_linetypes.push_back({n, std::string(description), std::move(pattern)});
}

bool dxf_writer::has_linetype(std::string_view name) const {
  const std::string n = clean_name(name);
  return std::any_of(m_linetypes.begin(), m_linetypes.end(), [&](const linetype_def& l) { return l.name == n; });
}

// The first call for a name fixes its colour, weight and line type; later calls change nothing.
// The index is taken before the push, so it is the position the new layer is about to get.
void dxf_writer::add_layer(std::string_view name, int color, int lineweight, std::string_view linetype) {
  const std::string n = clean_name(name);
  if (m_layer_index.count(n)) return;
  m_layer_index[n] = m_layers.size();
  m_layers.push_back({n, color, lineweight, linetype.empty() ? std::string("Continuous") : std::string(linetype)});
}

bool dxf_writer::has_layer(std::string_view name) const { return m_layer_index.count(clean_name(name)) > 0; }

// Creates a missing layer with the default properties, so the current layer is always in the
// table. A layer that needs its own colour or weight must therefore be added before it is first
// set.
void dxf_writer::set_layer(std::string_view name) {
  add_layer(name);
  m_layer = clean_name(name);
}

std::vector<std::string> dxf_writer::layers() const {
  std::vector<std::string> r;
  for (const auto& l : m_layers) r.push_back(l.name);
  return r;
}

// Sends the entities that follow into a new block until end_block. It returns false when a block
// is already open, as blocks do not nest here, or when the name is taken; entities then keep going
// where they went before.
bool dxf_writer::begin_block(std::string_view name, dxf_point base) {
  const std::string n = clean_name(name);
  if (m_open_block >= 0 || has_block(n)) return false;
  // The block's handles are taken now, not in contents(), because the entities inside name the
  // block's record as their owner as they are written.
  block_def b{n, base, {}, next_handle(), next_handle(), next_handle()};
  m_blocks.push_back(std::move(b));
  m_open_block = static_cast<int>(m_blocks.size()) - 1;
  return true;
}

// Later entities go to model space again. The block stays in the list, and calling this with none
// open does no harm.
void dxf_writer::end_block() { m_open_block = -1; }

bool dxf_writer::has_block(std::string_view name) const {
  const std::string n = clean_name(name);
  return std::any_of(m_blocks.begin(), m_blocks.end(), [&](const block_def& b) { return b.name == n; });
}

// The reference is into m_blocks or m_entities; do not keep it across begin_block, which may move
// the blocks in memory.
std::string& dxf_writer::target() {
  return m_open_block >= 0 ? m_blocks[static_cast<size_t>(m_open_block)].entities : m_entities;
}

// Grows the drawing's extents. Points inside a block are left out, since they are in the block's
// own coordinates. Non-finite points are left out too; NaN or infinity would spoil the extents and
// the opening view.
void dxf_writer::extend(dxf_point p) {
  if (m_open_block >= 0 || !std::isfinite(p.x) || !std::isfinite(p.y)) return;
  m_xmin = std::min(m_xmin, p.x);
  m_ymin = std::min(m_ymin, p.y);
  m_xmax = std::max(m_xmax, p.x);
  m_ymax = std::max(m_ymax, p.y);
}

// Writes what all entities share, in the order DXF expects, and returns the string so that the
// caller can append its own subclass and groups. Only model-space entities are counted.
std::string& dxf_writer::entity_head(std::string_view type, const dxf_style& s) {
  std::string& o = target();
  const uint64_t owner =
      m_open_block >= 0 ? m_blocks[static_cast<size_t>(m_open_block)].record : h_model_record;
  if (m_open_block < 0) ++m_count;
  g(o, 0, type);
  gh(o, 5, next_handle());
  gh(o, 330, owner);
  g(o, 100, "AcDbEntity");
  g(o, 8, encode(m_layer));
  if (!s.linetype.empty()) g(o, 6, encode(clean_name(s.linetype)));
  // A colour outside 0 to 255 writes no group, which leaves the entity with its layer's colour.
  if (s.color >= 0 && s.color < 256) gi(o, 62, s.color);
  // -1 stands for the layer's weight and is left out, as DXF assumes it; any other negative value
  // becomes -2, the block's weight. A weight of 37 is written as 35.
  if (s.lineweight != -1) gi(o, 370, s.lineweight >= 0 ? standard_lineweight(s.lineweight) : -2);
  return o;
}

void dxf_writer::circle(dxf_point c, double r, const dxf_style& s) {
  std::string& o = entity_head("CIRCLE", s);
  g(o, 100, "AcDbCircle");
  g(o, 10, c.x);
  g(o, 20, c.y);
  g(o, 30, 0.0);
  g(o, 40, r);
  // Two opposite corners of the bounding box are enough: centre (10, 5) with radius 2 gives (8, 3)
  // and (12, 7).
  extend({c.x - r, c.y - r});
  extend({c.x + r, c.y + r});
}

void dxf_writer::line(dxf_point a, dxf_point b, const dxf_style& s) {
  std::string& o = entity_head("LINE", s);
  g(o, 100, "AcDbLine");
  g(o, 10, a.x);
  g(o, 20, a.y);
  g(o, 30, 0.0);
  g(o, 11, b.x);
  g(o, 21, b.y);
  g(o, 31, 0.0);
  extend(a);
  extend(b);
}

void dxf_writer::lwpolyline(std::span<const dxf_point> points, bool closed, const dxf_style& s) {
  if (points.empty()) return;
  std::string& o = entity_head("LWPOLYLINE", s);
  g(o, 100, "AcDbPolyline");
  // Readers rely on this count to know how many vertices follow, so it must match the loop below.
  gi(o, 90, static_cast<long long>(points.size()));
  // The flag closes the outline, so the first point need not be repeated at the end.
  gi(o, 70, closed ? 1 : 0);
  g(o, 43, 0.0);
  for (const auto& p : points) {
    g(o, 10, p.x);
    g(o, 20, p.y);
    extend(p);
  }
}

// The extents take in only p, not the length or height of the text.
void dxf_writer::text(dxf_point p, std::string_view t, double height, double rotation_deg, int h_align, int v_align,
                      dxf_point align_point, const dxf_style& s) {
  std::string& o = entity_head("TEXT", s);
  g(o, 100, "AcDbText");
  g(o, 10, p.x);
  g(o, 20, p.y);
  g(o, 30, 0.0);
  g(o, 40, height);
  g(o, 1, encode(t));
  if (rotation_deg != 0) g(o, 50, rotation_deg);
  g(o, 7, "Standard");
  // Only left, centre and right are let through; the further DXF values for group 72 fit text
  // between two points or place it by its middle.
  h_align = std::clamp(h_align, 0, 2);
  v_align = std::clamp(v_align, 0, 3);
  if (h_align) gi(o, 72, h_align);
  // As soon as either alignment is set, readers place the text by this second point instead of the
  // first.
  if (h_align || v_align) {
    g(o, 11, align_point.x);
    g(o, 21, align_point.y);
    g(o, 31, 0.0);
  }
  // The second marker belongs to the format: the vertical alignment, group 73, is read only after
  // it.
  g(o, 100, "AcDbText");
  if (v_align) gi(o, 73, v_align);
  extend(p);
}

// Backslashes in t are passed on, so MTEXT codes such as \P for a new paragraph take effect. A raw
// line break becomes a space in encode.
void dxf_writer::mtext(dxf_point p, std::string_view t, double height, double rotation_deg, int attachment,
                       const dxf_style& s) {
  std::string& o = entity_head("MTEXT", s);
  g(o, 100, "AcDbMText");
  g(o, 10, p.x);
  g(o, 20, p.y);
  g(o, 30, 0.0);
  g(o, 40, height);
  g(o, 41, 0.0);
  gi(o, 71, std::clamp(attachment, 1, 9));
  gi(o, 72, 1);
  // Texts past 250 bytes go in chunks of group 3 before the last part in group 1; a chunk
  // never ends inside an escape or a multi-byte sequence (there are none in Windows-1250).
  std::string e = encode(t);
  while (e.size() > 250) {
    size_t cut = 250;
    // Looks for the last backslash among the first 250 bytes. A \U+XXXX escape is seven bytes
    // long: one at 246 would end at 253, so the cut moves back to 246, while one at 243 ends
    // exactly at 250 and stays whole. A moved cut is never below 244, so each round shortens the
    // text.
    const size_t bs = e.rfind('\\', cut - 1);
    if (bs != std::string::npos && bs + 7 > cut) cut = bs;
    if (cut == 0) cut = 250;
    g(o, 3, e.substr(0, cut));
    e.erase(0, cut);
  }
  g(o, 1, e);
  g(o, 7, "Standard");
  if (rotation_deg != 0) g(o, 50, rotation_deg);
  extend(p);
}

// The block is referred to by its cleaned name, the same form begin_block stores. The extents grow
// only by the insertion point, not by what the block draws.
void dxf_writer::insert(std::string_view block, dxf_point at, double scale, double rotation_deg, const dxf_style& s) {
  std::string& o = entity_head("INSERT", s);
  g(o, 100, "AcDbBlockReference");
  g(o, 2, encode(clean_name(block)));
  g(o, 10, at.x);
  g(o, 20, at.y);
  g(o, 30, 0.0);
  // Scale 1 and rotation 0 are what readers assume, so those groups are left out.
  if (scale != 1) {
    g(o, 41, scale);
    g(o, 42, scale);
    g(o, 43, scale);
  }
  if (rotation_deg != 0) g(o, 50, rotation_deg);
  extend(at);
}

// Puts the whole file together without changing the writer: handles for the tables come from a
// local copy of the counter, so a second call gives the same text, and drawing may go on
// afterwards.
std::string dxf_writer::contents() const {
  uint64_t next = m_next;
  auto handle = [&] { return next++; };
  std::string o;
  o.reserve(m_entities.size() + 16384);

  // --- header ---
  const bool empty = m_xmin > m_xmax;
  g(o, 0, "SECTION");
  g(o, 2, "HEADER");
  g(o, 9, "$ACADVER");
  // AC1015 is the AutoCAD 2000 format. It needs handles, owners and subclass markers, which is why
  // the sections below are so detailed, and it reads text in the code page named next.
  g(o, 1, "AC1015");
  g(o, 9, "$DWGCODEPAGE");
  g(o, 3, "ANSI_1250");
  g(o, 9, "$INSBASE");
  g(o, 10, 0.0);
  g(o, 20, 0.0);
  g(o, 30, 0.0);
  g(o, 9, "$EXTMIN");
  // Without any points the minimum is still above the maximum, so zeros are written instead.
  g(o, 10, empty ? 0.0 : m_xmin);
  g(o, 20, empty ? 0.0 : m_ymin);
  g(o, 30, 0.0);
  g(o, 9, "$EXTMAX");
  g(o, 10, empty ? 0.0 : m_xmax);
  g(o, 20, empty ? 0.0 : m_ymax);
  g(o, 30, 0.0);
  g(o, 9, "$LTSCALE");
  g(o, 40, 1.0);
  g(o, 9, "$LWDISPLAY");
  gi(o, 290, 1);
  // Metres: what the coordinates are, and what CAD programs take when they insert the drawing.
  g(o, 9, "$INSUNITS");
  gi(o, 70, 6);
  g(o, 9, "$MEASUREMENT");
  gi(o, 70, 1);
  // The handle seed is written last: the tables take their handles on the way.
  const size_t seed_at = o.size();
  g(o, 0, "ENDSEC");
  g(o, 0, "SECTION");
  g(o, 2, "CLASSES");
  g(o, 0, "ENDSEC");

  // --- tables ---
  g(o, 0, "SECTION");
  g(o, 2, "TABLES");
  // Opens a table; n must be the number of records that follow, and the caller closes it with
  // ENDTAB. Owner 0 means that it belongs to the drawing itself.
  auto table = [&](const char* name, uint64_t h, size_t n) {
    g(o, 0, "TABLE");
    g(o, 2, name);
    gh(o, 5, h);
    gh(o, 330, 0);
    g(o, 100, "AcDbSymbolTable");
    gi(o, 70, static_cast<long long>(n));
  };
  auto record = [&](const char* type, uint64_t h, uint64_t owner, const char* subclass) {
    g(o, 0, type);
    gh(o, 5, h);
    gh(o, 330, owner);
    g(o, 100, "AcDbSymbolTableRecord");
    g(o, 100, subclass);
  };

  table("VPORT", h_vports, 1);
  record("VPORT", h_active, h_vports, "AcDbViewportTableRecord");
  {
    const double cx = empty ? 0 : (m_xmin + m_xmax) / 2, cy = empty ? 0 : (m_ymin + m_ymax) / 2;
    // Height of the opening view: it fits the taller of the drawing's height and its width divided
    // by the 1.5 aspect ratio, plus a tenth as margin. Extents of 300 by 100 give max(100, 200) *
    // 1.1 = 220. The lower bound of 1 covers a drawing of a single point.
    const double hgt = empty ? 10 : std::max(1.0, std::max(m_ymax - m_ymin, (m_xmax - m_xmin) / 1.5) * 1.1);
    g(o, 2, "*Active");
    gi(o, 70, 0);
    g(o, 10, 0.0), g(o, 20, 0.0), g(o, 11, 1.0), g(o, 21, 1.0);
    g(o, 12, cx), g(o, 22, cy);
    g(o, 13, 0.0), g(o, 23, 0.0), g(o, 14, 1.0), g(o, 24, 1.0), g(o, 15, 0.0), g(o, 25, 0.0);
    g(o, 16, 0.0), g(o, 26, 0.0), g(o, 36, 1.0), g(o, 17, 0.0), g(o, 27, 0.0), g(o, 37, 0.0);
    g(o, 40, hgt), g(o, 41, 1.5), g(o, 42, 50.0), g(o, 43, 0.0), g(o, 44, 0.0), g(o, 50, 0.0), g(o, 51, 0.0);
    gi(o, 71, 0), gi(o, 72, 100), gi(o, 73, 1), gi(o, 74, 3), gi(o, 75, 0), gi(o, 76, 0), gi(o, 77, 0), gi(o, 78, 0);
  }
  g(o, 0, "ENDTAB");

  // The three extra records are ByBlock, ByLayer and Continuous, which are written with fixed
  // handles.
  table("LTYPE", h_linetypes, 3 + m_linetypes.size());
  auto ltype = [&](uint64_t h, const std::string& name, const std::string& descr, const std::vector<double>& pat) {
    record("LTYPE", h, h_linetypes, "AcDbLinetypeTableRecord");
    g(o, 2, encode(name));
    gi(o, 70, 0);
    g(o, 3, encode(descr));
    gi(o, 72, 65);
    gi(o, 73, static_cast<long long>(pat.size()));
    double total = 0;
    // Gaps are negative in a pattern, so the total length sums absolute values: {5, -2.5} gives
    // 7.5.
    for (double d : pat) total += std::fabs(d);
    g(o, 40, total);
    for (double d : pat) {
      g(o, 49, d);
      gi(o, 74, 0);
    }
  };
  ltype(h_byblock, "ByBlock", "", {});
  ltype(h_bylayer, "ByLayer", "", {});
  ltype(h_continuous, "Continuous", "Solid line", {});
  for (const auto& l : m_linetypes) ltype(handle(), l.name, l.description, l.pattern);
  g(o, 0, "ENDTAB");

  table("LAYER", h_layers, m_layers.size());
  for (size_t i = 0; i < m_layers.size(); ++i) {
    const auto& l = m_layers[i];
    record("LAYER", i == 0 ? h_layer0 : handle(), h_layers, "AcDbLayerTableRecord");
    g(o, 2, encode(l.name));
    gi(o, 70, 0);
    gi(o, 62, l.color);
    g(o, 6, encode(l.linetype));
    gi(o, 370, l.lineweight);
    // Each layer points to the plot style placeholder, which therefore has to be present in the
    // OBJECTS section.
    gh(o, 390, h_normal);
  }
  g(o, 0, "ENDTAB");

  table("STYLE", h_styles, 1);
  record("STYLE", h_standard, h_styles, "AcDbTextStyleTableRecord");
  g(o, 2, "Standard");
  gi(o, 70, 0);
  g(o, 40, 0.0), g(o, 41, 1.0), g(o, 50, 0.0);
  gi(o, 71, 0);
  g(o, 42, 2.5);
  g(o, 3, "arial.ttf");
  g(o, 4, "");
  g(o, 0, "ENDTAB");

  table("VIEW", h_views, 0);
  g(o, 0, "ENDTAB");
  table("UCS", h_ucs, 0);
  g(o, 0, "ENDTAB");

  table("APPID", h_appids, 1);
  record("APPID", h_acad, h_appids, "AcDbRegAppTableRecord");
  g(o, 2, "ACAD");
  gi(o, 70, 0);
  g(o, 0, "ENDTAB");

  // Written out by hand because this table differs from the others: it has a subclass marker of
  // its own, and its record keeps the handle in group 105 instead of 5.
  g(o, 0, "TABLE");
  g(o, 2, "DIMSTYLE");
  gh(o, 5, h_dimstyles);
  gh(o, 330, 0);
  g(o, 100, "AcDbSymbolTable");
  gi(o, 70, 1);
  g(o, 100, "AcDbDimStyleTable");
  gi(o, 71, 0);
  g(o, 0, "DIMSTYLE");
  gh(o, 105, h_dimstandard);
  gh(o, 330, h_dimstyles);
  g(o, 100, "AcDbSymbolTableRecord");
  g(o, 100, "AcDbDimStyleTableRecord");
  g(o, 2, "Standard");
  gi(o, 70, 0);
  gh(o, 340, h_standard);
  g(o, 0, "ENDTAB");

  table("BLOCK_RECORD", h_block_records, 2 + m_blocks.size());
  // Model and paper space name their layouts here, and each layout names its record in turn; the
  // two must agree. Blocks of the drawing have no layout and pass 0.
  auto block_record = [&](uint64_t h, const std::string& name, uint64_t layout) {
    record("BLOCK_RECORD", h, h_block_records, "AcDbBlockTableRecord");
    g(o, 2, encode(name));
    gh(o, 340, layout);
  };
  block_record(h_model_record, "*Model_Space", h_model_layout);
  block_record(h_paper_record, "*Paper_Space", h_layout1);
  for (const auto& b : m_blocks) block_record(b.record, b.name, 0);
  g(o, 0, "ENDTAB");
  g(o, 0, "ENDSEC");

  // --- blocks ---
  g(o, 0, "SECTION");
  g(o, 2, "BLOCKS");
  // The BLOCK and ENDBLK handles and the owner must be those given to the block's record. Group 67
  // marks the paper-space pair.
  auto block = [&](uint64_t rec, uint64_t begin, uint64_t end, const std::string& name, dxf_point base,
                   const std::string* entities, bool paper) {
    g(o, 0, "BLOCK");
    gh(o, 5, begin);
    gh(o, 330, rec);
    g(o, 100, "AcDbEntity");
    if (paper) gi(o, 67, 1);
    g(o, 8, "0");
    g(o, 100, "AcDbBlockBegin");
    g(o, 2, encode(name));
    gi(o, 70, 0);
    g(o, 10, base.x), g(o, 20, base.y), g(o, 30, 0.0);
    g(o, 3, encode(name));
    g(o, 1, "");
    if (entities) o += *entities;
    g(o, 0, "ENDBLK");
    gh(o, 5, end);
    gh(o, 330, rec);
    g(o, 100, "AcDbEntity");
    if (paper) gi(o, 67, 1);
    g(o, 8, "0");
    g(o, 100, "AcDbBlockEnd");
  };
  // Model space stays empty here, as its entities go into the ENTITIES section.
  block(h_model_record, h_model_begin, h_model_end, "*Model_Space", {}, nullptr, false);
  block(h_paper_record, h_paper_begin, h_paper_end, "*Paper_Space", {}, nullptr, true);
  // A block that was never ended is written like the rest, with what it holds so far.
  for (const auto& b : m_blocks) block(b.record, b.begin, b.end, b.name, b.base, &b.entities, false);
  g(o, 0, "ENDSEC");

  // --- entities ---
  g(o, 0, "SECTION");
  g(o, 2, "ENTITIES");
  o += m_entities;
  g(o, 0, "ENDSEC");

  // --- objects: the dictionaries and layouts a CAD program expects ---
  g(o, 0, "SECTION");
  g(o, 2, "OBJECTS");
  g(o, 0, "DICTIONARY");
  gh(o, 5, h_root);
  gh(o, 330, 0);
  g(o, 100, "AcDbDictionary");
  gi(o, 281, 1);
  g(o, 3, "ACAD_GROUP");
  gh(o, 350, h_groups);
  g(o, 3, "ACAD_LAYOUT");
  gh(o, 350, h_layouts);
  g(o, 3, "ACAD_PLOTSTYLENAME");
  gh(o, 350, h_plotstyles);

  g(o, 0, "DICTIONARY");
  gh(o, 5, h_groups);
  gh(o, 330, h_root);
  g(o, 100, "AcDbDictionary");
  gi(o, 281, 1);

  g(o, 0, "DICTIONARY");
  gh(o, 5, h_layouts);
  gh(o, 330, h_root);
  g(o, 100, "AcDbDictionary");
  gi(o, 281, 1);
  g(o, 3, "Layout1");
  gh(o, 350, h_layout1);
  g(o, 3, "Model");
  gh(o, 350, h_model_layout);

  // The "Normal" entry and the dictionary's default both lead to the same placeholder, the one the
  // layers refer to.
  g(o, 0, "ACDBDICTIONARYWDFLT");
  gh(o, 5, h_plotstyles);
  gh(o, 330, h_root);
  g(o, 100, "AcDbDictionary");
  gi(o, 281, 1);
  g(o, 3, "Normal");
  gh(o, 350, h_normal);
  g(o, 100, "AcDbDictionaryWithDefault");
  gh(o, 340, h_normal);

  g(o, 0, "ACDBPLACEHOLDER");
  gh(o, 5, h_normal);
  gh(o, 330, h_plotstyles);

  auto layout = [&](uint64_t h, const char* name, int order, uint64_t record) {
    g(o, 0, "LAYOUT");
    gh(o, 5, h);
    gh(o, 330, h_layouts);
    g(o, 100, "AcDbPlotSettings");
    g(o, 1, "");
    g(o, 2, "none_device");
    g(o, 4, "");
    g(o, 6, "");
    for (int c : {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 140, 141}) g(o, c, 0.0);
    g(o, 142, 1.0), g(o, 143, 1.0);
    // 1712 is 688 plus 1024, the bit that marks the model layout.
    gi(o, 70, order == 0 ? 1712 : 688);
    gi(o, 72, 0), gi(o, 73, 0), gi(o, 74, 5);
    g(o, 7, "");
    gi(o, 75, 16);
    g(o, 147, 1.0), g(o, 148, 0.0), g(o, 149, 0.0);
    g(o, 100, "AcDbLayout");
    g(o, 1, name);
    gi(o, 70, 1);
    gi(o, 71, order);
    g(o, 10, 0.0), g(o, 20, 0.0), g(o, 11, 420.0), g(o, 21, 297.0);
    g(o, 12, 0.0), g(o, 22, 0.0), g(o, 32, 0.0);
    g(o, 14, 0.0), g(o, 24, 0.0), g(o, 34, 0.0), g(o, 15, 0.0), g(o, 25, 0.0), g(o, 35, 0.0);
    g(o, 146, 0.0);
    g(o, 13, 0.0), g(o, 23, 0.0), g(o, 33, 0.0);
    g(o, 16, 1.0), g(o, 26, 0.0), g(o, 36, 0.0), g(o, 17, 0.0), g(o, 27, 1.0), g(o, 37, 0.0);
    gi(o, 76, 0);
    // This second group 330 comes after the AcDbLayout marker and names the block record shown by
    // the layout; the first one named the owner.
    gh(o, 330, record);
  };
  layout(h_model_layout, "Model", 0, h_model_record);
  layout(h_layout1, "Layout1", 1, h_paper_record);
  g(o, 0, "ENDSEC");
  g(o, 0, "EOF");

  std::string seed;
  g(seed, 9, "$HANDSEED");
  gh(seed, 5, next);
  // Goes in just before the header's ENDSEC. The seed has to be above every handle in the file: if
  // the counter stood at 0x105 and two line types and two layers besides "0" took handles, it is
  // 0x109.
  o.insert(seed_at, seed);
  return o;
}

// The whole drawing is built in memory before anything is written. The error text is set only on
// failure, and error may be null.
bool dxf_writer::save(const std::filesystem::path& file, std::string* error) const {
  if (write_file_atomic(file, contents())) return true;
  if (error) *error = "cannot write " + file.string();
  return false;
}

}  // namespace kit::io
