#pragma once
// What the WWW tab keeps of the land-register viewer: the surveyor's own list of KW numbers to
// examine (kept in the project), the pages downloaded into the project (Dok rows of kind 3:
// the page's PDF print, its HTML and the data read from it), the browsing options of the
// account and the favourite addresses. Logic only: the project's store and the option store
// are handed in, the browser's answers come as texts.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/json/doc.h"
#include "kit/value.h"

namespace kit::db {
class store;
}

namespace dira {

class magazyn_opcji;

/// Kind of the Dok rows that hold downloaded land-register pages.
inline constexpr int typ_strony_kw = 3;

// --- the KW list ---

struct wiersz_kw {
  std::string kw;  ///< the number as entered
  bool p = false;  ///< a page of that very number is stored in the project
  bool operator==(const wiersz_kw&) const = default;
};

/// The project's KW list (its option row "lista_kw"; empty without one), each row's mark set
/// anew: a stored page whose name equals the number exactly.
std::vector<wiersz_kw> zaladuj_liste_kw(kit::db::store& db);
/// Stores the list in the project (the row is made at the first store).
bool zapisz_liste_kw(kit::db::store& db, const std::vector<wiersz_kw>& lista);
/// Appends the numbers not on the list yet (compared whole, letter case included), each
/// without leading and trailing spaces; empty ones are passed over. How many were appended.
int dodaj_numery_kw(std::vector<wiersz_kw>& lista, std::span<const std::string> numery);
/// The lines of a text file of numbers, one under another: UTF-8 (with or without its mark)
/// or, when the bytes are no UTF-8, the Polish Windows code page.
std::vector<std::string> linie_pliku_kw(std::string_view bajty);
/// The KW text of each of the objects (the electronic number, else the numbers joined by
/// "; "), in the order given; objects without one are left out. Nothing is written.
std::vector<std::string> numery_kw_obiektow(kit::db::store& db, std::span<const int64_t> ids);

// --- the downloaded pages ---

struct strona_kw {
  int64_t id = 0;
  std::string nazwa;  ///< the KW number read from the page (else the page's caption)
  std::string opis;   ///< the section title
  kit::date_time data;
  int64_t rozmiar = 0;
  double sort = 0;
};

/// The stored pages, by number and then in the order they were stored.
std::vector<strona_kw> strony_kw(kit::db::store& db);

/// A printed page to store.
struct pobrana_strona {
  std::string podpis;  ///< the caption of the tab page it was shown on
  std::string tytul;   ///< the answer of the title script (class "csTTytul")
  std::string h2;      ///< the answer of the heading script (the first "h2")
  std::string html;    ///< the answer of the body script
};

/// A script's answer as text: "null" is nothing, a JSON string its text; any other answer
/// loses one leading and one trailing double quote, and "\u003C", "\u003e" (any case) in it
/// become "<" and ">".
std::string odpowiedz_strony(std::string_view odpowiedz);
/// The number the page is named by: the heading's text after its first ">" up to the next "<";
/// the caption when that is empty.
std::string nazwa_strony(std::string_view h2, std::string_view podpis);

struct zapisana_strona {
  int64_t id = 0;
  std::string nazwa, tytul;
  /// An earlier page of that number and section was replaced (the first one found).
  bool zastapiona = false;
};
/// Stores the page as a new Dok row of kind 3 with the print's bytes (`pdf`), the HTML, the
/// data read from it and the next running number of the project's pages (the numbers go on
/// from the largest stored, whichever program run stored it); an earlier page of the same
/// number and section is deleted first. nullopt when the row could not be written.
std::optional<zapisana_strona> zapisz_strone_kw(kit::db::store& db, const pobrana_strona& s,
                                                std::span<const std::byte> pdf, kit::date_time teraz);
/// The KW numbers of the separated premises the page's owners' table names ("Właściciele
/// wyodrębnionych lokali"), without spaces, each once, in page order.
std::vector<std::string> numery_kw_lokali(std::string_view html);

// --- the sections to download ---

struct dzial_kw {
  std::string_view kod;       ///< the automation's state while the section loads
  std::string_view przycisk;  ///< the value of the section's button on the viewer's page
  std::string_view tytul;     ///< the title the section's page shows
};
/// I-O, I-Sp, II, III, IV in the viewer's order.
std::span<const dzial_kw> dzialy_kw();

// --- the browsing options (the account's, one set per user) ---

struct opcje_www {
  bool kw_lok = false;    ///< premises KW numbers of section II go onto the KW list
  bool klik1 = false;     ///< the automation presses the viewer's buttons
  bool klik2 = false;
  bool auto_get = false;  ///< "Pobierz PDF" downloads the chosen sections
  bool dzial[5] = {true, true, true, true, false};  ///< I-O, I-Sp, II, III, IV
  bool operator==(const opcje_www&) const = default;
};
opcje_www czytaj_opcje_www(const magazyn_opcji& m, int user_id);
/// All of them in one save of the account's options.
bool zapisz_opcje_www(magazyn_opcji& m, int user_id, const opcje_www& o);
/// The sections "Pobierz PDF" downloads: those ticked, in the viewer's order.
std::vector<dzial_kw> wybrane_dzialy(const opcje_www& o);

// --- favourites ---

struct ulubiona {
  std::string naz, link;
  bool operator==(const ulubiona&) const = default;
};
/// The favourites of the account's record "www_ulu" + id (its Opc; nullopt: no record): the
/// national geoportal alone without a record.
std::vector<ulubiona> ulubione_z_opc(std::optional<kit::json::node> opc, std::string_view geoportal);
/// The favourites as the record's Opc.
kit::json::doc opc_ulubionych(const std::vector<ulubiona>& lista);

}  // namespace dira
