/*
 * Checks the text notations used in layer styles: how they parse, print and resolve to pixels,
 * colours, angles, label positions and line programs. A prop holds such a text and resolves it
 * against a shape's fields and, for sizes, a device context. The later tests load whole style
 * documents into a params_list, save them and read the result back, so a notation has to survive
 * the round trip as well. Tables of rows carry most of the cases, with the row's text added to the
 * failure trace.
 */
#include <gtest/gtest.h>

#include "kit/gis/line_program.h"
#include "kit/gis/params.h"
#include "kit/gis/shape.h"
#include "kit/json/doc.h"

namespace {

using namespace kit::gis;
using kind = notation::kind;

TEST(gis_notation, parse_and_print) {
  struct row {
    const char* text;
    kind type;
    const char* printed;  // canonical form
  };
  // Printing normalises spacing, and upper-cases ARGB digits and STOCK names. Text that starts
  // like a notation but does not fit it, such as ARGB:FF00 with four digits or an unknown unit, is
  // kept unchanged as plain text rather than rejected.
  const row rows[] = {
      {"SIZE:20 twips", kind::size, "SIZE:20 twips"},
      {"SIZE:20twips", kind::size, "SIZE:20 twips"},
      {"SIZE:8 pt", kind::size, "SIZE:8 pt"},
      {"SIZE:6 px", kind::size, "SIZE:6 px"},
      {"SIZE:12 dip", kind::size, "SIZE:12 dip"},
      {"SIZE:1.15 mm", kind::size, "SIZE:1.15 mm"},
      {"SIZE:50 cm", kind::size, "SIZE:50 cm"},
      {"SIZE:2 m", kind::size, "SIZE:2 m"},
      {"SIZE:0.5 km", kind::size, "SIZE:0.5 km"},
      {"SIZE:500000 twips", kind::size, "SIZE:500000 twips"},
      {"FIELD:kolor", kind::field, "FIELD:kolor"},
      {"FIELD:rozmiar:1.15 mm", kind::field, "FIELD:rozmiar:1.15 mm"},
      {"FIELD:rozmiar:1 twips", kind::field, "FIELD:rozmiar:1 twips"},
      {"FIELD:obrot:1 rad", kind::field, "FIELD:obrot:1 rad"},
      {"FIELD:kat:1 deg", kind::field, "FIELD:kat:1 deg"},
      {"FIELD:just", kind::field, "FIELD:just"},
      {"ARGB:FF000000", kind::argb, "ARGB:FF000000"},
      {"ARGB:00ffffff", kind::argb, "ARGB:00FFFFFF"},
      {"STOCK:DIAGCROSS", kind::stock, "STOCK:DIAGCROSS"},
      {"STOCK:clear", kind::stock, "STOCK:CLEAR"},
      {"CODE:&FOR(100%)LINE(170T)MOVE(114T,0)END()", kind::code, "CODE:&FOR(100%)LINE(170T)MOVE(114T,0)END()"},
      {"SYMBOL:LIBSVG:m_zas:egbp04_3", kind::symbol, "SYMBOL:LIBSVG:m_zas:egbp04_3"},
      {"RENDERER", kind::renderer, "RENDERER"},
      {"-1000000300", kind::number, "-1000000300"},
      {"-6", kind::number, "-6"},
      {"120", kind::number, "120"},
      {"", kind::empty, ""},
      {"MIDDLECENTER,FLOW", kind::text, "MIDDLECENTER,FLOW"},
      {"ARGB:FF00", kind::text, "ARGB:FF00"},
      {"SIZE:20 furlongs", kind::text, "SIZE:20 furlongs"},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.text);
    notation n = notation::parse(r.text);
    EXPECT_EQ(n.type, r.type);
    EXPECT_EQ(n.print(), r.printed);
    // Parsing the printed form must give the same text again, otherwise repeated saves would
    // drift.
    EXPECT_EQ(notation::parse(n.print()).print(), r.printed);
  }
  notation f = notation::parse("FIELD:rozmiar:1.15 mm");
  EXPECT_EQ(f.name, "rozmiar");
  // The number after the field name is a multiplier for the field's value, with its own unit.
  EXPECT_DOUBLE_EQ(f.num, 1.15);
  EXPECT_EQ(f.u, unit::mm);
  EXPECT_EQ(notation::parse("ARGB:80FF0000").argb, 0x80FF0000u);
}

