#pragma once
// Layers built from the register's parcels and contours: the boundary segments that selected
// parcels share, the parcels cut by the land-use and soil-classification contours with their
// class designations and register areas ("Klasouzytki"), and the land-use contours a parcel
// lacks, completed from the classification contours. Each run that writes is one operation
// with its undo group: it is stored whole or not at all.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "common/mapa_warstwy.h"
#include "kit/gis/shape.h"

namespace dira {

inline constexpr const char* warstwa_klasouzytkow = "Klasouzytki";

// ---------------------------------------------------------------- common boundaries

struct wynik_wspolnych_granic {
  bool ok = false;              ///< committed (false: the project is as it was)
  bool warstwa_dzialek = false; ///< the map has the parcel layer
  int64_t odcinkow = 0;         ///< line objects written
  int64_t styku_w_punkcie = 0;  ///< pairs of parcels that meet at a corner only (nothing written)
  std::string grupa;            ///< the undo group's key
};

/// The boundary shared by each pair of the parcels `zaznaczone` (object ids, in selection order;
/// the first shape of each on the map's parcel layer, ids without one left out), merged into
/// chains, stored as line objects of class `warstwa` (added to what it holds). Parcels that only
/// touch at a point share no segment and give nothing.
wynik_wspolnych_granic wspolne_granice(const kontekst& k, mapa_warstwy& mapa, const std::vector<int64_t>& zaznaczone,
                                       const std::string& warstwa);

// ---------------------------------------------------------------- land-use classes

/// One class of a parcel as the register gives it.
struct klasa_rejestru {
  std::string ofu, ozu, ozk;
  double pole_m2 = 0;
};

/// A parcel handed to the computation: its own copy of the shape and its register classes.
struct dzialka_klu {
  int64_t id = 0;
  std::string idd;
  std::unique_ptr<kit::gis::shape> ksztalt;
  std::vector<klasa_rejestru> klasy;
};

/// A contour handed to the computation (land use: ofu; classification: ozu, ozk).
struct kontur_klu {
  std::unique_ptr<kit::gis::shape> ksztalt;
  kit::gis::extent zasieg;  ///< the shape's bounds, computed once
  std::string ofu, ozu, ozk;
};

/// One piece of the result, with the fields of the layer.
struct kawalek_klu {
  std::unique_ptr<kit::gis::shape> ksztalt;
  std::string numer_uzytku, ozu, ozk, ofu, idd;
  double pow_mat = 0;  ///< the piece's area in whole square metres
  double pow_ew = 0;   ///< the register's area of the class in the parcel (m²), 0 when none
};

/// OFU followed by OZK when OZU equals OFU or is empty, else OFU-OZUOZK (B, R, IV: "B-RIV").
std::string numer_uzytku(const std::string& ofu, const std::string& ozu, const std::string& ozk);

/// The register area of (ofu, ozu, ozk) among the classes; 0 when none matches exactly.
double pole_klasy(const std::vector<klasa_rejestru>& klasy, const std::string& ofu, const std::string& ozu,
                  const std::string& ozk);

/// The pieces: each parcel cut by the land-use contours over it, and these by the
/// classification contours (when there are any); a classified piece counts from 0.49 m², a
/// remainder or an unclassified piece above 0.5 m². Works on what it is given only, so it can
/// run on a worker thread; a large set of parcels is cut in runs on threads of its own, the
/// pieces still in the parcels' order. `przerwij` set stops it (the pieces so far come back).
std::vector<kawalek_klu> klasouzytki_licz(const std::vector<dzialka_klu>& dzialki, const std::vector<kontur_klu>& uzytki,
                                          const std::vector<kontur_klu>& klasyfikacja,
                                          const std::atomic<bool>* przerwij = nullptr);

/// What the layer's run found.
enum class stan_klasouzytkow {
  gotowe,
  jest_warstwa,     ///< the project already has objects of the class "Klasouzytki"
  brak_uzytkow,     ///< no layer "EGB_KonturUzytkuGruntowego" on the map
  brak_dzialek,     ///< no layer "EGB_DzialkaEwidencyjna" on the map
  przerwane,        ///< stopped by the user: nothing stored
  blad,             ///< the write failed: the project is as it was
};

/// The input of the computation read on the calling thread from the map and the project: copies
/// of the shapes and the parcels' register classes.
struct dane_klasouzytkow {
  stan_klasouzytkow stan = stan_klasouzytkow::gotowe;
  std::vector<dzialka_klu> dzialki;
  std::vector<kontur_klu> uzytki, klasyfikacja;
};
dane_klasouzytkow dane_klasouzytkow_z_mapy(const kontekst& k, mapa_warstwy& mapa);

struct wynik_klasouzytkow {
  stan_klasouzytkow stan = stan_klasouzytkow::gotowe;
  int64_t kawalkow = 0, etykiet = 0;
  std::string grupa;
};
/// Stores the pieces as objects of the class "Klasouzytki" (their fields as attributes, each its
/// own identifier), with a label object of class "Etykieta" showing Numer_uzytku on each when
/// asked: one operation.
wynik_klasouzytkow zapisz_klasouzytki(const kontekst& k, const std::vector<kawalek_klu>& kawalki, bool etykiety);

// ---------------------------------------------------------------- completion of land-use contours

struct wynik_uzupelnienia {
  bool ok = false;      ///< committed (false: the project is as it was)
  bool warstwy = false; ///< the map has the parcel, land-use and classification layers
  int64_t dodanych = 0; ///< land-use contours written
  std::string grupa;
};

/// For each parcel whose area the land-use contours leave uncovered by more than 0.4 m² (or do
/// not touch at all), new land-use contours cut from the classification contours over the gap,
/// each with OFU = the classification's OZU, a label of the same text, an identifier of its own
/// and the symbol code most contours of the project carry; slivers under 0.01 m² are left out.
/// One operation with its undo group.
wynik_uzupelnienia uzupelnij_uzytki(const kontekst& k, mapa_warstwy& mapa);

}  // namespace dira
