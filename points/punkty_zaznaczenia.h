#pragma once
// The rules that choose survey points for the selection of the points tab: numbers read from
// files, the boundary points of chosen parcels, the points inside polygons chosen on the map or
// at the ends of parcel boundary segments crossing them, and the parcels the chosen points lie
// on. Only rows the list holds are chosen; every rule adds to the selection.
//
// Selection file (".zazpkt"): one point number a line, CR LF, in the order the grid shows the
// chosen points; written in Windows-1250, or as UTF-8 with a byte-order mark when a number holds
// a character Windows-1250 lacks (registers/zaznaczenia_dz.h, the parcels' rule). A number is
// matched whole: the line "A12" does not choose the point "12".

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/mapa_warstwy.h"
#include "kit/db/store.h"
#include "kit/gis/shape.h"
#include "model/ksztalt_gis.h"  // the points' relations test map shapes as kit/gis shapes

namespace dira {

/// A row of the points list: its key, its number and its position (northing x, easting y).
struct wiersz_punktu {
  int64_t id = 0;
  std::string nr;
  std::optional<double> x, y;
};

/// Rows named by a selection or identifier file: a line that is the row's number (blanks around
/// it aside), or, when the file's lines hold several values (separated by blanks, ";" or tabs,
/// the separator judged from its second-to-last line, or its first when it has fewer than
/// three), a value of any line that is the number. Keys in the rows' order.
std::vector<int64_t> punkty_z_linii(const std::vector<std::string>& linie, const std::vector<wiersz_punktu>& wiersze);
/// Rows named by a file of numbers without the register prefix: a line that is the number after
/// the row's last "." or begins with it and a blank.
std::vector<int64_t> punkty_z_linii_nr(const std::vector<std::string>& linie, const std::vector<wiersz_punktu>& wiersze);

/// The numbers of the boundary points marked with Tag 1 (the points of the parcels chosen).
std::vector<std::string> numery_oznaczonych_gran(kit::db::store& db);
/// "W tabeli brak punktów granicznych: " and the numbers joined by ", ", cut after 512
/// characters with " ...".
std::string tekst_brakujacych(const std::vector<std::string>& numery);

/// Rows lying inside or on the outline of any of the polygons (map order: x easting).
std::vector<int64_t> punkty_w_wielokatach(const std::vector<ksztalt_mapy>& wielokaty,
                                          const std::vector<wiersz_punktu>& wiersze);
/// Rows at the ends of the parcel boundary segments that cross or lie inside any of the polygons
/// (ends compared to the centimetre); the parcels are read from the map's parcel layer.
std::vector<int64_t> punkty_na_odcinkach(mapa_warstwy& mapa, const std::vector<ksztalt_mapy>& wielokaty,
                                         const std::vector<wiersz_punktu>& wiersze);
/// Parcels (their object ids, each once, in the order met) having a point in common with a square
/// of 1 cm around any of the rows; nothing when the map has no parcel layer.
std::optional<std::vector<int64_t>> dzialki_przy_punktach(mapa_warstwy& mapa, const std::vector<wiersz_punktu>& wiersze);

}  // namespace dira
