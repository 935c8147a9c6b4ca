/*
 * Turns outside input into selections for the points table: the text lines of a file, or polygons
 * and parcel boundaries on the map, become lists of row ids. The text functions collect candidate
 * numbers in a set and walk the table rows against it; the geometric ones compare row positions
 * with map shapes. Rows keep their table order in these lists. One function goes the other way,
 * from points to parcel ids, and two more serve the check for marked boundary points the table
 * lacks. Nothing here writes to the project. Table rows hold north in x and east in y, while map
 * shapes have east first, so coordinates are swapped wherever the two meet.
 */
#include "points/punkty_zaznaczenia.h"

#include <algorithm>
#include <set>

#include "common/geometria_plaska.h"
#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/znaczniki.h"
#include "points/punkty_tabela.h"

namespace dira {

namespace {

std::string bez_odstepow(std::string_view s) {
  const auto a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

std::unique_ptr<kit::gis::shape> punkt_gis(double e, double n) {
  auto s = std::make_unique<kit::gis::shape>(kit::gis::shape_type::point);
  s->add_point({e, n});
  return s;
}

/// The separator of a file's values, judged from one line: a blank, else ";", else a tab.
char separator_linii(std::string_view l) {
  if (l.find(' ') != std::string_view::npos) return ' ';
  if (l.find(';') != std::string_view::npos) return ';';
  if (l.find('\t') != std::string_view::npos) return '\t';
  // Zero means a single column, and the caller then skips splitting.
  return 0;
}

}  // namespace

// A row is selected when its number equals a whole trimmed line or any one value in a line,
// whatever the column. Whole lines go in first, so a number that itself contains a blank can still
// match.
std::vector<int64_t> punkty_z_linii(const std::vector<std::string>& linie, const std::vector<wiersz_punktu>& wiersze) {
  std::set<std::string> numery;
  for (const auto& l : linie)
    if (std::string n = bez_odstepow(l); !n.empty()) numery.insert(std::move(n));
  if (!linie.empty()) {
    // The sample is the last line but one, e.g. the fourth of five. With one or two lines it is
    // the first, which also keeps the index from going below zero.
    const std::string& wzor = linie.size() < 3 ? linie.front() : linie[linie.size() - 2];
    if (const char sep = separator_linii(bez_odstepow(wzor)))
      for (const auto& l : linie)
        for (std::string reszta = bez_odstepow(l); !reszta.empty();)
          if (std::string t = wytnij_token(reszta, sep); !t.empty()) numery.insert(std::move(t));
  }
  std::vector<int64_t> out;
  for (const auto& w : wiersze)
    if (!w.nr.empty() && numery.count(w.nr)) out.push_back(w.id);
  return out;
}

std::vector<int64_t> punkty_z_linii_nr(const std::vector<std::string>& linie,
                                       const std::vector<wiersz_punktu>& wiersze) {
  std::set<std::string> numery;
  // Lines are not trimmed at the front: a leading blank yields an empty prefix, which matches
  // nothing because empty row numbers are skipped below.
  for (const auto& l : linie) {
    std::string t = l;
    while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.pop_back();
    // The whole line, or what comes before its first blank.
    numery.insert(t);
    if (const auto p = t.find(' '); p != std::string::npos) numery.insert(t.substr(0, p));
  }
  std::vector<int64_t> out;
  for (const auto& w : wiersze) {
    // The comparison uses the number part of the row's identifier, not the full text as in
    // punkty_z_linii.
    const std::string n = id_dz_czesc(w.nr, czesc_id::numer, false);
    if (!n.empty() && numery.count(n)) out.push_back(w.id);
  }
  return out;
}

std::vector<std::string> numery_oznaczonych_gran(kit::db::store& db) {
  std::vector<std::string> out;
  auto kursor = db.fill_prepare("Obj", "(typ=?) and " + sql_oznaczone(db), {std::string(klasa_pkt_gr)}, "id,attr");
  kit::db::record r;
  while (kursor.fill_one(r)) {
    const auto a = kol_json(r, "Attr");
    out.push_back(json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_punktu), wsk(a)));
  }
  return out;
}

std::string tekst_brakujacych(const std::vector<std::string>& numery) {
  std::string lista;
  for (const auto& n : numery) lista += (lista.empty() ? "" : ", ") + n;
  // The limit counts bytes, not characters. If a two-byte letter fills bytes 511 and 512, the cut
  // steps back from 512 to 511 and the letter is dropped whole.
  if (lista.size() > 512) {
    // Cut on a character boundary: a number may hold letters of more than one byte.
    size_t cut = 512;
    while (cut > 0 && (static_cast<unsigned char>(lista[cut]) & 0xC0) == 0x80) --cut;
    lista = lista.substr(0, cut) + " ...";
  }
  return "W tabeli brak punktów granicznych: " + lista;
}

