#pragma once
// The schema table `txsd`: one row per member of each GML class of the national schemas
// (EGiB, GESUT, BDOT500), and one row per value of each code list. The GML editor, the
// writer, the object checks and the lists query it. Filled on the main thread at start and
// again when the user picks another EGiB schema; never saved.
//
// Columns: id (row number in declaration order), obiekt (class without "Type", or code-list
// name with "Type"), name (member, or code value), type (member type with its prefix, or the
// code's description), minoccurs, maxoccurs (as written, "" when absent; a member of a choice
// that gives no minoccurs gets "0": it is one of several), base (the class's
// base class, repeated on every member row), geometria (the class has a geometry).

#include <filesystem>
#include <string_view>
#include <vector>

namespace kit::mem {
class table;
}

namespace dira {

/// Lays the table out (columns and the indexes "obiekt" and "name"); it is left closed and empty.
void uklad_txsd(kit::mem::table& txsd);

/// Rebuilds txsd from the 2021 schemas of the folders, each file taken from the first folder
/// that has it: the EGiB file named by [Opc] xsd of folder_uzytkownika + "opcje.ini" (default
/// "egib111") with ".xsd", else "egib.xsd" of that folder; then "gesut.xsd" and "bdot.xsd".
/// Missing files add nothing. The table is left open. The program passes its per-user folder
/// (dir_user) and foldery_xsd().
void wczytaj_all_xsd(kit::mem::table& txsd, const std::filesystem::path& folder_uzytkownika,
                     const std::vector<std::filesystem::path>& foldery_xsd);
/// The same over folder_wspolny + "xsd/" alone.
void wczytaj_all_xsd(kit::mem::table& txsd, const std::filesystem::path& folder_uzytkownika,
                     const std::filesystem::path& folder_wspolny);

/// The root files of the 2015 models (EGiB, GESUT, BDOT500) under a schema folder; each names
/// its other parts by includes.
inline constexpr const char* pliki_xsd_2015[] = {"2015/EGiB/EGB_OgolnyObiekt.xsd", "2015/GESUT/GESUT.xsd",
                                                 "2015/BDOT/BDOT500.xsd"};
/// Rebuilds txsd from the 2015 schemas of the folders (pliki_xsd_2015, each from the first
/// folder that has it), for projects read from 2015 files. The table is left open.
void wczytaj_xsd_2015(kit::mem::table& txsd, const std::vector<std::filesystem::path>& foldery_xsd);

/// Where the schemas are looked for, in order: dir_common + "xsd" (copies a user put there)
/// and dir_dane + "xsd" (the ones the program ships).
std::vector<std::filesystem::path> foldery_xsd();

/// Appends the classes and code lists of one XSD file, and of the files it includes from its
/// folder, to an open txsd; a member already present for its class is kept. A missing or
/// unreadable file adds nothing (rows read before an XML error stay). Does not set `geometria`
/// (wczytaj_all_xsd does).
void wczytaj_xsd(kit::mem::table& txsd, const std::filesystem::path& plik);

/// Sets `geometria` on every row: true for the classes that carry a geometry.
void ustaw_geometrie_txsd(kit::mem::table& txsd);

/// The EGiB schema file chosen by the value of [Opc] xsd: "<value>.xsd" in the xsd folder
/// when that file exists, else "egib.xsd". A value that is not a plain file name (a folder
/// separator, "." or "..") is not followed.
std::filesystem::path plik_xsd_egib(const std::filesystem::path& dir_xsd, std::string_view opcja_xsd);

}  // namespace dira