TEST(gis_notation, sizes_in_device_pixels) {
  // The first number is the device's dots per inch and the last the map scale denominator. The
  // print context differs in the first alone, so differences between the two columns come from
  // device resolution.
  size_ctx screen{96, 96, 500};
  size_ctx print{600, 96, 500};
  struct row {
    const char* text;
    std::optional<double> screen_px, print_px;
  };
  // 1440 twips, 72 pt and 96 dip are all one inch, hence 96 or 600 pixels. A px size is scaled
  // from 96 per inch: 6 * 600 / 96 = 37.5. Bare numbers follow the size codes: positive is twips,
  // a small negative is pixels, and below -1000000000 the rest is millimetres on the ground. Zero
  // sizes resolve to no value.
  const row rows[] = {
      {"SIZE:1440 twips", 96, 600},
      {"SIZE:72 pt", 96, 600},
      {"SIZE:96 dip", 96, 600},
      {"SIZE:6 px", 6, 37.5},
      {"SIZE:50 cm", 96 / 25.4, 600 / 25.4},  // 1 mm on paper at 1:500
      {"1440", 96, 600},
      {"-6", 6, 37.5},
      {"-1000000500", 96 / 25.4, 600 / 25.4},  // 500 mm on the ground
      {"0", std::nullopt, std::nullopt},
      {"SIZE:0 twips", std::nullopt, std::nullopt},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.text);
    prop p(r.text);
    auto a = p.resolve_px(nullptr, screen), b = p.resolve_px(nullptr, print);
    // Stops the test on a mismatch, because the expected values are dereferenced below.
    ASSERT_EQ(a.has_value(), r.screen_px.has_value());
    if (a) {
      EXPECT_NEAR(*a, *r.screen_px, 1e-9);
      EXPECT_NEAR(*b, *r.print_px, 1e-9);
    }
  }
}

TEST(gis_notation, typed_views_and_field_fallbacks) {
  prop c;
  c.set_color(0xFF102030);
  EXPECT_EQ(c.text(), "ARGB:FF102030");
  EXPECT_EQ(c.color(), 0xFF102030u);
  prop sz("SIZE:20 twips");
  // Size codes pack the unit into one integer: 8 pt is 8 * 20 = 160 twips, 6 px is -6, and 0.3 m
  // is 300 mm, giving -1000000300.
  EXPECT_EQ(sz.size_code(), 20);
  EXPECT_EQ(prop("SIZE:8 pt").size_code(), 160);
  EXPECT_EQ(prop("SIZE:6 px").size_code(), -6);
  EXPECT_EQ(prop("SIZE:0.3 m").size_code(), -1000000300);
  sz.set_size_code(-1000000750);
  // Setting a code on a prop without a FIELD: text replaces the text with the bare number, not
  // with a SIZE: form.
  EXPECT_EQ(sz.text(), "-1000000750");
  prop st;
  st.set_stock("diag_cross");
  // Stock names lose the underscore and become upper case, so both spellings compare equal.
  EXPECT_EQ(st.text(), "STOCK:DIAGCROSS");
  EXPECT_EQ(st.stock(), "DIAGCROSS");

  // text first, then the number: the FIELD: text stays, the number is its fallback
  prop font("FIELD:rozmiar:1.15 mm");
  font.set_size_code(-1000000750);
  EXPECT_EQ(font.text(), "FIELD:rozmiar:1.15 mm");
  EXPECT_EQ(font.fallback(), -1000000750);
  size_ctx ctx{96, 96, 500};
  shape s(shape_type::point);
  // A shape outside a layer takes a field without any declaration.
  s.set_field("rozmiar", int64_t{2});
  // 2 * 1.15 mm = 2.3 mm on the ground, divided by the scale of 500, turned into inches and
  // multiplied by 96 dots: about 0.017 pixels.
  EXPECT_NEAR(*font.resolve_px(&s, ctx), 2 * 1.15 / 1000 / 500 / 0.0254 * 96, 1e-9);
  s.set_field("rozmiar", std::string("n/a"));
  // The field's text is not a number, so the fallback of 750 mm is used, about 5.67 pixels.
  EXPECT_NEAR(*font.resolve_px(&s, ctx), 0.75 / 500 / 0.0254 * 96, 1e-9);

  prop colour("FIELD:kolor");
  s.set_field("kolor", int64_t{0x0000FF});
  EXPECT_EQ(colour.resolve_color(&s), 0xFFFF0000u);
  prop rot("FIELD:obrot:1 rad");
  s.set_field("obrot", 0.5);
  EXPECT_DOUBLE_EQ(rot.resolve_angle(&s), 0.5);
  // A bare number is an angle in degrees, whereas the FIELD: text above names radians; without a
  // field no shape is needed.
  EXPECT_NEAR(prop("90").resolve_angle(nullptr), M_PI / 2, 1e-12);
}

