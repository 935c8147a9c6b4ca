/*
 * Answers questions about the layers of a map: whether a name belongs to a working layer, which
 * line definition a style number gives, which layers can be offered and at what scale a sheet is
 * drawn. The two list functions ask the passed service for its layers and build their texts from
 * the names, while the others need no map. Nothing is kept between calls.
 */
#include "map_service/warstwy_pomoc.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"
#include "map_service/usluga_mapy.h"
#include "model/czlony_wlasne.h"

namespace dira {

bool war_systemowa(std::string_view nazwa) {
  static constexpr std::array<std::string_view, 7> robocze{"select_b",     "select_p",     "l_tmp",  "draw",
                                                           "ramka szablonu druku", "moje notatki", "warstwa"};
  return std::ranges::any_of(robocze, [&](std::string_view r) { return kit::same_name(nazwa, r); });
}

// Any number outside 2 to 9, including 1 and negatives, gets the stock solid line, so the result
// is never empty.
std::string linia_styl_kod(int nr) {
  switch (nr) {
    case 2: return "CODE:&FOR(100%)LINE(57T)MOVE(57T 0)END()";
    case 3: return "CODE:&FOR(100%)LINE(114T)MOVE(57T 0)END()";
    case 4: return "CODE:&FOR(100%)LINE(171T)MOVE(57T 0)END()";
    case 5:
      return "CODE:&L(100%)G(0%)I(0 0 0 10T 10T 10T 20T 0 10T -10T 0 -20T -10T -10T -20T 0 -10T 10T 0 10T)"
             "F(100%)I(0 0 0 10T 10T 10T 20T 0 10T -10T 0 -20T -10T -10T -20T 0 -10T 10T 0 10T)M(840T 0)E()"
             "G(100%)I(0 0 0 10T 10T 10T 20T 0 10T -10T 0 -20T -10T -10T -20T 0 -10T 10T 0 10T)";
    case 6: return "CODE:&LINE(100%)GOTO(100%)DRAW(-140T 60T)GOTO(100%)DRAW(-140T -60T)";
    case 7: return "CODE:&LINE(100%)GOTO(0%)MOVE(684T 0)FOR(100%) FILL(0 0 114T -197T 114T 197T) MOVE(912T 0)END()";
    case 8: return "CODE:&LINE(100%)GOTO(0%)MOVE(684T 0)FOR(100%) DRAW(114T,197T) DRAW(114T -197T)MOVE(684T 0)END()";
    case 9:
      return "CODE:&COLOR(255,0,0)GOTO(0%)WIDTH(18T)MOVE(50% 0) MOVE(57T -57T) DRAW(-114T 114T) MOVE(-57T 0T) "
             "DRAW(+114T -114T)";
    default: return "STOCK:SOLID";
  }
}

std::vector<QString> atlasy_lista(usluga_mapy& m) {
  std::vector<QString> r;
  // The prefix has six characters, so "ATLAS_Centrum" gives "Centrum". The case must match, unlike
  // in war_systemowa.
  for (const auto& n : m.nazwy_warstw({.wektorowe = true, .w_legendzie = true}))
    if (n.startsWith(QLatin1String("ATLAS_"), Qt::CaseSensitive)) r.push_back(n.mid(6));
  return r;
}

std::vector<QString> warstwy_do_wyboru(usluga_mapy& m) {
  std::vector<QString> r;
  for (const auto& n : m.nazwy_warstw({.wektorowe = true, .w_legendzie = true})) {
    // A name whose layer can't be fetched counts as a layer without sub-layers and is still
    // listed.
    auto* l = m.warstwa(n);
    const auto subs = l ? l->sub_layers() : std::vector<kit::gis::layer*>{};
    if (subs.empty()) {
      r.push_back(n);
      continue;
    }
    for (auto* s : subs) r.push_back(n + '|' + s->name);
  }
  return r;
}

double skala_obj(kit::db::store* db, int64_t id) {
  if (!db) return 500;
  auto o = db->retrieve("Obj", "id=?", {id}, "id,attr");
  if (!o) return 500;
  const std::string attr = var_txt((*o)["Attr"]);
  if (attr.empty()) return 500;
  auto doc = kit::json::doc::parse(attr);
  if (!doc) return 500;
  const std::string s = json_txt(czl::skala, &*doc);
  double v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  // The whole text must be a number: "1000" gives 1000, while "1:500" stops at the colon and gives
  // 500. Zero and negative numbers are returned as read.
  if (s.empty() || ec != std::errc{} || p != end) return 500;
  return v;
}

QString nazwa_zredukowana(const QString& nazwa) {
  QString n = nazwa;
  // The longer suffix goes first because it contains the shorter one: cutting at "_ATLAS" first
  // would turn "Drogi_Z_ATLAS_1" into "Drogi_Z" instead of "Drogi".
  if (int i = n.indexOf(QLatin1String("_Z_ATLAS")); i >= 0) n = n.left(i);
  if (int i = n.indexOf(QLatin1String("_ATLAS")); i >= 0) n = n.left(i);
  return n;
}

}  // namespace dira
