/*
 * Turns style properties written as short texts into values for drawing, and reads and writes
 * layer styles as JSON. Setting a property text parses it at once through notation::parse; typed
 * getters such as color and size_code then read the parsed form, while the resolve functions also
 * look up the shape's field and the output device. A numeric fallback stands in when a field
 * yields no number. Loaded sections keep their source JSON, so saving overwrites the known keys
 * and leaves the rest in place.
 */
#include "kit/gis/params.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "kit/gis/layer.h"
#include "kit/gis/line_program.h"
#include "kit/gis/shape.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"

namespace kit::gis {

namespace {

// Changes ASCII letters only and does not depend on the locale; bytes of multi-byte UTF-8
// characters pass through unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// substr clips the length, so a text shorter than the prefix is compared as it is instead of
// throwing.
bool starts_with_ci(std::string_view s, std::string_view prefix) { return same_name(s.substr(0, prefix.size()), prefix); }

// Succeeds only when the whole trimmed text is one number: "12" gives 12, while "12a" and an empty
// text give nullopt. notation::parse relies on this to tell a number from free text.
std::optional<double> to_double(std::string_view t) {
  t = trim(t);
  // std::from_chars takes a leading minus but not a plus, so "+5" would be refused without this
  // step.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  double v;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

std::string num_text(double v) { return json::number_text(v); }

struct unit_name {
  unit u;
  const char* name;
};
// Read in both directions: amount_unit looks up the unit by name and unit_text the name by unit. A
// unit left out of this table could be neither parsed nor printed.
constexpr unit_name units[] = {{unit::twips, "twips"}, {unit::pt, "pt"}, {unit::px, "px"}, {unit::dip, "dip"},
                               {unit::mm, "mm"},       {unit::cm, "cm"}, {unit::m, "m"},   {unit::km, "km"},
                               {unit::rad, "rad"},     {unit::deg, "deg"}};

// "20 twips", "20twips", "1.15 mm" → amount and unit
bool amount_unit(std::string_view t, double& num, unit& u) {
  t = trim(t);
  size_t i = 0;
  // An 'e' belongs to the number only when a digit or a minus follows it, so "1e-3 m" splits into
  // "1e-3" and "m".
  while (i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.' || t[i] == '-' || t[i] == '+' ||
                          ((t[i] == 'e' || t[i] == 'E') && i + 1 < t.size() &&
                           (std::isdigit(static_cast<unsigned char>(t[i + 1])) || t[i + 1] == '-'))))
    ++i;
  // num and u are written only after both the number and the unit name are recognised.
  // notation::parse depends on that: its preset factor of 1 must survive a failed call.
  auto n = to_double(t.substr(0, i));
  if (!n) return false;
  std::string_view name = trim(t.substr(i));
  for (auto& un : units)
    if (same_name(name, un.name)) {
      num = *n;
      u = un.u;
      return true;
    }
  // An amount with no unit also ends here, since an empty name matches no table entry. The FIELD:
  // branch of notation::parse then tries the text as a bare factor.
  return false;
}

const char* unit_text(unit u) {
  for (auto& un : units)
    if (un.u == u) return un.name;
  return "";
}

// Metres in one ground unit; 0 marks a unit that is not a ground length. The callers pass only mm,
// cm, m and km.
double ground_metres(unit u) {
  switch (u) {
    case unit::mm: return 0.001;
    case unit::cm: return 0.01;
    case unit::m: return 1;
    case unit::km: return 1000;
    default: return 0;
  }
}

}  // namespace

// ---------------------------------------------------------------- notation

notation notation::parse(std::string_view text) {
  // Tries the prefixes in turn. A branch that recognises its prefix but not what follows drops to
  // the last return, so malformed input is kept as plain text and parsing never fails.
  notation n;
  std::string_view t = trim(text);
  if (t.empty()) return n;
  if (starts_with_ci(t, "SIZE:")) {
    // Angles are refused here because a SIZE: is a length; "SIZE:1 rad" therefore becomes text. A
    // missing or unknown unit has the same result.
    if (amount_unit(t.substr(5), n.num, n.u) && n.u != unit::rad && n.u != unit::deg) {
      n.type = kind::size;
      return n;
    }
  } else if (starts_with_ci(t, "FIELD:")) {
    std::string_view rest = t.substr(6);
    size_t colon = rest.find(':');
    n.type = kind::field;
    // The factor stays 1 unless the text gives one: "FIELD:w" means the field's value as it is,
    // "FIELD:w:2 mm" twice that value in millimetres.
    n.num = 1;
    n.name = std::string(trim(rest.substr(0, colon)));
    if (colon != std::string_view::npos && !amount_unit(rest.substr(colon + 1), n.num, n.u)) {
      // a bare factor without a unit
      auto f = to_double(rest.substr(colon + 1));
      // A second part that is neither an amount with a unit nor a number, as in "FIELD:w:abc",
      // makes the whole text plain text instead of a binding with a guessed factor.
      if (!f) return notation{kind::text, 0, unit::none, std::string(t)};
      n.num = *f;
    }
    if (!n.name.empty()) return n;
  } else if (starts_with_ci(t, "ARGB:")) {
    std::string_view hex = t.substr(5);
    uint32_t v = 0;
    auto r = std::from_chars(hex.data(), hex.data() + hex.size(), v, 16);
    // Exactly eight hex digits are needed, alpha first, and all must be consumed. "ARGB:FF00" is
    // too short and stays text.
    if (hex.size() == 8 && r.ec == std::errc() && r.ptr == hex.data() + hex.size()) {
      n.type = kind::argb;
      n.argb = v;
      return n;
    }
  } else if (starts_with_ci(t, "STOCK:")) {
    n.type = kind::stock;
    // Stored in upper case, so code that reads stock() can compare names without regard to how the
    // document spelt them.
    for (char c : trim(t.substr(6))) n.name += upper(c);
    return n;
  } else if (starts_with_ci(t, "CODE:&")) {
    n.type = kind::code;
    n.name = std::string(t.substr(6));
    return n;
  } else if (starts_with_ci(t, "SYMBOL:")) {
    n.type = kind::symbol;
    n.name = std::string(t.substr(7));
    return n;
  } else if (starts_with_ci(t, "RENDERER") && t.size() == 8) {
    // The length check makes this an exact match; a longer word that merely begins with it goes on
    // to the number test and ends as text.
    n.type = kind::renderer;
    return n;
  } else if (auto v = to_double(t)) {
    n.type = kind::number;
    n.num = *v;
    return n;
  }
  return notation{kind::text, 0, unit::none, std::string(t)};
}

// Gives a text that parse reads back to the same kind. The spelling may change: "FIELD:w:1" prints
// as "FIELD:w", because a factor of 1 with no unit is the default.
std::string notation::print() const {
  switch (type) {
    case kind::empty: return {};
    case kind::size: return "SIZE:" + num_text(num) + " " + unit_text(u);
    case kind::field:
      if (u == unit::none && num == 1) return "FIELD:" + name;
      if (u == unit::none) return "FIELD:" + name + ":" + num_text(num);
      return "FIELD:" + name + ":" + num_text(num) + " " + unit_text(u);
    case kind::argb: {
      char buf[16];
      // Padding to eight digits matters, since parse refuses fewer: 0x00FF0000 must print as
      // 00FF0000.
      std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(argb));
      return std::string("ARGB:") + buf;
    }
    case kind::stock: return "STOCK:" + name;
    case kind::code: return "CODE:&" + name;
    case kind::symbol: return "SYMBOL:" + name;
    case kind::renderer: return "RENDERER";
    case kind::number: return num_text(num);
    case kind::text: return name;
  }
  return {};
}