TEST(gis_notation, label_positions) {
  EXPECT_EQ(label_positions_from_text("MIDDLECENTER,FLOW"), middle_center | flow);
  EXPECT_EQ(label_positions_from_text("upright"), up_right);
  // Commas, spaces and bars all separate names, and the bits are combined.
  EXPECT_EQ(label_positions_from_text("UPLEFT UPCENTER|DOWNRIGHT"), up_left | up_center | down_right);
  EXPECT_EQ(label_positions_from_text("nowhere"), 0);
  // The order must match the bit order, as the loop derives each expected value from the position
  // in this array.
  const char* names[] = {"UPLEFT", "UPCENTER", "UPRIGHT", "MIDDLELEFT", "MIDDLECENTER", "MIDDLERIGHT", "DOWNLEFT",
                         "DOWNCENTER", "DOWNRIGHT", "FLOW"};
  // Starts at 2, not 1, and doubles per name: UPLEFT is 2, MIDDLECENTER is 32 and FLOW is 1024.
  int bit = 2;
  for (const char* n : names) {
    SCOPED_TRACE(n);
    EXPECT_EQ(label_positions_from_text(n), bit);
    EXPECT_EQ(label_positions_text(bit), n);
    bit <<= 1;
  }
  label_params lp;
  lp.position.set_text("FIELD:just");
  shape s(shape_type::point);
  s.set_field("just", std::string("DOWNLEFT"));
  EXPECT_EQ(lp.positions_for(&s), down_left);
  s.set_field("just", std::string(""));
  // An empty field value gives the default position, not zero.
  EXPECT_EQ(lp.positions_for(&s), middle_center);
  lp.value = "{nr}<BR>{pow} ha";
  s.set_field("nr", std::string("12/3"));
  s.set_field("pow", 0.25);
  // Names in braces are replaced by field values, while the <BR> mark is passed through untouched.
  EXPECT_EQ(lp.text_for(s), "12/3<BR>0.25 ha");
}

