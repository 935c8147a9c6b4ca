#pragma once
// Documents and report templates of the account server (table Dokument). A client names the
// service and passes parameters; the server builds every query itself from checked column
// names and bound values.
//
// "dokumenty" (GET on Dokument): a JSON array of documents of one kind, parameters
//   TYP (kind), U ("1" the shared account's, "2" the account's, its owner's and the shared
//   ones, "3" the account's and its owner's, "4" everyone's: administrators only),
//   G (group: "" any, "pusta" none, else the group), O (comma list of columns to order by),
//   B ("" one row per document; "grupa" or "typ" one row per distinct value).
//   Rows carry every column but the content Dok.
// "dokument1" (GET, PUT on Dokument): one document by id (ID 0 and empty fields when it is
//   not there or not visible to the account); PUT of "[{...}]" adds it (id 0, owned by the
//   account) or stores a changed one (the record id; only the owner's or, for
//   administrators, any); answers the record id.
// "blob" (GET, PUT on Dokument with the id): the content Dok as raw bytes; PUT answers 201.
//   A content longer than max_dokument is refused (413) before it is read; the body goes to
//   disk as it comes and into the row a piece at a time, and an answer leaves from a file, so
//   that large contents never sit in memory. 413 with msg_limit_konta when the owner's
//   documents and their versions would pass the account's limit.
// DELETE of "dokument1" and "blob", and the versions of contents: uslugi_szablonow.h.
// Documents of the kind "wfs" are the shared list of download services every account reads:
// only administrators add, change or delete them, and they are kept by the shared account.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/db/server.h"

namespace dira {

/// The kind of the shared download-service list.
inline constexpr std::string_view typ_listy_uslug = "wfs";

/// The longest document content "blob" takes.
inline constexpr size_t max_dokument = size_t{256} << 20;

inline constexpr const char* msg_limit_konta =
    "Przekroczony limit miejsca konta na serwerze. Usuń niepotrzebne dokumenty lub poproś administratora o większy limit.";

/// Registers "dokumenty", "dokument1", "blob", "wersje" and "wersja"; limit_konta: the bytes
/// an account's documents may take (0 = no limit).
void dodaj_uslugi_dokumentow(kit::db::service_registry& registry, uint64_t limit_konta);

}  // namespace dira