// ---------------------------------------------------------------- sizes

double unit_px(double a, unit u, const size_ctx& c) {
  switch (u) {
    case unit::none:
    // An inch has 1440 twips, so 120 twips at 96 dpi are 120 * 96 / 1440 = 8 pixels. An amount
    // without a unit counts as twips too.
    case unit::twips: return a * c.dpi / 1440;
    case unit::pt: return a * c.dpi / 72;
    case unit::dip: return a * c.dpi / 96;
    // With px_dpi equal to dpi a px is one device pixel. With px_dpi 96 and dpi 300, one px
    // becomes 3.125 device pixels, which keeps its physical size.
    case unit::px: return a * c.dpi / c.px_dpi;
    case unit::mm:
    case unit::cm:
    case unit::m:
    // Ground metres are divided by the scale to get metres on paper, then converted to inches and
    // pixels. At 1:500 and 96 dpi, 1 m is 0.002 m on paper, about 7.56 pixels.
    case unit::km: return a * ground_metres(u) / c.scale_denominator / 0.0254 * c.dpi;
    case unit::rad:
    case unit::deg: return a;
  }
  return a;
}

// The sign and magnitude of the code choose the unit: 120 is 120 twips, -3 is 3 px, and
// -1000000500 is 500 mm on the ground.
std::optional<double> size_code_px(double code, const size_ctx& c) {
  if (code == 0) return std::nullopt;
  if (code > 0) return unit_px(code, unit::twips, c);
  // This range must be tested before the plain negative one, or a ground length would be taken for
  // a billion pixels. The boundary value itself leaves 0 mm, which means nothing to draw.
  if (code <= -1000000000.0) {
    double mm = -code - 1000000000.0;
    if (mm <= 0) return std::nullopt;
    return unit_px(mm, unit::mm, c);
  }
  return unit_px(-code, unit::px, c);
}

