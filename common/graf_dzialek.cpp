#include "common/graf_dzialek.h"

#include <algorithm>
#include <set>

#include "kit/json/doc.h"

namespace dira {
namespace {

std::string_view przytnij(std::string_view id) {
  while (!id.empty() && static_cast<unsigned char>(id.front()) <= 32) id.remove_prefix(1);
  while (!id.empty() && static_cast<unsigned char>(id.back()) <= 32) id.remove_suffix(1);
  return id;
}

void dolacz(std::vector<std::string>& sasiedzi, const std::string& key) {
  const bool jest = std::any_of(sasiedzi.begin(), sasiedzi.end(),
                                [&](const std::string& s) { return kit::json::same_name(s, key); });
  if (!jest) sasiedzi.push_back(key);
}

}  // namespace

void TParcelGraph::AddEdge(std::string_view OldParcelID, std::string_view NewParcelID) {
  const std::string stary = "OLD_" + std::string(przytnij(OldParcelID));
  const std::string nowy = "NEW_" + std::string(przytnij(NewParcelID));
  dolacz(FAdjList[stary], nowy);
  dolacz(FAdjList[nowy], stary);
}

std::vector<std::vector<std::string>> TParcelGraph::GetConnectedComponents() const {
  std::vector<std::vector<std::string>> wynik;
  std::set<std::string> odwiedzone;
  // An explicit stack in place of recursion: the same depth-first order without a call per
  // node, so that a long chain of parcels cannot exhaust the stack.
  for (const auto& [start, _] : FAdjList) {
    if (odwiedzone.contains(start)) continue;
    std::vector<std::string> skladowa;
    std::vector<std::pair<const std::string*, size_t>> stos{{&start, 0}};
    odwiedzone.insert(start);
    skladowa.push_back(start);
    while (!stos.empty()) {
      auto& [key, next] = stos.back();
      const auto& sasiedzi = FAdjList.at(*key);
      if (next >= sasiedzi.size()) {
        stos.pop_back();
        continue;
      }
      const std::string& s = sasiedzi[next++];
      if (odwiedzone.insert(s).second) {
        skladowa.push_back(s);
        stos.emplace_back(&FAdjList.find(s)->first, 0);
      }
    }
    wynik.push_back(std::move(skladowa));
  }
  return wynik;
}

}  // namespace dira