TEST(gis_line_program, parse) {
  struct row {
    const char* code;
    bool ok;
    size_t commands;
  };
  // Commands may be shortened to their first letter or written in lower case, and arguments split
  // by comma or space. A FOR without END, an END without FOR, an unknown command and a length that
  // is not a number each refuse the whole program.
  const row rows[] = {
      {"FOR(100%)LINE(57T)MOVE(57T 0)END()", true, 4},
      {"F(100%)L(57T)M(57T,0)E()", true, 4},
      {"LINE(100%)GOTO(100%)DRAW(-140T 60T)GOTO(100%)DRAW(-140T -60T)", true, 5},
      {"COLOR(255,0,0)GOTO(0%)WIDTH(18T)MOVE(50% 0)", true, 4},
      {"MOVE(10% 60T)LINE(80%)GOTO(0%)MOVE(10% -60T)LINE(80%)", true, 5},
      {"LINE(100%)GOTO(0%)MOVE(684T 0)FOR(100%)FILL(-60T 40T 0 -80T)MOVE(684T +0)END()", true, 7},
      {"for(100%) line(10s) move(5 0) end()", true, 4},
      {"FOR(100%)LINE(57T)", false, 0},
      {"END()", false, 0},
      {"JUMP(3)", false, 0},
      {"LINE(abc)", false, 0},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.code);
    auto p = line_program::parse(r.code);
    ASSERT_EQ(p.has_value(), r.ok);
    // Commands stay in one flat list, so FOR and END count too: the first row has four.
    if (p) EXPECT_EQ(p->cmds.size(), r.commands);
  }
  auto p = line_program::parse("MOVE(50% -60T)LINE(10S)");
  // Units are kept per argument, so one MOVE can mix a percentage with twips, and the sign stays
  // with the value.
  EXPECT_EQ(p->cmds[0].args[0].u, line_program::len_unit::percent);
  EXPECT_DOUBLE_EQ(p->cmds[0].args[1].v, -60);
  EXPECT_EQ(p->cmds[1].args[0].u, line_program::len_unit::pixels);
}

// The first section is nearly complete and also holds keys the loader does not know (author, note,
// future), to see whether they survive. The second names a few keys, so the rest of it must come
// from defaults.
const char* sample_style = R"js({ "format": "layer-style", "version": 1, "layer": "EGB_DzialkaEwidencyjna",
  "opacity": 80, "min_scale": 0, "max_scale": 0.002, "z_order": null, "author": "kept",
  "sections": [
    { "visible": true, "min_scale": 0, "max_scale": 0, "query": "", "legend": "", "render": "", "note": {"a": [1, 2]},
      "area":   { "color": "ARGB:00FFFFFF", "pattern": "STOCK:CLEAR", "outline_color": "ARGB:FF000000",
                  "outline_style": "CODE:&FOR(100%)LINE(170T)MOVE(114T,0)END()", "outline_width": "SIZE:20 twips", "show_legend": true,
                  "future": 5 },
      "line":   { "color": "ARGB:FF000000", "style": "STOCK:SOLID", "width": "SIZE:10 twips", "show_legend": true },
      "marker": { "style": "STOCK:DIAGCROSS", "symbol": "", "size": "-1000000300", "color": "FIELD:kolor",
                  "outline_color": "ARGB:FF000000", "outline_width": "SIZE:0 twips", "show_legend": false },
      "labels": { "field": "etykieta", "value": "{etykieta}", "visible": true, "allocator": false, "duplicates": true,
                  "font_name": "Arial", "font_size": "FIELD:rozmiar:1.15 mm", "font_size_value": -1000000750,
                  "font_color": "FIELD:kolor", "color": "ARGB:FFFFFFFF", "pattern": "STOCK:TRANSPARENT",
                  "outline_style": "STOCK:CLEAR", "outline_width": "SIZE:20 twips",
                  "width": "SIZE:500000 twips", "height": "SIZE:500000 twips",
                  "rotate": "FIELD:obrot:1 rad", "position": "FIELD:just", "alignment": "single" },
      "p3d":    { "mode": "off" } },
    { "visible": true, "query": "kolor<>536870911", "legend": "Kolorowanie działek",
      "area": { "color": "FIELD:kolor", "pattern": "STOCK:DIAGCROSS", "show_legend": false } }
  ] })js";

