#pragma once
// Style sets: one layer style document per layer name, kept in the per-user style folder
// ("styl/", filled from a set package of the account server or from the sets the program
// ships), in the project's option rows "styl_ttk_" + layer name, and as defaults for DXF and
// note layers; applying a set styles the layers of a map and then runs the fixed rules.

#include "map/mapa_projektu.h"
#include "model/rekordy.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kit::db {
class rest_client;
}

namespace dira {

struct miejsca_stylow {
  std::filesystem::path folder;      ///< the per-user style folder (dir_user + "styl")
  std::filesystem::path zestawy;     ///< the shipped sets, one subfolder per set name
  std::filesystem::path dokumenty;   ///< dir_docs: dxf_def.style.json, notatki1_def.style.json
  std::filesystem::path robocze;     ///< dir_user: styl.zip, opcje.ini
};

/// The set name "Dira" stands for "Dira 2021" or "Dira 2015" by the project's schema generation.
std::string nazwa_zestawu(std::string_view naz, const kodek_obj& schemat);

/// What pobierz_zestaw came to.
struct wynik_zestawu {
  bool zainstalowany = false;
  bool blad_pobrania = false;  ///< the server's package could not be fetched or read (msg_blad_stylu)
  explicit operator bool() const { return zainstalowany; }
};
inline std::string msg_blad_stylu(std::string_view naz) { return "Nie udało się pobrać stylu: " + std::string(naz); }

/// Puts a set into the style folder: from the account server `srv` (set record id, or looked up
/// by name when 0), else (no server) from the shipped sets. The folder's files are replaced only
/// after the package has been read and checked.
wynik_zestawu pobierz_zestaw(kit::db::rest_client* srv, const std::string& naz, int id_styl, const miejsca_stylow& m);

/// Applies the set naz (server record id_styl, 0 = by name) to the layers of the map (all, or
/// those whose reduced name is `layer` reduced), with the settings of the context (its server,
/// schema generation, user and label scale). With read_from_serwer the set is fetched again and
/// project styles are ignored. What the user is to be told comes back as text: the style folder
/// cannot be made (nothing applied), or the set could not be fetched (the styles in the folder
/// applied all the same).
std::optional<std::string> wczytaj_stylizacje(const kontekst& k, mapa_projektu& mapa, std::string naz, int id_styl,
                                              bool read_from_serwer, QString layer, const miejsca_stylow& m);

/// The entries (sets and files) of a style folder whose names do not begin with ".", by name;
/// nothing for a folder that cannot be read.
std::vector<std::string> wpisy_folderu_stylow(const std::filesystem::path& folder);

/// The name of the set last put into the folder ("opc.dat", [opc] name).
std::string zestaw_w_folderze(const std::filesystem::path& folder);

}  // namespace dira
