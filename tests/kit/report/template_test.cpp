// The template format: reading every element, writing it back, and refusing what it is not.
#include <gtest/gtest.h>

#include "kit/report/template.h"
#include "support/test_support.h"

namespace {

using namespace kit::report;

// Shared input for the round trip. It repeats the option key "ui", leaves the line and the rect
// without names, and puts quotes into the condition as &quot;, so parsing has to cope with
// duplicates, missing names and entities in one pass.
const char* full = R"(<?xml version="1.0" encoding="UTF-8"?>
<report format="report" version="1" name="Wypis dla działki" description="WD" units="mm">
  <option key="ui">2</option><option key="ui">3</option><option key="oso">1</option>
  <page paper="A4" orientation="landscape" margin-left="17" margin-top="7" margin-right="8" margin-bottom="7" double-pass="true"/>
  <dataset name="raport"/><dataset name="raport2" master="raport"/>
  <band kind="report-title" name="Title" height="94" stretch="true">
    <text name="Memo1" left="5" top="4" width="33" height="5" font="Arial" size="10" bold="true" halign="center" valign="bottom" frame="l,b" frame-style="dot" tag="1">WOJEWÓDZTWO: [woj]</text>
    <picture name="dodi_500" left="0" top="20" width="180" height="120" fit="keep-aspect"/>
    <line x1="125" y1="20" x2="167" y2="20" width="0.3" style="dash"/>
    <rect left="1" top="2" width="3" height="4" fill="#00ff00"/>
  </band>
  <band kind="master-data" name="MasterData1" dataset="raport" height="6" start-new-page="true"/>
  <band kind="detail-data" name="DetailData1" dataset="raport2" master="MasterData1" height="5"/>
  <band kind="group-header" for="MasterData1" condition="[raport.&quot;kw&quot;]" height="6"/>
  <band kind="page-header" height="8" first-page="false"/>
</report>)";

// Reads the values out of the parsed template first, then saves, parses and saves again, so a loss
// on either the reading or the writing side shows up.
TEST(report_template, reads_every_element_and_writes_it_back_unchanged) {
  auto t = report_template::parse(full);
  ASSERT_TRUE(t) << t.error().text;
  EXPECT_EQ(t->name, "Wypis dla działki");
  EXPECT_EQ(t->description, "WD");
  EXPECT_EQ(t->options().at("ui"), "3");  // the last one wins
  EXPECT_TRUE(t->page.landscape);
  // A4 in landscape reports the long side as its width, hence 297 and not 210.
  EXPECT_DOUBLE_EQ(t->page.page_width(), 297);
  EXPECT_DOUBLE_EQ(t->page.margin_left, 17);
  EXPECT_TRUE(t->page.double_pass);
  ASSERT_EQ(t->bands.size(), 5u);
  const auto* memo = t->find(u"Memo1");
  ASSERT_TRUE(memo);
  EXPECT_EQ(memo->text, "WOJEWÓDZTWO: [woj]");
  EXPECT_TRUE(memo->bold);
  EXPECT_EQ(memo->tag, 1);
  // The attribute frame="l,b" is a list of sides: left and bottom are set, and a side that is not
  // listed stays off.
  EXPECT_TRUE(memo->frame.left && memo->frame.bottom && !memo->frame.top);
  EXPECT_EQ(memo->frame.style, line_style::dot);
  EXPECT_EQ(t->find(u"dodi_500")->fit, picture_fit::keep_aspect);
  EXPECT_EQ(t->bands[3].condition, "[raport.\"kw\"]");
  EXPECT_FALSE(t->bands[4].first_page);
  EXPECT_TRUE(t->contains_text(u"[woj]"));
  // objects() counts the bands along with what they hold: five bands, plus the text, picture, line
  // and rect of the first one.
  EXPECT_EQ(t->objects().size(), 5u + 4u);

  // The saved text is compared with a second saving and not with the literal above, because what
  // must hold is that writing is stable, not that the source's layout of lines and attributes is
  // kept.
  auto again = report_template::parse(t->save());
  ASSERT_TRUE(again) << again.error().text;
  EXPECT_EQ(again->save(), t->save());
  EXPECT_EQ(again->find(u"Memo1")->rect_mm, QRectF(5, 4, 33, 5));
  // A line is kept as a rectangle from its start with the differences as size: x 125 to 167 gives
  // width 42, and y 20 to 20 gives height 0.
  EXPECT_EQ(again->bands[0].objects[2].rect_mm, QRectF(125, 20, 42, 0));
}

TEST(report_template, refuses_what_is_not_a_template_of_ours) {
  // Each entry pairs a document with the reason it must be refused, which is printed if it is
  // accepted. "nan" stands apart from "abc" because many number parsers take it as valid, yet it
  // is useless as a height.
  const std::pair<const char*, const char*> cases[] = {
      {"<html/>", "not a report"},
      {R"(<report format="report"><script>alert(1)</script></report>)", "scripts are no element of the format"},
      {R"(<report format="report"><band kind="chart"/></report>)", "unknown band kind"},
      {R"(<report format="report"><page paper="B7"/></report>)", "unknown paper"},
      {R"(<report format="report"><band kind="footer" height="abc"/></report>)", "bad number"},
      {R"(<report format="report"><band kind="footer" height="nan"/></report>)", "non-finite number"},
      {R"(<report format="report"><band kind="footer">)", "unclosed XML"},
      {"", "empty"},
  };
  for (auto [xml, why] : cases) EXPECT_FALSE(report_template::parse(xml)) << why;
}

TEST(report_template, loads_from_a_file_and_builds_by_code) {
  dira::test::temp_dir dir;
  report_template t;
  t.name = "zbudowany";
  auto& b = t.add_band(band_kind::report_title, "T", 20);
  // add_text gives back the object inside the template, so setting bold on the result reaches the
  // saved file, as the check after loading shows.
  t.add_text(b, QRectF(0, 0, 50, 5), "[a]").bold = true;
  ASSERT_TRUE(t.save(dir / "a.rpt.xml"));
  auto back = report_template::load(dir / "a.rpt.xml");
  ASSERT_TRUE(back) << back.error().text;
  // load remembers the folder the file came from, not the path of the file itself.
  EXPECT_EQ(back->base_dir, dir.path());
  EXPECT_TRUE(back->bands[0].objects[0].bold);
  EXPECT_FALSE(report_template::load(dir / "brak.rpt.xml"));
}

// Names are matched without regard to case, and a name that has no substitute comes back as it was
// given.
TEST(report_template, fonts_of_other_systems_get_their_metric_twins) {
  EXPECT_EQ(substitute_font("Arial"), "Liberation Sans");
  EXPECT_EQ(substitute_font("arial"), "Liberation Sans");
  EXPECT_EQ(substitute_font("Calibri"), "Carlito");
  EXPECT_EQ(substitute_font("Times New Roman"), "Liberation Serif");
  EXPECT_EQ(substitute_font("DejaVu Sans"), "DejaVu Sans");
}

}  // namespace
