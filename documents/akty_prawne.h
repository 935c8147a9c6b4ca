#pragma once
// The legal-acts base (dirak5-server under the root "geo_doc", server/uslugi_aktow.h) as the
// window "Baza aktów prawnych i innych dokumentów" reads it: its connection from opcje.ini
// [GEO_DOC], the acts into a memory table with their journal references, the reference a letter
// quotes, the links the browser may open (web addresses only) and the favourites kept in the
// per-user geo_doc.ini.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "kit/memtable/table.h"

namespace kit::db {
class rest_client;
}

namespace dira {

/// opcje.ini [GEO_DOC]: serwer, port (443), login ("User"), haslo (kept protected by the
/// per-user key after its first reading, as the price register's), ca (a CA file to trust).
struct ustawienia_bazy_aktow {
  std::string serwer;
  int port = 443;
  std::string login = "User";
  std::string haslo;
  std::string ca;
};
ustawienia_bazy_aktow czytaj_ustawienia_aktow(const std::filesystem::path& opcje_ini, const std::filesystem::path& klucz);

inline constexpr const char* msg_brak_serwera_aktow = "Nie mogę połączyć się z serwerem!";
inline constexpr const char* msg_login_aktow = "Login lub hasło niepoprawne!";
inline constexpr const char* msg_blad_bazy_aktow = "Wystąpił błąd połączenia z bazą danych!";

/// The base's client signed in; the warning to show when it cannot be (no server set, none
/// answering or a certificate refused: msg_brak_serwera_aktow; the sign-in refused: msg_login_aktow).
std::expected<std::unique_ptr<kit::db::rest_client>, std::string> polacz_z_baza_aktow(const ustawienia_bazy_aktow& u);

/// The acts ("akty") into `tt`: id, ok (a favourite of `ulubione`), nazwa, kat, skrot, dz_u (both
/// references), dz_o, dz_j, klucz, uwagi, opis, link_g, link_o, link_j. False (the table as it
/// was) when the call failed or its answer is no list.
bool zaladuj_akty(kit::db::rest_client* k, kit::mem::table& tt, const std::set<int64_t>& ulubione);

/// "Ogłoszenie: \r\n<dz_o>\r\nTekst jednolity: \r\n<dz_j>" of the references there are.
std::string dz_u(std::string_view dz_o, std::string_view dz_j);
/// What a letter quotes: the name, "; " and the consolidated reference, else the published one.
std::string odnosnik_aktu(std::string_view nazwa, std::string_view dz_o, std::string_view dz_j);
/// The link the browser may open: an http or https address; nothing for any other text (a
/// "file:" link, a path, a program).
std::optional<std::string> link_do_przegladarki(std::string_view link);
/// The first of the consolidated text's, the published text's and the page's links that is there.
std::string najlepszy_link(std::string_view link_j, std::string_view link_o, std::string_view link_g);

/// The favourites of geo_doc.ini (section "Opc", key "ok": ids each followed by ",").
std::set<int64_t> czytaj_ulubione(const std::filesystem::path& geo_doc_ini);
/// Writes the favourite rows of `tt` there; false when the file cannot be written.
bool zapisz_ulubione(const std::filesystem::path& geo_doc_ini, kit::mem::table& tt);

}  // namespace dira
