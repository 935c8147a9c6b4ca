/*
 * Answers key lookups from memory in two phases. build folds the column's values into one buffer
 * and lays entries and ids out in the same sorted order; find folds and hashes its key the same
 * way, binary-searches the hashes and returns a slice of the ids. Folding or hashing that differed
 * between the two would miss stored rows.
 */
#include "kit/db/key_index.h"

#include <algorithm>
#include <functional>
#include <numeric>

#include "kit/db/store.h"
#include "kit/utf8.h"

namespace kit::db {

namespace {

bool ascii(std::string_view s) {
  return std::ranges::all_of(s, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::shared_ptr<const key_index> key_index::build(store& db, std::string_view table, std::string_view column) {
  auto ix = std::make_shared<key_index>();
  cursor c = db.fill_prepare(table, "", {}, "id," + std::string(column));
  if (!c.valid()) return nullptr;
  record r;
  std::vector<wpis> wpisy;
  std::vector<int64_t> ids;
  while (c.fill_one(r)) {
    auto* v = std::get_if<std::string>(&r[column]);
    if (!v) continue;
    // Offsets are 32-bit, so keys totalling more than UINT32_MAX bytes also give up the whole
    // index.
    if (!ascii(*v) || ix->m_keys.size() + v->size() > UINT32_MAX) return nullptr;
    for (char& ch : *v) ch = kit::ascii_lower(ch);
    // The offset is the buffer's size before this key is appended below.
    wpisy.push_back({std::hash<std::string_view>{}(*v), static_cast<uint32_t>(ix->m_keys.size()),
                     static_cast<uint32_t>(v->size())});
    ids.push_back(r.id);
    ix->m_keys += *v;
  }
  std::vector<uint32_t> kolejnosc(wpisy.size());
  std::iota(kolejnosc.begin(), kolejnosc.end(), 0u);
  std::ranges::sort(kolejnosc, [&](uint32_t a, uint32_t b) {
    if (wpisy[a].hash != wpisy[b].hash) return wpisy[a].hash < wpisy[b].hash;
    // Keeps equal keys adjacent even when different keys share a hash; find relies on one unbroken
    // run.
    if (const int k = ix->key(wpisy[a]).compare(ix->key(wpisy[b])); k != 0) return k < 0;
    return ids[a] < ids[b];
  });
  ix->m_wpisy.reserve(wpisy.size());
  ix->m_ids.reserve(wpisy.size());
  for (const uint32_t i : kolejnosc) {
    ix->m_wpisy.push_back(wpisy[i]);
    ix->m_ids.push_back(ids[i]);
  }
  return ix;
}

std::optional<std::span<const int64_t>> key_index::find(std::string_view key) const {
  if (!ascii(key)) return std::nullopt;
  const std::string k = kit::ascii_lower(std::string(key));
  const uint64_t h = std::hash<std::string_view>{}(k);
  auto it = std::ranges::lower_bound(m_wpisy, h, {}, &wpis::hash);
  // Keys of one hash are few (as a rule one): walk them to the run of this key.
  while (it != m_wpisy.end() && it->hash == h && this->key(*it) != k) ++it;
  auto end = it;
  while (end != m_wpisy.end() && end->hash == h && this->key(*end) == k) ++end;
  const auto od = static_cast<size_t>(it - m_wpisy.begin());
  // Points into m_ids, so it is valid only while the index lives.
  return std::span<const int64_t>(m_ids).subspan(od, static_cast<size_t>(end - it));
}

}  // namespace kit::db
