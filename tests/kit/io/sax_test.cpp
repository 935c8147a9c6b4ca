#include "kit/io/sax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/io/codepage.h"
#include "support/test_support.h"

namespace {

using kit::io::xml_attr;

// Writes the events as one line each: "<qname a=v>", "'text'", "</qname>".
class recorder : public kit::io::sax_handler {
 public:
  void start(std::string_view qname, std::span<const xml_attr> attrs) override {
    log += "<" + std::string(qname);
    for (const auto& a : attrs) log += " " + a.qname + "=" + a.value;
    log += ">\n";
  }
  void text(std::string_view t) override { log += "'" + std::string(t) + "'\n"; }
  void end(std::string_view qname) override { log += "</" + std::string(qname) + ">\n"; }
  std::string log;
};

std::string bytes_of(const std::vector<std::byte>& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// UTF-16 little-endian with BOM of an ASCII/Polish text.
std::string utf16le(std::u16string_view s) {
  std::string out = "\xFF\xFE";
  for (char16_t c : s) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

TEST(sax, events_with_coalesced_text_in_each_encoding) {
  const std::string body_utf8 =
      "<gml:featureMember a=\"1 &amp; 2\" b='&#x141;ódź'>"
      "Zaż<!-- comment -->ółć &lt;gęślą&gt; <![CDATA[jaźń]]> &#261;"
      "<egb:x/>"
      "</gml:featureMember>";
  const std::string expected =
      "<gml:featureMember a=1 & 2 b=Łódź>\n"
      "'Zażółć <gęślą> jaźń ą'\n"
      "<egb:x>\n"
      "</egb:x>\n"
      "</gml:featureMember>\n";
  struct row {
    const char* name;
    std::string bytes;
  };
  const row rows[] = {
      {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body_utf8},
      {"UTF-8 with BOM, no declaration", "\xEF\xBB\xBF" + body_utf8},
      {"windows-1250", "<?xml version=\"1.0\" encoding=\"windows-1250\"?>" +
                           bytes_of(kit::io::from_utf8(body_utf8, kit::io::codepage::cp1250))},
      {"UTF-16", utf16le(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
                         u"<gml:featureMember a=\"1 &amp; 2\" b='&#x141;ódź'>"
                         u"Zaż<!-- comment -->ółć &lt;gęślą&gt; <![CDATA[jaźń]]> &#261;"
                         u"<egb:x/></gml:featureMember>")},
  };
  dira::test::temp_dir dir;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto file = dir / "doc.xml";
    dira::test::write_file(file, r.bytes);
    recorder rec;
    std::string error;
    EXPECT_TRUE(kit::io::sax_parse(file, rec, {}, &error)) << error;
    EXPECT_EQ(rec.log, expected);
  }
}

TEST(sax, names_of_listed_namespaces_take_their_canonical_prefix) {
  const std::string xml =
      "<?xml version=\"1.0\"?>\n"
      "<FeatureCollection xmlns=\"http://www.opengis.net/gml/3.2\" xmlns:l=\"http://www.w3.org/1999/xlink\">"
      "<featureMember><e:Dzialka xmlns:e=\"urn:egb\" id=\"1\" l:href=\"#a\">"
      "<e:pole xmlns:gml=\"urn:inne\"><gml:Point/></e:pole>"
      "<p:x xmlns:p=\"http://www.opengis.net/gml/3.2\" p:id=\"p\"/><q:y/></e:Dzialka>"
      "</featureMember></FeatureCollection>";
  recorder r;
  r.set_canonical_prefixes({{"http://www.opengis.net/gml/3.2", "gml"},
                            {"http://www.w3.org/1999/xlink", "xlink"},
                            {"urn:egb", "egb"}});
  ASSERT_TRUE(kit::io::sax_parse_bytes(xml, r));
  EXPECT_EQ(r.log,
            "<gml:FeatureCollection xmlns=http://www.opengis.net/gml/3.2 xmlns:l=http://www.w3.org/1999/xlink>\n"
            "<gml:featureMember>\n"
            "<egb:Dzialka xmlns:e=urn:egb id=1 xlink:href=#a>\n"
            "<egb:pole xmlns:gml=urn:inne>\n"
            "<_gml:Point>\n</_gml:Point>\n"  // "gml" bound to another namespace here
            "</egb:pole>\n"
            "<gml:x xmlns:p=http://www.opengis.net/gml/3.2 gml:id=p>\n</gml:x>\n"
            "<q:y>\n</q:y>\n"  // undeclared: as written
            "</egb:Dzialka>\n</gml:featureMember>\n</gml:FeatureCollection>\n");
  // Without a list the names come as written.
  recorder plain;
  ASSERT_TRUE(kit::io::sax_parse_bytes(xml, plain));
  EXPECT_NE(plain.log.find("<e:Dzialka xmlns:e=urn:egb id=1 l:href=#a>"), std::string::npos);
}

// The same name met again and again comes by the binding in force at each meeting: before,
// inside and after a rebinding of its prefix, and under a declaration that repeats the one
// above it (as a service declares its namespaces again on every member).
TEST(sax, a_name_met_again_follows_the_binding_in_force) {
  const std::string xml =
      "<r xmlns:g=\"http://www.opengis.net/gml/3.2\" xmlns:x=\"http://www.w3.org/1999/xlink\">"
      "<g:a x:href=\"1\"/>"
      "<m xmlns:g=\"urn:inne\" xmlns:x=\"urn:inne\"><g:a x:href=\"2\"/></m>"
      "<g:a x:href=\"3\"/>"
      "<m xmlns:g=\"http://www.opengis.net/gml/3.2\"><g:a x:href=\"4\"/>"
      "<n xmlns:g=\"urn:trzecia\"><g:a/></n><g:a/></m>"
      "<m xmlns=\"http://www.opengis.net/gml/3.2\"><a/></m><a/>"
      "<m xmlns:gml=\"urn:inne\"><gml:a/></m><gml:a/>"
      "</r>";
  recorder r;
  r.set_canonical_prefixes({{"http://www.opengis.net/gml/3.2", "gml"}, {"http://www.w3.org/1999/xlink", "xlink"}});
  ASSERT_TRUE(kit::io::sax_parse_bytes(xml, r));
  std::string starts;  // the start events only
  for (size_t p = 0; (p = r.log.find('<', p)) != std::string::npos; ++p)
    if (r.log[p + 1] != '/') starts += r.log.substr(p, r.log.find('\n', p) - p) + "\n";
  EXPECT_EQ(starts,
            "<r xmlns:g=http://www.opengis.net/gml/3.2 xmlns:x=http://www.w3.org/1999/xlink>\n"
            "<gml:a xlink:href=1>\n"
            "<m xmlns:g=urn:inne xmlns:x=urn:inne>\n<g:a x:href=2>\n"
            "<gml:a xlink:href=3>\n"
            "<m xmlns:g=http://www.opengis.net/gml/3.2>\n<gml:a xlink:href=4>\n"
            "<n xmlns:g=urn:trzecia>\n<g:a>\n<gml:a>\n"
            "<gml:m xmlns=http://www.opengis.net/gml/3.2>\n<gml:a>\n<a>\n"
            "<m xmlns:gml=urn:inne>\n<_gml:a>\n<gml:a>\n");
}

// Names are kept as reported while the bindings stand: more names than are kept at once (the
// table is emptied and filled again), names alike in their first bytes and prefixes of one
// another each come by their own binding, also when met again after a rebinding.
TEST(sax, many_names_alike_keep_their_own_reported_form) {
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) names.push_back("e" + std::to_string(i));
  for (const char* n : {"EGB_DzialkaEwidencyjna", "EGB_DzialkaEwidencyjnaX", "EGB_Dzialka", "EGB_Dzialk", "EGB_Dz"})
    names.push_back(n);
  std::string xml = "<r xmlns:g=\"http://www.opengis.net/gml/3.2\">";
  std::string expected = "<r xmlns:g=http://www.opengis.net/gml/3.2>\n";
  const auto all = [&](const char* written, const char* reported, const char* attr) {
    for (int twice = 0; twice < 2; ++twice)
      for (const auto& name : names) {
        xml += std::string("<") + written + ":" + name + " " + written + ":" + name + "=\"1\"/>";
        expected += std::string("<") + reported + ":" + name + " " + attr + ":" + name + "=1>\n</" + reported + ":" +
                    name + ">\n";
      }
  };
  all("g", "gml", "gml");
  xml += "<m xmlns:g=\"urn:inne\">";
  expected += "<m xmlns:g=urn:inne>\n";
  all("g", "g", "g");
  xml += "</m>";
  expected += "</m>\n";
  all("g", "gml", "gml");
  xml += "</r>";
  expected += "</r>\n";
  recorder r;
  r.set_canonical_prefixes({{"http://www.opengis.net/gml/3.2", "gml"}});
  ASSERT_TRUE(kit::io::sax_parse_bytes(xml, r));
  EXPECT_TRUE(r.log == expected) << "first difference at byte "
                                 << std::mismatch(r.log.begin(), r.log.end(), expected.begin(), expected.end()).first -
                                        r.log.begin();
}

TEST(sax, iso_8859_2_declaration) {
  recorder rec;
  // 0xB1 is ą and 0xA3 is Ł in ISO 8859-2 (windows-1250 has them elsewhere).
  EXPECT_TRUE(kit::io::sax_parse_bytes("<?xml version='1.0' encoding='ISO-8859-2'?><a>\xB1\xA3</a>", rec));
  EXPECT_EQ(rec.log, "<a>\n'ąŁ'\n</a>\n");
}

TEST(sax, errors_name_the_line) {
  struct row {
    const char* name;
    std::string bytes;
    std::string error_start;
  };
  const row rows[] = {
      {"truncated", "<a>\n<b>text</b>\n<c>", "wiersz 3: plik się urywa"},
      {"cut inside a tag", "<a>\n<b>text</b>\n<c x=", "wiersz 3: niedomknięty znacznik"},
      {"mismatched tag", "<a>\n</b>", "wiersz 2: znacznik zamykający nie pasuje"},
      {"unknown encoding", "<?xml version='1.0' encoding='koi8-r'?><a/>", "wiersz 1: nieobsługiwane kodowanie"},
      {"empty", "", "wiersz 1: plik się urywa albo nie zawiera żadnego elementu XML"},
  };
  dira::test::temp_dir dir;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto file = dir / "bad.xml";
    dira::test::write_file(file, r.bytes);
    recorder rec;
    std::string error;
    EXPECT_FALSE(kit::io::sax_parse(file, rec, {}, &error));
    EXPECT_TRUE(error.starts_with(r.error_start)) << error;
  }
  std::string error;
  recorder rec;
  EXPECT_FALSE(kit::io::sax_parse(dir / "missing.xml", rec, {}, &error));
  EXPECT_FALSE(error.empty());
}