std::vector<int64_t> punkty_w_wielokatach(const std::vector<ksztalt_mapy>& wielokaty,
                                          const std::vector<wiersz_punktu>& wiersze) {
  std::vector<std::unique_ptr<kit::gis::shape>> ksztalty;
  for (const auto& w : wielokaty) ksztalty.push_back(ksztalt_gis(w));
  std::vector<int64_t> out;
  for (const auto& w : wiersze) {
    if (!w.x || !w.y) continue;
    const auto p = punkt_gis(*w.y, *w.x);
    for (const auto& s : ksztalty)
      if (s->bounds().contains(p->get_point(0, 0)) && s->intersects(*p)) {
        out.push_back(w.id);
        // One hit is enough; without this, overlapping polygons would list the row twice.
        break;
      }
  }
  return out;
}

std::vector<int64_t> punkty_na_odcinkach(mapa_warstwy& mapa, const std::vector<ksztalt_mapy>& wielokaty,
                                         const std::vector<wiersz_punktu>& wiersze) {
  std::vector<kit::gis::point> konce;
  // Neighbouring segments and parcels share vertices, so a position already collected is not added
  // again.
  auto dodaj = [&](const punkt_mapy& v) {
    for (const auto& k : konce)
      if (pkt_rowne(k.x, k.y, v.x, v.y)) return;
    konce.push_back({v.x, v.y});
  };
  for (const auto& w : wielokaty) {
    const auto wielokat = ksztalt_gis(w);
    const auto z = wielokat->bounds();
    const auto dzialki = mapa.w_zasiegu("EGB_DzialkaEwidencyjna", {z.xmin, z.ymin, z.xmax, z.ymax});
    if (!dzialki) continue;
    for (const auto& d : *dzialki)
      for (const auto& czesc : d.ksztalt.czesci)
        for (size_t j = 0; j + 1 < czesc.size(); ++j) {
          kit::gis::shape odcinek(kit::gis::shape_type::line);
          odcinek.add_point({czesc[j].x, czesc[j].y});
          odcinek.add_point({czesc[j + 1].x, czesc[j + 1].y});
          // The bounds test spares the costlier intersection for segments far from the polygon.
          if (!odcinek.bounds().meets(z) || !wielokat->intersects(odcinek)) continue;
          // Both ends count once the segment touches the polygon, even an end lying outside it.
          dodaj(czesc[j]);
          dodaj(czesc[j + 1]);
        }
  }
  std::vector<int64_t> out;
  for (const auto& w : wiersze) {
    if (!w.x || !w.y) continue;
    for (const auto& k : konce)
      if (pkt_rowne(k.x, k.y, *w.y, *w.x)) {
        out.push_back(w.id);
        break;
      }
  }
  return out;
}

// Parcel ids come out once each, in the order the points first meet them. No value means the
// parcel layer could not be queried, whereas an empty list means no parcel was met.
std::optional<std::vector<int64_t>> dzialki_przy_punktach(mapa_warstwy& mapa,
                                                          const std::vector<wiersz_punktu>& wiersze) {
  std::vector<int64_t> out;
  // Half the side of the square around a point: east 100 gives 99.995 to 100.005, so a parcel
  // whose edge passes just beside the point is still found.
  constexpr double pol = 0.005;
  for (const auto& w : wiersze) {
    if (!w.x || !w.y) continue;
    const double e = *w.y, n = *w.x;
    const auto dzialki = mapa.w_zasiegu("EGB_DzialkaEwidencyjna", {e - pol, n - pol, e + pol, n + pol});
    if (!dzialki) return std::nullopt;
    kit::gis::shape kwadrat(kit::gis::shape_type::polygon);
    // The first corner is repeated at the end to close the ring.
    for (const auto& [de, dn] : {std::pair{-pol, -pol}, {pol, -pol}, {pol, pol}, {-pol, pol}, {-pol, -pol}})
      kwadrat.add_point({e + de, n + dn});
    for (const auto& d : *dzialki)
      if (std::find(out.begin(), out.end(), d.id_obj) == out.end() && ksztalt_gis(d.ksztalt)->intersects(kwadrat))
        out.push_back(d.id_obj);
  }
  return out;
}

}  // namespace dira
