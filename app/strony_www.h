#pragma once
// The WWW tab's pages and the automation of the public land-register viewer: a page whose
// caption carries a land-register number in square brackets ("dz. 12/3 [KR1P/00012345/6]")
// gets the viewer's search form filled in with it, the search pressed and then the button
// that shows the register's current content, driven by a timer, one check per tick.
//
// The browser is reached only through przegladarka_www (the program's web view, a fake in the
// tests) and the timer through zegar_www. Every value put into a script is a JSON string
// literal, so a caption can never change what a script does. Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit::db {
class store;
}

namespace dira {

/// A page's browser as the automation uses it.
class przegladarka_www {
 public:
  virtual ~przegladarka_www() = default;
  /// Runs a script in the shown page and waits for it; its result as JSON text (a text in
  /// double quotes, undefined as "null"); nullopt when no answer came. Other events of the
  /// window, a tick of the automation among them, may run meanwhile.
  virtual std::optional<std::string> uruchom_js(const std::string& skrypt) = 0;
  /// Prints the shown page to a PDF file; `gotowe` gets whether it was written (a browser that
  /// cannot print says no at once).
  virtual void drukuj_pdf(const std::filesystem::path& plik, std::function<void(bool ok)> gotowe) {
    (void)plik;
    gotowe(false);
  }
};

/// The automation's timer (a repeating one, as long as it is switched on).
class zegar_www {
 public:
  virtual ~zegar_www() = default;
  virtual void ustaw_interwal(int ms) = 0;
  virtual void wlacz(bool wlaczony) = 0;
};

// --- the number in a caption ---

/// A land-register number as the viewer's search form takes it.
struct numer_kw {
  std::string sad, numer, cyfra;  ///< court code, book number, check digit
  bool operator==(const numer_kw&) const = default;
};
/// The text between the first "[" of the caption and the next "]" (to the end without one);
/// nullopt when the caption has no "[".
std::optional<std::string> kw_w_nawiasach(std::string_view podpis);
/// That text cut at the first "/" into the court code, at the next into the book number, the
/// rest the check digit; the text after each "/" loses its leading and trailing blanks, the
/// pieces are taken as they stand (missing ones are empty). nullopt without "[".
std::optional<numer_kw> kw_z_podpisu(std::string_view podpis);

// --- scripts ---

/// 1 when document.querySelector finds the selector, else 0.
std::string skrypt_jest(std::string_view selektor);
/// Clicks the first element the selector finds (its click(), else a dispatched mouse click);
/// 1 when clicked, 0 when there is none.
std::string skrypt_klik(std::string_view selektor);
/// As skrypt_klik for the first element in document order whose attribute equals the value.
std::string skrypt_klik_attr(std::string_view atrybut, std::string_view wartosc);
/// The inner HTML of that element passed through unescape; null when there is none.
std::string skrypt_txt_attr(std::string_view atrybut, std::string_view wartosc);
/// The section title of a stored page: the inner HTML of the first element of class
/// "csTTytul" (nothing without one).
std::string skrypt_tytulu();
/// The inner HTML of the page's first "h2" (nothing without one).
std::string skrypt_naglowka();
/// The page's body as HTML.
std::string skrypt_html();
/// The five scripts that put a value into a form field: the events focus, then the value,
/// then input, change and blur, each a bubbling Event.
std::vector<std::string> skrypty_pola(std::string_view selektor, std::string_view wartosc);

// --- operations on a page's browser ---

/// The selector finds an element (the script answered "1").
bool jest_element(przegladarka_www& p, std::string_view selektor);
void klik_www(przegladarka_www& p, std::string_view selektor);
void klik_www_attr(przegladarka_www& p, std::string_view atrybut, std::string_view wartosc);
/// The inner HTML of the first element whose attribute equals the value, one leading and one
/// trailing double quote of the answer removed ("" without an answer).
std::string get_txt_www_attr(przegladarka_www& p, std::string_view atrybut, std::string_view wartosc);
/// Fills the viewer's search form (court code, book number, check digit) from the caption;
/// false, with nothing run, when the caption has no "[".
bool log_www(przegladarka_www& p, std::string_view podpis);

// --- the automation ---

/// One page of the tab as the automation sees it.
struct strona_www {
  std::string podpis;    ///< the page's caption
  std::string kw_egib;   ///< the number as the opener gave it (may be empty)
  int licznik = 0;       ///< failed checks in the current state
  /// "" new, "a" wait for the form, "b" search, "c" current content, "auto" wait for section
  /// I-O during a run over the KW list, a section's code (dzialy_kw) wait for its title,
  /// "blad" the address could not be reached (the page shows why; nothing to wait for)
  std::string stan;
  przegladarka_www* przegladarka = nullptr;
};

/// Checks of one state before the automation gives up on it (silently, outside a run).
inline constexpr int www_proby = 8;

/// What the surveyor is told when a run over the KW list stops on the page captioned `podpis`.
std::string msg_przerwania_kw(std::string_view podpis);
/// The same when the page's address could not be reached at all (no connection, no server).
std::string msg_brak_polaczenia_kw(std::string_view podpis);
/// The page a browser shows in place of its engine's own when `adres` could not be loaded:
/// in Polish, what went wrong and what to do.
std::string strona_bledu_www(std::string_view adres);

class automat_www {
 public:
  explicit automat_www(zegar_www& zegar) : m_zegar(zegar) {}

