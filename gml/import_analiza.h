#pragma once
// The two looks at a GML file before its features are read: the pre-scan of the file head
// (its schema, export date) and the analysis (smallest presentation scale, reference
// form, whether presentation geometry becomes objects, whether a 2021 file still needs the
// 2015 conversion). The analysis of a 2021 file reads only up to the first register-class
// element, where all it tells is settled; only a 2015 file, whose smallest scale any feature
// may lower, or a file without register classes is read to its end.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "kit/value.h"
#include "model/rekordy.h"

namespace dira {

struct naglowek_gml {
  bool ok = false;
  std::string blad;                  ///< why the file could not be read
  const kodek_obj* schemat = &kodek_obj::schemat_2021();  ///< the schema the file is of
  bool geomatyka = false;            ///< the head names a 2021 utility or topographic schema
  kit::date_time data_utworzenia{};  ///< export date; 0 days when none was found
};

/// Reads the head of the file up to the first feature member, line by line in pieces of at
/// most `kawalek` bytes (a file written on one line is not read whole).
naglowek_gml skanuj_naglowek(const std::filesystem::path& file, size_t kawalek = size_t{64} << 10);

/// A date in a head line: "2021-03-15T10:20:30", "2020-11-05 godz: 08:07:06"; 0 days when none.
kit::date_time data_z_naglowka(std::string_view text);

/// The default cap on one element's text: the longest coordinate list of real county files is
/// well under 10 MB.
inline constexpr size_t domyslny_max_tekst = size_t{64} << 20;

/// The message of an element's text past the cap (any pass of the import).
std::string msg_za_dlugi_tekst(int64_t wiersz, size_t max_tekst);

struct analiza_gml {
  bool ok = false;
  std::string blad;
  bool caly_plik = false;            ///< the analysis read the whole file: ile_ob and the scale are the file's
  int ile_ob = 0;                    ///< feature members met (the file's all when caly_plik)
  int min_ob_kart_skala = 9999;      ///< smallest positive presentation scale denominator
  int link_urn = 0;                  ///< 0 not seen, 1 URN references, 2 "PL." references
  int wczytuj_obiekty_karto = 1;     ///< 1: no register class met, presentation geometry becomes objects
  bool konwersja_geomatyka = false;  ///< a 2021-headed file whose elements still carry 2015 prefixes
};

/// How far the analysis reads.
enum class zakres_analizy {
  caly_plik,  ///< to the end: the smallest presentation scale of a 2015 file needs every feature
  naglowek,   ///< until the first register-class element (and, in a file that needs the 2015
              ///< conversion, the first reference that tells the reference form)
};

/// postep(features counted) every 5000 features; returning false stops. An element whose text
/// passes max_tekst bytes stops it with msg_za_dlugi_tekst. A head-only analysis that stopped
/// early leaves XML errors further on to the reading pass.
analiza_gml analizuj_gml(const std::filesystem::path& file, bool geomatyka,
                         const std::function<bool(int)>& postep = {}, size_t max_tekst = domyslny_max_tekst,
                         zakres_analizy zakres = zakres_analizy::caly_plik);

/// The reading pass's progress step: ile_ob / 500 rounded half to even, at least 1.
int krok_postepu(int ile_ob);

}  // namespace dira
