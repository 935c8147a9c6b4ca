#pragma once
// Letter templates on the account server's document store: a kind's list, a new template,
// its name changed, deleted, its content read and written, and a shared template copied into
// the user's own list. Every call goes through the client `srv` given; a failed call comes
// back named (blad_serwera), so that nothing failed is listed, removed or told as done.
// User tables of letters saved by name among the user's option records.

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/blad_serwera.h"
#include "kit/memtable/table.h"

namespace kit::db {
class rest_client;
}

namespace dira {

/// A template's name as typed, with every character a file name may not hold made "_"
/// ("Zawiadomienie: granice/2024" -> "Zawiadomienie_ granice_2024").
std::string nazwa_szablonu(std::string_view wpisana);

/// The kind's templates into `tsz` (id, nazwa), by name: the user's own (scope "3") or the
/// shared ones (scope "1"). The failed call "dok_list" leaves `tsz` as it was.
wynik_serwera<void> lista_szablonow_pism(kit::db::rest_client* srv, kit::mem::table& tsz, std::string_view typ,
                                    bool wspolne);

/// A new template of the kind without content, owned by `user`; its id.
wynik_serwera<int64_t> dodaj_szablon_pisma(kit::db::rest_client* srv, std::string_view typ, std::string_view nazwa,
                                     int64_t user);
/// The template's record fetched and stored again under the new name.
/// The first template of a kind in the user's own list ("operat_tyt", "toc": the operat's title
/// page and contents), made under `nazwa` for `user` when the list has none; its id.
wynik_serwera<int64_t> szablon_rodzaju(kit::db::rest_client* srv, std::string_view typ, std::string_view nazwa,
                                       int64_t user);
wynik_serwera<void> zmien_nazwe_szablonu(kit::db::rest_client* srv, int64_t id, std::string_view nazwa);
/// The template's content and record deleted; the failed call when the record stays.
wynik_serwera<void> usun_szablon_pisma(kit::db::rest_client* srv, int64_t id);

/// The template's content: empty for a template without one.
wynik_serwera<QByteArray> tresc_szablonu(kit::db::rest_client* srv, int64_t id);
/// Stores the content ("blob-put" when the server did not answer that it stored it).
wynik_serwera<void> zapisz_tresc_szablonu(kit::db::rest_client* srv, int64_t id, const QByteArray& tresc);

/// A shared template copied into the user's own list of the kind: its content read, a record
/// of that name made and the content stored in it; the new id. When the content cannot be
/// stored, the new record is deleted again and the failed call returned.
wynik_serwera<int64_t> pobierz_szablon_wspolny(kit::db::rest_client* srv, int64_t id_wspolnego,
                                               std::string_view nazwa, std::string_view typ, int64_t user);

/// Whether the account may keep the shared lists (the server's right, never an account name).
bool szablony_wspolne_dozwolone(kit::db::rest_client* srv);

// ---------------------------------------------------------------- user tables saved by name

/// The option record of a table kind's saved definitions: "adr_tabelki_usera" for
/// "dzialki", "adr_tabelki_usera_" + kind for the others.
std::string klucz_tabelek(std::string_view rodzaj);

struct tabelka_zapisana {
  std::string nazwa, definicja;
};
/// The definitions saved for the kind, in their order.
wynik_serwera<std::vector<tabelka_zapisana>> tabelki_zapisane(kit::db::rest_client& srv, std::string_view rodzaj);
/// Saves the definition under its name: false (nothing stored) when the name is taken and
/// `nadpisz` is not set.
wynik_serwera<bool> zapisz_tabelke(kit::db::rest_client& srv, std::string_view rodzaj, std::string_view nazwa,
                                   std::string_view definicja, bool nadpisz);

}  // namespace dira
