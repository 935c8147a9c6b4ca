#pragma once
// Work on the PDFs of single operat documents: several joined into one, a page turned, a
// document written out to be opened by the system's viewer, and documents made from letter
// templates (their text kept in the row's Tag, the PDF made from it again after an edit).
// Every working file goes into the folder the caller gives; nothing there is wiped.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit::db {
class store;
}
namespace kit::text {
class rich_document;
}

namespace dira {

enum class blad_dokumentu {
  za_malo,   ///< fewer than two documents to join
  plik,      ///< a document's file cannot be written to the working folder
  nie_pdf,   ///< a document holds no PDF that can be read
  pdf,       ///< the new PDF could not be made
  baza,      ///< the project refused the new row or the change
};
/// The message the surveyor is told.
std::string komunikat(blad_dokumentu b);

/// The name of a joined document: `nazwa` with ".pdf" unless it already ends so (any case).
std::string nazwa_polaczonego(std::string_view nazwa);
/// Joins the documents `ids` in their list order into one new document `nazwa`
/// (nazwa_polaczonego) that takes the first one's place and description; the sources are
/// deleted only once it is stored, in one transaction with it. Nothing changes on failure.
std::expected<int64_t, blad_dokumentu> polacz_dokumenty(kit::db::store& db, const std::vector<int64_t>& ids,
                                                        std::string_view nazwa, const std::filesystem::path& folder);

/// Turns page `strona` (1-based) of the document clockwise (w_prawo) or anticlockwise and
/// stores it. False, nothing changed, for a page the document does not have.
bool obroc_strone(kit::db::store& db, int64_t id, int strona, bool w_prawo, const std::filesystem::path& folder);

/// The file a document is opened from: its name up to the first dot (its id when that is
/// empty or holds a character a file name cannot) with ".pdf", "_" in front while a file of
/// that name is there. Nothing when its content is no PDF: such a file is never handed to the
/// system to open, whatever its name says.
std::optional<std::filesystem::path> plik_do_otwarcia(kit::db::store& db, int64_t id, std::string_view nazwa,
                                                      const std::filesystem::path& folder);

/// The working file the PDF editor opens: "edit_pdf.pdf", "_" in front while a file of that
/// name is there (another program's working file is never overwritten); nothing (said) when the
/// file cannot be written or its content is no PDF.
std::expected<std::filesystem::path, blad_dokumentu> plik_do_edycji(kit::db::store& db, int64_t id,
                                                                    const std::filesystem::path& folder);
/// The edited PDF `plik` becomes the document's content; nothing changes when it is no PDF or
/// the project refused.
std::expected<void, blad_dokumentu> zapisz_edytowany(kit::db::store& db, int64_t id, const std::filesystem::path& plik);

/// Stores the merged document of template `nazwa_szablonu` as a new document: its PDF, its text
/// (the native format, UTF-8) as Tag, named "<nazwa>.pdf", with the key of the last document
/// (0 for an empty operat).
std::expected<int64_t, blad_dokumentu> dokument_z_szablonu(kit::db::store& db, const kit::text::rich_document& d,
                                                           std::string_view nazwa_szablonu,
                                                           const std::filesystem::path& folder);
/// After its text was edited: the document's PDF made again from its Tag. An error (the
/// document then still shows its earlier PDF while its text is the new one, which the caller
/// says); nothing to do for a document without text (true).
std::expected<bool, blad_dokumentu> odswiez_z_tresci(kit::db::store& db, int64_t id, const std::filesystem::path& folder);

}  // namespace dira
