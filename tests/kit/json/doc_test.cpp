#include "kit/json/doc.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using kit::json::doc;
using kit::json::kind;
using kit::json::node;

doc parsed(std::string_view text) {
  auto d = doc::parse(text);
  EXPECT_TRUE(d) << text;
  return d ? std::move(*d) : doc::object();
}

TEST(json_doc, parse_accepts_json_and_refuses_the_rest) {
  struct row {
    const char* name;
    std::string_view text;
    bool ok;
  };
  const row rows[] = {
      {"empty text", "", false},          {"null", "null", false},
      {"blank null", "  null ", false},   {"empty object", "{}", true},
      {"empty array", "[]", true},        {"trailing blanks", "{\"a\":1}\n ", true},
      {"trailing garbage", "{} x", false}, {"truncated", "{\"a\":", false},
      {"bare word", "abc", false},        {"scalar root", "12", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(doc::parse(r.text).has_value(), r.ok);
  }
  EXPECT_EQ(parsed("{}").root().type(), kind::object);
  EXPECT_EQ(parsed("[]").root().type(), kind::array);
}

TEST(json_doc, keeps_member_order_and_repeated_names) {
  const std::string text = R"({"b":1,"a":"x","B":null,"b":[1,2],"ą":"ł"})";
  doc d = parsed(text);
  node r = d.root();
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r.name(0), "b");
  EXPECT_EQ(r.name(2), "B");
  EXPECT_EQ(r.name(3), "b");
  EXPECT_EQ(r.value(3).type(), kind::array);
  EXPECT_EQ(d.write(), text);  // byte-stable round trip, Polish letters unescaped
}

TEST(json_doc, find_is_case_insensitive_first_match_and_tells_null_from_absent) {
  doc d = parsed(R"({"idDzialki":"221101_1.0001.34/6","IDDZIALKI":"second","Nul":null,"Zero":0})");
  node r = d.root();
  struct row {
    const char* name;
    std::string_view member;
    bool found, present;
    std::string text;
  };
  const row rows[] = {
      {"exact name", "idDzialki", true, true, "221101_1.0001.34/6"},
      {"other case gives first match", "iddzialki", true, true, "221101_1.0001.34/6"},
      {"null member", "nul", true, false, ""},
      {"zero is present", "zero", true, true, "0"},
      {"absent member", "brak", false, false, ""},
      {"non-ASCII letters are not folded", "IDDZIAŁKI", false, false, ""},
  };
  for (const auto& r2 : rows) {
    SCOPED_TRACE(r2.name);
    auto n = r.find(r2.member);
    EXPECT_EQ(n.has_value(), r2.found);
    EXPECT_EQ(r.present(r2.member), r2.present);
    EXPECT_EQ(kit::json::text_of(n), r2.text);
  }
  EXPECT_TRUE(r.find("nul")->is_null());
  EXPECT_FALSE(parsed("[1]").root().find("a"));  // arrays have no members
}

TEST(json_doc, set_replaces_first_match_in_place_or_appends) {
  doc d = parsed(R"({"a":1,"B":2,"b":3})");
  node r = d.root();
  EXPECT_FALSE(r.set_text("b", "dwa"));  // replaces "B", keeps its spelling and place
  EXPECT_TRUE(r.set_int("c", -7));
  EXPECT_TRUE(r.set_null("n"));
  EXPECT_FALSE(r.set_bool("A", true));
  EXPECT_TRUE(r.set_double("d", 0.5));
  EXPECT_TRUE(r.set_double("nan", std::nan("")));
  EXPECT_EQ(d.write(), R"({"a":true,"B":"dwa","b":3,"c":-7,"n":null,"d":0.5,"nan":null})");

  doc other = parsed(R"({"lista":["PL.1_a","PL.1_b"]})");
  EXPECT_TRUE(r.set("lista", *other.root().find("LISTA")));
  other.root().find("lista")->push_back_text("changed after copy");
  EXPECT_EQ(kit::json::text_of(r.find("lista")), R"(["PL.1_a","PL.1_b"])");
}

