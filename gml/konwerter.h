#pragma once
// One conversion of a 2015 GML file into a 2021 copy: checks of the paths, the temporary work
// database, reading, conversion rules and writing. Runs on the caller's thread (a worker of the
// converter window); shows nothing, the outcome tells the window what to say.

#include <chrono>
#include <filesystem>
#include <string>

#include "gml/gml_zapis.h"
#include "gml/konwerter_tabele.h"
#include "kit/value.h"

namespace dira {

enum class wynik_konwersji {
  skonwertowano,
  brak_pliku_gml,         ///< the input file does not exist
  brak_katalogu,          ///< the output folder does not exist
  wyjscie_zajete,         ///< the output file exists and another program holds it
  wyjscie_to_wejscie,     ///< the output path names the input file itself
  brak_dostepu_do_bazy,   ///< the work database cannot be created or opened
  przerwano,              ///< stopped through the progress callback
  blad,                   ///< reading, conversion or writing failed (detail in the report)
};

struct opcje_konwersji {
  std::filesystem::path plik_gml;     ///< input (2015) file
  std::filesystem::path plik_wy;      ///< output (2021) file
  std::filesystem::path sciezka_tmp;  ///< folder of the work database
  int link_urn = 0;                   ///< reference form known to the caller: 1 URN, 2 "PL.", 0 unknown
  bool reczny = false;                ///< manual mode: also writes the converted features alone to plik_wy + "_"
  size_t max_tekst = size_t{64} << 20;  ///< bytes of one element's text the reading holds at most
  /// The 2021 schemas: the converted rows are read into a work project in sciezka_tmp and the
  /// copy is written from it by the GML writer, in the schemas' order and form; what they
  /// cannot take is left out and listed in the report. Null: the converted rows are written
  /// as they are (for the import, which reads them itself and keeps all it can).
  const schemat_zapisu* schemat = nullptr;
};

struct raport_konwersji {
  wynik_konwersji wynik = wynik_konwersji::blad;
  std::string szczegoly;               ///< the error text of a failed step
  std::filesystem::path file_db;       ///< the work database of the run
  int link_urn = 0;                    ///< as found while reading
  std::chrono::milliseconds czas_zapisu{0};
  /// With the schemas: the writer's outcome (objects written, left out and why).
  wynik_zapisu_gml zapis;
};

/// Converts opcje.plik_gml into opcje.plik_wy. The output is written under a temporary name
/// beside it and renamed only when complete, so a failed or stopped run leaves no output file
/// (a free stale output is removed first). The input file is never deleted or changed. The work
/// database "tmp<n>.con" in sciezka_tmp lives only during the call. progress gets (done, 1000).
raport_konwersji konwertuj(const opcje_konwersji& opcje, const tabele_konwersji& tabele,
                           const kit::progress& postep = {});

/// A file is free when it does not exist or no other holder has it locked.
bool plik_wolny(const std::filesystem::path& plik);
/// Deletes the free work databases ("tmp" + number + ".con") left in the folder.
void usun_wolne_bazy(const std::filesystem::path& folder);
/// The first "tmp<n>.con" (n from 1) in the folder that is free.
std::filesystem::path wolna_baza(const std::filesystem::path& folder);

}  // namespace dira
