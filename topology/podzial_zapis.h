#pragma once
// Storing a division: the new points in the survey points layer "Punkty", the new parcels as
// GML versions (new boundary points, the new vertices in the neighbours and contours, the
// divided parcels archived and ended, their buildings linked to the new parcels) or as plain
// objects of another layer. Each store is one operation: one transaction with its undo group,
// so a failure anywhere leaves the project as it was.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/mapa_uslugi.h"
#include "common/mapa_warstwy.h"
#include "kit/db/store.h"
#include "topology/podzial.h"

namespace dira {

struct kontekst;

inline constexpr const char* nazwa_grupy_podzialu = "Podział działek";
inline constexpr const char* msg_brak_dzialek_zapisu = "Brak działek do zapisu!";
inline constexpr const char* msg_brak_numeru_pkt =
    "Jeden (lub więcej) z nowo wyznaczonych punktów nie ma identyfikatora lub OZR. Uzupełnij te wartości!";
inline constexpr const char* msg_punkty_zapisane = "Punkty zostały zapisane.";

/// What storing the points in "Punkty" came to.
struct wynik_punktow_podzialu {
  bool zapisano = false;            ///< the project took them (nothing to store counts)
  int dodane = 0;
  std::vector<std::string> zajete;  ///< numbers stored elsewhere already: not stored a second time
};
/// Each point as a "Punkty" object ("Numer", "OZR", "Data" = `stamp`, ...); one already stored
/// with its number at its place is passed over, a number stored at another place is refused.
wynik_punktow_podzialu zapisz_punkty(const kontekst& k, const std::vector<nowy_punkt>& punkty, const std::string& stamp);

struct opcje_zapisu_podzialu {
  bool zaok = true;        ///< new parcels' coordinates rounded to 1 cm
  bool pkt_uz = true;      ///< the new points go into the land-use and classification contours too
  bool roz_kl_33 = false;  ///< the parts' land-use classes settled by subtraction
  bool odjecie = false;    ///< ... by subtracting ("wykonaj odjęcie") rather than arithmetically
  std::string epsg;
  /// Called after each step with its number (1 points .. 6 buildings); false fails the
  /// operation there (a test forces a failure so).
  std::function<bool(int krok)> po_kroku;
};

struct wynik_zapisu_podzialu {
  bool zapisano = false;
  std::string komunikat;                 ///< why nothing was stored (msg_brak_...), else ""
  bool brak_numeru_pkt = false;          ///< a point without number and OZR
  std::vector<int64_t> nowe_dzialki;     ///< per parcel of the division (0: its divided parcel was gone)
  std::vector<int64_t> nowe_punkty;      ///< the new EGB_PunktGraniczny rows
  std::vector<int64_t> zmienione;        ///< neighbours and contours that got new vertices
  std::vector<int64_t> budynki;          ///< buildings relinked, each once
  std::vector<std::string> bez_wzoru;    ///< divided parcels no longer in the project: skipped
  std::string warstwy;                   ///< "class|" of the classes to rebuild
  wynik_punktow_podzialu punkty;                  ///< the survey points stored first
};
/// The GML-conformant store. The parcels' `id_new_dz` get their new rows.
wynik_zapisu_podzialu zapisz_jako_gml(const kontekst& k, std::vector<nowa_dzialka>& dzialki,
                                 const std::vector<nowy_punkt>& punkty, const opcje_zapisu_podzialu& o);

struct wynik_zapisu_warstwy_podzialu {
  bool zapisano = false;
  std::string komunikat;
  std::vector<int64_t> nowe;
};
/// Every new parcel as a plain object of class `typ` (a GML identity for the register classes'
/// prefixes), with its identifiers and label; nothing else changes.
wynik_zapisu_warstwy_podzialu zapisz_na_warstwe(const kontekst& k, const std::vector<nowa_dzialka>& dzialki,
                                                const std::string& typ, bool zaok);

class operacja_wierszy;

/// A new boundary point of number `nr` at x (northing), y: measured, meeting the accuracy rules,
/// stabilised, in the GML namespace `przestrzen` ("" none) and, where `ozr` is given, with that mark
/// in the survey material. Its id, <= 0 if the project did not take it.
int64_t dodaj_punkt_graniczny(const kontekst& k, const std::string& przestrzen, const std::string& nr,
                              const std::string* ozr, double x, double y);

/// The rows of a class whose shape's box holds a point (x northing, y easting, within 0.1),
/// the boxes read once.
class szukajka_obiektow {
 public:
  szukajka_obiektow(kit::db::store& db, const std::string& typ);
  std::vector<int64_t> przy(double x, double y) const;