// ---------------------------------------------------------------- prop

void prop::set_text(std::string_view text) {
  m_text = std::string(text);
  m_parsed = notation::parse(text);
  // The cached line program belongs to the old text, so it has to go whenever the text changes;
  // program() builds a new one on demand. The fallback is left alone.
  m_program.reset();
}

QRgb prop::color() const {
  if (m_parsed.type == notation::kind::argb) return m_parsed.argb;
  // The step through int64_t lets signed colour numbers wrap to 32 bits: -1 becomes 0xFFFFFFFF.
  // Converting a negative double straight to an unsigned type is undefined.
  if (m_parsed.type == notation::kind::number) return static_cast<QRgb>(static_cast<int64_t>(m_parsed.num));
  if (m_fallback) return static_cast<QRgb>(static_cast<int64_t>(*m_fallback));
  return 0;
}

void prop::set_color(QRgb c) {
  // Set before the field test, so a property bound to a field still takes the new colour as its
  // fallback while its binding text stays. A double holds any 32-bit colour exactly.
  m_fallback = static_cast<double>(c);
  if (is_field()) return;
  notation n;
  n.type = notation::kind::argb;
  n.argb = c;
  set_text(n.print());
}

// The reverse of size_code_px for SIZE: texts, rounded to whole units. "SIZE:8 pt" gives 160
// twips, "SIZE:3 px" gives -3 and "SIZE:5 mm" gives -1000000005. Other kinds use the fallback, or
// 0.
int prop::size_code() const {
  const notation& n = m_parsed;
  if (n.type == notation::kind::number) return static_cast<int>(n.num);
  if (n.type == notation::kind::size) {
    switch (n.u) {
      case unit::twips: return static_cast<int>(std::lround(n.num));
      case unit::pt: return static_cast<int>(std::lround(n.num * 20));
      case unit::dip: return static_cast<int>(std::lround(n.num * 15));
      case unit::px: return -static_cast<int>(std::lround(n.num));
      case unit::mm:
      case unit::cm:
      case unit::m:
      case unit::km: return -1000000000 - static_cast<int>(std::lround(n.num * ground_metres(n.u) * 1000));
      default: return 0;
    }
  }
  if (m_fallback) return static_cast<int>(*m_fallback);
  return 0;
}

void prop::set_size_code(int code) {
  // As in set_color, the fallback is stored first and the text is replaced only when no field is
  // bound.
  m_fallback = code;
  if (is_field()) return;
  set_text(std::to_string(code));
}

std::string prop::stock() const { return m_parsed.type == notation::kind::stock ? m_parsed.name : std::string(); }

void prop::set_stock(std::string_view name) {
  std::string t = "STOCK:";
  for (char c : name)
    if (c != '_') t += upper(c);
  set_text(t);
}

double prop::number() const {
  if (m_parsed.type == notation::kind::number) return m_parsed.num;
  return m_fallback.value_or(0);
}

void prop::set_number(double v) {
  m_fallback = v;
  if (is_field()) return;
  set_text(num_text(v));
}

// The field may hold an integer, a real or numeric text. An absent shape or a value that is no
// number leads to color(), which for a field binding means the fallback, or 0.
QRgb prop::resolve_color(const shape* s) const {
  if (is_field() && s) {
    value v = s->get_field(m_parsed.name);
    if (auto* i = std::get_if<int64_t>(&v)) return color_from_bgr(static_cast<int>(*i));
    if (auto* d = std::get_if<double>(&v)) return color_from_bgr(static_cast<int>(*d));
    if (auto* t = std::get_if<std::string>(&v))
      if (auto d = to_double(*t)) return color_from_bgr(static_cast<int>(*d));
  }
  return color();
}

