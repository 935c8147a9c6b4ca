#pragma once
// The user's stamps for PDF pages, kept on the account server as documents of the kind
// "pdf_img": a picture (always a JPEG, the content the editor places) with its size in points,
// and for a stamp drawn from text the text itself in the rich-text form of kit/text (Link), so
// that it can be edited and drawn again.

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/blad_serwera.h"
#include "kit/memtable/table.h"

namespace kit::db {
class rest_client;
}
namespace kit::text {
class rich_document;
}

namespace dira {

inline constexpr const char* typ_stempla = "pdf_img";
inline constexpr const char* msg_blad_zapisu_stempla = "Błąd przy próbie zapisu dokumentu do bazy!";
inline constexpr const char* msg_brak_obrazu_stempla = "Nie mogę pobrać dokumentu z bazy!";
inline constexpr const char* msg_stempel_nie_z_tresci =
    "Ten obrazek nie został stworzony na podstawie edycji treści - jego zawartość nie może być edytowana.";
inline constexpr const char* msg_nie_moge_zaladowac_obrazka = "Nie mogę załadować obrazka";
inline constexpr const char* msg_blad_usuniecia_stempla = "Nie udało się usunąć obrazka z bazy.";

/// The library: id, nazwa, minver of every stamp, in the order of their names.
wynik_serwera<void> lista_stempli(kit::db::rest_client* srv, kit::mem::table& ti);

/// A picture's size in points: pixels / its resolution in dpi × 72, rounded; a picture that
/// tells no resolution (read with the screen's, which Qt gives every new picture) counts as
/// 300 dpi.
struct rozmiar_stempla {
  int sze = 72, wys = 72;
  bool operator==(const rozmiar_stempla&) const = default;
};
rozmiar_stempla rozmiar_obrazu(const QImage& img);
/// The size the stamp's record gives ("sze", "wys"), 72 by 72 for what it lacks; nothing when
/// the record cannot be fetched.
wynik_serwera<rozmiar_stempla> rozmiar_z_rekordu(kit::db::rest_client* srv, int64_t id);

/// The stamp's picture written whole to `plik` (the editor's working file); the failed call
/// ("blob-get") when the server did not answer 200 or the file could not be written.
wynik_serwera<void> pobierz_obraz_stempla(kit::db::rest_client* srv, int64_t id, const std::filesystem::path& plik);

/// The picture as the JPEG the server keeps (transparency laid on white, the resolution kept).
QByteArray jpeg_stempla(const QImage& img);

enum class blad_stempla {
  obraz,   ///< the picture cannot be read
  serwer,  ///< the record or its picture was refused: nothing of the stamp is left on the server
};
/// A new stamp of the picture (a text stamp when `tekst` is given, its text in the kit's form)
/// named `nazwa`, owned by `user`: the record, then its JPEG. A refused picture takes the new
/// record away again, so that no stamp without a picture is left. The new id.
std::expected<int64_t, blad_stempla> dodaj_stempel(kit::db::rest_client* srv, const QImage& img,
                                                   std::string_view nazwa_pliku, std::string_view nazwa, int64_t user,
                                                   const std::optional<QByteArray>& tekst = std::nullopt);
/// The picture file as a new picture stamp (its name with the extension ".jpg" stored).
std::expected<int64_t, blad_stempla> dodaj_stempel_z_pliku(kit::db::rest_client* srv, const std::filesystem::path& plik,
                                                           std::string_view nazwa, int64_t user);
/// A text stamp drawn again: its picture, its size and its text replaced (the record first,
/// then the picture).
std::expected<void, blad_stempla> zmien_stempel_tekstowy(kit::db::rest_client* srv, int64_t id, const QImage& img,
                                                         const QByteArray& tekst);
wynik_serwera<void> zmien_nazwe_stempla(kit::db::rest_client* srv, int64_t id, std::string_view nazwa);
/// The picture, then the record. The failed call when the server refused either (the list then
/// still shows the stamp).
wynik_serwera<void> usun_stempel(kit::db::rest_client* srv, int64_t id);
/// A text stamp's text; nothing for a picture stamp.
wynik_serwera<std::optional<QByteArray>> tekst_stempla(kit::db::rest_client* srv, int64_t id);

/// The picture of a text stamp: the text laid out at the width of an A4 page less margins of
/// 72 twips (the page the document is given), drawn at 300 dpi from its corner, as high as its lines (one line when empty), cut
/// to the columns that hold ink and 3 pixels more.
QImage obraz_tekstu(kit::text::rich_document& d);

}  // namespace dira
