#include "common/graf_dzialek.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using lista = std::vector<std::string>;

TEST(graf_dzialek, nodes_and_edges) {
  dira::TParcelGraph g;
  EXPECT_TRUE(g.GetConnectedComponents().empty());
  g.AddEdge("12 ", "\t12");
  g.AddEdge("12", "12");  // the same edge again
  EXPECT_EQ(g.GetConnectedComponents(), (std::vector<lista>{{"NEW_12", "OLD_12"}}));
}

TEST(graf_dzialek, components_in_depth_first_order) {
  dira::TParcelGraph g;
  g.AddEdge("1", "1/1");  // a division of 1
  g.AddEdge("1", "1/2");
  g.AddEdge("1", "1/3");
  g.AddEdge("5", "7");  // a merger of 5 and 6
  g.AddEdge("6", "7");
  g.AddEdge("9", "9");  // an attribute change
  const auto c = g.GetConnectedComponents();
  ASSERT_EQ(c.size(), 3u);
  // Keys open components in the map's (ascending) order; each goes on depth first.
  EXPECT_EQ(c[0], (lista{"NEW_1/1", "OLD_1", "NEW_1/2", "NEW_1/3"}));
  EXPECT_EQ(c[1], (lista{"NEW_7", "OLD_5", "OLD_6"}));
  EXPECT_EQ(c[2], (lista{"NEW_9", "OLD_9"}));
  std::set<std::string> wszystkie;
  for (const auto& k : c)
    for (const auto& key : k) EXPECT_TRUE(wszystkie.insert(key).second) << key;
}

TEST(graf_dzialek, a_long_chain_is_one_component) {
  dira::TParcelGraph g;
  for (int i = 0; i < 20000; ++i) {
    g.AddEdge(std::to_string(i), std::to_string(i));
    g.AddEdge(std::to_string(i + 1), std::to_string(i));
  }
  const auto c = g.GetConnectedComponents();
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].size(), 40001u);
}

}  // namespace
