#pragma once
// Survey points made from the project's other data: from the register's boundary points (all,
// or those marked with Tag 1 by a selection) and from the point objects of any layer. Each road
// writes its new points as one operation with an undo group (common/cofnij_wiersze.h).
//
// A boundary point the list already holds (same number, same position within a millimetre)
// is not imported again.

#include <cstdint>
#include <string>
#include <string_view>

#include <vector>

#include "common/kontekst.h"
#include "common/mapa_warstwy.h"
#include "kit/db/store.h"

namespace dira {

/// The date imported points get as "Data": the first date of the project option "data_imp"
/// (the dates of the GML files read into the project, ";" between them), else `teraz`.
std::string data_importu(std::string_view opcja_data_imp, std::string_view teraz);

/// The survey-documentation numbers of an object (operaty_txt, `dot` skipping the linked survey
/// point) joined by ", "; with `newline` each ", " and then each "," becomes a line break.
std::string get_kerg(const kontekst& k, const kit::db::record& o, bool dot, bool newline);

/// A survey point made of boundary point `o` (its Attr, Links, X, Y, Kod and id read).
kit::db::record importuj_punkt_gra(const kontekst& k, const kit::db::record& o, std::string_view data_imp);
/// A survey point made of the point object `o` of another layer.
kit::db::record punkt_z_warstwy(kit::db::store& db, const kit::db::record& o, std::string_view data_imp);

struct wynik_wczytania {
  bool zapisano = false;  ///< false: nothing was added
  int dodane = 0;
  int pominiete = 0;      ///< boundary points the list already holds
};

/// The point objects of layer `war` (with `idpkt`, the one whose "idPunktu" it is) as survey
/// points; boundary points the list holds are passed over. Objects that are not points are
/// passed over silently.
wynik_wczytania importuj_punkty(const kontekst& k, std::string_view war, std::string_view idpkt, std::string_view data_imp);
/// The boundary points marked with Tag 1.
wynik_wczytania importuj_oznaczone(const kontekst& k, std::string_view data_imp);

/// How the vertex road numbers its points: prefix + running number + suffix as "Numer"; with
/// `pole_uwag` the object's attribute of that name as remarks; with `dod` the vertex's ordinal
/// within its part as "DOD".
struct schemat_numeracji {
  std::string przedrostek, przyrostek;
  int64_t od = 1;
  std::string pole_uwag;  ///< empty: no remarks
  bool dod = false;
};

/// A survey point at every vertex of the shapes, in their order (map coordinates: x the easting).
/// The running number goes on across parts and shapes; the ordinal starts at 1 in each part; a
/// ring's closing vertex (equal to its first) is not taken again. No duplicate check.
wynik_wczytania importuj_wierzcholki(const kontekst& k, const std::vector<ksztalt_warstwy>& ksztalty,
                                     const schemat_numeracji& s, std::string_view data_imp);

inline constexpr std::string_view nazwa_importu = "Wczytanie punktów";

}  // namespace dira
