#pragma once
// The survey documentation (operat) of the project: its documents are rows of table Dok with
// Typ 1001, ordered by the floating-point Sort, the file's bytes in the blob Dok. Storing a
// file, the list, moving documents (buttons and drag), deleting, replacing a file and writing
// documents out to disk.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/memtable/table.h"

namespace kit::db {
class store;
}

namespace dira {

inline constexpr int typ_dokumentu_operatu = 1001;

/// The list: id, typ, nazwa, grupa, data, data_dok, dir, opis, rozmiar, sort (and the empty nr,
/// nr_do the assembly fills), in Sort order (ties by id). False when the select failed.
bool wczytaj_operat(kit::db::store& db, kit::mem::table& t);

inline constexpr const char* msg_plik_operatu_zajety =
    "Wystąpił błąd przy próbie otwarcia pliku. Być może jest on już otwarty w innym programie.";
inline constexpr const char* msg_dokument_operatu_niezapisany = "Błąd przy próbie zapisu dokumentu!";

enum class blad_operatu {
  plik,  ///< the file cannot be read
  baza   ///< the project refused the row
};
/// Stores the file as a new document: the file is read whole first, then the row with its
/// bytes, size, name, description, sort key, tag and the time is added in one statement, so
/// no row without its file is ever left; on a served project the row is marked as the
/// server's (Dir 1). The new row's id.
std::expected<int64_t, blad_operatu> zapisz_plik_operatu(kit::db::store& db, const std::filesystem::path& plik,
                                                        std::string_view nazwa, std::string_view opis, double sort,
                                                        std::string_view tag = {});
/// The key of the last document; nothing for an empty operat (or a last document without one).
std::optional<double> ostatni_sort_operatu(kit::db::store& db);
/// The key after the last document: its key + 10, or 10 for an empty operat.
double nastepny_sort_operatu(kit::db::store& db);

/// The documents' ids in their order.
std::vector<int64_t> kolejnosc_operatu(kit::db::store& db);

/// Moves the document one place up (-1) or down (+1): it gets the mean of its new neighbours'
/// keys (a neighbour's key - or + 10 at an end). When the keys leave no room between them
/// (equal keys, or a mean no longer between them) every document is given 10, 20, 30 ... in
/// the new order. False when nothing moved (first up, last down, unknown id) or the write
/// failed (the order is then as it was).
bool przesun_dokument(kit::db::store& db, int64_t id, int kierunek);
/// Drag and drop: the document `id` lands just above `cel` when `cel` stood above it, else just
/// below it; the same keys as przesun_dokument. False for a drop onto itself or an unknown id.
bool upusc_dokument(kit::db::store& db, int64_t id, int64_t cel);

/// Deletes the documents in one transaction; false (nothing deleted) when it failed.
bool usun_dokumenty(kit::db::store& db, const std::vector<int64_t>& ids);

/// Replaces a document's file (page turn, PDF editing) and its size with it.
bool zamien_plik_dokumentu(kit::db::store& db, int64_t id, std::span<const std::byte> bajty);

/// The file name a document is written out under: the text without a final ".pdf" (any
/// case), characters a file name cannot hold replaced, and ".pdf".
std::string nazwa_pliku_dokumentu(std::string_view tekst);
/// Writes the document's file; false when it has none or the file cannot be written.
bool zapisz_dokument_do_pliku(kit::db::store& db, int64_t id, const std::filesystem::path& plik);
/// The same for a working file of the program's own, read back at once: not synced to the
/// disk (two hundred documents of an assembly are not worth two hundred waits for it).
bool zapisz_plik_roboczy(kit::db::store& db, int64_t id, const std::filesystem::path& plik);

}  // namespace dira
