#pragma once
// The comparison of an object's live version with one of its archived versions: attribute by
// attribute and link by link (each row the names and values on both sides), and the vertices of
// each geometry that the other lacks. Nothing is written.

#include <string>
#include <string_view>
#include <vector>

namespace dira {

struct wiersz_porownania {
  std::string atr1, war1;  ///< the live version's name and value ("" : it has none)
  std::string atr2, war2;  ///< the archived version's
  bool rozne = false;      ///< the names or the values differ
};

/// The attribute documents (Attr) side by side: the live members in their order, each archived
/// member beside the live one of the very same name or after them; members named "…#gml:id"
/// are left out. A document that is no JSON gives no rows of its side.
std::vector<wiersz_porownania> porownaj_atrybuty(std::string_view attr_akt, std::string_view attr_arch,
                                                 bool tylko_zmiany);
/// The link documents (Links) side by side: one row per link name and target, an archived
/// target beside the first live row of the same name and target not yet paired.
std::vector<wiersz_porownania> porownaj_linki(std::string_view links_akt, std::string_view links_arch,
                                              bool tylko_zmiany);

struct wierzcholek_wersji {
  double x = 0, y = 0;  ///< northing and easting, as the arrays hold them
};
/// The vertices of geometry a (parallel arrays X, Y) that are no vertex of geometry b, two
/// vertices the same when equal to the centimetre; nothing unless both have two values or more.
std::vector<wierzcholek_wersji> wierzcholki_bez_pary(const std::vector<double>& xa, const std::vector<double>& ya,
                                              const std::vector<double>& xb, const std::vector<double>& yb);

}  // namespace dira
