#pragma once
// Styles: sections per scale range with area, line, marker and label parameters.
// Every property is held as a notation text:
//   SIZE:<num> <unit> | FIELD:<name>[:<num> <unit>] | ARGB:AARRGGBB | STOCK:<name> | CODE:&<line program>
//   | SYMBOL:<library>:<group>:<name> | RENDERER | <number>
// Numeric size codes: n > 0 twips; -999999 <= n < 0 |n| pixels; n <= -1000000000 (-n - 1e9) mm on the
// ground; 0 nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QRgb>

#include "kit/value.h"

namespace kit::gis {

class shape;
struct line_program;

enum class unit { none, twips, pt, px, dip, mm, cm, m, km, rad, deg };

/// A notation text taken apart.
struct notation {
  enum class kind { empty, size, field, argb, stock, code, symbol, renderer, number, text };
  kind type = kind::empty;
  double num = 0;          // size: amount; field: factor (1 when absent); number: the value
  unit u = unit::none;     // size, field (none when the field carries no unit)
  std::string name;        // field name, stock name (upper case), code program, symbol path, other text
  QRgb argb = 0;

  static notation parse(std::string_view text);
  /// Canonical text: "SIZE:20 twips", "FIELD:obrot:1 rad", "ARGB:FF000000", "STOCK:SOLID", ...
  std::string print() const;
};

/// What a length resolves against: the output device and the map scale.
struct size_ctx {
  double dpi = 96;                 // device pixels per inch
  double px_dpi = 96;              // dpi of a "px" unit: the screen's own pixels (dpi), or 96 in exports
  double scale_denominator = 500;  // ground lengths: metres on the ground per metre on paper
};

/// One style property: its notation text, and the numeric fallback used when a FIELD: binding
/// finds no number in the shape.
class prop {
 public:
  prop() = default;
  explicit prop(std::string_view text) { set_text(text); }

  const std::string& text() const { return m_text; }
  void set_text(std::string_view text);
  const notation& parsed() const { return m_parsed; }
  bool is_field() const { return m_parsed.type == notation::kind::field; }

  // Typed views. A typed setter on a FIELD: property keeps the text and sets only the fallback.
  QRgb color() const;                     // ARGB or the fallback colour; 0 when unknown
  void set_color(QRgb c);
  int size_code() const;                  // numeric size code (SIZE: converted to twips or ground mm)
  void set_size_code(int code);
  std::string stock() const;              // stock name in upper case ("" when not a STOCK:)
  void set_stock(std::string_view name);
  double number() const;                  // number form, or the fallback
  void set_number(double v);
  std::optional<double> fallback() const { return m_fallback; }
  void set_fallback(double v) { m_fallback = v; }

  // Resolution for drawing.
  /// Colour for the shape (FIELD: holds a Windows colour 0x00BBGGRR, drawn opaque).
  QRgb resolve_color(const shape* s) const;
  /// Length in device pixels; nullopt when nothing is to be drawn (size 0 or no value).
  std::optional<double> resolve_px(const shape* s, const size_ctx& c) const;
  /// Angle in radians (counter-clockwise) for rotations; a bare number is in degrees.
  double resolve_angle(const shape* s) const;
  /// The line program of a CODE: property (parsed once, shared by copies).
  std::shared_ptr<const line_program> program() const;

