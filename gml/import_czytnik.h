#pragma once
// The reading pass of the GML import: a SAX handler that turns every feature member into an
// object row (class, identity, Attr, Links, geometry, life-cycle dates) and every cartographic
// presentation into a presentation row with its labels and leader lines, writing each as soon
// as it is complete, to a receiver (model/odbiorca_importu.h). The file is parsed on a thread of
// the pass's own while the caller's thread writes what it finished, so the receiver (and the
// project's connection) is used only on the caller's thread, inside the run's transaction.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gml/import_analiza.h"
#include "gml/import_atrybuty.h"
#include "gml/import_geometria.h"
#include "kit/io/sax.h"
#include "model/odbiorca_importu.h"

namespace kit::db {
class store;
}

namespace dira {

/// One line of the differential log: an object and what happened to it.
struct wiersz_logu {
  std::string gml_id;
  std::string typ;
  int status = 0;
};

/// The log's status values.
namespace status_importu {
inline constexpr int nie_zmieniony = 0, dodany = 1, nowa_wersja = 2, edytowany_bez_konfliktu = 3,
                     usuniety = 4, edytowany_usuniety_konflikt = 8, edytowany_konflikt = 9;
}

struct ustawienia_czytnika {
  const kodek_obj* schemat = &kodek_obj::schemat_2021();  ///< the file's schema
  bool rcw = false;           ///< price-register file: identity from gml:id
  bool roznicowy = false;     ///< log every stored feature
  bool imp_xml = false;       ///< drop embedded XML documents of "opisDokumentu"
  bool imp_gml_arch = false;  ///< ended versions are read like current ones
  bool ar_map = false;        ///< parcel label texts carry their map sheet (the user's choice)
  opcje_wspolrzednych wsp;
  std::string min_ob_kart_skala_str = "9999";
  int wczytuj_obiekty_karto = 1;
  /// Highest object id before the run: labels stored before it are the project's own.
  int64_t id_max_obj = 0;
  /// Bytes of one element's text the reading holds at most (ustawienia_importu::max_tekst).
  size_t max_tekst = domyslny_max_tekst;
};

struct wynik_czytnika {
  bool ok = false;
  std::string blad;
  int ile = 0;  ///< feature members met
  int64_t id_first = 0, id_last = 0;
  bool mpzp = false;
  std::string epsg;
  bool byl_link_urn = false;
  std::vector<wiersz_logu> troz;
};

/// Progress by the file's bytes: (features met, bytes read, file size) after the rows of every
/// block read are written, on the caller's thread; returning false stops the pass (ok false,
/// blad "cancelled").
using postep_pliku_fn = std::function<bool(int ile, int64_t pozycja, int64_t rozmiar)>;

/// Reads the file, handing every row to `cel` (model/odbiorca_importu.h) on the caller's
/// thread, in file order. A call of the receiver that fails stops the pass with the receiver's
/// blad(); ile then counts the features up to the one that failed.
wynik_czytnika czytaj_obiekty(const std::filesystem::path& file, odbiorca_importu& cel, const ustawienia_czytnika& u,
                              const postep_pliku_fn& postep_pliku = {});
/// Reads the file into the project: the receiver is zapis_importu on `db`.
wynik_czytnika czytaj_obiekty(const std::filesystem::path& file, kit::db::store& db, const ustawienia_czytnika& u,
                              const postep_pliku_fn& postep_pliku = {});

// --- small rules of the reader, exposed for their tests ---

/// An ISO 8601 date-time of a GML file ("2021-01-01T00:00:00Z", "2007-11-15"); 0 days when none.
kit::date_time data_gml(std::string_view text);
/// A rotation of a presentation text: degrees as written in a 2021 presentation (negated
/// for labels), else (degrees - 90) in radians.
double kat_prezentacji(std::string_view text, bool etykieta, bool bezposrednio);
/// The font size of a label from its "wysCzcionki" number.
int rozmiar_etykiety(int wys_czcionki);

}  // namespace dira