// Counts elements; the big text run spans several 64 KiB blocks.
class counter : public kit::io::sax_handler {
 public:
  void start(std::string_view, std::span<const xml_attr>) override { ++starts; }
  void text(std::string_view t) override {
    ++texts;
    longest = std::max(longest, t.size());
  }
  void end(std::string_view) override {}
  int starts = 0, texts = 0;
  size_t longest = 0;
};

TEST(sax, streams_blocks_with_progress_and_stops_on_request) {
  dira::test::temp_dir dir;
  const auto file = dir / "big.xml";
  std::string doc = "<r>";
  for (int i = 0; i < 20000; ++i) doc += "<p i=\"" + std::to_string(i) + "\">x</p>";
  doc += "<t>" + std::string(200000, 'z') + "</t></r>";
  dira::test::write_file(file, doc);

  counter all;
  std::vector<int64_t> done;
  ASSERT_TRUE(kit::io::sax_parse(file, all, [&](int64_t d, int64_t total) {
    EXPECT_EQ(total, static_cast<int64_t>(doc.size()));
    done.push_back(d);
    return true;
  }));
  EXPECT_EQ(all.starts, 20002);
  EXPECT_EQ(all.longest, 200000u);  // one text event across block borders
  ASSERT_GE(done.size(), 2u);
  EXPECT_EQ(done.front(), 64 * 1024);
  EXPECT_EQ(done.back(), static_cast<int64_t>(doc.size()));

  counter part;
  std::string error;
  EXPECT_FALSE(kit::io::sax_parse(file, part, [](int64_t d, int64_t) { return d < 64 * 1024; }, &error));
  EXPECT_EQ(error, "cancelled");
  EXPECT_GT(part.starts, 0);
  EXPECT_LT(part.starts, all.starts);
}

