#pragma once
// One GML import into a project, start to end: pre-scan, analysis of the file's head,
// conversion of a 2015 file when the file asks for it, the reading pass (the one pass over a
// 2021 file; into an empty or small project the indexes of Obj are built after it), symbol
// coding, labels and leader lines, redaction, the differential removal and the import's
// metadata. Everything that changes the project runs in one transaction: an import either
// lands whole or leaves the project as it was (a failure, a cancel, a cut-short file, a
// killed process).
//
// Runs on the caller's thread with the caller's store (a worker opens its own store on the
// project file). The user interface hears of it only through the callbacks of
// zdarzenia_importu, called on that same thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gml/import_analiza.h"
#include "gml/import_czytnik.h"
#include "gml/import_etykiety.h"
#include "gml/import_linki.h"
#include "gml/import_roznicowy.h"
#include "model/import_mapa.h"

namespace kit::db {
class store;
}

namespace dira {

struct ustawienia_importu {
  bool rcw = false;          ///< price-register file
  bool roznicowy = false;    ///< differential import
  bool zamien_xy = false;    ///< "imp_gml_zamien_xy" or the "-xy 1" switch
  bool zaok_xy = false;      ///< "imp_gml_zaok_xy"
  bool imp_xml = false;      ///< "imp_gml_xml" + user id
  bool imp_gml_arch = false; ///< "imp_gml_arch" + user id
  bool bez_redakcji = false; ///< "imp_gml_redakcja" + user id
  bool ar_map = false;       ///< the user's "ar_map": parcel labels with their map sheet
  bool lokalnie = true;      ///< the project is a local file: held exclusively, its journal synced, during the run
  size_t max_tekst = domyslny_max_tekst;  ///< bytes of one element's text any pass holds at most
  std::string wsp_etykiet = "1.15";  ///< the user's "wsp_etykiet" option text
  double k_etykiet = 1.15;           ///< the label scale factor in force
  std::filesystem::path katalog_tmp;    ///< where a converted copy is written (per-user data folder)
  std::filesystem::path katalog_tabel;  ///< the converter's table files

  // --- services of other parts of the program; each may be left empty ---
  etykieta_obj_ustal_fn etykieta_obj_ustal;
  mapa_importu* mapa = nullptr;
};

struct zdarzenia_importu {
  /// A step text ("Kodowanie obiektów... ", the progress texts of the passes).
  std::function<void(const std::string& tekst)> krok;
  /// Position of the reading pass in thousandths of the file's bytes (maksimum 1000).
  std::function<void(int pozycja, int maksimum)> postep;
  /// Polled between steps and during the passes; true stops the import (nothing is kept).
  std::function<bool()> przerwij;
  /// Asked before a differential import of an empty or foreign file removes objects.
  potwierdz_usuniecie_fn potwierdz_usuniecie;
  /// The labels of a 2021 project were recomputed: how many, in what time.
  std::function<void(int ile, std::chrono::milliseconds czas)> etykiety;
};

/// brak_obiektow: a readable file without a single feature.
enum class blad_importu { brak, plik, analiza, konwersja, odczyt, zapis, przerwano, odmowa, brak_obiektow };

struct wynik_importu {
  bool ok = false;
  blad_importu blad = blad_importu::brak;
  std::string komunikat;   ///< what went wrong, in Polish, for the dialog and the log
  std::string tekst_konca; ///< the dialog's end text
  naglowek_gml naglowek;
  analiza_gml analiza;
  int ile = 0;             ///< features met by the reading pass
  int64_t id_first = 0, id_last = 0;
  bool mpzp = false;
  std::string epsg;
  std::vector<wiersz_logu> troz, tdel;
  /// The references of the imported objects that name no object of the project (after those
  /// naming an object by its full identifier or its gml:id were resolved).
  std::vector<link_nierozwiazany> linki_nierozwiazane;
  bool skonwertowano = false;
  std::optional<double> wsp_etykiet;  ///< set when this was the project's first import
  std::chrono::milliseconds czas{0};
};

/// Imports the file into the open project db.
wynik_importu czytaj_gml(kit::db::store& db, const std::filesystem::path& plik, const ustawienia_importu& u,
                         const zdarzenia_importu& z = {});

/// The batch import (`-s FILE.gml -d FOLDER -f NAME`): opens or creates FOLDER/NAME.kk5 and
/// imports the file into it.
wynik_importu import_gml_do_projektu(const std::filesystem::path& plik, const std::filesystem::path& folder,
                                     const std::string& nazwa, const ustawienia_importu& u = {},
                                     const zdarzenia_importu& z = {});

/// "hh:nn:ss" of a duration.
/// The message of a file in which no feature was found.
inline constexpr const char* msg_brak_obiektow =
    "W pliku nie znaleziono żadnego obiektu GML (elementów gml:featureMember, gml:featureMembers ani wfs:member).";

std::string czas_hhnnss(std::chrono::milliseconds d);

}  // namespace dira