std::optional<double> prop::resolve_px(const shape* s, const size_ctx& c) const {
  const notation& n = m_parsed;
  switch (n.type) {
    case notation::kind::size: {
      double px = unit_px(n.num, n.u, c);
      // A zero or negative length draws nothing, so callers get either a positive pixel length or
      // nullopt.
      return px > 0 ? std::optional(px) : std::nullopt;
    }
    case notation::kind::number: return size_code_px(n.num, c);
    case notation::kind::field: {
      if (s) {
        value v = s->get_field(n.name);
        std::optional<double> d;
        if (auto* i = std::get_if<int64_t>(&v)) d = static_cast<double>(*i);
        if (auto* x = std::get_if<double>(&v)) d = *x;
        if (auto* t = std::get_if<std::string>(&v)) d = to_double(*t);
        if (d) {
          // Without a unit the scaled value is itself a size code, so a field can switch between
          // twips, pixels and ground lengths by its value: 20 with factor 2 is 40 twips, -3 with
          // factor 1 is 3 px.
          if (n.u == unit::none) return size_code_px(*d * n.num, c);
          double px = unit_px(*d * n.num, n.u, c);
          // A number found in the field is final: when it comes out as 0 or less nothing is drawn,
          // and the fallback is not consulted.
          return px > 0 ? std::optional(px) : std::nullopt;
        }
      }
      // The fallback is a size code of its own; neither the factor nor the unit of the binding
      // applies to it.
      if (m_fallback) return size_code_px(*m_fallback, c);
      return std::nullopt;
    }
    default: return m_fallback ? size_code_px(*m_fallback, c) : std::nullopt;
  }
}

double prop::resolve_angle(const shape* s) const {
  const notation& n = m_parsed;
  // Only rad passes unchanged; anything else is taken as degrees, so 90 becomes about 1.5708.
  auto convert = [](double v, unit u) { return u == unit::rad ? v : v * M_PI / 180; };
  if (n.type == notation::kind::number) return convert(n.num, unit::deg);
  if (n.type == notation::kind::size) return convert(n.num, n.u);
  if (n.type == notation::kind::field && s) {
    value v = s->get_field(n.name);
    std::optional<double> d;
    if (auto* i = std::get_if<int64_t>(&v)) d = static_cast<double>(*i);
    if (auto* x = std::get_if<double>(&v)) d = *x;
    if (auto* t = std::get_if<std::string>(&v)) d = to_double(*t);
    // The factor is applied before the conversion: a field value of 45 with factor 2 and no unit
    // is 90 degrees.
    if (d) return convert(*d * n.num, n.u == unit::none ? unit::deg : n.u);
  }
  return m_fallback ? convert(*m_fallback, unit::deg) : 0;
}

std::shared_ptr<const line_program> prop::program() const {
  if (m_parsed.type != notation::kind::code) return nullptr;
  // Parsed on first use and kept until set_text clears it. A program that fails to parse is not
  // remembered, so a later call parses it again.
  if (!m_program) {
    auto p = line_program::parse(m_parsed.name);
    if (!p) return nullptr;
    m_program = std::make_shared<const line_program>(std::move(*p));
  }
  return m_program;
}

// ---------------------------------------------------------------- labels

namespace {

struct position_name {
  int bit;
  const char* name;
};
// Kept in rising bit order, because label_positions_text writes the names in the order of this
// table.
constexpr position_name positions[] = {
    {up_left, "UPLEFT"},         {up_center, "UPCENTER"},     {up_right, "UPRIGHT"},
    {middle_left, "MIDDLELEFT"}, {middle_center, "MIDDLECENTER"}, {middle_right, "MIDDLERIGHT"},
    {down_left, "DOWNLEFT"},     {down_center, "DOWNCENTER"}, {down_right, "DOWNRIGHT"},
    {flow, "FLOW"}};

}  // namespace

int label_positions_from_text(std::string_view text) {
  int bits = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    while (j < text.size() && text[j] != ',' && text[j] != ' ' && text[j] != '|' && text[j] != ';') ++j;
    std::string_view w = text.substr(i, j - i);
    for (auto& p : positions)
      if (same_name(w, p.name)) bits |= p.bit;
    // Steps over the separator. Two separators in a row give an empty word, which matches no name,
    // and unknown words are ignored as well.
    i = j + 1;
  }
  return bits;
}

