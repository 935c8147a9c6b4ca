/*
 * Rewrites the coordinates of whole layers from their own systems into one target.
 * transformuj_warstwy first resolves all the codes, then converts the geometries in memory through
 * one converter per layer, and then writes the changed rows in a single transaction. An early
 * return leaves ok false, and the other members tell about refused systems and points.
 */
#include "map/transformacja_warstw.h"

#include <optional>

#include "common/uklady_transform.h"
#include "model/transformacja.h"

namespace dira {

namespace {

constexpr int wiersze_transakcji = 32768;

// Gives nothing when either side refuses its system.
std::optional<Ttransf_m_ukladami> transformator(const wybor_ukladu& z, const wybor_ukladu& na) {
  std::optional<Ttransf_m_ukladami> t;
  t.emplace();
  if (!t->ustaw_uklad(strona_przeliczenia::zrodlo, z.ukl, z.st_po) ||
      !t->ustaw_uklad(strona_przeliczenia::cel, na.ukl, na.st_po))
    return std::nullopt;
  if (z.kor_65) t->set_kor_65(strona_przeliczenia::zrodlo, true);
  if (na.kor_65) t->set_kor_65(strona_przeliczenia::cel, true);
  return t;
}

}  // namespace

const std::vector<std::string>& uklady_docelowe() {
  static const std::vector<std::string> u = {
      "2000/15 (EPSG: 2176)", "2000/18 (EPSG: 2177)", "2000/21 (EPSG: 2178)",      "2000/24 (EPSG: 2179)",
      "1992 (EPSG: 2180)",    "geograficzny (EPSG: 4326)", "65/1 (EPSG: 3120)", "65/2 (EPSG: 2172)",
      "65/3 (EPSG: 2173)",    "65/4 (EPSG: 2174)",    "65/5 (EPSG: 2175)"};
  return u;
}

std::string epsg_pozycji(const std::string& pozycja) {
  const auto a = pozycja.find(':');
  if (a == std::string::npos) return {};
  // A missing ")" takes the rest of the text: "x: 21 80" gives "2180".
  const auto b = pozycja.find(')', a);
  std::string kod;
  for (const char c : pozycja.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1))
    if (c != ' ') kod += c;
  return kod;
}

wynik_transformacji transformuj_warstwy(kit::db::store& db, const std::vector<warstwa_do_transformacji>& warstwy,
                                        const std::string& cel, bool lokalnie) {
  wynik_transformacji w;
  const auto na = uklad_z_epsg(cel);
  if (!na) {
    w.zly_cel = true;
    return w;
  }
  // The loop runs to the end, so the result names all the unknown layers and not just the first.
  for (const auto& l : warstwy)
    if (!uklad_z_epsg(l.epsg)) w.bez_ukladu.push_back(l.typ);
  if (!w.bez_ukladu.empty()) return w;

  // Everything is computed before the first write, so a point outside its system leaves the
  // project as it was.
  std::vector<kit::db::record> nowe;
  for (const auto& l : warstwy) {
    auto t = transformator(*uklad_z_epsg(l.epsg), *na);
    if (!t) {
      w.bez_ukladu.push_back(l.typ);
      return w;
    }
    auto c = db.fill_prepare("Obj", "typ=?", {l.typ}, "id,x,y");
    if (!c.valid()) return w;
    kit::db::record r;
    while (c.fill_one(r)) {
      switch (przelicz_geometrie(r, *t)) {
        case wynik_geometrii::przeliczona: nowe.push_back(r); break;
        case wynik_geometrii::poza_ukladem:
          // Counting goes on after the first bad object to give the full number; the id is kept
          // while the counter is still 0.
          if (!w.poza_ukladem++) w.pierwszy_poza = r.id;
          break;
        case wynik_geometrii::bez_zmian: break;
      }
    }
  }
  if (w.poza_ukladem) return w;

  std::optional<kit::db::sync_guard> sync;
  // Declared before the transaction, so it is destroyed after it and covers its end as well.
  if (lokalnie) sync.emplace(db);
  auto tx = db.db().begin(kit::db::tx_kind::immediate);
  if (!tx.active()) return w;
  auto b = db.start_batch("Obj", wiersze_transakcji);
  for (auto& r : nowe) b.update(r, "x,y");
  if (!b.send()) return w;
  if (!tx.commit()) return w;
  w.przeliczonych = static_cast<int64_t>(nowe.size());
  w.ok = true;
  return w;
}

}  // namespace dira