// What a GML reader needs from a real register file: qualified names and the element texts.
class gml_counter : public kit::io::sax_handler {
 public:
  void start(std::string_view qname, std::span<const xml_attr> attrs) override {
    if (qname == "gml:featureMember") ++members;
    if (qname == "egb:punktGranicyDzialki") {
      ++boundary_points;
      for (const auto& a : attrs)
        if (a.qname == "xlink:href" && !a.value.empty()) ++hrefs;
    }
    last_text.clear();
  }
  void text(std::string_view t) override { last_text = t; }
  void end(std::string_view qname) override {
    if (qname == "egb:idDzialki") parcel_id = last_text;
  }
  int members = 0, boundary_points = 0, hrefs = 0;
  std::string parcel_id, last_text;
};

TEST(sax, real_register_parcel_file) {
  gml_counter c;
  std::string error;
  ASSERT_TRUE(kit::io::sax_parse(dira::test::shared_data("gml/egib2015-parcels/221101_1.0001.34_6.gml"), c, {}, &error))
      << error;
  EXPECT_EQ(c.members, 2);
  EXPECT_EQ(c.boundary_points, 91);
  EXPECT_EQ(c.hrefs, 91);
  EXPECT_EQ(c.parcel_id, "221101_1.0001.34/6");
}

