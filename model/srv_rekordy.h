#pragma once
// The client side of the account server's record services (through the client `srv` given;
// nullptr when not connected): one record fetched or sent, document lists into memory tables,
// report templates downloaded, and the template menu's groups. A failed call comes back
// named, for the user to be told (blad_serwera).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/blad_serwera.h"
#include "common/magazyn_opcji.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"

namespace kit::db {
class rest_client;
}

namespace dira {

/// One record of a set ("dokument1", "dane1", "org_robota", "org_dok") as the server's JSON
/// object; ID 0 when the server has none. Nothing for another set name or no client; the
/// failed call "<set>-get". `warunek` goes with "dane1" only, as the parameter S.
wynik_serwera<std::optional<kit::json::doc>> srv_rek_pobierz(kit::db::rest_client* srv, std::string_view zestaw,
                                                             int64_t id, std::string_view warunek = {});
/// Sends one record of "dokument1", "org_robota" or "org_dok" (id 0 adds it); the id the
/// server answers, 0 for another set, no client or no number; the failed call "<set>-add".
wynik_serwera<int64_t> srv_rek_dodaj(kit::db::rest_client* srv, std::string_view zestaw, std::string_view json,
                                     int64_t id);

/// Fills the table from the document list "dokumenty" (TYP, U, G, O, B) by the column
/// specification; the failed call "dok_list" (also without a client, and for an answer that is
/// no JSON list), the table then left as it was.
std::expected<void, blad_serwera> dok_srv_lista(kit::db::rest_client* srv, kit::mem::table& tabela,
                                                std::string_view typ, std::string_view u, std::string_view g,
                                                std::string_view o, std::string_view b, std::string_view kolumny);

/// Downloads a report template into `folder`/<id>.fr3 (the program's: the per-user "tmp/"); the
/// file, or "" after the failure the caller reports with "Nie mogę pobrać dokumentu!".
std::string wzor_fr3_pobierz(kit::db::rest_client* srv, int64_t id, const std::filesystem::path& folder);
inline constexpr const char* msg_brak_dokumentu = "Nie mogę pobrać dokumentu!";

/// The template menu's content: groups (blank names left out) of the shown templates, then
/// the templates without a group. A template is shown when the user option "rap_vis_<id>"
/// is on (default) and, with sprawdz_wersje, its minVer is not above the major version.
struct pozycja_wzoru {
  int64_t id = 0;
  std::string nazwa;
};
struct grupa_wzorow {
  std::string nazwa;  ///< "" for the templates without a group
  std::vector<pozycja_wzoru> wzory;
};
struct menu_szablonow {
  std::vector<grupa_wzorow> grupy;
  std::optional<blad_serwera> blad;  ///< the first list that failed (what could be read is there)
};
menu_szablonow menu_wzorow(kit::db::rest_client* srv, const magazyn_opcji& opcje, std::string_view rodzaj,
                           bool sprawdz_wersje);

/// Orders a memory table by parcel number: the text column "sort" (70 characters, added when
/// missing) gets the klucz_sort_idd key of the named field ("" means "idd") in every row,
/// and its index "ii" becomes the table's order. The cursor ends on the first row.
void mem_sort_nr_dz(kit::mem::table& tabela, std::string_view pole = "idd");

}  // namespace dira