// The same text parsed again, as the register lists parse one object's attributes in several
// places, gives the text's document each time: not one changed through an earlier document,
// nor one that a later change reaches.
TEST(json_doc, a_text_parsed_again_gives_its_own_document) {
  const std::string tekst = R"({"idDzialki":"141201_1.0001.12/3","numerKW":["KW1","KW2"],"pole":12.5,"opis":"działka"})";
  doc pierwszy = parsed(tekst);
  pierwszy.root().set_text("idDzialki", "zmieniony");
  pierwszy.root().find("numerKW")->push_back_text("KW3");
  doc drugi = parsed(tekst);
  EXPECT_EQ(drugi.write(), tekst);
  drugi.root().remove("pole");
  EXPECT_EQ(parsed(tekst).write(), tekst);
  EXPECT_EQ(pierwszy.write(),
            R"({"idDzialki":"zmieniony","numerKW":["KW1","KW2","KW3"],"pole":12.5,"opis":"działka"})");
  // Between the two, other texts by the score.
  for (int i = 0; i < 100; ++i) parsed(R"({"n":)" + std::to_string(i) + R"(,"wypelnienie":"................................................"})");
  EXPECT_EQ(parsed(tekst).write(), tekst);
}

TEST(json_doc, texts_are_copied_exactly_as_viewed) {
  // A view into a longer text, and one holding a NUL: the value is the view, no more, no less.
  const std::string regula = "rodzaj=m|zrodlo=?zrodlo|";
  const std::string z_zerem("a\0b", 3);
  doc d = doc::object();
  d.root().set_text("rodzaj", std::string_view(regula).substr(7, 1));
  d.root().set_text("zero", z_zerem);
  EXPECT_EQ(kit::json::text_of(d.root().find("rodzaj")), "m");
  EXPECT_EQ(*d.root().find("zero")->str(), z_zerem);
  doc a = doc::array();
  a.root().push_back_text(std::string_view(regula).substr(0, 6));
  EXPECT_EQ(a.write(), R"(["rodzaj"])");
}

TEST(json_doc, remove_takes_first_match_and_keeps_order) {
  doc d = parsed(R"({"x":1,"a":2,"X":3,"y":4})");
  node r = d.root();
  EXPECT_TRUE(r.remove("X"));
  EXPECT_FALSE(r.remove("missing"));
  EXPECT_EQ(d.write(), R"({"a":2,"X":3,"y":4})");
  r.clear();
  EXPECT_EQ(d.write(), "{}");
}

TEST(json_doc, arrays_and_nested_objects) {
  doc d = doc::object();
  node r = d.root();
  r.set("sub", doc::object().root());
  node sub = *r.find("sub");
  sub.set_text("k", "v");
  r.set("arr", doc::array().root());
  node arr = *r.find("arr");
  arr.push_back_text("a");
  arr.push_back(sub);
  ASSERT_EQ(arr.size(), 2u);
  EXPECT_EQ(*arr.at(0).str(), "a");
  EXPECT_EQ(d.write(), R"({"sub":{"k":"v"},"arr":["a",{"k":"v"}]})");
  EXPECT_EQ(d.write(false), "{\n  \"sub\": {\n    \"k\": \"v\"\n  },\n  \"arr\": [\n    \"a\",\n    {\n      \"k\": \"v\"\n    }\n  ]\n}");
}

TEST(json_doc, nodes_survive_moving_the_doc) {
  auto d = doc::parse(R"({"a":{"b":"c"}})");
  node b = *d->root().find("a")->find("b");
  doc moved = std::move(*d);
  d.reset();
  EXPECT_EQ(*b.str(), "c");
  doc copy = moved.clone();
  EXPECT_EQ(copy.write(), moved.write());
}

TEST(json_doc, scalar_accessors) {
  doc d = parsed(R"({"i":-12,"big":18446744073709551615,"d":2.0,"f":2.5,"s":"7","t":true})");
  node r = d.root();
  EXPECT_EQ(r.find("i")->type(), kind::integer);
  EXPECT_EQ(*r.find("i")->as_int(), -12);
  EXPECT_EQ(r.find("big")->type(), kind::integer);
  EXPECT_FALSE(r.find("big")->as_int());
  EXPECT_EQ(r.find("d")->type(), kind::real);
  EXPECT_EQ(*r.find("d")->as_int(), 2);
  EXPECT_FALSE(r.find("f")->as_int());
  EXPECT_DOUBLE_EQ(*r.find("f")->as_double(), 2.5);
  EXPECT_FALSE(r.find("s")->as_int());  // a string is no number
  EXPECT_FALSE(r.find("i")->str());
  EXPECT_EQ(r.find("t")->type(), kind::boolean);
}

