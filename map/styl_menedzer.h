#pragma once
// Style sets kept on the account server ("stylzip" documents whose blob is a ZIP of layer style
// files): the current look of a map packed as a new set, its record, and its removal.

#include <QString>
#include <filesystem>
#include <string>

#include "common/kontekst.h"
#include "kit/gis/map.h"

namespace kit::db {
class rest_client;
}

namespace dira {

/// The set's file name: characters that may not stand in a file name become "_", then ".zip".
std::string nazwa_pliku_stylizacji(const QString& nazwa);

/// The set's record as the server takes it: User 1 for the account "Admin" (a set for
/// everyone), else the user's main account; Typ "stylzip", Grupa the name as typed, minVer 1,
/// Visible, NazwaPliku, Data_mod now.
std::string rekord_stylizacji(const QString& nazwa, bool admin, int main_user_id);

/// Writes the style of every vector layer of the map but "KR_ObiektKarto" into the style folder
/// (layer name + ".style.json", replacing what is there) and packs every style file of the folder
/// (also those left by earlier sets) into `zip`; false when nothing could be written.
bool spakuj_stylizacje(kit::gis::map& m, const std::filesystem::path& folder, const std::filesystem::path& zip);

enum class wynik_zapisu_stylu { zapisany, brak_serwera, blad_rekordu, blad_wysylki, blad_pakowania };
/// Packs the map's look and stores it on the server as a new set named `nazwa`.
wynik_zapisu_stylu zapisz_stylizacje(kit::db::rest_client* srv, kit::gis::map& m, const QString& nazwa, bool admin,
                                     int main_user_id, const std::filesystem::path& folder,
                                     const std::filesystem::path& robocze);
/// Removes the set's blob and then its record (answers not read).
void usun_stylizacje(kit::db::rest_client* srv, int64_t id);

}  // namespace dira
