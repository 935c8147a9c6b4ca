#pragma once
// Field notes of the mobile app P-Nar, read from its note box and written onto the project's
// note layers "Notatki1" .. "Notatki3" (chosen by the note's colour), transformed from WGS-84
// into the project's coordinate system.
//
// The note box: POST <address>/box3.php with the form fields cmd=read and id_dev=<the device's
// identifier> - a parameter, never a condition for the box to run. The answer is UTF-8 text,
// fields separated by "|" three at a time (project, date, notes of one entry); "!" is a failure.
// The notes of an entry: two lines per note (CR, CR LF or LF), the geometry line "k[lat,lon,...]"
// whose letter gives the kind, and the attribute line "t[text]k[colour]i[photo number]".

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/db/rest.h"
#include "kit/gis/shape.h"
#include "kit/net/http.h"

namespace dira {

/// One entry of the note box: one export of the app.
struct wpis_skrzynki {
  std::string proj;  ///< the project name given in the app
  std::string data;  ///< the date of the export
  std::string mapa;  ///< the notes
};

enum class stan_skrzynki {
  ok,
  brak_polaczenia,  ///< no answer, an HTTP error, a time-out or "!"
  bledna,           ///< an answer that is not the box's list
};

struct odpowiedz_skrzynki {
  stan_skrzynki stan = stan_skrzynki::ok;
  std::vector<wpis_skrzynki> wpisy;
};

/// Said when the box gave no list; the list shown stays as it was.
inline constexpr const char* msg_brak_polaczenia_skrzynki =
    "Wystąpił problem z połączeniem z serwerem. Sprawdź połączenie z internetem i kliknij przycisk \"Odśwież\"";
inline constexpr const char* msg_bledna_odpowiedz_skrzynki =
    "Serwer notatek P-Nar zwrócił nieprawidłową odpowiedź. Spróbuj ponownie później (przycisk \"Odśwież\").";
std::string komunikat(stan_skrzynki s);

/// How long the box may take to answer.
inline constexpr std::chrono::milliseconds czas_skrzynki{20'000};

/// The request for the entries of a device (address without the trailing "/box3.php").
kit::net::request zapytanie_skrzynki(std::string_view adres, std::string_view id_dev,
                                     std::chrono::milliseconds czas = czas_skrzynki);
/// The entries of an answer body: "!" is a failure, an empty answer no entries, a body that is
/// no UTF-8 or whose fields do not come in threes is malformed.
odpowiedz_skrzynki rozbierz_odpowiedz_skrzynki(std::string_view tekst);
/// Asks the box at `adres` for the entries of the device.
odpowiedz_skrzynki czytaj_skrzynke(std::string_view adres, std::string_view id_dev,
                                   std::chrono::milliseconds czas = czas_skrzynki);

/// Asks the box of the account server the program is signed in to.
odpowiedz_skrzynki czytaj_skrzynke_serwera(kit::db::rest_client& serwer, std::string_view id_dev);

/// One note as the app wrote it.
struct notatka_pnar {
  char rodzaj = 'l';  ///< 'k', 'd' markers, 'p' point, 'e' circle, 'f' photo, 'z' area, else a line
  std::vector<std::pair<double, double>> punkty;  ///< (latitude, longitude) in WGS-84 degrees
  std::string tekst;   ///< "^" turned into CR LF
  std::optional<int64_t> kolor;  ///< the app's signed ARGB colour
  int foto = 0;        ///< the photo's number (0 when none)
};

/// The notes of an entry; a pair with a part that is no number is passed over.
std::vector<notatka_pnar> rozbierz_notatki(std::string_view mapa);

/// The layer and colour (Windows value) of a note's colour.
struct warstwa_notatek {
  const char* nazwa;
  int kolor;
};
warstwa_notatek warstwa_notatki(const std::optional<int64_t>& kolor);
/// The three layers in their order.
inline constexpr warstwa_notatek warstwy_notatek[] = {{"Notatki1", 0x0000FF}, {"Notatki2", 0x008000}, {"Notatki3", 0xFF0000}};

/// An object a note gives, its arrays in the project's order (X northings, Y eastings, each
/// beginning with the marker and the kind).
struct obiekt_notatki {
  std::string warstwa;
  int kolor = 0;
  std::vector<double> x, y;
  std::string etykieta;  ///< a text object's text ("" for a geometric one)
  int64_t size = 1;
  bool liczony = true;  ///< counted as an object (a photo's circle is not)
};

/// The objects of a note whose points are already in the project's system (x easting,
/// y northing): its geometry (an area closed by its first point) and its text object.
std::vector<obiekt_notatki> obiekty_notatki(const notatka_pnar& n, const std::vector<kit::gis::point>& punkty);

enum class stan_importu_notatek {
  ok,
  brak_projektu,
  brak_ukladu,      ///< the project has no coordinate system
  nieznany_uklad,   ///< a system the notes cannot be transformed into
  juz_wczytany,     ///< the entry was imported into this project before
  blad_zapisu,
};

struct wynik_importu_notatek {
  stan_importu_notatek stan = stan_importu_notatek::ok;
  int obiekty = 0;
  int teksty = 0;
  int epsg = 0;
};
std::string komunikat(const wynik_importu_notatek& w);

/// The systems notes are transformed into: PL-1965 zones, PL-1992 and PL-2000 zones.
bool uklad_notatek(int epsg);

/// Imports the entry into the project of `k` (its "EPSG" option the target system), all objects
/// in one operation of the undo list; the entry is remembered in the project, so a second import
/// of it is refused. The caller refreshes the map's note layers.
wynik_importu_notatek importuj_notatki(const kontekst& k, const wpis_skrzynki& wpis);

}  // namespace dira
