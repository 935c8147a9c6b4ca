#pragma once
// The files attached to map objects and kept inside the project (rows of Dok of kind 1): the
// list of one object's or of all documents, a file stored whole, written out again, described,
// dated and removed, and what its name says about its preview. A served project keeps the
// content in its own database, as a file keeps it in its table.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "kit/value.h"

namespace dira {

/// The kind of the rows of Dok this panel shows; the other kinds belong to the map's pictures,
/// the atlas, the operat and the land-register pages.
inline constexpr int typ_dokumentu_obiektu = 1;

inline constexpr const char* msg_brak_projektu_dok =
    "Brak projektu - dodawanie plików możliwe jest dopiero po założeniu projektu (Plik->Nowy) lub po otwarciu "
    "istniejącego projektu";
inline constexpr const char* msg_zaznacz_obiekt =
    "Zaznacz obiekt na mapie - dokument musi być przypisany do obiektu mapowego!";
inline constexpr const char* msg_blad_otwarcia_pliku =
    "Wystąpił błąd przy próbie otwarcia pliku. Być może jest on już otwarty w innym programie.";
inline constexpr const char* msg_blad_zapisu_dokumentu = "Błąd przy próbie zapisu dokumentu!";
inline constexpr const char* msg_blad_zapisu_pliku =
    "Wystąpił problem z zapisem pliku. Być może ten plik jest już otwarty.";
inline constexpr const char* msg_brak_pobrania = "Nie mogę pobrać dokumentu!";

/// Loads the documents of object `id_o` (-1: every document of the project) into `t`: id, idd,
/// nazwa, rozmiar, data, data_dok, opis, sort, dir; no content is read. False when the query
/// failed (the table then as it was).
bool lista_dokumentow(kit::db::store& db, int64_t id_o, kit::mem::table& t);

enum class blad_zapisu_dokumentu {
  plik,  ///< the file cannot be read
  baza,  ///< the project refused the row
};
/// Stores the file as a new document of object `idd`: name, description, the time now, its
/// size and its content, in one insert (so a refused write leaves no row). The new row's id.
std::expected<int64_t, blad_zapisu_dokumentu> zapisz_plik(kit::db::store& db, const std::filesystem::path& plik,
                                                   std::string_view nazwa, std::string_view opis, int64_t idd);
/// The description a new document gets: its file name less its last four characters (a dot
/// and a three-letter extension), as surveyors have always had it.
std::string opis_z_nazwy(std::string_view nazwa);

/// Writes the document's content to `cel`: the whole file or nothing (a failure leaves `cel` as
/// it was). False when the content cannot be read or the file not written.
bool zapisz_do_pliku(kit::db::store& db, int64_t id, const std::filesystem::path& cel);

/// The extension of a stored name with its dot, its ASCII letters in lower case (".xlsx"); ""
/// without one. Only the part after the last slash or backslash counts.
std::string rozszerzenie(std::string_view nazwa);

/// The working file of a document in the per-user "tmp" folder: "dok_<id>" and the name's
/// extension when it is a plain one (letters and digits, at most 10) - never a path made of
/// the stored name, which another program of a served project may have written.
std::filesystem::path plik_roboczy(const std::filesystem::path& tmp, int64_t id, std::string_view nazwa);

enum class podglad { brak, pdf, biurowy, obraz, rysunek };
/// The preview a name's extension gets.
podglad rodzaj_podgladu(std::string_view nazwa);
/// Whether the desktop may open the file without asking: documents, pictures, drawings, office
/// files, texts. Anything else (a script, a program, a desktop entry) is asked about first.
bool dokument_do_otwarcia(std::string_view nazwa);
/// The question "Otwórz" asks of anything else.
std::string pytanie_o_otwarcie(std::string_view nazwa);

/// The office document converted to PDF for its preview by `soffice` (LibreOffice headless,
/// an argument vector, its own profile, killed after the time-out). False, no `pdf`, when the
/// converter is missing, fails or hangs.
bool podglad_biurowy(const std::filesystem::path& soffice, const std::filesystem::path& plik,
                     const std::filesystem::path& pdf, std::chrono::seconds limit = std::chrono::seconds(60));

/// The description and, when given (a day count of 100 or more), the document's date. False
/// when the row is not there or cannot be written.
bool zmien_dane_dokumentu(kit::db::store& db, int64_t id, std::string_view opis, std::optional<kit::date_time> data);
/// Removes the document. False when the project refused.
bool usun_dokument(kit::db::store& db, int64_t id);
/// The confirmation of a deletion.
std::string pytanie_o_usuniecie(std::string_view nazwa);

}  // namespace dira
