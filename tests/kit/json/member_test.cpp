#include "kit/json/member.h"

#include <gtest/gtest.h>

#include "kit/json/doc.h"

namespace {

using kit::json::json_text;
using kit::json::member_value;
using kit::json::top_member;

TEST(json_top_member, kinds_matches_and_failures) {
  struct row {
    const char* name;
    std::string_view json, member;
    std::optional<member_value> expected;
  };
  const std::string_view links = R"({"JRG2":["PL.1_a","PL.1_b"],"adres":{"a":[1,{"b":null}]},"jrg2":"second"})";
  const row rows[] = {
      {"string", R"({"idDzialki":"221101_1.0001.34/6"})", "idDzialki", member_value{std::string("221101_1.0001.34/6")}},
      {"case-insensitive first match", links, "jrg2", member_value{json_text{R"(["PL.1_a","PL.1_b"])"}}},
      {"nested object compact", links, "ADRES", member_value{json_text{R"({"a":[1,{"b":null}]})"}}},
      {"spaced array compact", R"({ "x" : [ "a" , 1 , 2.5 , true ] })", "x", member_value{json_text{R"(["a",1,2.5,true])"}}},
      {"empty array", R"({"x":[]})", "x", member_value{json_text{"[]"}}},
      {"null member", R"({"a":1,"n":null})", "n", member_value{std::monostate{}}},
      {"absent member", R"({"a":1})", "b", std::nullopt},
      {"name only nested", R"({"a":{"b":1}})", "b", std::nullopt},
      {"name inside a value", R"({"a":"b","c":2})", "b", std::nullopt},
      {"int", R"({"a":-42})", "a", member_value{int64_t{-42}}},
      {"large int", R"({"a":9223372036854775807})", "a", member_value{int64_t{9223372036854775807}}},
      {"beyond int64", R"({"a":18446744073709551615})", "a", member_value{18446744073709551615.0}},
      {"double", R"({"a":0.1})", "a", member_value{0.1}},
      {"bool", R"({"a":false})", "a", member_value{false}},
      {"Polish letters and escapes", R"({"Miejscowość":"Łódź \u0105\"q\""})", "miejscowość",
       member_value{std::string("Łódź ą\"q\"")}},
      {"skips members before", R"({"a":[{"k":[1,2]}],"b":{"c":3},"k":"yes"})", "k", member_value{std::string("yes")}},
      {"not JSON", "abc", "a", std::nullopt},
      {"empty text", "", "a", std::nullopt},
      {"array root", R"([{"a":1}])", "a", std::nullopt},
      {"broken before the member", R"({"x":tru,"a":1})", "a", std::nullopt},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(top_member(r.json, r.member), r.expected);
  }
}

}  // namespace

namespace {

TEST(json_top_member, deep_nesting_finds_nothing_and_does_not_recurse) {
  const std::string deep = "{\"a\":" + std::string(300'000, '[') + std::string(300'000, ']') + ",\"b\":1}";
  EXPECT_FALSE(top_member(deep, "a"));
  std::string at_limit = "{\"a\":" + std::string(kit::json::max_depth - 1, '[') + std::string(kit::json::max_depth - 1, ']') + "}";
  EXPECT_TRUE(top_member(at_limit, "a"));
}

}  // namespace

namespace {

// One reading for several members answers what one call per member answers: values after a
// captured array or object, the first of two names, members past a broken part.
TEST(json_top_member, several_members_in_one_reading) {
  using kit::json::top_members;
  struct row {
    const char* name;
    std::string_view json;
    std::vector<std::string> members;
    std::vector<std::optional<member_value>> expected;
  };
  const row rows[] = {
      {"after captures, first of two names", R"({"a":[1,{"x":2}],"b":{"c":"q"},"A":"dup","d":"x"})",
       {"d", "A", "b", "zz"},
       {member_value{std::string("x")}, member_value{json_text{R"([1,{"x":2}])"}}, member_value{json_text{R"({"c":"q"})"}},
        std::nullopt}},
      {"two arrays one after another", R"({"JRG":["u1"],"JRB":["u2","u3"]})", {"jrb", "jrg"},
       {member_value{json_text{R"(["u2","u3"])"}}, member_value{json_text{R"(["u1"])"}}}},
      {"found before a broken part, not after it", R"({"a":1,"x":tru,"b":2})", {"b", "a"},
       {std::nullopt, member_value{int64_t{1}}}},
      {"not an object", R"(["a"])", {"a"}, {std::nullopt}},
      {"no names", R"({"a":1})", {}, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(top_members(r.json, r.members), r.expected);
    for (size_t i = 0; i < r.members.size(); ++i) EXPECT_EQ(top_member(r.json, r.members[i]), r.expected[i]);
  }
}

}  // namespace
