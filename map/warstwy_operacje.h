#pragma once
// Operations on whole layers of a map and of its project: the drawing order a user sets in the
// legend, copies of a layer's objects under a new class, line segments joined into polylines,
// and the cut length of a line layer (its touching segments chained, closed chains made areas).

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/magazyn_opcji.h"
#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "kit/gis/map.h"
#include "kit/gis/shape.h"

namespace dira {

// --- drawing order ---

enum class wynik_kolejnosci { przesunieta, brak_warstwy, na_gorze };
/// Moves the layer one place up (z-order minus 1; 1 counts as the top) or down (plus 1, no
/// lower limit); a layer that held that place takes the one left. Stores the z-order read back
/// from each layer moved in the project option opc::zorder of `opcje`, which the next load of
/// the map honours (the load gives every layer a place of its own).
wynik_kolejnosci przesun_warstwe(magazyn_opcji& opcje, kit::gis::map& m, kit::gis::layer* l, bool wyzej);
inline const char* msg_kolejnosc(wynik_kolejnosci w) {
  return w == wynik_kolejnosci::brak_warstwy ? "Wskaż warstwę w legendzie!"
         : w == wynik_kolejnosci::na_gorze   ? "Warstwa jest już na samej górze!"
                                             : "";
}

// --- copies of a layer ---

/// Some object of the project has the class `typ`.
bool klasa_uzywana(kit::db::store& db, const QString& typ);
/// Copies every object of class `stara` as a new object of class `nowa` (new ids; every other
/// column, GML_Id, Ref and the map number included, as it was) in one transaction. The number
/// of objects copied; nullopt when the write failed (nothing copied then).
std::optional<int64_t> kopiuj_warstwe(kit::db::store& db, const QString& stara, const QString& nowa, bool lokalnie);
/// The copy's proposed name: the source followed by "_kopia".
inline QString nazwa_kopii(const QString& zrodlo) { return zrodlo + QStringLiteral("_kopia"); }

// --- joining line segments ---

/// The lines among `zrodlo` joined where the first or last vertex of one meets the first or
/// last vertex of the polyline being built (equal to the centimetre, pkt_rowne), in the source order; each polyline is one part.
/// Points and areas are left out. Nothing is written anywhere.
std::vector<std::unique_ptr<kit::gis::shape>> polacz_odcinki(const std::vector<const kit::gis::shape*>& zrodlo);

// --- cut length ---

struct raport_ciecia {
  /// The layer's shapes after the run: the chains (areas when closed), closed single lines as
  /// areas, every other shape as it was; in that order after the untouched ones.
  std::vector<std::unique_ptr<kit::gis::shape>> ksztalty;
  double dlugosc = 0;  ///< lengths of lines and perimeters of areas, summed
  int zamkniete = 0;   ///< areas among the shapes
};
/// Chains the single-part line segments whose ends meet (x and y each less than 0.001 apart),
/// a chain growing at both ends in the layer's order; closed chains and closed lines become
/// areas.
raport_ciecia policz_ciecie(const std::vector<const kit::gis::shape*>& zrodlo);
/// "Długość cięcia: 12.34, liczba zamkniętych: 1"; the decimal separator the caller's.
QString tekst_ciecia(const raport_ciecia& r, QChar separator = QLatin1Char('.'));

// --- drawing aids from selected shapes ---

/// "Dodaj obwódkę do zaznaczonych obiektów": one object of "Obwodka_dzialki" ("_ATLAS" on an
/// atlas sheet `dodi`) whose geometry is the union of the shapes; its id, 0 when there was no
/// shape or the write failed.
int64_t dodaj_obwodke(kit::db::store& db, const std::vector<const kit::gis::shape*>& wybrane, int dodi);
/// "Wypełnij zaznaczone obiekty": an object of "Wypelnienie_dzialki" ("_ATLAS") per area among
/// the shapes (other shapes skipped); the ids written.
std::vector<int64_t> dodaj_wypelnienia(kit::db::store& db, const std::vector<const kit::gis::shape*>& wybrane, int dodi);

}  // namespace dira
