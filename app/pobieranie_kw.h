#pragma once
// The download of land-register sections into the project: "Pobierz PDF" on a viewer page opens
// the chosen sections one after another (their buttons on the viewer's page), the automation
// (automat_www) waits for each title, the page is printed to a PDF and stored with its HTML and
// data (listy_kw), then the next section; after the last one a run over the KW list opens the
// next number's page, ten at most. Without the section download the shown page alone is
// printed and stored. Logic only: the browser, the timer, the project and what the tab shows
// are handed in. Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/listy_kw.h"
#include "app/strony_www.h"

namespace kit::db {
class store;
}

namespace dira {

/// KW pages one run over the list opens at most.
inline constexpr int www_auto_kw = 10;

/// What the download asks of the tab.
struct uslugi_pobierania {
  std::function<kit::db::store*()> projekt;  ///< the open project (nullptr: none)
  std::function<opcje_www()> opcje;          ///< the signed-in user's browsing options
  std::filesystem::path plik_wydruku;        ///< the print's file (www.pdf in the per-user folder)
  std::function<kit::date_time()> teraz;
  /// The print to be stored is written: the tab calls zapisz_wydruk on its active page once the
  /// print's completion event has returned (its short timer).
  std::function<void()> wydrukowana;
  /// A page was stored (the lists are reloaded, the KW list's row marked, a replaced page told).
  std::function<void(const zapisana_strona&)> zapisana;
  /// The print cannot be opened: the warning msg_otwarcie_wydruku.
  std::function<void()> blad_pliku;
  /// The KW list moves to its next row; false at its end.
  std::function<bool()> nastepny_kw;
  /// Opens the viewer's page of the KW list's current row.
  std::function<void()> otworz_kw;
  /// Premises numbers of section II to go onto the KW list (when the option is on).
  std::function<void(const std::vector<std::string>&)> numery_lokali;
};

inline constexpr const char* msg_otwarcie_wydruku =
    "Wystąpił błąd przy próbie otwarcia pliku. Być może jest on już otwarty w innym programie.";

class pobieranie_kw {
 public:
  /// Takes over the automation's section hooks.
  pobieranie_kw(automat_www& automat, zegar_www& zegar, uslugi_pobierania u);

  /// "Pobierz PDF" on the page (its browser must be there).
  void pobierz_pdf(strona_www& s);
  /// The 10-KW run from the KW list's current row: false, with nothing started, unless the
  /// options let the automation press the buttons and download the sections (the caller then
  /// offers the settings).
  bool start_auto();
  /// The print is stored with the page's title, name and HTML, and the chain goes on.
  void zapisz_wydruk(strona_www& s);
  /// The chosen sections of the download going on, and the one being downloaded.
  const std::vector<dzial_kw>& dzialy() const { return m_dzialy; }
  size_t akt_dz() const { return m_akt; }

 private:
  void drukuj(strona_www& s);
  void nastepny_dzial(strona_www& s);
  void koniec_kw();

  automat_www& m_automat;
  zegar_www& m_zegar;
  uslugi_pobierania m_u;
  std::vector<dzial_kw> m_dzialy;
  size_t m_akt = 0;
  bool m_druk = false;  ///< a print whose result is to be stored is under way
};

}  // namespace dira