TEST(json_text_of, numbers_and_other_kinds) {
  struct row {
    const char* name;
    std::string_view json;
    char sep;
    std::string expected;
  };
  const row rows[] = {
      {"tenth", "0.1", '.', "0.1"},
      {"polish separator", "12.25", ',', "12,25"},
      {"just below 1e15", "999999999999999.9", '.', "999999999999999.9"},
      {"1e15 takes an exponent", "1e15", '.', "1e+15"},
      {"1e-6 has none", "1e-6", '.', "0.000001"},
      {"1e-7 takes an exponent", "1e-7", '.', "1e-07"},
      {"exponent form with separator", "-2.5e-7", ',', "-2,5e-07"},
      {"minus zero double", "-0.0", '.', "0"},
      {"minus zero integer", "-0", '.', "0"},
      {"integral double", "3.0", '.', "3"},
      {"shortest round trip", "0.30000000000000004", '.', "0.30000000000000004"},
      {"large int", "9223372036854775807", '.', "9223372036854775807"},
      {"negative large int", "-9223372036854775808", '.', "-9223372036854775808"},
      {"beyond int64", "18446744073709551615", '.', "18446744073709551615"},
      {"coordinate", "5569812.37", ',', "5569812,37"},
      {"true", "true", '.', "true"},
      {"string as is", "\"Łódź \\\"x\\\"\"", '.', "Łódź \"x\""},
      {"array compact", "[ \"PL.1_a\" , \"PL.1_b\" ]", '.', "[\"PL.1_a\",\"PL.1_b\"]"},
      {"object compact", "{ \"a\" : [1, 2.5] }", ',', "{\"a\":[1,2.5]}"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    doc d = parsed(r.json);
    EXPECT_EQ(kit::json::text_of(d.root(), r.sep), r.expected);
  }
  doc n = parsed("[null]");
  EXPECT_EQ(kit::json::text_of(n.root().at(0)), "");
  EXPECT_EQ(kit::json::text_of(std::optional<node>{}), "");
}

}  // namespace

namespace kit_json_depth {

std::string nested(char open, char close, size_t depth) {
  return std::string(depth, open) + std::string(depth, close);
}

std::string objects(size_t depth) {
  std::string s;
  for (size_t i = 0; i < depth; ++i) s += "{\"a\":";
  s += "1";
  return s + std::string(depth, '}');
}

// 300,000 brackets once overflowed the stack of the recursive reader (a crash of the account
// server without signing in). The limit is checked on both sides; deeper text is refused.
TEST(json_doc, nesting_depth_is_limited_without_recursion) {
  using kit::json::max_depth;
  struct row {
    const char* name;
    std::string text;
    bool ok;
  };
  const row rows[] = {
      {"arrays at the limit", nested('[', ']', max_depth), true},
      {"arrays one past", nested('[', ']', max_depth + 1), false},
      {"objects at the limit", objects(max_depth), true},
      {"objects one past", objects(max_depth + 1), false},
      {"mixed at the limit", [] {
         std::string s;
         for (unsigned i = 0; i < max_depth / 2; ++i) s += "{\"a\":[";
         for (unsigned i = 0; i < max_depth / 2; ++i) s += "]}";
         return s;
       }(), true},
      {"300,000 brackets", std::string(300'000, '['), false},
      {"300,000 closed brackets", nested('[', ']', 300'000), false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto d = doc::parse(r.text);
    EXPECT_EQ(d.has_value(), r.ok);
    if (d) EXPECT_EQ(d->write(), r.text) << "a document at the limit writes back as it was";
  }
}

}  // namespace kit_json_depth

// A quoted text reads back as itself whatever byte needs an escape and wherever it stands
// (within the first, a middle or the last eight bytes of a long text, or alone).
TEST(json_doc, quoted_texts_read_back_as_they_were) {
  const std::string specials = std::string("\"\\\n\r\t\b\f\x01\x1f", 9) + std::string(1, '\0');
  for (const char special : specials)
    for (const size_t length : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{23}})
      for (size_t at = 0; at < length; ++at) {
        std::string text(length, 'a');
        text[at] = special;
        text = "\xc5\xbc" + text;  // "ż": bytes above ASCII pass as they are
        std::string quoted = "{\"t\":";
        kit::json::append_quoted(quoted, text);
        quoted += "}";
        SCOPED_TRACE(testing::Message() << int(special) << " at " << at << " of " << length);
        auto d = kit::json::doc::parse(quoted);
        ASSERT_TRUE(d.has_value()) << quoted;
        EXPECT_EQ(kit::json::text_of(d->root().find("t")), text);
      }
}
