#pragma once
// What an import's reader hands over: the receiver of its rows. The GML reader (czytaj_obiekty in
// gml/import_czytnik) and the SWDE import build one object or presentation row at a time and
// give it to a receiver; the reader asks the receiver only the few questions a re-import needs
// (the stored row of a gml:id, an archived version, labels already stored). The import into a
// project store (zapis_importu, model/import_zapis) is the receiver of every run; a test or a
// future reader of the file into something else implements this interface instead of parsing
// GML a second time.
//
// Calls come on the thread that started the reading (never the one that parses), in file order,
// one at a time. A method that fails returns
// 0 / false / nullopt and blad() says why; the reader then stops with that text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/value.h"

namespace dira {

/// An object row as the reader builds it; columns not listed stay NULL.
struct wiersz_obj {
  std::string typ, attr, links, gml_id, kod, etykieta, ref;
  std::vector<double> X, Y;
  bool visible = false;
  int kolor = 0, align = 0, size = 0, gmlver = 0, zgml = 0;
  int64_t tag = 0;
  double angle = 0;
  /// startObiekt, koniecObiekt, startWerObiekt, koniecWerObiekt; below day 100 stored as NULL.
  kit::date_time daty[4]{};
  std::optional<int64_t> redakcja;
};

struct wiersz_karto {
  std::string ref, kod;
  double angle = 0;
  int kolor = 0;
};

/// The stored row a feature is matched against.
struct obj_zapisany {
  int64_t id = 0;
  int zgml = 0;
  std::string wersja;  ///< its attribute "wersjaId"
  std::optional<int64_t> redakcja;
};

class odbiorca_importu {
 public:
  virtual ~odbiorca_importu() = default;

  /// The new row's id; 0 on failure.
  virtual int64_t dodaj(const wiersz_obj& w) = 0;
  /// A cartographic presentation row; its id, 0 on failure.
  virtual int64_t dodaj_karto(const wiersz_karto& k) = 0;
  /// The current stored row of a gml:id, if any.
  virtual std::optional<obj_zapisany> po_gml_id(std::string_view gml_id) = 0;
  virtual bool usun(int64_t id) = 0;
  /// A leader line's tag: the id of the label it belongs to.
  virtual bool ustaw_tag(int64_t id, int64_t tag) = 0;
  /// An archived version of this row exists with that "wersjaId".
  virtual bool jest_w_archiwum(std::string_view gml_id, std::string_view wersja) = 0;
  /// Copy of a feature not stored as current (change kind 2).
  virtual bool archiwizuj(const wiersz_obj& w) = 0;
  /// Copy of a stored row (change kind 2).
  virtual bool archiwizuj_zapisany(int64_t id) = 0;
  /// Redaction objects and documents of the replaced row follow its new version.
  virtual bool przenies_powiazania(int64_t stary, int64_t nowy) = 0;
  /// Labels of this object stored before the run (id up to id_max).
  virtual bool ma_etykiety(std::string_view ref, int64_t id_max) = 0;
  /// The file's coordinate system (an EPSG code), told once, as soon as the reader meets it:
  /// before the row of the first object with a geometry.
  virtual bool uklad(std::string_view epsg) {
    (void)epsg;
    return true;
  }
  /// Why the last call failed.
  virtual std::string blad() const = 0;
};

}  // namespace dira
