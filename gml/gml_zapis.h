#pragma once
// Export of the project's register objects (EGiB "EGB_", GESUT "GES_", BDOT500 "OT_") as GML 3.2
// documents of the 2021 schemas: one file for all chosen bases, or one file per base.
//
// The run streams: objects are read one at a time and written at once. What the schemas would
// refuse is not written: an object that lacks a required element (or whose class is none of
// the 2021 schemas) is left out whole, a value that fits no type of its optional element is
// left out alone; both are listed in the result. Once every file is written, a reference to an
// object the run left out is taken out where the schema lets its object go without it, and
// stays (its object listed with the reason) where the object needs it: the surveyor is told
// rather than losing the object and all that refers to it. References to objects the run did not
// choose (an export of the changes) stay as they are. Each file is written under a temporary name beside its place and
// renamed into place only when every file of the run is complete: a failed or stopped run
// leaves no output file (and an existing file of that name as it was). A run killed half way
// cannot remove its temporary file: the next run to the same file does.
//
// Runs on the caller's thread with the caller's store (a worker opens its own store on the
// project file) and a copy of the schema table (schemat_zapisu).

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gml/gml_zapis_schemat.h"
#include "kit/value.h"

namespace kit::db {
class store;
}

namespace dira {

class tabele_konwersji;

struct opcje_zapisu_gml {
  bool egb = true;   ///< "eksportuj bazę EGiB"
  bool ges = true;   ///< "eksportuj bazę GESUT"
  bool bdot = true;  ///< "eksportuj bazę BDOT"
  bool jeden_plik = true;
  /// Only objects whose "wersjaId" is later than data_zmian (ISO 8601 text).
  bool tylko_zmienione = false;
  std::string data_zmian;
  /// With tylko_zmienione: also the objects the changed ones refer to (marks Tag in Obj).
  bool powiazane = false;
  /// Ended objects of ArchObj whose "koniecObiekt" is later than data_usuniecia.
  bool usuniete = true;
  std::string data_usuniecia;
  /// Archived versions (ArchObj rows with zGML 0).
  bool archiwalne = true;
  int dokladnosc = 2;  ///< coordinate decimals, 0 to 10
  bool bom = false;    ///< UTF-8 with a byte-order mark
  std::string epsg;             ///< the project option "EPSG" (may be empty)
  std::string wersja_egib;      ///< for the header comment: "1.9", "1.11" or ""
  int wersja_programu = 0;      ///< the program's major version, for the header comment
  bool lokalnie = true;         ///< a local project: synchronous writes off during the run
  /// The project holds 2015 data (stored under the 2015 names): its objects, with the 2015
  /// classes the tables take into the bases, are written in their 2021 form by these rules of
  /// the converter (gml/konwersja_2015.h). Null for a project of the 2021 schemas.
  const tabele_konwersji* tabele_2015 = nullptr;
};

enum class blad_zapisu_gml {
  brak,
  brak_obiektow,  ///< no object of the chosen bases (or no base chosen)
  plik_zajety,    ///< an output file is held by another program
  zapis,          ///< a file could not be written
  baza,           ///< the project could not be read
  przerwano,      ///< stopped by the user
};

/// Why an object or a value was left out of the document: the schemas would refuse it.
enum class powod_pominiecia {
  klasa_spoza_schematu,  ///< the class is no feature of the 2021 schemas (a 2015 class left by a conversion)
  brak_elementu,         ///< a required element has no value, or too few references
  zla_wartosc,           ///< a value that does not fit the element's type or code list
  zly_identyfikator,     ///< lokalnyId or przestrzenNazw not in the national form
  brak_geometrii,        ///< a required geometry is missing or is of a kind the schema does not take
  /// a reference to an object this run left out (`wartosc` its identity): an optional one is
  /// taken out, a required one stays (`zostawione`)
  odniesienie_do_pominietego,
};

/// One object or value left out. A left-out object is not in the file at all; a left-out value
/// of an optional element leaves its object without that element.
struct uwaga_zapisu_gml {
  std::string klasa, gml_id, element, wartosc;
  powod_pominiecia powod = powod_pominiecia::brak_elementu;
  bool obiekt_pominiety = false;
  bool zostawione = false;  ///< a required reference kept, though its target is not in the file
};

struct wynik_zapisu_gml {
  bool ok = false;
  blad_zapisu_gml blad = blad_zapisu_gml::brak;
  std::filesystem::path plik;  ///< the file a failure concerns
  std::string szczegoly;       ///< the system's or the database's own words for a failure
  std::vector<std::filesystem::path> pliki;  ///< the files written, in base order
  /// Separate-files mode: the files of bases left out because another program holds them.
  std::vector<std::filesystem::path> zajete;
  int obiekty = 0;             ///< feature members written (presentations not counted)
  int pominiete_obiekty = 0;   ///< objects left out (see uwagi)
  int pominiete_wartosci = 0;  ///< values of optional elements left out
  int pominiete_odniesienia = 0;  ///< optional references taken out: their objects were left out
  int odniesienia_bez_celu = 0;   ///< required references kept whose objects were left out
  /// The first k_max_uwag objects and values left out, in the order met.
  std::vector<uwaga_zapisu_gml> uwagi;
  std::chrono::milliseconds czas{0};
};

/// At most this many notes are kept; the counts go on.
inline constexpr size_t k_max_uwag = 1000;

struct zdarzenia_zapisu_gml {
  /// Live objects read so far out of all objects of the chosen bases: once at the start and
  /// after every 100th object.
  std::function<void(int pozycja, int maksimum)> postep;
  /// Polled before every object; true stops the run.
  std::function<bool()> przerwij;
  /// Whether an output file may be written (not held by another program); by default
  /// plik_dostepny of common/katalogi.h.
  std::function<bool(const std::filesystem::path&)> plik_dostepny;
};

/// The output files of a run: the chosen name in the one-file mode; otherwise, per chosen base
/// in the order EGiB, GESUT, BDOT, the name less its last four characters followed by "_EGiB.gml",
/// "_GESUT.gml" or "_BDOT.gml".
std::vector<std::filesystem::path> pliki_zapisu_gml(const std::filesystem::path& plik, const opcje_zapisu_gml& o);

/// One export run into `plik` (see pliki_zapisu_gml).
wynik_zapisu_gml zapisz_gml(kit::db::store& db, const schemat_zapisu& schemat, const std::filesystem::path& plik,
                            const opcje_zapisu_gml& o, const zdarzenia_zapisu_gml& z = {});

/// The ISO 8601 text of a filter date: the date alone when its time of day is zero, else the
/// date, "T" and the time to the second.
std::string data_filtra_gml(kit::date_time d);

/// Element text of GML: & < > ' escaped, line breaks as character references (a value stays on
/// its line and keeps its carriage returns), characters XML cannot carry dropped.
std::string koduj_xml(std::string_view tekst);
/// An attribute value in double quotes: & < " escaped, tabs and line breaks as character
/// references, characters XML cannot carry dropped.
std::string koduj_atrybut(std::string_view tekst);

}  // namespace dira