std::string label_positions_text(int bits) {
  std::string out;
  for (auto& p : positions)
    if (bits & p.bit) {
      if (!out.empty()) out += ',';
      out += p.name;
    }
  return out;
}

// A template such as "nr {no}" has the braced part replaced by the field's value. Without a
// template the text is the value of the plain field, or empty when none is named.
std::string label_params::text_for(const shape& s) const {
  if (value.empty()) return field.empty() ? std::string() : to_text(s.get_field(field));
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '{') {
      size_t j = value.find('}', i);
      if (j != std::string::npos) {
        out += to_text(s.get_field(std::string_view(value).substr(i + 1, j - i - 1)));
        // Moves to the closing brace, which the loop then steps over. An opening brace with no
        // closing one is copied as an ordinary character.
        i = j;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

int label_params::positions_for(const shape* s) const {
  int bits = 0;
  if (position.is_field()) {
    if (s) bits = label_positions_from_text(to_text(s->get_field(position.parsed().name)));
  } else {
    bits = label_positions_from_text(position.text());
  }
  // flow is not a place by itself, so the centre is added when no place bit is set: "FLOW" alone
  // gives 1024 + 32 = 1056, and an unknown name gives 32.
  return (bits & ~flow) ? bits : bits | middle_center;
}

bool section::fits_scale(double denominator) const {
  if (denominator <= 0) return true;
  // Limits are ratios, so the larger denominator is the smaller scale. With min_scale 0.001 and
  // max_scale 0.002 the section applies from 1:1000 to 1:500.
  double s = 1 / denominator;
  // The small tolerance keeps a scale lying exactly on a limit inside, although 1/denominator and
  // the stored ratio may differ in the last digits.
  if (min_scale > 0 && s < min_scale * (1 - 1e-9)) return false;
  if (max_scale > 0 && s > max_scale * (1 + 1e-9)) return false;
  return true;
}

// ---------------------------------------------------------------- params_list

section& params_list::add() {
  // Growing the vector can move the sections, so references obtained earlier from at(), last() or
  // current() must not be used after this call.
  m_sections.emplace_back();
  m_current = m_sections.size() - 1;
  return m_sections.back();
}

void params_list::remove(size_t i) {
  if (i >= m_sections.size() || m_sections.size() == 1) return;  // the default section stays
  m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(i));
  // Pulls the edited index back when the removal has left it past the end.
  if (m_current >= m_sections.size()) m_current = m_sections.size() - 1;
}

void params_list::clear_and_set_defaults() {
  m_sections.assign(1, section{});
  m_current = 0;
}

namespace {

using json::node;

// Property keys of each group, in document order.
struct prop_key {
  const char* key;
  prop* (*get)(section&);
};
struct bool_key {
  const char* key;
  bool* (*get)(section&);
};
struct text_key {
  const char* key;
  std::string* (*get)(section&);
};

// The member name doubles as the JSON key, so renaming a property in the parameter structs changes
// the document format. The lambdas capture nothing and thus convert to plain function pointers.
#define P(group, name) prop_key{#name, [](section& s) { return &s.group.name; }}
const prop_key area_props[] = {P(area, color), P(area, pattern), P(area, outline_color), P(area, outline_style),
                               P(area, outline_width)};
const prop_key line_props[] = {P(line, color), P(line, style), P(line, width)};
const prop_key marker_props[] = {P(marker, style),         P(marker, symbol),        P(marker, size),
                                 P(marker, color),         P(marker, outline_color), P(marker, outline_width)};
const prop_key label_props[] = {P(labels, font_size), P(labels, font_color),    P(labels, color),
                                P(labels, pattern),   P(labels, outline_style), P(labels, outline_width),
                                P(labels, width),     P(labels, height),        P(labels, rotate),
                                P(labels, position)};
#undef P

// An absent or null key leaves the default in place. The numeric fallback sits beside the text
// under the same key with "_value" added, such as "size_value".
void read_prop(const node& g, const char* key, prop& p) {
  if (auto v = g.find(key); v && !v->is_null()) p.set_text(json::text_of(*v));
  std::string fk = std::string(key) + "_value";
  if (auto v = g.find(fk); v && v->as_double()) p.set_fallback(*v->as_double());
}

void write_prop(node g, const char* key, const prop& p) {
  g.set_text(key, p.text());
  std::string fk = std::string(key) + "_value";
  if (p.fallback() && p.is_field()) {
    double f = *p.fallback();
    // Whole numbers are written as integers. The limit lies below 2^53, up to which a double holds
    // integers exactly, and well inside int64_t.
    if (f == std::floor(f) && std::abs(f) < 9e15)
      g.set_int(fk, static_cast<int64_t>(f));
    else
      g.set_double(fk, f);
  }
}

// Only a JSON boolean counts; a string or number under the key leaves b as it was.
void read_bool(const node& g, const char* key, bool& b) {
  if (auto v = g.find(key); v && v->type() == json::kind::boolean) b = v->write() == "true";
}
void read_text(const node& g, const char* key, std::string& t) {
  if (auto v = g.find(key); v && !v->is_null()) t = json::text_of(*v);
}
void read_double(const node& g, const char* key, double& d) {
  if (auto v = g.find(key); v && v->as_double()) d = *v->as_double();
}

// The member named key of an object, created as {} when absent or not an object.
node group(node parent, const char* key) {
  auto g = parent.find(key);
  if (!g || g->type() != json::kind::object) {
    json::doc empty = json::doc::object();
    // A value of another type is replaced, since the writers need an object to put their keys
    // into. An existing object is returned as it is, with its unknown keys.
    parent.set(key, empty.root());
    g = parent.find(key);
  }
  return *g;
}

void load_section(const node& o, section& s) {
  read_bool(o, "visible", s.visible);
  read_double(o, "min_scale", s.min_scale);
  read_double(o, "max_scale", s.max_scale);
  read_text(o, "query", s.query);
  read_text(o, "legend", s.legend);
  read_text(o, "render", s.render_expression);
  if (auto g = o.find("area"); g && g->type() == json::kind::object) {
    for (auto& k : area_props) read_prop(*g, k.key, *k.get(s));
    read_bool(*g, "show_legend", s.area.show_legend);
  }
  if (auto g = o.find("line"); g && g->type() == json::kind::object) {
    for (auto& k : line_props) read_prop(*g, k.key, *k.get(s));
    read_bool(*g, "show_legend", s.line.show_legend);
  }
  if (auto g = o.find("marker"); g && g->type() == json::kind::object) {
    for (auto& k : marker_props) read_prop(*g, k.key, *k.get(s));
    // Read outside marker_props because save_section writes this key only under a condition, which
    // the table loop could not express.
    read_prop(*g, "rotate", s.marker.rotate);
    read_bool(*g, "show_legend", s.marker.show_legend);
  }
  if (auto g = o.find("labels"); g && g->type() == json::kind::object) {
    label_params& l = s.labels;
    read_text(*g, "field", l.field);
    read_text(*g, "value", l.value);
    read_bool(*g, "visible", l.visible);
    read_bool(*g, "allocator", l.allocator);
    read_bool(*g, "duplicates", l.duplicates);
    read_text(*g, "font_name", l.font_name);
    read_text(*g, "alignment", l.alignment);
    read_text(*g, "group", l.group);
    for (auto& k : label_props) read_prop(*g, k.key, *k.get(s));
  }
  if (auto g = o.find("p3d"); g && g->type() == json::kind::object) {
    read_text(*g, "mode", s.p3d.mode);
    read_text(*g, "ground", s.p3d.ground);
    read_text(*g, "basement", s.p3d.basement);
    read_prop(*g, "extrusion", s.p3d.extrusion);
  }
  // The whole object is kept, known keys included; save_section later overwrites those, so only
  // the unknown ones keep their loaded values.
  s.extra_json = o.write();
}

void save_section(node o, const section& sc) {
  section& s = const_cast<section&>(sc);  // the key tables hand out non-const pointers; nothing is changed
  o.set_bool("visible", s.visible);
  o.set_double("min_scale", s.min_scale);
  o.set_double("max_scale", s.max_scale);
  o.set_text("query", s.query);
  o.set_text("legend", s.legend);
  o.set_text("render", s.render_expression);
  node a = group(o, "area");
  for (auto& k : area_props) write_prop(a, k.key, *k.get(s));
  a.set_bool("show_legend", s.area.show_legend);
  node l = group(o, "line");
  for (auto& k : line_props) write_prop(l, k.key, *k.get(s));
  l.set_bool("show_legend", s.line.show_legend);
  node m = group(o, "marker");
  for (auto& k : marker_props) write_prop(m, k.key, *k.get(s));
  // written only when set, so documents without turned symbols stay as they were
  if (s.marker.rotate.text() != "0" || m.find("rotate")) write_prop(m, "rotate", s.marker.rotate);
  m.set_bool("show_legend", s.marker.show_legend);
  node t = group(o, "labels");
  const label_params& lp = s.labels;
  t.set_text("field", lp.field);
  t.set_text("value", lp.value);
  t.set_bool("visible", lp.visible);
  t.set_bool("allocator", lp.allocator);
  t.set_bool("duplicates", lp.duplicates);
  t.set_text("font_name", lp.font_name);
  for (auto& k : label_props) write_prop(t, k.key, *k.get(s));
  t.set_text("alignment", lp.alignment);
  // written only when set, so documents without it stay as they were
  if (!lp.group.empty()) t.set_text("group", lp.group);
  node p = group(o, "p3d");
  p.set_text("mode", s.p3d.mode);
  p.set_text("ground", s.p3d.ground);
  p.set_text("basement", s.p3d.basement);
  write_prop(p, "extrusion", s.p3d.extrusion);
}

}  // namespace

bool params_list::load(std::string_view text) {
  std::string_view t = trim(text);
  while (!t.empty() && (t.front() == '\n' || t.front() == '\r')) t.remove_prefix(1);
  if (t.empty() || t.front() != '{') return false;
  auto d = json::doc::parse(t);
  if (!d) return false;
  node root = d->root();
  if (root.type() != json::kind::object) return false;
  if (auto f = root.find("format"); f && json::text_of(*f) != "layer-style") return false;
  // Sections are collected apart from the members, and each refusal returns before this point, so
  // a rejected document leaves the current style untouched.
  std::vector<section> secs;
  if (auto arr = root.find("sections"); arr && arr->type() == json::kind::array) {
    for (size_t i = 0; i < arr->size(); ++i) {
      node o = arr->at(i);
      if (o.type() != json::kind::object) continue;
      section s;
      load_section(o, s);
      secs.push_back(std::move(s));
    }
  }
  // A list with no usable section still gets a default one, because current() and last() need at
  // least one to exist.
  if (secs.empty()) secs.emplace_back();
  m_sections = std::move(secs);
  m_current = 0;
  // The layer keys return to their defaults before being read; otherwise a key absent from this
  // document would keep its value from the previous one.
  layer_name.clear();
  read_text(root, "layer", layer_name);
  opacity = 100;
  if (auto v = root.find("opacity"); v && v->as_int()) opacity = static_cast<int>(*v->as_int());
  min_scale = max_scale = 0;
  read_double(root, "min_scale", min_scale);
  read_double(root, "max_scale", max_scale);
  z_order.reset();
  if (auto v = root.find("z_order"); v && v->as_int()) z_order = static_cast<int>(*v->as_int());
  // Sections carry their own JSON, so they are taken out before the rest of the document is kept
  // for save().
  root.remove("sections");
  m_extra_json = d->write();
  return true;
}

std::string params_list::save() const {
  std::optional<json::doc> d;
  // Starting from the loaded document preserves its unknown keys; the known ones are overwritten
  // below. A list that was never loaded starts from an empty object.
  if (!m_extra_json.empty()) d = json::doc::parse(m_extra_json);
  if (!d) d = json::doc::object();
  node root = d->root();
  root.set_text("format", "layer-style");
  root.set_int("version", 1);
  root.set_text("layer", layer_name);
  root.set_int("opacity", opacity);
  root.set_double("min_scale", min_scale);
  root.set_double("max_scale", max_scale);
  // An unset order is written as null, because a number left in the loaded document would
  // otherwise reappear in the output.
  if (z_order)
    root.set_int("z_order", *z_order);
  else
    root.set_null("z_order");
  json::doc arr = json::doc::array();
  for (auto& s : m_sections) {
    std::optional<json::doc> o;
    if (!s.extra_json.empty()) o = json::doc::parse(s.extra_json);
    if (!o || o->root().type() != json::kind::object) o = json::doc::object();
    save_section(o->root(), s);
    arr.root().push_back(o->root());
  }
  root.set("sections", arr.root());
  return d->write(false);
}

}  // namespace kit::gis
