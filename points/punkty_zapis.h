#pragma once
// The write-back of one edited row of the points tab: the survey point itself, the boundary
// point of the same number (created when the point has a stabilisation code and a position and
// none exists), and, when the boundary point moved, the vertices of other map objects that lay
// on its old position, on the layers the user confirms.
//
// Everything one write-back changes is one operation: one transaction and one undo group kept
// row for row (the survey point, the boundary point and its archive copy, its redaction, the
// moved objects and theirs), so undo from the map's list puts the project back exactly. A failed
// write changes nothing.
//
// Two positions are the same below half a millimetre (tolerancja_wsp): any change a surveyor
// can enter counts, so the register's boundary point never lags behind its survey point.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "common/mapa_warstwy.h"
#include "model/archiwum.h"
#include "points/punkty_tabela.h"

namespace dira {

inline constexpr double tolerancja_wsp = 0.0005;
/// Half the side of the box searched around the old position of a moved boundary point.
inline constexpr double promien_wierzcholkow = 1.0;

/// Where the vertices of a moved boundary point are looked for and who chooses the layers.
struct wybor_warstw {
  /// The main map's shapes; nullptr: no vertex is looked for.
  mapa_warstwy* mapa = nullptr;
  /// The main map's vector layers shown in the legend, in map order.
  std::vector<std::string> warstwy;
  /// The layers offered (each has a vertex at the old position), all to be checked; the ones
  /// the user confirmed, nothing when cancelled. Unset: nothing is moved.
  std::function<std::vector<std::string>(const std::vector<std::string>& oferowane)> wybierz;
};

/// Whether a layer may carry shared vertices of a boundary point: not a working layer of the
/// map (except "Moje notatki"), not a redaction layer, not the points layers themselves.
bool warstwa_wierzcholkow(std::string_view nazwa);

struct wynik_zapisu_punktu {
  bool zapisano = false;   ///< false: the project is as it was
  int64_t id = 0;          ///< the survey point's row id (new for a new point)
  std::string kod;         ///< the symbol code the row gets (from STB)
  std::string data;        ///< "Data" of a new point
  std::string data_mod;    ///< "Data_mod" when the point changed, else ""
  bool zmieniony = false;  ///< the point counts as changed (a new point always)
  int64_t id_gran = 0;     ///< the boundary point brought into line; 0 none
  bool gran_utworzony = false, gran_przesuniety = false, gran_symbol = false;
  std::vector<int64_t> przesuniete;  ///< objects whose vertices moved with it
  std::vector<std::string> warstwy;  ///< their layers, each once
  nowa_tozsamosc tozsamosc;          ///< of a created boundary point (what went wrong with it)
  std::string grupa_cofania;         ///< the undo group's key
};

/// Writes row `w` back into the project k.Database with the time stamp `znacznik`.
wynik_zapisu_punktu zapisz_punkt(const kontekst& k, const punkt_wiersz& w, std::string_view znacznik,
                                 const wybor_warstw& wybor = {});

/// The name of the undo group of a write-back.
std::string nazwa_zapisu(std::string_view nr);

}  // namespace dira