TEST(xml_read_small, tree_with_local_name_lookup) {
  const auto n = kit::io::xml_read_small(
      "<soap:Envelope xmlns:soap='x'><soap:Body><m:Answer code=\"7\">a<m:v>Łęg</m:v>b</m:Answer></soap:Body>"
      "</soap:Envelope>");
  ASSERT_TRUE(n);
  const auto* answer = n->child("Body") ? n->child("Body")->child("Answer") : nullptr;
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->qname, "m:Answer");
  EXPECT_EQ(*answer->attr("code"), "7");
  EXPECT_EQ(answer->text, "ab");
  EXPECT_EQ(answer->child("v")->text, "Łęg");
  EXPECT_EQ(answer->child("missing"), nullptr);
  EXPECT_FALSE(kit::io::xml_read_small("<a><b></a>"));
}

// A 400 MB text node once took the reading to 2-3 GB. Past the limit the reading stops with
// the line where that text began; the handler hears of it once, and nothing of it is held.
TEST(sax, one_element_text_is_capped) {
  class teller : public counter {
   public:
    void text(std::string_view t) override {
      counter::text(t);
      lines.push_back(line());
    }
    void text_too_long(int64_t line, size_t max_text) override { told.emplace_back(line, max_text); }
    std::vector<int64_t> lines;
    std::vector<std::pair<int64_t, size_t>> told;
  };
  dira::test::temp_dir dir;
  const auto file = dir / "long.xml";
  const kit::io::sax_limits limits{100'000};
  // Long runs arrive in many expat calls; each size sits at or just past the cap.
  struct row {
    const char* name;
    std::string doc;
    bool ok;
  };
  const row rows[] = {
      {"at the cap", "<r>\n<a>x</a>\n<t>" + std::string(limits.max_text, 'z') + "</t></r>", true},
      {"one past the cap", "<r>\n<a>x</a>\n<t>" + std::string(limits.max_text + 1, 'z') + "</t></r>", false},
      {"past the cap in entities", "<r>\n<a>x</a>\n<t>" + [] {
         std::string s;
         for (int i = 0; i < 60'000; ++i) s += "&amp;&#x41;";
         return s;
       }() + "</t></r>", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    dira::test::write_file(file, r.doc);
    teller t;
    std::string error;
    EXPECT_EQ(kit::io::sax_parse(file, t, {}, &error, limits), r.ok) << error;
    EXPECT_EQ(kit::io::sax_parse_bytes(r.doc, t, nullptr, limits), r.ok);
    if (r.ok) {
      EXPECT_EQ(t.longest, limits.max_text);
      EXPECT_TRUE(t.told.empty());
      // Texts: the break after <r>, "x", the break after </a>, the long one.
      ASSERT_GE(t.lines.size(), 4u);
      EXPECT_EQ(std::vector<int64_t>(t.lines.begin(), t.lines.begin() + 4), (std::vector<int64_t>{1, 2, 2, 3}))
          << "a text names the line where it began";
      continue;
    }
    EXPECT_TRUE(error.starts_with("wiersz 3: ")) << error;
    ASSERT_EQ(t.told.size(), 2u) << "once per reading";
    EXPECT_EQ(t.told[0], std::make_pair(int64_t{3}, limits.max_text));
    EXPECT_EQ(t.longest, 1u) << "nothing of the long text reached the handler";
  }
}

TEST(xml_read_small, nesting_is_limited) {
  auto nested = [](size_t depth) {
    std::string s;
    for (size_t i = 0; i < depth; ++i) s += "<a>";
    for (size_t i = 0; i < depth; ++i) s += "</a>";
    return s;
  };
  EXPECT_TRUE(kit::io::xml_read_small(nested(kit::io::max_dom_depth)));
  EXPECT_FALSE(kit::io::xml_read_small(nested(kit::io::max_dom_depth + 1)));
  EXPECT_FALSE(kit::io::xml_read_small(nested(200'000))) << "freeing such a tree once overflowed the stack";
}

}  // namespace