  /// A document of the page's browser has completed: the page starts again at "a" (the timer
  /// on at 1000 ms); a page already in "a" is left alone.
  void dokument_gotowy(strona_www& s);
  /// The page's address could not be loaded: nothing is waited for on it ("blad"), and a run
  /// over the KW list ends at once, told by `bez_polaczenia` (not after the checks' time).
  void blad_ladowania(strona_www& s);
  /// The timer's tick on the active page (nullptr: none). `klik`: the user lets the program
  /// press the viewer's buttons; `los` 0..299 lengthens the next interval. A tick that comes
  /// while another runs (a script's wait lets events through) returns at once.
  void tik(strona_www* aktywna, bool klik, int los);
  bool w_tiku() const { return m_w_tiku; }

  /// A run over the KW list is on: a page that shows the register's current content goes on
  /// to section I-O and the download. Any state that gives up ends the run, so a page opened
  /// later never runs unasked.
  bool tryb_auto = false;
  /// KW pages the run has opened, 1 for the first.
  int tryb_auto_licznik = 0;
  /// The page shows section I-O during a run: the sections are downloaded ("Pobierz PDF").
  std::function<void(strona_www&)> pobierz;
  /// The page shows the title of the section its state names: the page is printed and stored.
  std::function<void(strona_www&)> drukuj;
  /// A run over the KW list ended on this page because the viewer never showed what the page's
  /// state waits for (an empty, broken or too slow answer): the surveyor is told where it
  /// stopped (msg_przerwania_kw), for the pages after it are not downloaded.
  std::function<void(strona_www&)> przerwany;
  /// A run over the KW list ended on this page because its address could not be reached.
  std::function<void(strona_www&)> bez_polaczenia;

 private:
  void krok(strona_www& s, bool klik);

  zegar_www& m_zegar;
  bool m_w_tiku = false;
};

// --- addresses and captions ---

/// The geoportal's map viewer at an extent in EPSG:2180 (lower-left x, y, upper-right x, y):
/// host + "/imap/Imgp_2.html?gpmap=gp0&bbox=x1,y1,x2,y2&variant=KATASTER", 2 decimals.
std::string adres_geoportalu(std::string_view host, double x1, double y1, double x2, double y2);
/// The maker's help page of the tab: the site + "/opis-programu/zakladka-www"; "" without a
/// site or for one that is no http(s) address.
std::string adres_opisu_www(std::string_view strona);
/// The caption of a land-register page opened for a parcel ("dz. " + dz + " [" + kw + "]") or
/// for a building or premises (dz + " [" + kw + "]").
std::string podpis_strony_kw(std::string_view dz, std::string_view kw, bool dzialka);
/// The viewer's number of a parcel (the extract panel's parcel):
struct kw_dzialki {
  std::string etykieta;   ///< the parcel number (with its map sheet when the user shows sheets)
  std::string zapisany;   ///< the number as the register stores it (the first of several)
  std::string roboczy;    ///< the number to look up
  /// A complete stored number whose check digit differs from the computed one: the number
  /// with the computed digit, offered in place of the stored one ("" otherwise).
  std::string wyliczony;
};
/// The parcel `id`'s number. A complete number ("court/number/digit") is taken as stored; any
/// other (a bare number, one with its court code only, none at all) is completed without a
/// question: the digits of its number (after its last "/") padded to 8,
/// the court code of the first parcel of the same cadastral unit (the identifier's first 8
/// characters) whose number is complete, and the computed check digit. nullopt for an object
/// that is not there.
std::optional<kw_dzialki> kw_dzialki_strony(kit::db::store& db, int64_t id, bool ar_map);
/// The question when the stored check digit differs from the computed one.
inline constexpr const char* msg_cyfra_kw =
    "Cyfra kontrolna numeru KW zapisana w EGiB różni się od wyliczonej. Użyć wyliczonej?";

/// The user lets the automation press the viewer's buttons (the account's option
/// "www_klik1_" + its id; off by default).
bool www_klik(int akt_user_id);

}  // namespace dira
