#pragma once
// The operat as one PDF: the chosen documents in their order, each page numbered and headed,
// a title page (a rich-text template merged with the project's information) and a contents
// (a report template over the documents) in front, bookmarks to every part, the optional PDF
// 1.4 rewrite and the document information. Everything is counted by real pages: a contents
// of two pages moves the numbers by two and every bookmark hits its document's first page.
//
// The run works in a folder of its own, made under the folder it is given and removed at the
// end, so two runs (or the item commands' working files) never wipe each other's files.

#include <QByteArray>
#include <QColor>
#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/pdf/pdf.h"

namespace kit::db {
class store;
}
namespace kit::report {
class report_template;
}

namespace dira {

class magazyn_opcji;
struct wynik_opcji;

/// The user's options of the assembly ("Ustawienia generowania operatu" and "Nagłówek").
struct opcje_operatu_pdf {
  bool nr = true;           ///< page numbers drawn
  bool nr_zliczaj = true;   ///< the title page and the contents are counted
  bool nr_tyt = false;      ///< a number on the title page
  bool nr_spis = false;     ///< a number on the first contents page
  bool nr_drugi = false;    ///< numbering starts with the second document
  int nr_pocz = 1;          ///< the first number
  int nr_przes = 0;         ///< the number's shift in mm, negative = down
  bool str_tyt = false;     ///< a title page
  bool spis = true;         ///< a contents
  int spis_nr = 1;          ///< the contents' page column: 1 range, 2 range when more than one page, 3 first page
  bool wstaw_spis = false;  ///< the contents lists itself first
  bool nag = false;         ///< a header on the documents' pages
  std::string nag_tekst = "ID pracy: [id_pracy]";
  int nag_size = 6;
  int nag_przes = 0;        ///< the header's shift in mm, negative = down
  std::string nag_color = "#111111";
  bool nag_st = false;      ///< the header on the title page too
  bool nag_toc = false;     ///< the header on the contents too
  bool profil = false;      ///< open the signing page at the end
  bool open = true;         ///< open the finished PDF
  std::string toc_stopka;   ///< the text under the contents
  bool operator==(const opcje_operatu_pdf&) const = default;
};
opcje_operatu_pdf czytaj_opcje_operatu_pdf(const magazyn_opcji& m);
/// All of them in one save of the user's store.
wynik_opcji zapisz_opcje_operatu_pdf(magazyn_opcji& m, const opcje_operatu_pdf& o);

/// "#RRGGBB" as a colour (black for a text that is none) and back (upper-case digits).
QColor kolor_z_tekstu(std::string_view tekst);
std::string tekst_koloru(const QColor& c);
/// The header text: the first "[id_pracy]", in any letter case, replaced by the work's id.
std::string tekst_naglowka(std::string_view wzor, std::string_view id_pracy);
/// The contents' page column of a document numbered nr to nr_do, by the form `tryb`; "" for
/// a document without numbers (nr 0).
std::string strony_w_spisie(int nr, int nr_do, int tryb);

/// One document of the assembly as the contents lists it.
struct pozycja_operatu {
  int64_t id = 0;  ///< -1 for the contents' own entry
  std::string nazwa, opis;
  int nr = 0, nr_do = 0;  ///< its numbers; 0 when not numbered
  int strona = 0;         ///< its first page in the PDF; 0 when it is not in it
  int stron = 0;          ///< its pages
};

/// A variable of the contents template for the document row `wiersz` (nullptr outside the
/// rows): the row's lp, opis and nr, the project's information (info_<key>, teryt and its
/// parts, the work's names and dates; the place names of `db`'s own units where the surveyor
/// typed none, pole_informacji), the user's own fields (inf_u_<name> through
/// `pole_uzytkownika`) and the footer; "" for a name it does not know.
QString zmienna_spisu(QStringView nazwa, const magazyn_opcji& m, kit::db::store* db, const opcje_operatu_pdf& o,
                      const pozycja_operatu* wiersz, int lp, int liczba_wierszy, int liczba_stron,
                      const std::function<std::string(std::string_view)>& pole_uzytkownika = {});
/// A merge field of the title page: the project's information field it names ("inf_woj" the
/// field "woj" ..., pole_informacji); nothing for another field.
std::optional<QString> pole_strony_tytulowej(QStringView nazwa, const magazyn_opcji& m, kit::db::store* db);

/// The description with a dictionary word appended, a blank between them unless it was empty.
std::string dopisz_slowo(std::string_view opis, std::string_view slowo);

/// The sender's name of the user's addressing settings: the user's own once saved, else the
/// common one.
std::string nazwa_nadawcy(const magazyn_opcji& m, int akt_user_id);
/// The assembled PDF's information: the sender as its author, the program and the maker's
/// address as its creator, the program as its producer.
kit::pdf::doc_info informacje_operatu(const magazyn_opcji& m, int akt_user_id);

/// The program's contents template in the program's data folder.
std::filesystem::path szablon_spisu_tresci(const std::filesystem::path& dir_dane);
/// The program's title page (a rich-text document) in the program's data folder: the one a
/// user without an "operat_tyt" template of their own gets.
std::filesystem::path szablon_strony_tytulowej(const std::filesystem::path& dir_dane);

/// What the run is given besides the options.
struct zrodla_operatu {
  std::vector<int64_t> wybrane;  ///< the documents chosen in the list; empty: all of them
  /// The contents template (the user's, else the program's); needed when the options want a
  /// contents.
  const kit::report::report_template* szablon_spisu = nullptr;
  /// The title page template as a rich-text document (the user's, else the program's); nothing
  /// when it could not be had (the title page is then left out and said).
  std::optional<QByteArray> szablon_tytulowej;
  std::function<std::string(std::string_view)> pole_uzytkownika;
  /// Ghostscript's console program; the rewrite is skipped without it.
  std::optional<std::filesystem::path> ghostscript;
  std::chrono::milliseconds czas_ghostscript = std::chrono::minutes(5);
  kit::pdf::doc_info informacje;  ///< author, creator and producer of the result
};

struct wynik_operatu {
  bool zapisany = false;  ///< the chosen file was written
  std::string blad;       ///< why not
  std::vector<pozycja_operatu> pozycje;  ///< the contents' rows in their order
  /// What was left out, one sentence each ("Dokument "x.pdf" pominięty - ...").
  std::vector<std::string> pominiete;
  std::vector<kit::pdf::outline_item> zakladki;
  int stron_tytulowej = 0, stron_spisu = 0, stron = 0;
  bool pdf14 = false;  ///< the rewrite made the result
};

/// Assembles the operat of `db` into `plik` (replaced only when the whole run succeeded).
/// `m` gives the project's information; the working folder is made under `folder_tmp`.
wynik_operatu zloz_operat(kit::db::store& db, const magazyn_opcji& m, const opcje_operatu_pdf& o,
                          const zrodla_operatu& z, const std::filesystem::path& folder_tmp,
                          const std::filesystem::path& plik);

}  // namespace dira