 private:
  std::string m_text;
  notation m_parsed;
  std::optional<double> m_fallback;
  mutable std::shared_ptr<const line_program> m_program;
};

/// Device pixels of a numeric size code (see the header comment); nullopt for 0.
std::optional<double> size_code_px(double code, const size_ctx& c);
/// Device pixels of an amount in a unit.
double unit_px(double amount, unit u, const size_ctx& c);

/// Label position bits.
enum label_position : int {
  up_left = 2, up_center = 4, up_right = 8, middle_left = 16, middle_center = 32, middle_right = 64,
  down_left = 128, down_center = 256, down_right = 512, flow = 1024
};
/// "MIDDLECENTER,FLOW" → bits; names are case-insensitive, separated by commas, blanks or '|'; 0 when none.
int label_positions_from_text(std::string_view text);
/// Bits → "UPLEFT,...,FLOW" in bit order.
std::string label_positions_text(int bits);

struct area_params {
  prop color{"ARGB:FFC8C8C8"}, pattern{"STOCK:SOLID"}, outline_color{"ARGB:FF000000"},
      outline_style{"STOCK:SOLID"}, outline_width{"SIZE:1 twips"};
  bool show_legend = true;
};
struct line_params {
  prop color{"ARGB:FF000000"}, style{"STOCK:SOLID"}, width{"SIZE:1 twips"};
  bool show_legend = true;
};
struct marker_params {
  prop style{"STOCK:BOX"}, symbol, size{"SIZE:120 twips"}, color{"ARGB:FF000000"}, outline_color{"ARGB:FF000000"},
      outline_width{"SIZE:0 twips"};
  bool show_legend = true;
  /// Turn of a SYMBOL: marker, counter-clockwise on the map (see symbols.h); a SYMBOL: text in `symbol`
  /// (or in `style`) draws that symbol instead of the stock marker.
  prop rotate{"0"};
};
struct label_params {
  std::string field, value;        // value: template with {field}; empty = the field's value
  bool visible = false, allocator = false, duplicates = true;
  std::string font_name = "Arial";
  prop font_size{"SIZE:8 pt"}, font_color{"ARGB:FF000000"}, color{"ARGB:FFFFFFFF"}, pattern{"STOCK:TRANSPARENT"},
      outline_style{"STOCK:CLEAR"}, outline_width{"SIZE:0 twips"}, width{"SIZE:500000 twips"},
      height{"SIZE:500000 twips"}, rotate{"0"}, position{"MIDDLECENTER"};
  std::string alignment = "single";  // single | center | follow
  /// A field whose value names the object a label belongs to (several labels, e.g. a
  /// building's number and its function, each a shape of its own): a label that would cover
  /// a label of its object drawn before is moved off it across its lines, as little as clears
  /// them; one that covers none stays where its position puts it. Empty: none kept apart.
  std::string group;
  /// The text to draw for a shape ("" when none).
  std::string text_for(const shape& s) const;
  /// Position bits for a shape (FIELD: reads the position name from the field).
  int positions_for(const shape* s) const;
};
struct params_3d {
  std::string mode = "off", ground = "absolute", basement = "none";
  prop extrusion;
};

/// One scale range of a layer's style.
class section {
 public:
  bool visible = true;
  double min_scale = 0, max_scale = 0;  // ratios (1/denominator); 0 = no limit
  std::string query, legend, render_expression;
  area_params area;
  line_params line;
  marker_params marker;
  label_params labels;
  params_3d p3d;
  /// The section's JSON object as loaded, for keys this version does not know.
  std::string extra_json;

  /// The section applies at this scale denominator.
  bool fits_scale(double scale_denominator) const;
};

/// The style sections of a layer (index 0 is the default) and the layer style document.
class params_list {
 public:
  params_list() { clear_and_set_defaults(); }
  size_t count() const { return m_sections.size(); }
  section& at(size_t i) { return m_sections.at(i); }
  const section& at(size_t i) const { return m_sections.at(i); }
  section& add();
  void remove(size_t i);
  section& last() { return m_sections.back(); }
  /// The section being edited (the last added, or 0).
  section& current() { return m_sections.at(m_current < m_sections.size() ? m_current : 0); }
  void set_current(size_t i) { m_current = i; }
  /// One default section.
  void clear_and_set_defaults();

  // Layer keys of the style document.
  std::string layer_name;
  int opacity = 100;
  double min_scale = 0, max_scale = 0;
  std::optional<int> z_order;

  /// Reads a layer style document; false (nothing changed) when it is not one.
  bool load(std::string_view style_json);
  /// Writes the document, keeping the unknown keys of the loaded one.
  std::string save() const;

 private:
  std::vector<section> m_sections;
  size_t m_current = 0;
  std::string m_extra_json;
};

}  // namespace kit::gis
