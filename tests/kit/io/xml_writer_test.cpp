#include "kit/io/xml_writer.h"

#include <gtest/gtest.h>

#include "kit/io/sax.h"
#include "support/test_support.h"

namespace {

TEST(xml_escape, each_set_replaces_its_characters) {
  struct row {
    const char* name;
    kit::io::escape_set set;
    const char* expected;
  };
  const std::string input = R"(a&b<c>d"e'f Łódź)";
  const row rows[] = {
      {"gml text keeps the double quote", kit::io::escape_set::amp_lt_gt_apos, "a&amp;b&lt;c&gt;d\"e&#39;f Łódź"},
      {"all five", kit::io::escape_set::amp_lt_gt_quot_apos, "a&amp;b&lt;c&gt;d&quot;e&#39;f Łódź"},
      {"attribute keeps the apostrophe", kit::io::escape_set::attribute, "a&amp;b&lt;c&gt;d&quot;e'f Łódź"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(kit::io::xml_escape(input, r.set), r.expected);
  }
  EXPECT_EQ(kit::io::xml_escape(""), "");
  EXPECT_EQ(kit::io::xml_escape("&amp;"), "&amp;amp;");  // escaping is not idempotent on purpose
}

TEST(xml_writer, writes_nested_elements_that_read_back) {
  dira::test::temp_dir dir;
  const auto file = dir / "out.xml";
  dira::test::write_file(file, "old content that must go");
  {
    kit::io::xml_writer w(file);
    ASSERT_TRUE(w.ok());
    w.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    const kit::io::xml_attr attrs[] = {{"gml:id", "ID-1"}, {"opis", R"(x<"y"&'z')"}};
    w.start("gml:FeatureCollection", attrs);
    w.raw("\n");
    w.start("egb:nazwa");
    w.text(kit::io::xml_escape("Gęś & <wódka>"));
    w.end();
    w.end();
    w.end();  // nothing open any more: ignored
    EXPECT_TRUE(w.close());
  }
  const std::string bytes = dira::test::read_file(file);
  EXPECT_EQ(bytes,
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<gml:FeatureCollection gml:id=\"ID-1\" opis=\"x&lt;&quot;y&quot;&amp;'z'\">\n"
            "<egb:nazwa>Gęś &amp; &lt;wódka&gt;</egb:nazwa>\n"
            "</gml:FeatureCollection>\n");
  const auto dom = kit::io::xml_read_small(bytes.substr(3));
  ASSERT_TRUE(dom.has_value());
  ASSERT_NE(dom->attr("opis"), nullptr);
  EXPECT_EQ(*dom->attr("opis"), R"(x<"y"&'z')");
  ASSERT_NE(dom->child("nazwa"), nullptr);
  EXPECT_EQ(dom->child("nazwa")->text, "Gęś & <wódka>");
}

TEST(xml_writer, without_bom_and_with_crlf) {
  dira::test::temp_dir dir;
  const auto file = dir / "a.xml";
  kit::io::xml_writer w(file, false, "\r\n");
  w.start("a");
  w.end();
  EXPECT_TRUE(w.close());
  EXPECT_TRUE(w.close());  // a second close changes nothing
  EXPECT_EQ(dira::test::read_file(file), "<a></a>\r\n");
}

TEST(xml_writer, unwritable_file_reports_failure) {
  dira::test::temp_dir dir;
  kit::io::xml_writer w(dir / "brak" / "a.xml");
  EXPECT_FALSE(w.ok());
  w.raw("x");
  EXPECT_FALSE(w.close());
}

}  // namespace