 private:
  std::vector<std::pair<int64_t, kit::gis::extent>> m_pudla;
};

/// The project's own layers as the map a save reads the boundary points and contours from.
/// The main map does not hold the boundary points a save has just stored (nor a layer the
/// surveyor left off it), and every vertex of a new parcel must get its point. Each class is
/// read once, when first asked for; `zapomnij` drops it after rows of it were added.
class mapa_zapisu final : public mapa_uslugi, public mapa_warstwy {
 public:
  explicit mapa_zapisu(kit::db::store& db) : m_db(db) {}

  std::optional<ksztalt_mapy> obj_to_shp(const kit::db::record& obj) override;
  void refresh_layer(std::string_view, int) override {}
  void refresh_one_obj(int64_t) override {}
  std::vector<int64_t> zaznaczone(std::string_view) override { return {}; }
  std::optional<std::vector<ksztalt_warstwy>> w_zasiegu(std::string_view layer, const zasieg_mapy& box) override;
  void zapomnij(const std::string& typ) { m_warstwy.erase(typ); }

 private:
  struct obiekt {
    kit::gis::extent zasieg;
    ksztalt_warstwy k;
  };
  static ksztalt_mapy ksztalt(const kit::gis::shape& s);
  /// Nothing for a class without rows: the map has no such layer.
  std::optional<std::vector<obiekt>> wczytaj(const std::string& typ);
  kit::db::store& m_db;
  std::map<std::string, std::optional<std::vector<obiekt>>> m_warstwy;
};

/// A new parcel's row made of the divided parcel's row `wzor`: every column but identity,
/// geometry and history copied, a new GML identity, the identifiers `id_new` and (as the
/// divided one's) `id_old`, the label, the shape `s` as stored, its boundary points (from
/// `km`'s map), its area ("ha" precision) and land-use classes. Nothing when the shape cannot
/// be stored.
std::optional<kit::db::record> rekord_nowej_dzialki(const kontekst& k, const kontekst& km, const kit::db::record& wzor,
                                                    const std::string& id_new, const std::string& id_old,
                                                    const kit::gis::shape& s, bool zaok, const std::string& epsg);

/// The new points put into the objects of class `typ` whose boundary holds the point's old
/// segment (xl1, yl1)-(xl2, yl2): each object changed archived once under one stamp, recorded
/// in `op`'s group; parcels (`dzialki_typ`) whose identifier is in `pomin` are passed over and
/// the others get their boundary-point links anew. With `rzut` each object gets the point's
/// foot on its own segment, which keeps its area. The changed rows go into `zmienione`; false
/// when a write failed (the operation is failed then).
bool wstaw_do_sasiadow(const kontekst& k, const kontekst& km, operacja_wierszy& op, const std::vector<nowy_punkt>& punkty,
                       const std::string& typ, bool dzialki_typ, const std::set<std::string>& pomin,
                       std::vector<int64_t>& zmienione, bool rzut = false);

/// The divided parcel `id` ended with its redaction objects and labels, each row recorded in
/// `op`'s group; the classes to rebuild are added to `warstwy`. False (the operation failed)
/// when a row could not be recorded or removed.
bool usun_dzielona(const kontekst& k, operacja_wierszy& op, int64_t id, std::string& warstwy);

/// A new vertex `p` (x easting, y northing) put into every segment of the rings that lies on
/// the old segment a-b and holds p between its ends; true when one was put in. Several points
/// on one old segment go in one after another, each between the two that enclose it.
/// With `rzut` the vertex put in is p's foot on the ring's segment: a ring a few millimetres
/// off the old segment keeps its area.
bool wstaw_wierzcholek(std::vector<double>& x, std::vector<double>& y, double px, double py, double ax, double ay,
                       double bx, double by, bool rzut = false);

}  // namespace dira