TEST(gis_style_document, load_save_round_trip_keeps_unknown_keys) {
  params_list p;
  ASSERT_TRUE(p.load(sample_style));
  ASSERT_EQ(p.count(), 2u);
  EXPECT_EQ(p.layer_name, "EGB_DzialkaEwidencyjna");
  EXPECT_EQ(p.opacity, 80);
  EXPECT_DOUBLE_EQ(p.max_scale, 0.002);
  // A null in the document leaves the value unset, which differs from zero.
  EXPECT_FALSE(p.z_order);
  const section& s0 = p.at(0);
  EXPECT_EQ(s0.area.outline_style.text(), "CODE:&FOR(100%)LINE(170T)MOVE(114T,0)END()");
  // The CODE: text is also available as a parsed line program.
  EXPECT_TRUE(s0.area.outline_style.program());
  EXPECT_EQ(s0.marker.size.size_code(), -1000000300);
  EXPECT_EQ(s0.labels.font_size.text(), "FIELD:rozmiar:1.15 mm");
  // font_size_value is a separate key in the document but ends up as the fallback of font_size,
  // next to its FIELD: text.
  EXPECT_EQ(s0.labels.font_size.fallback(), -1000000750);
  EXPECT_TRUE(s0.labels.visible);
  const section& s1 = p.at(1);
  EXPECT_EQ(s1.legend, "Kolorowanie działek");
  EXPECT_EQ(s1.area.pattern.stock(), "DIAGCROSS");
  EXPECT_EQ(s1.line.color.text(), "ARGB:FF000000");  // omitted: default
  EXPECT_EQ(s1.marker.style.text(), "STOCK:BOX");
  EXPECT_FALSE(s1.labels.visible);

  std::string saved = p.save();
  params_list q;
  ASSERT_TRUE(q.load(saved));
  // Saving, loading and saving again must give identical text.
  EXPECT_EQ(q.save(), saved);
  // Reads the saved text as plain JSON, since the unknown keys have no member in params_list to
  // look at.
  auto d = kit::json::doc::parse(saved);
  ASSERT_TRUE(d);
  auto root = d->root();
  EXPECT_EQ(kit::json::text_of(root.find("author")), "kept");
  auto sec0 = root.find("sections")->at(0);
  // The nested value is compared as a whole, so its inner structure has to be kept as well.
  EXPECT_EQ(sec0.find("note")->write(), "{\"a\":[1,2]}");
  EXPECT_EQ(sec0.find("area")->find("future")->as_int(), 5);
  EXPECT_EQ(sec0.find("labels")->find("font_size_value")->as_int(), -1000000750);
  // The labels' group is written only when set: the sample's document has none and keeps none.
  EXPECT_FALSE(sec0.find("labels")->find("group"));
  EXPECT_EQ(q.at(0).labels.group, "");
  p.at(0).labels.group = "ref";
  params_list g;
  ASSERT_TRUE(g.load(p.save()));
  EXPECT_EQ(g.at(0).labels.group, "ref");
  // Setting the group on one section must not spread to the next.
  EXPECT_EQ(g.at(1).labels.group, "");
}

TEST(gis_style_document, defaults_and_refusals) {
  params_list p;
  // A fresh list already holds one section, so at(0) is valid before anything is loaded.
  const section& d = p.at(0);
  EXPECT_EQ(d.area.color.text(), "ARGB:FFC8C8C8");
  EXPECT_EQ(d.area.outline_width.size_code(), 1);
  EXPECT_EQ(d.marker.style.stock(), "BOX");
  EXPECT_EQ(d.marker.size.size_code(), 120);
  EXPECT_EQ(d.labels.font_name, "Arial");
  // 160 twips is 8 pt.
  EXPECT_EQ(d.labels.font_size.size_code(), 160);
  EXPECT_EQ(label_positions_from_text(d.labels.position.text()), middle_center);
  // Refused in turn: text that is not JSON, a root that is not an object, and an object with a
  // different format name.
  EXPECT_FALSE(p.load("not json"));
  EXPECT_FALSE(p.load("[1,2]"));
  EXPECT_FALSE(p.load(R"({"format":"something-else"})"));
  EXPECT_TRUE(p.load("  \n{\"format\":\"layer-style\",\"version\":1}"));
  // A document without sections still ends up with one, which keeps at(0) usable after a load.
  EXPECT_EQ(p.count(), 1u);
}

}  // namespace
