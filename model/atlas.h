#pragma once
// The atlas of map sheets as the project stores it: the frames (objects "ATLAS_<atlas>" on the
// main map, one sheet = the frames made together for one place, keyed by its frame 0's row id),
// each frame's own map (the objects whose Dira is the frame's row id) and the sheets' documents
// (Dok rows whose Idd is the sheet id). Every command of the atlas reads and writes them here,
// one way on a project file and on a served project.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/store.h"
#include "kit/memtable/table.h"

namespace dira {

/// The layer (object type) of an atlas.
std::string typ_atlasu(std::string_view atlas);

/// The kinds of a sheet's documents.
enum class dokument_arkusza : int { wzde = 4, szkic = 5, pdf = 6, wypis = 7 };

/// One frame as the sheet lists show it.
struct ramka_atlasu {
  int64_t id = 0;       ///< the frame object's row id
  int64_t id_sz = 0;    ///< the template it was cut from
  int nr_mapy = 0;      ///< the sheet number
  int64_t id_mapy = 0;  ///< the sheet id (its frame 0's row id)
  int ramka = 0;        ///< 0 … 9 within the sheet
  std::string idd;      ///< the parcel the sheet was made for ("" at the view centre)
  std::string nr;       ///< the number label; a frame above 0 adds "_" and its index
  std::string datamapy, datamod;
  double skala = 500;
  std::string ozn_ramki;
};

/// The frames of an atlas in row-id order (frame 0 of a sheet before its other frames); rows
/// without a sheet id are not frames of the atlas.
std::vector<ramka_atlasu> ramki_atlasu(kit::db::store& db, std::string_view atlas);

/// Lays out the sheet table (id, id_sz, nr_mapy, id_mapy, idd, nr, datamapy, datamod, skala,
/// ozn_ramki; primary index on id) and fills it with the frames of the atlas; an empty atlas
/// name leaves it closed.
void zaladuj_tr(kit::mem::table& tr, kit::db::store& db, std::string_view atlas);

/// The next sheet number of an atlas: the highest one plus 1, 1 without sheets.
int nastepny_numer(const std::vector<ramka_atlasu>& ramki);

/// Stores a document of a sheet: the row of that kind and sheet is updated, else one is added
/// (Data now, Rozmiar, Dir 1 for a served project, Nazwa, Opis), its content in the same
/// transaction. The row id; 0 when nothing was written.
int64_t zapisz_dokument_arkusza(kit::db::store& db, int64_t id_mapy, dokument_arkusza typ, std::string_view bajty,
                                std::string_view nazwa, std::string_view opis, bool serwer);
/// The content of a sheet's document; nothing when the sheet has none.
std::optional<std::string> dokument(kit::db::store& db, int64_t id_mapy, dokument_arkusza typ);

/// Deletes a sheet: its frames, their maps and every document of the sheet (the extract too: it
/// would be left behind with no sheet to show it). False when a statement failed (nothing
/// changed then).
bool usun_arkusz(kit::db::store& db, int64_t id_mapy);

/// Deletes the maps and documents of every sheet of an atlas and then its frame layer with the
/// rows that refer to it. False when a statement failed (nothing changed then).
bool usun_atlas(kit::db::store& db, std::string_view atlas);

/// What kopiuj_mape_ramki did.
enum class wynik_kopii { skopiowano, ta_sama, brak_ramki, blad };
inline constexpr const char* msg_ta_sama_ramka =
    "Wskazałeś tą samą ramkę jaka aktualnie jest wybrana. Kopiowanie przerwane!";
inline constexpr const char* pytanie_nadpisania_mapy =
    "Ramka docelowa ma już utworzoną mapę. Na pewno chcesz ją nadpisać (i zmienić położenie ramki)?";
/// The frame has its own map.
bool ma_mape(kit::db::store& db, int64_t id_ramki);
/// Copies the map of frame `zrodlo` onto frame `cel`: the target's map is replaced by a copy,
/// and the target frame takes the source's shape and with it the source's stamps (the times of
/// its change and of its map) and rotation, so that its map counts as up to date exactly when
/// the source's does. One transaction.
wynik_kopii kopiuj_mape_ramki(kit::db::store& db, int64_t zrodlo, int64_t cel);

/// The sheet whose frame 0 has that sheet id: its atlas, the centre of its extent (easting x,
/// northing y), number, number label, parcel and colour.
struct arkusz_atlasu {
  int64_t id_ramki0 = 0;
  std::string atlas;
  double xc = 0, yc = 0;
  int nr = 0;
  std::string numer, idd;
  int kolor = 0;
};
std::optional<arkusz_atlasu> arkusz(kit::db::store& db, int64_t id_mapy);
inline constexpr const char* msg_brak_ramki0 = "Nie znalazłem ramki mapy na głównej mapie!";

/// After a template change: the new sheet takes the old one's number, number label and parcel,
/// the old sheet's register extract moves to the new sheet, and the old sheet goes with its
/// maps and its other documents. One transaction; false when a statement failed.
bool przenies_arkusz(kit::db::store& db, const arkusz_atlasu& stary, int64_t stare_id_mapy, int64_t nowe_id_mapy);

/// A WZDE document without the report's pages (a picture from a file) cannot be edited.
inline constexpr const char* msg_brak_raportu_wzde = "Brak danych raportu do edycji.";

/// The question before a sheet is deleted.
std::string pytanie_usuniecia_arkusza(int nr_mapy);
/// The question before an atlas is deleted.
std::string pytanie_usuniecia_atlasu(std::string_view atlas);
/// The refusal of a second atlas of one name.
std::string msg_atlas_istnieje(std::string_view atlas);

}  // namespace dira
