#pragma once
// Parcel heads: the length of each segment of a parcel (or of any line or area object) written
// between two dashes at the segment's middle and turned along it, as label rows of a layer of
// their own. The settings are the project's, kept from one insertion to the next.

#include <cstdint>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "common/magazyn_opcji.h"

namespace dira {

struct ustawienia_czolowek {
  std::string warstwa = "Etykieta_czolowki";  ///< the layer (on an atlas sheet with "_ATLAS")
  std::string wysokosc = "1.8";                ///< the text height in millimetres, as typed
  int kolor = 0;
  int miejsca = 2;           ///< decimals of the lengths
  bool redukcja_odwz = true; ///< reduced for the projection's scale at the segment's middle
  bool redukcja_npm = false; ///< also reduced to the sea level at height `wysokosc_npm`
  double wysokosc_npm = 0;
  std::string epsg;          ///< the project's coordinate system, for the reduction
};

/// The settings kept in the project's options (the layer is the dialog's own; a height that is
/// no number other than 0 reads as "1.8").
ustawienia_czolowek czytaj_ustawienia_czolowek(const magazyn_opcji& m);
/// Keeps the settings; the sea-level height as text with 2 decimals.
wynik_opcji zapisz_ustawienia_czolowek(magazyn_opcji& m, const ustawienia_czolowek& u);

/// The angle of a head along A→B (easting, northing): -atan2 of the segment, turned by π when
/// it would stand more than a quarter turn from upright, so that the text reads upright.
double kat_czolowki(double ax, double ay, double bx, double by);

struct czolowka {
  double x = 0, y = 0;  ///< the segment's middle, northing and easting
  double kat = 0;       ///< radians
  double dlugosc = 0;   ///< the length written (reduced when asked)
  std::string tekst;    ///< "-" length "-"
};
/// The heads of an object's coordinate arrays (X northings, Y eastings with their marker and
/// kind at 0 and 1): one per segment of the first part; segments shorter than 0.1 mm in both
/// axes get none.
std::vector<czolowka> czolowki_obiektu(const std::vector<double>& x, const std::vector<double>& y,
                                       const ustawienia_czolowek& u);

struct wynik_czolowek {
  bool ok = false;
  int liczba = 0;       ///< heads written
  std::string warstwa;  ///< the layer they went to
  explicit operator bool() const { return ok; }
};
/// Writes the heads of the objects `obiekty` (row ids, in their order; what is no line or
/// polygon, or has no geometry, is skipped) on map `dodi` as one operation with its undo group
/// ("Wstawienie czołówek"); nothing written when a write failed.
wynik_czolowek wstaw_czolowki(const kontekst& k, const std::vector<int64_t>& obiekty, const ustawienia_czolowek& u,
                              int dodi = 0);

}  // namespace dira
